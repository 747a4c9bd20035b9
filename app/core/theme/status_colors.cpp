/*
 * Maps a theme to a set of colours named by meaning, and turns them into style sheet rules.
 * StatusColors::of picks one of two fixed palettes by theme.isDark(). tint blends a colour toward
 * the surface. toneRolesStyleSheet fills a rule template from both the scheme and these colours,
 * so the filled-button text colours here are the same ones the dialogs' iconColor picks for icons.
 */
#include "core/theme/status_colors.h"

namespace kovalta {

StatusColors StatusColors::of(const AppTheme& theme) {
    // Each braced list fills the struct's twelve fields in declaration order, so adding or moving
    // a field means reordering both lists.
    if (theme.isDark())
        return {QColor(0x81, 0xC7, 0x84), QColor(0xFF, 0xB7, 0x4D), QColor(0xFF, 0xD5, 0x4F), QColor(0x3E, 0x34, 0x10),
                QColor(0x4D, 0xB6, 0xAC), QColor(0x64, 0xB5, 0xF6), QColor(0xB0, 0xBE, 0xC5), QColor(0xFF, 0x8A, 0x50),
                QColor(0xEF, 0x9A, 0x9A), QColor(0x0B, 0x24, 0x10), QColor(0x2B, 0x13, 0x00), QColor(Qt::white)};
    // Green 800 and deep orange 900: white text on them reads at 4.5:1 or more.
    return {QColor(0x2E, 0x7D, 0x32), QColor(0xF5, 0x7C, 0x00), QColor(0x8D, 0x5B, 0x00), QColor(0xFF, 0xF3, 0xCD),
            QColor(0x00, 0x79, 0x6B), QColor(0x19, 0x76, 0xD2), QColor(0x54, 0x6E, 0x7A), QColor(0xBF, 0x36, 0x0C),
            QColor(0xC6, 0x28, 0x28), QColor(Qt::white),        QColor(Qt::white),        QColor(Qt::white)};
}

QColor StatusColors::tint(const QColor& color, const AppTheme& theme, qreal strength) {
    const QColor base = theme.isDark() ? theme.scheme().surfaceContainer : QColor(Qt::white);
    // A linear blend truncated to int. With the default strength 0.14, a white base of 255 and a
    // channel of 0, the result is 255 * 0.86 = 219.3, stored as 219. A strength of 0 returns the
    // base and 1 returns the colour.
    auto mix = [&](int a, int b) { return static_cast<int>(a * (1 - strength) + b * strength); };
    return QColor(mix(base.red(), color.red()), mix(base.green(), color.green()), mix(base.blue(), color.blue()));
}

namespace {
QString disabledTone(QColor color, float alpha) {
    // HexArgb keeps the alpha in the name, so the style sheet gets a see-through onSurface rather
    // than the solid colour.
    color.setAlphaF(alpha);
    return color.name(QColor::HexArgb);
}
}  // namespace

QString toneRolesStyleSheet(const AppTheme& theme) {
    const auto& c = theme.scheme();
    const StatusColors colors = StatusColors::of(theme);
    // The thirteen strings fill %1 to %13 in one pass, so %10 to %13 are not read as %1 followed
    // by a digit. %8 and %9 each appear in two rules.
    return QStringLiteral(R"(
QPushButton[variant="filled"][tone="error"] { background: %1; color: %10; }
QPushButton[variant="filled"][tone="warning"] { background: %9; color: %12; }
QPushButton[variant="filled"][tone="success"] { background: %11; color: %13; }
QPushButton[variant="text"][tone="error"], QPushButton[variant="outlined"][tone="error"] { color: %1; }
QPushButton[variant="tonal"] { background: %2; color: %3; border: none; font-weight: 600; }
QPushButton[variant="tonal"]:disabled, QPushButton[variant="outlined"]:disabled { background: %4; color: %5; border: none; }
QFrame[role="outlinedBox"] { border: 1px solid %6; border-radius: 8px; }
QFrame[role="card"][state="warning"] { border: 1px solid %7; }
QComboBox[state="selected"], QPushButton[state="selected"] { border: 1px solid %8; color: %8; }
QToolButton[role="warningIcon"] { background: %9; }
)")
        .arg(c.error.name(), c.secondaryContainer.name(), c.onSecondaryContainer.name(),
             disabledTone(c.onSurface, 0.12f), disabledTone(c.onSurface, 0.38f), c.outlineVariant.name(),
             colors.amberText.name(), c.primary.name(), colors.darkOrange.name(), c.onError.name(),
             colors.success.name(), colors.onDarkOrange.name(), colors.onSuccess.name());
}

}  // namespace kovalta
