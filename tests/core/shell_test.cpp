/*
 * Checks the application's look and its first screen: the fixed light and dark theme colours, how
 * an environment variable forces one of them, and that a new app window opens on the sign-in
 * screen with the theme's palette applied. The snack bar tests show a real window, click widgets
 * by object name and wait on timers. They check that one bar shows one message at a time and that
 * each message takes its tone's colours in the current theme. The last test changes the
 * application-wide theme and sets it back to light at the end, so later tests start from light.
 */
#include "app.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "shell/trips_screen.h"
#include "support/fake_platform.h"
#include "support/widget_driver.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

TEST(AppThemeColours, FollowTheFixedValues) {
    const auto light = AppTheme::lightTheme();
    const auto dark = AppTheme::darkTheme();
    EXPECT_EQ(light.windowBackground(), QColor(0xF7, 0xF9, 0xFC));
    EXPECT_EQ(dark.windowBackground(), QColor(0x11, 0x14, 0x18));
    EXPECT_FALSE(light.isDark());
    EXPECT_TRUE(dark.isDark());
    // The card border is the outline colour at reduced opacity, 0.50 in light and 0.30 in dark;
    // the rgb() comparison that follows ignores alpha, so only the colour itself must match the
    // outline variant.
    EXPECT_NEAR(light.cardBorder().alphaF(), 0.50, 0.01);
    EXPECT_NEAR(dark.cardBorder().alphaF(), 0.30, 0.01);
    EXPECT_EQ(light.cardBorder().rgb(), light.scheme().outlineVariant.rgb());
    EXPECT_EQ(light.titleBarBackground(), light.scheme().surface);
    EXPECT_EQ(light.titleBarForeground(), light.scheme().onSurface);
    // Tonal roles: light primary is dark enough for white text, dark primary is light.
    EXPECT_LT(light.scheme().primary.lightness(), 128);
    EXPECT_GT(dark.scheme().primary.lightness(), 128);
    EXPECT_GT(light.scheme().surface.lightness(), dark.scheme().surface.lightness());
    // The seed's hue carries into the primary colour.
    EXPECT_NEAR(light.scheme().primary.hslHue(), QColor::fromRgba(AppTheme::kSeed).hslHue(), 3);
    // The theme's palette and its stylesheet are both generated from the same scheme; the
    // stylesheet is checked only for its rounded-corner rule.
    EXPECT_EQ(light.palette().color(QPalette::Window), light.windowBackground());
    EXPECT_TRUE(light.styleSheet().contains("border-radius: 12px"));
}

TEST(AppThemeColours, EnvironmentForcesTheTheme) {
    // KOVALTA_THEME overrides what systemPrefersDark reports: "dark" makes it true and "light"
    // makes it false. The variable is removed at the end so later tests in the same process are
    // not forced to either theme.
    qputenv("KOVALTA_THEME", "dark");
    EXPECT_TRUE(systemPrefersDark());
    qputenv("KOVALTA_THEME", "light");
    EXPECT_FALSE(systemPrefersDark());
    qunsetenv("KOVALTA_THEME");
}

TEST(KovaltaShell, StartsOnTheSignInScreenWithItsTitle) {
    // The fake platform is declared before the app, so it exists for the whole of the app's
    // lifetime and is destroyed after it.
    FakePlatform platform;
    KovaltaApp app;
    EXPECT_EQ(app.windowTitle(), "Kovalta - Gestor de Viáticos y Facturación");
    EXPECT_NE(qobject_cast<LoginScreen*>(app.currentScreen()), nullptr) << "nobody signed in at start";
    // Building the app applies its theme to the application palette, so qApp's window colour
    // matches the app's theme.
    EXPECT_EQ(qApp->palette().color(QPalette::Window), app.theme().windowBackground());
}

TEST(SnackBarWidget, OneMessageAtATimeWithAction) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    bool undone = false;
    // Showing a second message reuses the bar already on the window instead of adding another
    // child, so exactly one SnackBar is found and it holds the newer text.
    SnackBar::show(&window, "Primero");
    SnackBar::show(&window, "Viaje eliminado",
                   {.durationMs = 4000, .action = SnackBarAction{"DESHACER", [&] { undone = true; }}});
    EXPECT_EQ(window.findChildren<SnackBar*>().size(), 1);
    auto* bar = SnackBar::of(&window);
    EXPECT_EQ(bar->currentText(), "Viaje eliminado");
    // In a 600-pixel-high window, a y above 500 places the bar along the bottom edge.
    EXPECT_GT(bar->y(), 500) << "bottom of the window";
    // Clicking the action runs its callback and hides the bar at once, without waiting for the
    // 4000 ms duration.
    click(&window, "snack_bar_action");
    EXPECT_TRUE(undone);
    EXPECT_FALSE(bar->isShowing());

    // With a 50 ms duration the bar hides on its own timer; waitFor keeps polling for up to ten
    // seconds so a slow machine does not fail the check.
    SnackBar::show(&window, "Breve", {.durationMs = 50});
    EXPECT_TRUE(waitFor([&] { return !bar->isShowing(); }, std::chrono::seconds(10)));
}

TEST(SnackBarWidget, EachMessageTakesItsTonesColoursInTheThemeInForce) {
    for (const bool dark : {false, true}) {
        // applyToApplication switches the application-wide theme that AppTheme::current() then
        // returns, so the expected colours are read after each switch.
        AppTheme::applyToApplication(dark);
        const AppTheme& theme = AppTheme::current();
        const StatusColors status = StatusColors::of(theme);
        const ColorScheme& c = theme.scheme();
        struct Case {
            SnackTone tone;
            QColor background, text;
        };
        // One after another on the same bar, so a tone kept from the message before would show.
        const Case cases[] = {{SnackTone::success, status.success, status.onSuccess},
                              {SnackTone::neutral, c.inverseSurface, c.onInverseSurface},
                              {SnackTone::error, c.error, c.onError},
                              {SnackTone::neutral, c.inverseSurface, c.onInverseSurface}};
        QWidget window;
        window.resize(800, 600);
        window.show();
        for (const Case& expected : cases) {
            SnackBar::show(&window, "Mensaje", {.tone = expected.tone});
            auto* bar = SnackBar::of(&window);
            // The bar is rendered to an image and read at the horizontal centre, three pixels from
            // the top, a point expected to show the background rather than the text.
            const QImage image = bar->grab().toImage();
            const QString where = QStringLiteral("tone %1, dark %2").arg(snackToneName(expected.tone)).arg(dark);
            EXPECT_EQ(image.pixelColor(image.width() / 2, 3).name(), expected.background.name()) << where.toStdString();
            // The text colour is read from the palette of the label named snack_bar_text, not from
            // the rendered pixels.
            EXPECT_EQ(find<QLabel>(bar, "snack_bar_text")->palette().color(QPalette::WindowText).name(),
                      expected.text.name())
                << where.toStdString();
        }
    }
    // Restores the light theme so tests that run after this one do not inherit the dark one.
    AppTheme::applyToApplication(false);
}
