/*
 * Paints a rounded badge from its text, colour and optional icon glyph. sizeHint and paintEvent
 * share the padding, icon size and text font, so the painted text fits the measured size; setters
 * call updateGeometry when the size changes and update to repaint.
 */
#include "core/widgets/pill.h"

#include "core/widgets/material_icons.h"

#include <QPainter>

namespace kovalta {

namespace {
constexpr int kIconSize = 14;
constexpr int kIconGap = 4;
}  // namespace

Pill::Pill(const QString& text, const QColor& color, const QString& iconName, QWidget* parent)
    : QWidget(parent), _text(text), _color(color), _icon(iconName) {
    setAccessibleName(text);
    // Fixed, so layouts give the pill exactly its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Pill::setText(const QString& text) {
    _text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void Pill::setColor(const QColor& color) {
    _color = color;
    update();
}

void Pill::setCompact(bool compact) {
    _compact = compact;
    updateGeometry();
    update();
}

QFont Pill::textFont() const {
    QFont f = font();
    // Text is 0.82 of the widget font when compact, 0.88 otherwise.
    f.setPointSizeF(f.pointSizeF() * (_compact ? 0.82 : 0.88));
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize Pill::sizeHint() const {
    const QFontMetrics fm(textFont());
    const int padX = _compact ? 7 : 10;
    // Text 40 pixels wide in regular mode gives 40 + 20 = 60, plus 18 with an icon.
    int w = fm.horizontalAdvance(_text) + 2 * padX;
    if (!_icon.isEmpty()) w += kIconSize + kIconGap;
    return {w, fm.height() + (_compact ? 4 : 8)};
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = _color;
    tint.setAlphaF(0.14f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    // The half-pixel inset keeps the antialiased edge inside the widget; a radius of half the
    // height gives round ends.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    int x = _compact ? 7 : 10;
    p.setPen(_color);
    if (!_icon.isEmpty()) {
        p.setFont(MaterialIcons::font(kIconSize));
        p.drawText(QRect(x, 0, kIconSize, height()), Qt::AlignCenter, _icon);
        x += kIconSize + kIconGap;
    }
    p.setFont(textFont());
    // The text box starts after the padding and any icon.
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, _text);
}

}  // namespace kovalta
