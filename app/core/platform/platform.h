#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kovalta::platform {

// What a native open dialog answers: the path (may be empty), the name and the
// readable content.
struct PickedFile {
    QString path;
    QString name;
    QByteArray bytes;
};

struct FileFilter {
    QString label;           // "Imágenes (*.jpg, *.jpeg, *.png, *.webp)"
    QStringList extensions;  // without dots
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // Nothing when the user cancels. The content is read only when asked for.
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QString title, FileFilter filter, bool withContent) = 0;
    // Nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, FileFilter filter) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder) = 0;
    // Several existing files at once; none when the user cancels.
    virtual QCoro::Task<QStringList> pickFiles(QString title, FileFilter filter) = 0;
};

class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    virtual QCoro::Task<std::optional<PickedFile>> pickImage(FileFilter filter) = 0;
};

class StandardFolders {
public:
    virtual ~StandardFolders() = default;
    // The user's documents folder, created when missing; throws FileSystemError.
    virtual QString documentsFolder() = 0;
};

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual std::optional<QString> getString(const QString& key) = 0;
    // Each write is committed before it returns; throws on failure.
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
    // Every stored key that begins with `prefix`, sorted.
    virtual QStringList keysWithPrefix(const QString& prefix) = 0;
    // For a burst of writes whose loss would only mean repeating work: while
    // relaxed, a committed write survives the program being killed but not
    // necessarily a power cut. The first write after relaxing ends is durable
    // again, and with it everything written before.
    virtual void relaxDurability(bool relaxed) { (void)relaxed; }
};

class PreferencesProvider {
public:
    virtual ~PreferencesProvider() = default;
    // The store instance; throws when it cannot be opened (the next call tries again).
    virtual QCoro::Task<std::shared_ptr<PreferencesStore>> obtain() = 0;
};

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool canLaunch(const QUrl& url) = 0;
    // Opens a web address or a local file with the system's handler; the
    // target is handed over as one argument, never through a shell.
    virtual bool launch(const QUrl& url) = 0;
};

class FileManager {
public:
    virtual ~FileManager() = default;
    // Shows the file selected in the system file manager; true on success.
    virtual bool revealFile(const QString& path) = 0;
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

class TokenProtector {
public:
    virtual ~TokenProtector() = default;
    virtual QString seal(const QString& plain) = 0;
    // Nothing for a value that cannot be opened (tampered, foreign, garbage).
    virtual std::optional<QString> unseal(const QString& sealed) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() = 0;
};

// The current facilities. Production installs the Qt implementations at
// start-up; tests swap in fakes with Platform::Override.
struct Facilities {
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<ImagePicker> imagePicker;
    std::shared_ptr<StandardFolders> standardFolders;
    std::shared_ptr<PreferencesProvider> preferences;
    std::shared_ptr<UrlLauncher> urlLauncher;
    std::shared_ptr<FileManager> fileManager;
    std::shared_ptr<Clipboard> clipboard;
    std::shared_ptr<TokenProtector> tokenProtector;
    std::shared_ptr<Clock> clock;
};

class Platform {
public:
    static Facilities& current();

    // Replaces the facilities for its lifetime and restores the previous ones.
    class Override {
    public:
        explicit Override(Facilities replacement);
        ~Override();
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        Facilities _previous;
    };
};

// Installs the Qt implementations, each by itself in the start-up order; a
// failure is logged with the facility's name and the others still install.
void registerPlatformFacilities();

// "Now" for the whole application.
QDateTime now();

// The preferences store within a time limit, or null when it cannot be had in
// time (the caller skips its storage step; the next call tries again).
QCoro::Task<std::shared_ptr<PreferencesStore>> obtainPreferences(
    std::chrono::milliseconds limit = std::chrono::milliseconds(150));

// A holder's handle on the store: kept once obtained; until then each call
// asks again within the time limit.
class PreferencesHandle {
public:
    QCoro::Task<std::shared_ptr<PreferencesStore>> get();

private:
    std::shared_ptr<PreferencesStore> _store;
};

}  // namespace kovalta::platform
