/*
 * Paints a rounded badge itself: a filled path, an optional outline or focus ring, then the
 * Material icon glyph and the text from left to right. sizeHint uses the same padding and gap as
 * the painting. A factory installed on first construction gives non-interactive badges a
 * static-text accessible interface. A non-interactive badge lets mouse events through unless it
 * carries a hint, and ignores any press that still reaches it.
 */
#include "core/widgets/badge.h"

#include "core/theme/status_colors.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/text_style.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kovalta {

namespace {
constexpr int kIconSize = 14;
constexpr int kPadX = 8;
constexpr int kGap = 4;

// Answers null for any other class and for interactive badges, so Qt falls back to its default
// button interface.
QAccessibleInterface* accessibleBadge(const QString& className, QObject* object) {
    if (className != QLatin1String(Badge::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    auto* badge = static_cast<Badge*>(object);
    // An interactive badge keeps the button interface Qt gives it.
    return badge->isInteractive() ? nullptr : new QAccessibleWidget(badge, QAccessible::StaticText);
}
}  // namespace

Badge::Badge(const QString& text, const QString& iconName, const QColor& foreground, const QColor& background,
             QWidget* parent, bool interactive)
    : QAbstractButton(parent), _iconName(iconName), _foreground(foreground), _background(background),
      _interactive(interactive) {
    // The static initializer installs the factory only once per process, on the first badge built.
    static const bool installed = (QAccessible::installFactory(accessibleBadge), true);
    Q_UNUSED(installed);
    setText(text);
    setAccessibleName(text);
    QFont f = font();
    f = sizedFont(f, TextSize::caption);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    if (interactive) setCursor(Qt::PointingHandCursor);
    // A badge that only informs passes mouse events to whatever holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Badge* Badge::tinted(const QString& text, const QString& iconName, const QColor& color, QWidget* parent) {
    return new Badge(text, iconName, color, StatusColors::tint(color, AppTheme::current()), parent);
}

void Badge::setColors(const QColor& foreground, const QColor& background) {
    _foreground = foreground;
    _background = background;
    update();
}

QSize Badge::sizeHint() const {
    const QFontMetrics fm(font());
    int width = 2 * kPadX + fm.horizontalAdvance(text());
    // With both an icon and 30 pixels of text the width is 2×8 + 30 + 14 + 4 = 64. An icon alone
    // drops the gap: 16 + 14 = 30. The height is the taller of the font and the icon, plus 8.
    if (!_iconName.isEmpty()) width += kIconSize + (text().isEmpty() ? 0 : kGap);
    return {width, std::max(fm.height(), kIconSize) + 8};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so a one-pixel pen lands on whole pixels and is not clipped at the
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 6, 6);
    p.fillPath(path, _background);
    if (_outline.isValid() || hasFocus()) {
        // Focus wins over the outline colour: a two-pixel ring in the foreground colour.
        p.setPen(QPen(hasFocus() ? _foreground : _outline, hasFocus() ? 2 : 1));
        p.drawPath(path);
    }
    int x = kPadX;
    if (!_iconName.isEmpty()) {
        p.setFont(MaterialIcons::font(kIconSize));
        p.setPen(_foreground);
        // The icon name is drawn as a ligature in the icon font, centred vertically.
        p.drawText(QRect(x, (height() - kIconSize) / 2, kIconSize, kIconSize), Qt::AlignCenter, _iconName);
        x += kIconSize + kGap;
    }
    p.setFont(font());
    p.setPen(_foreground);
    p.drawText(QRect(x, 0, width() - x - kPadX + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void Badge::setHint(const QString& hint) {
    setToolTip(hint);
    setAccessibleDescription(hint);
    // Only a non-interactive badge changes here. It takes mouse events while it has a hint, so
    // hovering shows the tooltip, and turns transparent again when the hint is cleared.
    if (!_interactive) setAttribute(Qt::WA_TransparentForMouseEvents, hint.isEmpty());
}

void Badge::mousePressEvent(QMouseEvent* event) {
    // An ignored press propagates to the parent, so a hinted badge still lets the click reach its
    // tile.
    if (!_interactive) return event->ignore();
    QAbstractButton::mousePressEvent(event);
}

void Badge::mouseReleaseEvent(QMouseEvent* event) {
    if (!_interactive) return event->ignore();
    QAbstractButton::mouseReleaseEvent(event);
}

void Badge::keyPressEvent(QKeyEvent* event) {
    // Return and Enter click only a focusable badge. Space and every other key are left to
    // QAbstractButton.
    if (focusPolicy() != Qt::NoFocus && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace kovalta
