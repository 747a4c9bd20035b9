#pragma once

#include "core/theme/app_theme.h"

#include <QColor>

namespace kovalta {

// The accent hues by what they mean (success, warning, a missing file, each
// receipt type), in the shade that reads on the theme's surfaces.
struct StatusColors {
    QColor success;    // green 800 (light theme)
    QColor warning;    // orange 700
    QColor amberText;  // dark amber, on a pale amber background
    QColor amberBackground;
    QColor teal;
    QColor blue;
    QColor blueGrey;
    QColor darkOrange;  // reopening, offline; deep orange 900 (light theme)
    QColor pdfRed;
    // Text and icons on a filled success or dark orange button.
    QColor onSuccess;
    QColor onDarkOrange;
    // Text on a deep accent that keeps its light-theme shade in both themes (the superadmin badge).
    QColor onDeepAccent;

    static StatusColors of(const AppTheme& theme);
    static StatusColors current() { return of(AppTheme::current()); }
    // A light wash of `color` over the surface, for badges and boxes.
    static QColor tint(const QColor& color, const AppTheme& theme, qreal strength = 0.14);
};

// Style sheet rules for buttons and boxes in these colours (tone="error" or
// "warning"), the tonal button, dividers and outlined boxes; part of the one
// application style sheet.
QString toneRolesStyleSheet(const AppTheme& theme);

}  // namespace kovalta
