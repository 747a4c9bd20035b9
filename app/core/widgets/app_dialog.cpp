/*
 * A base dialog with a title row, a scrolling content column and a right-aligned button row.
 * Subclasses fill it through addParagraph, addTintedBox and addButton, then size it with
 * fitToWindow against the parent window. Those three helpers need the layout that only the full
 * constructor makes; the parent-only constructor leaves layout to the subclass. On the first show,
 * content that does not grow vertically is pushed to the top, and Escape closes only dismissible
 * dialogs.
 */
#include "core/widgets/app_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// An icon in the colour of its button's text.
QColor iconColor(const QString& variant, const QString& tone) {
    // Non-filled buttons take the tone colour for their icon. Filled ones take the text colour
    // that toneRolesStyleSheet gives that tone, so icon and label match; a filled warning button,
    // for example, gets onDarkOrange for both.
    const auto& c = AppTheme::current().scheme();
    const bool error = tone == u"error";
    if (variant != u"filled") return error ? c.error : c.primary;
    const StatusColors status = StatusColors::current();
    if (tone == u"warning") return status.onDarkOrange;
    if (tone == u"success") return status.onSuccess;
    return error ? c.onError : c.onPrimary;
}
}  // namespace

AppDialog::AppDialog(const QString& title, const QString& iconName, const QColor& iconColor, int maxContentWidth,
                     QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 22, 24, 18);
    root->setSpacing(16);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(12);
    if (!iconName.isEmpty()) titleRow->addWidget(MaterialIcons::label(iconName, iconColor, 28, this));
    _title = new EllipsisLabel(title, this);
    _title->setObjectName(QStringLiteral("dialog_title"));
    _title->setProperty("role", QStringLiteral("dialogTitle"));
    titleRow->addWidget(_title, 1);
    root->addLayout(titleRow);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dialog_scroll"));
    scroll->setProperty("role", QStringLiteral("plain"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    column->setMaximumWidth(maxContentWidth);
    _content = new QVBoxLayout(column);
    _content->setContentsMargins(0, 0, 4, 0);
    _content->setSpacing(12);
    scroll->setWidget(column);
    // Example: a content width of 480 gives a 360 minimum, while 300 gives 300.
    scroll->setMinimumWidth(qMin(maxContentWidth, 360));
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    root->addWidget(scroll, 1);

    _buttons = new QHBoxLayout();
    _buttons->setSpacing(8);
    _buttons->addStretch(1);
    root->addLayout(_buttons);
}

AppDialog::AppDialog(QWidget* parent) : QDialog(parent) {}

void AppDialog::setTitle(const QString& title) {
    setWindowTitle(title);
    if (_title) _title->setText(title);
}

QSize AppDialog::roomInWindow() const {
    constexpr int kInsetX = 40, kInsetY = 24;
    const QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // With no visible parent window the room is unlimited, so the fit functions apply the
    // requested size as is.
    if (!window || !window->isVisible()) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // Example: a 1000 by 700 window leaves 920 by 652.
    return {window->width() - 2 * kInsetX, window->height() - 2 * kInsetY};
}

void AppDialog::fitToWindow(int maxContentWidth) {
    constexpr int kChrome = 52;  // the dialog's margins around its content
    const QSize room = roomInWindow();
    // The scroll area's own hint stops short of its content; the content says how tall it wants to be.
    int natural = sizeHint().height();
    if (auto* scroll = findChild<QScrollArea*>(); scroll && scroll->widget())
        natural += scroll->widget()->sizeHint().height() - scroll->sizeHint().height() + 2 * scroll->frameWidth();
    // The cap also holds for any later resize, so the dialog stays no taller than the room.
    setMaximumHeight(room.height());
    // Example: a maxContentWidth of 480 gives 532 wide, unless the room is narrower.
    resize(std::min(maxContentWidth + kChrome, room.width()), std::min(natural, room.height()));
}

// boundedTo caps width and height independently.
void AppDialog::fitToWindow(QSize preferred) { resize(preferred.boundedTo(roomInWindow())); }

QPushButton* AppDialog::addButton(const QString& text, const QString& variant, const QString& objectName,
                                  const QString& iconName, const QString& tone) {
    auto* button = new QPushButton(text, this);
    if (!objectName.isEmpty()) button->setObjectName(objectName);
    button->setProperty("variant", variant);
    if (!tone.isEmpty()) button->setProperty("tone", tone);
    button->setCursor(Qt::PointingHandCursor);
    const bool main = variant != QStringLiteral("text");
    if (!iconName.isEmpty()) button->setIcon(MaterialIcons::icon(iconName, iconColor(variant, tone), 18));
    // autoDefault is off on every button, so moving focus does not change which button Enter
    // presses. Only the first button whose variant is not "text" becomes the default, once per
    // dialog.
    button->setAutoDefault(false);
    if (main && !_hasDefault) {
        button->setDefault(true);
        _hasDefault = true;
    }
    _buttons->addWidget(button);
    return button;
}

void AppDialog::showEvent(QShowEvent* event) {
    // Content that does not ask for height (text, boxes) stays together at the top
    // when the window gives the dialog more than it needs, instead of spreading
    // into bands; a list or a calendar that wants the height still gets it.
    if (!_packed && _content && !(_content->expandingDirections() & Qt::Vertical)) _content->addStretch(1);
    _packed = true;
    QDialog::showEvent(event);
}

QLabel* AppDialog::addParagraph(const QString& text, const QString& role) {
    auto* label = plainLabel(text);
    label->setWordWrap(true);
    if (!role.isEmpty()) label->setProperty("role", role);
    _content->addWidget(label);
    return label;
}

QWidget* AppDialog::addTintedBox(const QString& tone, const QString& heading, const QStringList& lines,
                                 const QString& iconName) {
    auto* box = new QFrame;
    box->setProperty("role", QStringLiteral("tintedBox"));
    box->setProperty("tone", tone);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    if (!iconName.isEmpty()) {
        const auto& c = AppTheme::current().scheme();
        row->addWidget(MaterialIcons::label(iconName, c.onSurfaceVariant, 20, box), 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    if (!heading.isEmpty()) {
        auto* title = plainLabel(heading, box);
        title->setProperty("role", QStringLiteral("strong"));
        title->setWordWrap(true);
        column->addWidget(title);
    }
    for (const auto& line : lines) {
        auto* label = plainLabel(line, box);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    row->addLayout(column, 1);
    _content->addWidget(box);
    return box;
}

void AppDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Escape is accepted even when the dialog is not dismissible, so QDialog's own reject on
        // Escape never runs, and closing then needs a button.
        if (_dismissible) dismiss();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kovalta
