#pragma once

#include "core/platform/platform.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <mutex>

namespace kovalta::platform {

class QtFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<PickedFile>> pickFile(QString title, FileFilter filter, bool withContent) override;
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, FileFilter filter) override;
    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder) override;
    QCoro::Task<QStringList> pickFiles(QString title, FileFilter filter) override;
};

class QtImagePicker : public ImagePicker {
public:
    QCoro::Task<std::optional<PickedFile>> pickImage(FileFilter filter) override;
};

class QtStandardFolders : public StandardFolders {
public:
    QString documentsFolder() override;
};

// A SQLite key-value file in the per-user data folder; every write is
// committed before it returns, so the outbox survives a crash.
class SqlitePreferencesProvider : public PreferencesProvider {
public:
    // Empty path: "preferences.sqlite" in the per-user data folder.
    explicit SqlitePreferencesProvider(QString filePath = {});
    QCoro::Task<std::shared_ptr<PreferencesStore>> obtain() override;

private:
    QString _filePath;
    std::shared_ptr<PreferencesStore> _store;
};

class QtUrlLauncher : public UrlLauncher {
public:
    bool canLaunch(const QUrl& url) override;
    bool launch(const QUrl& url) override;
};

class QtFileManager : public FileManager {
public:
    bool revealFile(const QString& path) override;
};

class QtClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
};

// libsodium secretbox with a per-user key kept in the system keyring when one
// answers, else in a key file only the user can read. Safe to call from any
// thread (the keyring is asked on a worker thread, see token_sealing.h).
class SodiumTokenProtector : public TokenProtector {
public:
    // Empty path: "token.key" in the per-user data folder. useKeyring=false
    // skips the keyring (tests).
    explicit SodiumTokenProtector(QString keyFilePath = {}, bool useKeyring = true);
    QString seal(const QString& plain) override;
    std::optional<QString> unseal(const QString& sealed) override;

private:
    const QByteArray& key();
    QString _keyFilePath;
    bool _useKeyring;
    std::mutex _mutex;  // guards _key
    QByteArray _key;
};

class SystemClock : public Clock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The per-user data folder (created when missing, readable by its owner only);
// KOVALTA_DATA_DIR overrides it.
QString userDataFolder();
// Makes everything already in the data folder readable by its owner only
// (folders 0700, files 0600); throws FileSystemError.
void tightenUserDataFolder();

}  // namespace kovalta::platform
