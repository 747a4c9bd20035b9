#pragma once

#include <QColor>
#include <QPalette>
#include <QPen>
#include <QString>

class QPainter;
class QRectF;
class QWidget;

namespace kovalta {

// Tonal colours generated from one seed, in the roles the screens use.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant, surfaceContainer, surfaceContainerHigh;
    QColor outline, outlineVariant, inverseSurface, onInverseSurface;

    static ColorScheme fromSeed(QColor seed, bool dark);
};

// What a card shows besides its surface: keyboard focus, the pointer over it
// or pressing it, and an alert (a suspended company) in its outline. An open
// card, showing its items inside it, is outlined in the focus colour, so its
// own focus shows as a veil; a card nested in another is tinted to stand apart.
struct CardState {
    bool focused = false;
    bool hovered = false;
    bool pressed = false;
    bool alert = false;
    bool open = false;
    bool nested = false;
};

// What a short message tells; the theme gives each tone its colours, in light and dark.
enum class SnackTone {
    neutral,  // the inverse surface
    success,
    error,
};

// The tone's name in the style sheet's `tone` property.
QString snackToneName(SnackTone tone);

struct ToneColors {
    QColor background;
    QColor foreground;
};

class AppTheme {
public:
    static constexpr QRgb kSeed = 0xFF0F4C81;
    static constexpr int kCardRadius = 12;
    static constexpr int kTitleFontPoints = 20;
    static constexpr int kTitleFontWeight = 600;
    static constexpr int kThemeChangeMs = 200;

    static AppTheme lightTheme();
    static AppTheme darkTheme();
    // The theme in force: the desktop's preference until the shell applies one. Widgets take the
    // colours they paint themselves from here rather than asking the desktop again.
    static const AppTheme& current();
    // Makes `dark` or light the current theme and gives the application its palette and style sheet.
    static void applyToApplication(bool dark);

    bool isDark() const { return _dark; }
    const ColorScheme& scheme() const { return _scheme; }
    QColor windowBackground() const { return _windowBackground; }
    QColor titleBarBackground() const { return _scheme.surface; }
    QColor titleBarForeground() const { return _scheme.onSurface; }
    // Outline-variant at 50 % (light) or 30 % (dark) opacity.
    QColor cardBorder() const;
    // What every card and list row is painted on: white in the light theme.
    QColor cardSurface() const;
    QColor cardSurface(CardState state) const;
    QPen cardOutline(CardState state) const;
    // Laid over the surface while the pointer is on the card; transparent otherwise.
    QColor cardVeil(CardState state) const;

    ToneColors snackColors(SnackTone tone) const;

    QPalette palette() const;
    QString styleSheet() const;
    // The window's background while a theme change fades across; an invalid
    // colour hands it back to the application's style sheet.
    static void setFadingBackground(QWidget* root, const QColor& background);

private:
    AppTheme(bool dark);
    QString badgeStyleSheet() const;
    QString snackStyleSheet() const;
    bool _dark;
    ColorScheme _scheme;
    QColor _windowBackground;
};

// The card surface every card and list row stands on, within `bounds`, in the
// theme's fill, radius and outline for `state`.
void paintCard(QPainter& painter, const QRectF& bounds, const AppTheme& theme, CardState state = {});

// Which theme the application follows: KOVALTA_THEME=light|dark forces one,
// otherwise the desktop's preference.
bool systemPrefersDark();

}  // namespace kovalta
