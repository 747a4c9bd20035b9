/*
 * Wraps desktop services behind small platform classes. userDataFolder resolves and creates the
 * per-user data folder with owner-only permissions on every call, and tightenUserDataFolder
 * reapplies those permissions to everything beneath it. The other functions cover the documents
 * folder, URL opening, revealing a file in the file manager and setting clipboard text. canLaunch
 * accepts only four URL schemes; launch is a separate call and applies no check of its own.
 */
#include "core/common/errors.h"
#include "core/platform/qt_facilities.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace kovalta::platform {

QString userDataFolder() {
    // A non-empty KOVALTA_DATA_DIR replaces the standard location entirely; an unset or empty
    // variable falls back to the generic data location plus "/kovalta".
    QString folder = qEnvironmentVariable("KOVALTA_DATA_DIR");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kovalta");
    }
    // mkpath also succeeds when the folder already exists, so this throws only when the folder
    // cannot be created.
    if (!QDir().mkpath(folder)) throw FileSystemError(QStringLiteral("No se pudo crear la carpeta de datos"), folder);
    // It holds the cached records, the signed-in user's details and the outbox.
    QFile::setPermissions(folder, kOwnerOnlyFolder);
    return folder;
}

void tightenUserDataFolder() {
    const QString folder = userDataFolder();
    // Links are left alone: following one could change a file outside the folder.
    QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.isSymLink()) continue;
        // Folders and files get different owner-only modes. The first entry that cannot be changed
        // throws, and entries already changed keep their new mode.
        if (!QFile::setPermissions(entry.filePath(), entry.isDir() ? kOwnerOnlyFolder : kOwnerOnlyFile))
            throw FileSystemError(QStringLiteral("No se pudieron restringir los permisos"), entry.filePath());
    }
}

QString QtStandardFolders::documentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty location is reported with an empty path, since there is no folder to name.
    if (folder.isEmpty()) throw FileSystemError(QStringLiteral("No hay carpeta de documentos"), folder);
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("No se pudo crear la carpeta de documentos"), folder);
    return folder;
}

bool QtUrlLauncher::canLaunch(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"file" || scheme == u"mailto";
}

bool QtUrlLauncher::launch(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool QtFileManager::revealFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef Q_OS_WIN
    // explorer.exe answers 1 even when it opened the folder; a started process counts.
    return QProcess::startDetached(QStringLiteral("explorer.exe"),
                                   {QStringLiteral("/select,"), QDir::toNativeSeparators(absolute)});
#else
    // Asks the freedesktop file manager service over the session bus to open the folder with the
    // item selected; the empty string is the startup id argument.
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
    // Blocks for at most 3000 ms; an error reply or a timeout falls through to the fallback.
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) return true;
    // The fallback opens the containing folder without selecting the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(absolute).absolutePath()));
#endif
}

void QtClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

}  // namespace kovalta::platform
