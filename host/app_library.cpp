#include "app_library.h"

#include "main.h"

#include <QDir>
#include <QFileInfo>

namespace kovalta::host {

AppLibrary::AppLibrary(const QString& executableFolder)
    : _library(QDir(executableFolder).filePath(QStringLiteral("data/app.so"))) {}

QWidget* AppLibrary::createRoot(const QStringList& arguments, QString* error) {
    if (!QFileInfo::exists(_library.fileName())) {
        *error = QStringLiteral("no existe la biblioteca de la aplicación %1").arg(_library.fileName());
        return nullptr;
    }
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
    if (!root) *error = reason.isEmpty() ? QStringLiteral("la aplicación no pudo iniciar") : reason;
    return root;
}

}  // namespace kovalta::host
