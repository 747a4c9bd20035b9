#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;

namespace kovalta {

// A ZIP archive written straight to disk: entries name files that are read
// only when the archive is committed, so nothing is held in memory but the
// small in-memory entries. The destination stays untouched until commit()
// has written the whole archive beside it and moved it into place.
class ZipPackageWriter {
public:
    // Throws FileSystemError when the destination cannot be opened for writing.
    explicit ZipPackageWriter(const QString& destination);
    ~ZipPackageWriter();
    ZipPackageWriter(const ZipPackageWriter&) = delete;
    ZipPackageWriter& operator=(const ZipPackageWriter&) = delete;

    // Deflated entries with UTF-8 names, in the order they are added.
    // Throws FileSystemError when the file cannot be taken in.
    void addFile(const QString& entryName, const QString& filePath);
    void addBytes(const QString& entryName, QByteArray content);
    int entryCount() const;

    // Writes the archive; false (with lastError()) when it could not be
    // written or was cancelled, and then nothing is left on disk. May run on
    // another thread: onProgress (0 to 1 of the archive written) is called on
    // it, and `cancel` is read from it.
    bool commit(std::function<void(double)> onProgress = {}, const std::atomic<bool>* cancel = nullptr);
    QString lastError() const { return _error; }
    bool wasCancelled() const { return _cancelled; }

private:
    void addSource(const QString& entryName, zip_source_t* source, const QString& origin);

    zip_t* _archive = nullptr;
    QList<QByteArray> _buffers;  // in-memory entries, alive until commit
    QString _destination;
    QString _error;
    bool _cancelled = false;
    std::function<void(double)> _onProgress;
    const std::atomic<bool>* _cancel = nullptr;
};

}  // namespace kovalta
