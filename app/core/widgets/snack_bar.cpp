/*
 * Keeps one message bar per top-level window, found among the window's direct children by its
 * fixed object name and created on first use. Each message sets the tone, an optional icon and an
 * optional action button. It then places the bar at the bottom centre and restarts a single-shot
 * timer that hides it. An event filter on the window re-centres the bar whenever the window is
 * resized.
 */
#include "core/widgets/snack_bar.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace kovalta {

SnackBar::SnackBar(QWidget* window) : QFrame(window) {
    setObjectName(QStringLiteral("snack_bar"));
    setProperty("role", QStringLiteral("snackBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 8, 10);
    _icon = plainLabel(this);
    _icon->setObjectName(QStringLiteral("snack_bar_icon"));
    _icon->hide();
    _text = plainLabel(this);
    _text->setObjectName(QStringLiteral("snack_bar_text"));
    _text->setWordWrap(true);
    _action = new QPushButton(this);
    _action->setObjectName(QStringLiteral("snack_bar_action"));
    _action->setFlat(true);
    _action->setCursor(Qt::PointingHandCursor);
    layout->addWidget(_icon);
    layout->addWidget(_text, 1);
    layout->addWidget(_action);
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &SnackBar::hideCurrent);
    connect(_action, &QPushButton::clicked, this, [this] {
        // The callback is copied first because hideCurrent() clears _onAction. Because the bar is
        // already hidden when the copy runs, the action can show a new message.
        auto callback = _onAction;
        hideCurrent();
        if (callback) callback();
    });
    window->installEventFilter(this);
    QFrame::hide();
}

SnackBar* SnackBar::of(QWidget* anyWidgetInWindow) {
    QWidget* window = anyWidgetInWindow->window();
    // A second call for the same window finds the bar by its object name and returns it, so no
    // duplicate is made.
    if (auto* existing = window->findChild<SnackBar*>(QStringLiteral("snack_bar"), Qt::FindDirectChildrenOnly))
        return existing;
    return new SnackBar(window);
}

void SnackBar::show(QWidget* anyWidgetInWindow, const QString& text, SnackBarOptions options) {
    of(anyWidgetInWindow)->showMessage(text, std::move(options));
}

void SnackBar::showMessage(const QString& text, SnackBarOptions options) {
    setTone(options.tone);
    _text->setText(text);
    _icon->setVisible(options.icon.has_value());
    if (options.icon) {
        const QColor fg = AppTheme::current().snackColors(options.tone).foreground;
        _icon->setPixmap(MaterialIcons::pixmap(*options.icon, fg, 20, devicePixelRatioF()));
    }
    // A message without an action clears the previous callback, so an older message's handler
    // cannot fire.
    _onAction = options.action ? options.action->onPressed : nullptr;
    _action->setVisible(options.action.has_value());
    if (options.action) _action->setText(options.action->label);
    reposition();
    // QFrame::show is named because this class's static show() hides the base one.
    QFrame::show();
    raise();
    // start() restarts a running timer, so a replacing message gets its full duration, 4000 ms by
    // default.
    _timer->start(options.durationMs);
}

void SnackBar::setTone(SnackTone tone) {
    const QString name = snackToneName(tone);
    // An unchanged tone skips restyling all three widgets.
    if (property("tone").toString() == name) return;
    setProperty("tone", name);
    // The labels' colours hang on the frame's tone, so they are restyled with it.
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(_icon), static_cast<QWidget*>(_text)}) {
        style()->unpolish(widget);
        style()->polish(widget);
    }
}

void SnackBar::hideCurrent() {
    _timer->stop();
    _onAction = nullptr;
    QFrame::hide();
}

QString SnackBar::currentText() const { return isVisible() ? _text->text() : QString(); }

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) reposition();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::reposition() {
    QWidget* window = parentWidget();
    // The bar is at most 560 pixels wide and keeps 16 pixels on each side. In an 800-pixel window
    // it is 560 wide at x 120; in a 400-pixel window it is 368 wide at x 16.
    const int width = std::min(560, window->width() - 32);
    setFixedWidth(width);
    adjustSize();
    move((window->width() - width) / 2, window->height() - height() - 16);
}

}  // namespace kovalta
