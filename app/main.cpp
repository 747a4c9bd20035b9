/*
 * Starts the application: registers platform facilities, sets the Mexican Spanish locale, the
 * application names and Qt's Spanish translations, and loads the icon font. It then opens the
 * local database and builds the main widget, returning null with the reason when startup throws.
 */
#include "main.h"

#include "app.h"
#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/database/app_database.h"
#include "core/platform/platform.h"
#include "core/widgets/material_icons.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kovalta {

void prepareUiLayer() {
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Mexico));
    QApplication::setApplicationName(QStringLiteral("Kovalta"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kovalta - Gestor de Viáticos y Facturación"));
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Translators that load are owned by qApp, so an application object must already exist; a
    // catalogue that fails to load is deleted.
    for (const char* catalogue : {"qtbase_es", "qt_es"}) {
        auto* translator = new QTranslator(qApp);
        if (translator->load(QLatin1String(catalogue), translations))
            QApplication::installTranslator(translator);
        else
            delete translator;
    }
    // The icon font is loaded before any widget asks for icons.
    MaterialIcons::loadFont();
}

}  // namespace kovalta

QWidget* kovalta_app_main(const QStringList* /*arguments: not used by the application*/, QString* error) {
    using namespace kovalta;
    platform::registerPlatformFacilities();
    prepareUiLayer();
    try {
        // The local database opens here, before the first screen.
        AppDatabase::instance().initialize();
        return new KovaltaApp();
    } catch (const std::exception& e) {
        const QString reason = errorText(e);
        debugLog(QStringLiteral("El arranque se detuvo: %1").arg(reason));
        // `error` may be null, and then the reason is only logged.
        if (error) *error = reason;
        return nullptr;
    }
}
