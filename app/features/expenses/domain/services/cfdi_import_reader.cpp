/*
 * Gathers the files of an invoice import from the given files, folders and ZIP archives, then
 * reads them: XML invoices are parsed, PDFs are searched for fiscal UUIDs and photos are only
 * listed. Reader works in two passes. The first walks every input and counts each file against the
 * import's file and byte limits before anything is read, keeping ZIPs open and queuing their
 * entries as Pending items. The second extracts each ZIP entry into its own numbered folder under
 * the work folder and reads it. A refusal or a cancellation at any point removes the work folder
 * and answers an empty scan that carries only the message or the flag.
 */
#include "features/expenses/domain/services/cfdi_import_reader.h"

#include "core/common/file_names.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kovalta {

namespace {

// The %1 takes the file limit; in kTooLarge it takes the byte limit in whole MB, so 209715200
// bytes shows as 200.
const QString kTooManyFiles =
    QStringLiteral("La importación tiene más de %1 archivos. Divídela en partes más pequeñas; no se guardó nada.");
const QString kTooLarge = QStringLiteral(
    "Los archivos de la importación suman más de %1 MB sin comprimir. Divídela en partes más pequeñas; no se "
    "guardó nada.");

// A file still to be read: on the disk, or an entry of an open ZIP.
struct Pending {
    ImportFileKind kind = ImportFileKind::other;
    ImportFile file{};
    // -1 for a file on the disk; otherwise the entry is read from this archive, and file.path
    // stays empty until extract succeeds.
    qsizetype zip = -1;  // index into the open archives
    zip_uint64_t entry = 0;
    // The uncompressed size from the entry's header, or 0 when the header gives none; extract
    // raises it when the entry holds more.
    qint64 size = 0;
};

struct ZipCloser {
    // Closes the archive without writing anything back; these archives are opened read-only.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// An entry that would land outside the folder it is extracted to, were its
// path followed: such names are never used, only the entry's base name is.
bool isUnsafeEntryName(const QString& name) {
    // "/x", "\\x", "C:x" and "a/../b.xml" are unsafe; "a/b.xml" is not.
    if (name.startsWith(u'/') || name.startsWith(u'\\')) return true;
    if (name.size() >= 2 && name[1] == u':') return true;  // a drive letter
    const QStringList segments = QString(name).replace(u'\\', u'/').split(u'/');
    return segments.contains(QStringLiteral(".."));
}

// "a\\b/c.xml" gives "c.xml".
QString baseName(const QString& entryName) { return QString(entryName).replace(u'\\', u'/').section(u'/', -1); }

class Reader {
public:
    Reader(const QString& workDir, CfdiImportProgress& progress, const CfdiImportLimits& limits)
        : _workDir(workDir), _progress(progress), _limits(limits) {}

