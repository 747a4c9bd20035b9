#pragma once

#include "core/platform/platform.h"
#include "features/expenses/data/receipts/receipt_fetcher.h"
#include "records/expense.h"

#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace kovalta {

class ServerConfigService;

// onOwnersComputer: a local path of someone else's trip, left unlooked-at (ReceiptOpener::inspect).
enum class ReceiptFileStatus { notLinked, available, notFound, unreadable, invalidFormat, onOwnersComputer };

// What one inspection of a stored receipt path found.
class ReceiptFileInfo {
public:
    ReceiptFileInfo(std::optional<QString> path, ReceiptFileStatus status, std::optional<qint64> sizeBytes = {},
                    std::optional<QString> message = {}, bool isCloud = false)
        : _path(std::move(path)), _status(status), _sizeBytes(sizeBytes), _message(std::move(message)),
          _isCloud(isCloud) {}

    // Local paths normalised to the platform's form; server paths with "/" separators.
    const std::optional<QString>& path() const { return _path; }
    ReceiptFileStatus status() const { return _status; }
    // Only for an available local file.
    std::optional<qint64> sizeBytes() const { return _sizeBytes; }
    // Why a file is not found, unreadable or of the wrong format.
    const std::optional<QString>& message() const { return _message; }
    bool isCloud() const { return _isCloud; }

    bool isLinked() const { return _path && !_path->trimmed().isEmpty(); }
    // "0 B", "1023 B", "1.0 KB", "1.00 MB".
    QString formattedSize() const;

private:
    std::optional<QString> _path;
    ReceiptFileStatus _status;
    std::optional<qint64> _sizeBytes;
    std::optional<QString> _message;
    bool _isCloud;
};

// What became of saving a photo: where it was written, or why it could not
// be; neither when the user cancelled or there was no photo.
struct PhotoSave {
    std::optional<QString> savedTo{};
    std::optional<QString> failure{};
    // "Fotografía guardada:\n<file>", "Error al guardar fotografía: <why>", or nothing to say.
    QString message() const;
};

// The one place that understands receipt paths, local files and copies in
// the server's storage alike: picking, inspecting, opening, revealing and
// saving a copy of an evidence photo. Server paths are resolved against the
// configured server address each time, and fetched through fetcher().
class ReceiptFileService {
public:
    // Reads the server address through a settings service of its own, and fetches without a session.
    ReceiptFileService();
    explicit ReceiptFileService(ServerConfigService& serverConfig);
    ~ReceiptFileService();

    const ReceiptFetcher& fetcher() const { return *_fetcher; }

    static const platform::FileFilter& photoFilter();

    QCoro::Task<std::optional<platform::PickedFile>> pickReceiptEntry(QStringList extensions,
                                                                      QString filterLabel) const;
    QCoro::Task<std::optional<QString>> pickReceiptFile(QStringList extensions, QString filterLabel) const;
    QCoro::Task<std::optional<platform::PickedFile>> pickReceiptPhoto() const;

    static bool isCloudPath(const std::optional<QString>& path);
    // Never throws: every problem becomes a status with its message.
    static ReceiptFileInfo inspectFile(const std::optional<QString>& path,
                                       const std::optional<QString>& expectedExtension = std::nullopt);

    // A server path as a full address: the configured server address in front
    // of anything that is not already an http(s) address.
    QCoro::Task<QString> resolveCloudUrl(QString path) const;

    // False when the system could not open it; throws FileSystemError for a
    // local file that is missing or unusable.
    QCoro::Task<bool> openFileWithDefaultApp(QString path) const;
    QCoro::Task<bool> openContainingFolder(QString path) const;
    // Saves a copy of an evidence photo where the user chooses; the screen
    // tells the user how it went (PhotoSave::message).
    QCoro::Task<PhotoSave> downloadPhoto(std::optional<Expense> expense, QString photoPath) const;

    // Reserved characters and runs of white space become "_".
    static QString sanitizeFileName(const QString& text);

private:
    std::unique_ptr<ServerConfigService> _ownConfig;
    std::unique_ptr<ReceiptFetcher> _fetcher;
};

}  // namespace kovalta
