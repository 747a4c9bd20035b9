#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

class QWidget;

namespace kovalta::host {

// The application logic and its entry. It is data/app.so beside the executable
// (build tree, a copied folder) or, installed under a prefix, ../lib/kovalta/app.so.
class AppLibrary {
public:
    explicit AppLibrary(const QString& executableFolder);
    // Loads the library and runs its entry; null with `error` set on failure.
    QWidget* createRoot(const QStringList& arguments, QString* error);

private:
    QStringList _candidates;
    QLibrary _library;
};

}  // namespace kovalta::host
