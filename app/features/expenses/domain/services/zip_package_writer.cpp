/*
 * Wraps libzip to build a package archive. The constructor opens the archive at the destination,
 * and addFile and addBytes register entries. commit runs zip_close, which reads the file entries
 * and writes the archive, optionally reporting progress and polling a cancel flag. The destructor
 * discards any archive that was not committed. In-memory entries are kept in _buffers because
 * libzip reads them only at close.
 */
#include "features/expenses/domain/services/zip_package_writer.h"

#include "core/common/errors.h"
#include "core/common/file_names.h"

#include <QFile>

#include <zip.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kovalta {

namespace {

QString libzipError(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

// The archive is renamed into place by libzip; make its bytes durable too.
void flushToDisk(const QString& path) {
    QFile file(path);
    // If the file cannot be opened, nothing is flushed, and commit still reports success.
    if (!file.open(QIODevice::ReadWrite)) return;
#ifdef Q_OS_WIN
    FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    ::fsync(file.handle());
#endif
}

}  // namespace

ZipPackageWriter::ZipPackageWriter(const QString& destination) : _destination(destination) {
    int code = 0;
    // Nothing is written until commit, which goes through a temporary file
    // beside the destination and renames it over the destination.
    _archive = zip_open(pathForCLibrary(destination).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    // zip_open gives only an error code, so it is turned into text through a temporary zip_error_t
    // that is released before throwing.
    if (!_archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString reason = libzipError(&error);
        zip_error_fini(&error);
        throw FileSystemError(QStringLiteral("No se pudo crear el paquete comprimido: %1").arg(reason), destination);
    }
}

ZipPackageWriter::~ZipPackageWriter() {
    if (_archive) zip_discard(_archive);
}

// A null source means creating it already failed, and the archive's error is reported with origin.
// libzip takes ownership of the source only when zip_file_add succeeds, so on failure it is freed
// here.
void ZipPackageWriter::addSource(const QString& entryName, zip_source_t* source, const QString& origin) {
    if (!source) throw FileSystemError(libzipError(zip_get_error(_archive)), origin);
    const zip_int64_t index = zip_file_add(_archive, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw FileSystemError(libzipError(zip_get_error(_archive)), origin);
    }
    // Each entry is set to deflate at the default level (0); the return value is not checked.
    zip_set_file_compression(_archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
}

void ZipPackageWriter::addFile(const QString& entryName, const QString& filePath) {
    addSource(entryName, zip_source_file(_archive, pathForCLibrary(filePath).constData(), 0, -1), filePath);
}

// The bytes are stored in _buffers before the source is made, so the data libzip points to lives
// until commit clears the list. Passing freep 0 keeps libzip from freeing it.
void ZipPackageWriter::addBytes(const QString& entryName, QByteArray content) {
    _buffers << std::move(content);
    const QByteArray& kept = _buffers.last();
    addSource(entryName, zip_source_buffer(_archive, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0),
              entryName);
}

int ZipPackageWriter::entryCount() const { return static_cast<int>(zip_get_num_entries(_archive, 0)); }

// Both callbacks get this as their state, so the writer must stay where it is while zip_close
// runs. A progress precision of 0.001 reports in steps of 0.1% of the archive.
bool ZipPackageWriter::commit(std::function<void(double)> onProgress, const std::atomic<bool>* cancel) {
    _onProgress = std::move(onProgress);
    _cancel = cancel;
    if (_onProgress)
        zip_register_progress_callback_with_state(
            _archive, 0.001,
            [](zip_t*, double done, void* self) { static_cast<ZipPackageWriter*>(self)->_onProgress(done); }, nullptr,
            this);
    if (_cancel)
        zip_register_cancel_callback_with_state(
            _archive, [](zip_t*, void* self) { return static_cast<ZipPackageWriter*>(self)->_cancel->load() ? 1 : 0; },
            nullptr, this);
    // On failure the handle is kept for the destructor's zip_discard. A cancellation is told apart
    // from other errors by the libzip error code.
    if (zip_close(_archive) != 0) {
        _cancelled = zip_error_code_zip(zip_get_error(_archive)) == ZIP_ER_CANCELLED;
        _error = libzipError(zip_get_error(_archive));
        return false;  // the destructor discards it; libzip has removed its temporary file
    }
    // zip_close has freed the handle on success, so it is cleared to keep the destructor from
    // touching it. The buffers are no longer read once zip_close returns.
    _archive = nullptr;
    _buffers.clear();
    flushToDisk(_destination);
    return true;
}

}  // namespace kovalta