    // Inputs are taken in the given order; a folder's files, from subfolders and hidden ones
    // included, are taken in case-insensitive path order.
    CfdiImportScan read(const QStringList& inputs) {
        for (const QString& input : inputs) {
            if (_scan.refusal || cancelled()) break;
            const QFileInfo info(input);
            if (info.isDir()) {
                QStringList files;
                QDirIterator it(input, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
                while (it.hasNext()) files << it.next();
                files.sort(Qt::CaseInsensitive);
                for (const QString& file : files) addDiskFile(QFileInfo(file));
            } else {
                addDiskFile(info);
            }
        }
        if (_scan.refusal || cancelled()) return finish();
        // The total is known only once every input has been counted, so progress starts with the
        // second pass.
        _progress.total = int(_pending.size());
        for (Pending& pending : _pending) {
            if (_scan.refusal || cancelled()) break;
            readOne(pending);
            ++_progress.done;
        }
        return finish();
    }

private:
    bool cancelled() const { return _progress.cancelled.load(); }

    CfdiImportScan finish() {
        _scan.cancelled = cancelled();
        if (_scan.refusal || _scan.cancelled) {
            // Nothing of a refused or stopped import is kept, the extracted files neither.
            const CfdiImportScan empty{.refusal = _scan.refusal, .cancelled = _scan.cancelled};
            QDir(_workDir).removeRecursively();
            return empty;
        }
        // "factura_2" before "factura_10", as a file manager lists them.
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // The sorts are stable, so equal names keep their input order; photos are not sorted and
        // stay in input order.
        const auto byName = [&](const auto& a, const auto& b) {
            return collator.compare(a.file.name, b.file.name) < 0;
        };
        std::stable_sort(_scan.invoices.begin(), _scan.invoices.end(), byName);
        std::stable_sort(_scan.pdfs.begin(), _scan.pdfs.end(), byName);
        return std::move(_scan);
    }

    // Counts a file against the limits; false once they are passed.
    bool count(qint64 bytes) {
        // With maxFiles 500 the 501st file refuses the whole import; each ZIP entry counts as one
        // file, and the ZIP itself does not count.
        if (++_files > _limits.maxFiles) {
            _scan.refusal = kTooManyFiles.arg(_limits.maxFiles);
            return false;
        }
        // A negative size counts as 0.
        _bytes += std::max<qint64>(bytes, 0);
        if (_bytes > _limits.maxBytes) {
            _scan.refusal = kTooLarge.arg(_limits.maxBytes / (1024 * 1024));
            return false;
        }
        return true;
    }

    void addDiskFile(const QFileInfo& info) {
        if (_scan.refusal) return;
        const ImportFileKind kind = importFileKind(info.fileName());
        if (kind == ImportFileKind::other) return;
        // A ZIP on the disk or in a folder is opened; a ZIP inside a ZIP is skipped below.
        if (kind == ImportFileKind::zip) return addZip(info);
        if (!count(info.size())) return;
        // Disk files keep their own path, and readOne applies no per-file size limit to them.
        _pending.push_back({.kind = kind, .file = {info.filePath(), info.fileName()}, .size = info.size()});
    }

    void addZip(const QFileInfo& info) {
        int code = 0;
        ZipArchive archive(zip_open(pathForCLibrary(info.filePath()).constData(), ZIP_RDONLY, &code));
        if (!archive) {
            // Shown as a row of its own, so the user sees which file was skipped.
            _scan.invoices.push_back({.file = {info.filePath(), info.fileName()},
                                      .error = QStringLiteral("el archivo ZIP está dañado o no es un ZIP")});
            return;
        }
        const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t i = 0; i < entries && !_scan.refusal; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            // Entries whose details cannot be read, or that have no name, are skipped without a
            // row.
            if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !stat.name) continue;
            const QString name = QString::fromUtf8(stat.name);
            // Folder entries and entries with unsafe names are dropped.
            if (name.endsWith(u'/') || isUnsafeEntryName(name)) continue;
            const ImportFileKind kind = importFileKind(name);
            if (kind == ImportFileKind::other || kind == ImportFileKind::zip) continue;
            // Clamped so that an oversized 64-bit header value still fits in a qint64.
            const qint64 size = (stat.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(stat.size, INT64_MAX)) : 0;
            // Once refused, the remaining entries and the archive are dropped; read then stops
            // before the second pass.
            if (!count(size)) return;
            // The shown name joins the archive's file name and the full entry name with " › ".
            _pending.push_back({.kind = kind,
                                .file = {QString(), info.fileName() + QStringLiteral(" › ") + name},
                                .zip = qsizetype(_archives.size()),
                                .entry = zip_uint64_t(i),
                                .size = size});
        }
        // The archive stays open until readOne extracts its entries; the index stored above names
        // this slot.
        _archives.push_back(std::move(archive));
    }

    // Copies a ZIP entry under the work folder, counting what it really holds
    // against the limits (a header may understate it). The error, if any.
    std::optional<QString> extract(Pending& pending, qint64 maxBytes) {
        zip_t* archive = _archives[pending.zip].get();
        zip_stat_t stat;
        zip_stat_init(&stat);
        zip_stat_index(archive, pending.entry, 0, &stat);
        // Each entry gets its own numbered folder (workDir/1, workDir/2, ...), so entries with the
        // same base name from different folders do not overwrite each other.
        const QString dir = QStringLiteral("%1/%2").arg(_workDir).arg(++_extracted);
        if (!QDir().mkpath(dir)) return QStringLiteral("no se pudo crear la carpeta de trabajo %1").arg(dir);
        const QString target = dir + u'/' + baseName(QString::fromUtf8(stat.name));
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return QStringLiteral("no se pudo extraer del ZIP: %1").arg(out.errorString());
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(archive, pending.entry, 0), &zip_fclose);
        if (!in) return QStringLiteral("no se pudo leer del ZIP: %1").arg(QString::fromUtf8(zip_strerror(archive)));
        // The header's size was counted already; only what goes beyond it counts now.
        qint64 written = 0;
        char buffer[64 * 1024];
        for (;;) {
            const zip_int64_t read = zip_fread(in.get(), buffer, sizeof buffer);
            if (read < 0)
                return QStringLiteral("no se pudo leer del ZIP: %1")
                    .arg(QString::fromUtf8(zip_file_strerror(in.get())));
            if (read == 0) break;
            written += read;
            // With a header size of 1000, each chunk read after the running total passes 1000 is
            // added to the byte total, so an entry that understates its size can still refuse the
            // import.
            if (written > pending.size) {
                _bytes += read;
                pending.size = written;
                if (_bytes > _limits.maxBytes) {
                    _scan.refusal = kTooLarge.arg(_limits.maxBytes / (1024 * 1024));
                    return _scan.refusal;
                }
            }
            // The per-kind limit is checked as the bytes arrive, since the header's size may be
            // too small.
            if (written > maxBytes) return QStringLiteral("el archivo supera los %1 MB").arg(maxBytes / (1024 * 1024));
            if (out.write(buffer, read) != read)
                return QStringLiteral("no se pudo extraer del ZIP: %1").arg(out.errorString());
            if (cancelled()) return QString();
        }
        // Only a complete extraction gives the item a path.
        pending.file.path = target;
        return std::nullopt;
    }

