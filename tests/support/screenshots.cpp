/*
 * Writes PNG screenshots of a widget, rebuilt for each theme, into a screens folder next to the
 * build output for every requested size, then puts the light theme back.
 */
#include "support/screenshots.h"

#include "core/theme/app_theme.h"
#include "support/widget_driver.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace kovalta::testing {

QString screenshotsFolder() {
    // Resolved against the compile-time binary folder; mkpath creates it on first use and does
    // nothing when it exists.
    const QString folder = QStringLiteral(KOVALTA_BIN_DIR "/../screens");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

void saveScreenshots(const QString& name, const std::function<QWidget*()>& build, const std::vector<QSize>& sizes) {
    const QString folder = screenshotsFolder();
    // Light first, then dark; the widget is built after each theme change so it takes that theme's
    // palette.
    for (const bool dark : {false, true}) {
        AppTheme::applyToApplication(dark);
        QWidget* widget = build();
        widget->show();
        for (const QSize& size : sizes) {
            widget->resize(size);
            // Layouts settle over a few passes of the event loop (deferred
            // relayouts, lists that fill in after they learn their width).
            waitFor([] { return false; }, std::chrono::milliseconds(150));
            // E.g. name "login", dark, 960x640 gives login-dark-960x640.png.
            const QString file = QStringLiteral("%1/%2-%3-%4x%5.png")
                                     .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(size.width())
                                     .arg(size.height());
            widget->grab().save(file);
        }
        // Deleted before the next theme builds a new widget.
        delete widget;
    }
    AppTheme::applyToApplication(false);
}

}  // namespace kovalta::testing
