/*
 * Finds the application library beside the executable, loads it with QLibrary, resolves its entry
 * symbol and calls that to build the root widget. The candidate paths are fixed at construction,
 * and createRoot reports each failure through its out-parameter.
 */
#include "app_library.h"

#include "main.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kovalta::host {

namespace {

// Where the library is looked for, in order.
QStringList candidates(const QString& executableFolder) {
    const QDir folder(executableFolder);
    return {QDir::cleanPath(folder.filePath(QStringLiteral("data/app.so"))),
            QDir::cleanPath(folder.filePath(QStringLiteral("../lib/kovalta/app.so")))};
}

}  // namespace

AppLibrary::AppLibrary(const QString& executableFolder) : _candidates(candidates(executableFolder)) {}

QWidget* AppLibrary::createRoot(const QStringList& arguments, QString* error) {
    // Only the first path that exists is tried; if it then fails to load, the other candidate is
    // not attempted.
    const auto found = std::find_if(_candidates.begin(), _candidates.end(),
                                    [](const QString& path) { return QFileInfo::exists(path); });
    // `error` is written without a null check, so callers must pass a valid pointer.
    if (found == _candidates.end()) {
        *error =
            QStringLiteral("no existe la biblioteca de la aplicación (%1)").arg(_candidates.join(QStringLiteral(", ")));
        return nullptr;
    }
    _library.setFileName(*found);
    if (!_library.load()) {
        *error = QStringLiteral("no se pudo cargar %1: %2").arg(_library.fileName(), _library.errorString());
        return nullptr;
    }
    auto entry = reinterpret_cast<EntryFunction>(_library.resolve(kEntrySymbol));
    if (!entry) {
        *error = QStringLiteral("%1 no tiene la entrada %2").arg(_library.fileName(), QLatin1String(kEntrySymbol));
        return nullptr;
    }
    QString reason;
    QWidget* root = entry(&arguments, &reason);
    // The entry's own reason wins; a generic message covers an entry that returned null without
    // giving one.
    if (!root) *error = reason.isEmpty() ? QStringLiteral("la aplicación no pudo iniciar") : reason;
    return root;
}

}  // namespace kovalta::host
