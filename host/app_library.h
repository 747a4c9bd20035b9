#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

class QWidget;

namespace kovalta::host {

// The application logic: data/app.so beside the executable and its entry.
class AppLibrary {
public:
    explicit AppLibrary(const QString& executableFolder);
    // Loads the library and runs its entry; null with `error` set on failure.
    QWidget* createRoot(const QStringList& arguments, QString* error);

private:
    QLibrary _library;
};

}  // namespace kovalta::host