    void readOne(Pending& pending) {
        // XML files take the parser's limit, PDFs the PDF limit, and photos the import's total
        // byte limit.
        const qint64 maxBytes = pending.kind == ImportFileKind::xml   ? CfdiParserService::kMaxXmlBytes
                                : pending.kind == ImportFileKind::pdf ? _limits.pdf.maxBytes
                                                                      : _limits.maxBytes;
        std::optional<QString> error;
        if (pending.zip >= 0) {
            // When the header alone is over the limit, nothing is extracted and the file gets the
            // error.
            if (pending.size > maxBytes)
                error = QStringLiteral("el archivo supera los %1 MB").arg(maxBytes / (1024 * 1024));
            else
                error = extract(pending, maxBytes);
            // A refusal or cancellation during extraction leaves this file unrecorded, and read
            // stops after it.
            if (_scan.refusal || cancelled()) return;
        }
        switch (pending.kind) {
        case ImportFileKind::xml: return readXml(pending.file, error);
        case ImportFileKind::pdf: {
            ReadPdf pdf{.file = pending.file};
            // A PDF with an error is still listed, with no UUIDs.
            if (!error) pdf.uuids = fiscalUuidsInPdf(pending.file.path, _limits.pdf).uuids;
            _scan.pdfs.push_back(std::move(pdf));
            return;
        }
        case ImportFileKind::photo:
            // A photo that could not be extracted is dropped without a row.
            if (!error) _scan.photos.push_back(pending.file);
            return;
        case ImportFileKind::zip:
        case ImportFileKind::other: return;
        }
    }

    void readXml(const ImportFile& file, std::optional<QString> error) {
        ReadInvoice read{.file = file, .error = std::move(error)};
        if (!read.error) {
            try {
                read.invoice = CfdiParserService::instance().parseLocalFile(file.path);
            } catch (const CfdiParserException& e) {
                // An XML file that is not a CFDI is flagged as such rather than given an error.
                if (e.code() == CfdiErrorCode::notCfdi)
                    read.notCfdi = true;
                else
                    read.error = e.toString();
            } catch (const std::exception& e) {
                read.error = QString::fromUtf8(e.what());
            }
        }
        _scan.invoices.push_back(std::move(read));
    }

    QString _workDir;
    CfdiImportProgress& _progress;
    const CfdiImportLimits& _limits;
    CfdiImportScan _scan;
    std::vector<Pending> _pending;
    std::vector<ZipArchive> _archives;
    qsizetype _files = 0;
    qint64 _bytes = 0;
    int _extracted = 0;
};

}  // namespace

ImportFileKind importFileKind(const QString& name) {
    // Only the last suffix counts, lower-cased: "Factura.XML" is xml, "a.tar.zip" is zip, and a
    // name with no dot is other.
    const QString extension = QFileInfo(name).suffix().toLower();
    if (extension == u"xml") return ImportFileKind::xml;
    if (extension == u"pdf") return ImportFileKind::pdf;
    if (extension == u"zip") return ImportFileKind::zip;
    static const QStringList photos{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("webp")};
    return photos.contains(extension) ? ImportFileKind::photo : ImportFileKind::other;
}

CfdiImportScan readCfdiImport(const QStringList& inputs, const QString& workDir, CfdiImportProgress& progress,
                              const CfdiImportLimits& limits) {
    // Each call uses a fresh Reader; finish moves its scan out.
    return Reader(workDir, progress, limits).read(inputs);
}

}  // namespace kovalta
