/*
 * Keeps the process-wide facilities in one function-local static, seeded with a system clock so
 * that now() answers before registration. Registration fills each slot independently. Tests swap
 * the whole set through Override. A Qt post routine clears everything but the clock at shutdown.
 * Preferences are fetched within a time limit and answer null when they cannot be had.
 */
#include "core/platform/platform.h"

#include "core/common/async.h"
#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/platform/qt_facilities.h"

#include <QCoreApplication>

namespace kovalta::platform {

namespace {
Facilities& facilities() {
    static Facilities instance = [] {
        Facilities f;
        f.clock = std::make_shared<SystemClock>();
        return f;
    }();
    return instance;
}

template <typename T, typename Make>
void install(const char* name, std::shared_ptr<T>& slot, Make make) {
    try {
        slot = make();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo registrar %1: %2").arg(QLatin1String(name), errorText(e)));
    }
}
}  // namespace

Facilities& Platform::current() { return facilities(); }

Platform::Override::Override(Facilities replacement) : _previous(facilities()) {
    // A replacement without a clock inherits the current one, so now() keeps working in tests that
    // fake only other facilities.
    if (!replacement.clock) replacement.clock = _previous.clock;
    facilities() = std::move(replacement);
}

Platform::Override::~Override() { facilities() = std::move(_previous); }

void registerPlatformFacilities() {
    // The store's SQL connection must close while Qt SQL still exists, not in
    // the static destructors after it.
    qAddPostRoutine([] {
        // The clock is carried across the reset so that now() keeps answering after shutdown.
        // Every other slot, the preferences provider included, is dropped.
        auto clock = facilities().clock;
        facilities() = Facilities{};
        facilities().clock = clock;
    });
    auto& f = facilities();
    install("file_selector", f.fileDialogs, [] { return std::make_shared<QtFileDialogs>(); });
    install("image_picker", f.imagePicker, [] { return std::make_shared<QtImagePicker>(); });
    install("path_provider", f.standardFolders, [] { return std::make_shared<QtStandardFolders>(); });
    install("shared_preferences", f.preferences, [] { return std::make_shared<SqlitePreferencesProvider>(); });
    install("url_launcher", f.urlLauncher, [] { return std::make_shared<QtUrlLauncher>(); });
    install("file_manager", f.fileManager, [] { return std::make_shared<QtFileManager>(); });
    install("clipboard", f.clipboard, [] { return std::make_shared<QtClipboard>(); });
    install("token_protection", f.tokenProtector, [] { return std::make_shared<SodiumTokenProtector>(); });
    install("clock", f.clock, [] { return std::make_shared<SystemClock>(); });
    try {
        tightenUserDataFolder();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Permisos de la carpeta de datos: %1").arg(errorText(e)));
    }
}

QDateTime now() {
    auto clock = facilities().clock;
    return clock ? clock->now() : QDateTime::currentDateTime();
}

QCoro::Task<std::shared_ptr<PreferencesStore>> obtainPreferences(std::chrono::milliseconds limit) {
    auto provider = facilities().preferences;
    if (!provider) co_return std::shared_ptr<PreferencesStore>{};
    try {
        // An empty result or a throwing provider both answer null. Nothing is cached here, so the
        // next call asks again.
        auto store = co_await withTimeout(provider->obtain(), limit);
        co_return store ? *store : std::shared_ptr<PreferencesStore>{};
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo abrir el almacén de preferencias: %1").arg(errorText(e)));
        co_return std::shared_ptr<PreferencesStore>{};
    }
}

QCoro::Task<std::shared_ptr<PreferencesStore>> PreferencesHandle::get() {
    // Only a non-null store is kept. A null answer leaves _store empty, so the next get() asks
    // again within the limit.
    if (!_store) _store = co_await obtainPreferences();
    co_return std::shared_ptr<PreferencesStore>(_store);  // a copy: QCoro moves from lvalues it returns
}

}  // namespace kovalta::platform
