#include "app_library.h"
#include "host_arguments.h"
#include "host_window.h"
#include "core/platform/local_time_zone.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#ifdef Q_OS_WIN
#include "windows/win_console.h"
#endif

int main(int argc, char** argv) {
    kovalta::platform::pinLocalTimeZone();
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
#ifdef Q_OS_WIN
    kovalta::host::attachConsole();
    kovalta::host::ComApartment com;
#endif
    // Copied before QApplication removes the options it understands.
    const QStringList arguments = kovalta::host::collectArguments(argc, argv);
    QApplication app(argc, argv);
    // The desktop entry's name: Wayland matches the window to its entry and icon by it.
    QApplication::setDesktopFileName(QStringLiteral("mx.kovalta.Kovalta"));

    kovalta::host::AppLibrary library(QCoreApplication::applicationDirPath());
    QString error;
    QWidget* root = library.createRoot(arguments, &error);
    if (!root) {
        std::fprintf(stderr, "kovalta: %s\n", qPrintable(error));
        return 1;
    }

    kovalta::host::HostWindow window;
    window.setContent(root);
    // For the start-up benchmark: report the first frame and quit.
    if (qEnvironmentVariableIsSet("KOVALTA_EXIT_AFTER_FIRST_FRAME")) {
        window.onFirstFrame([&] {
            std::printf("first-frame-ms %lld\n", static_cast<long long>(sinceLaunch.elapsed()));
            std::fflush(stdout);
            QApplication::quit();
        });
    }
    window.show();
    return app.exec();
}
