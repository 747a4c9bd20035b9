/*
 * Shared drawing helpers for the audit cards: a palette taken from the current theme's scheme and
 * status colours, a pill that measures and paints itself on one line, and a centred icon glyph. A
 * pill's width and paint use the same padding and icon gap, so callers can measure pills first,
 * place them, and then paint them.
 */
#include "features/trips/presentation/widgets/audit_card_painting.h"

#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/material_icons.h"

#include <QFontMetrics>
#include <QPainter>

namespace kovalta {

// Built anew on each call from AppTheme::current(), so it follows whichever theme is current when
// painting.
AuditColors AuditColors::current() {
    const AppTheme& theme = AppTheme::current();
    const auto& s = theme.scheme();
    const StatusColors status = StatusColors::of(theme);
    // Icons on a green or blue-grey disc: white on the dark shades of the light theme, dark on the light ones.
    const QColor onDisc = status.onSuccess;
    return {.green = status.success,
            .onGreen = onDisc,
            .blueGrey = status.blueGrey,
            .onBlueGrey = onDisc,
            .amberBackground = status.amberBackground,
            .amberText = status.amberText,
            .greyBackground = s.surfaceVariant,
            .greyText = s.onSurfaceVariant,
            .errorText = s.error,
            .errorBackground = StatusColors::tint(s.error, theme)};
}

namespace {
constexpr int kPillPadding = 8;
constexpr int kIconGap = 4;
}  // namespace

int Pill::width(const QFont& font) const {
    const QFontMetrics fm(font);
    // Example: text advancing 50 px in a font 16 px high, with an icon, gives 50 + 2·8 + 16 + 4 =
    // 86.
    return fm.horizontalAdvance(text) + 2 * kPillPadding + (icon.isEmpty() ? 0 : fm.height() + kIconGap);
}

int Pill::paint(QPainter& p, int x, int centreY, const QFont& font) const {
    const QFontMetrics fm(font);
    // The box is 6 px taller than a line of text, 3 above and 3 below, with its top placed so that
    // centreY falls at its middle.
    const QRect box(x, centreY - fm.height() / 2 - 3, width(font), fm.height() + 6);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    // A radius of half the height gives fully round ends.
    p.drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
    p.setPen(foreground);
    int textX = box.left() + kPillPadding;
    if (!icon.isEmpty()) {
        const int iconSize = fm.height();
        // The icon is drawn in the icon font at the text's line height, in a square of that size.
        p.setFont(MaterialIcons::font(iconSize));
        p.drawText(QRect(textX, box.top(), iconSize, box.height()), Qt::AlignCenter, icon);
        textX += iconSize + kIconGap;
    }
    // Switches back to the caller's font for the text, and the painter is left on that font
    // afterwards.
    p.setFont(font);
    p.drawText(QRect(textX, box.top(), box.right() - textX, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    // Callers chain pills from this edge and add their own gap.
    return box.right();
}

void paintIcon(QPainter& p, const QRect& box, const QString& icon, const QColor& color, int size) {
    p.setPen(color);
    p.setFont(MaterialIcons::font(size));
    p.drawText(box, Qt::AlignCenter, icon);
}

}  // namespace kovalta
