/*
 * Decides, per trip, whether a receipt's stored path may be looked at or opened on this computer,
 * then hands allowed paths to ReceiptFileService. Trust in local files is fixed once in the
 * constructor from the trip's owner and the signed-in user, and cloud paths skip it. inspect
 * describes a blocked local path without touching the disk, while open and showInFolder pass local
 * paths through checkedLocalPath and act on the file it resolved.
 */
#include "features/expenses/domain/services/receipt_opener.h"

#include "records/user.h"
#include "features/expenses/domain/services/receipt_trust.h"
#include "records/trip.h"

#include <QFileInfo>

namespace kovalta {

// A null signedIn short-circuits before it is dereferenced, so trust is false; later calls read
// only the cached flag.
ReceiptOpener::ReceiptOpener(const ReceiptFileService* files, const Trip& trip, const User* signedIn)
    : _files(files), _localFilesTrusted(signedIn && mayReadLocalReceipts(trip, *signedIn)) {}

namespace {
ReceiptFileInfo onOwnersComputer(const QString& path) {
    return {path.trimmed(), ReceiptFileStatus::onOwnersComputer, std::nullopt, kOwnersComputerNotice};
}
}  // namespace

bool ReceiptOpener::mayTouch(const QString& path) const {
    return _localFilesTrusted || ReceiptFileService::isCloudPath(path);
}

ReceiptFileInfo ReceiptOpener::inspect(const std::optional<QString>& path,
                                       const std::optional<QString>& expectedExtension) const {
    return inspect(this, path, expectedExtension);
}

// A null or blank path is not linked and goes to inspectFile whatever the trust. With no opener,
// any non-blank path, cloud ones included, gets onOwnersComputer.
ReceiptFileInfo ReceiptOpener::inspect(const ReceiptOpener* opener, const std::optional<QString>& path,
                                       const std::optional<QString>& expectedExtension) {
    const bool linked = path && !path->trimmed().isEmpty();
    if (linked && !(opener && opener->mayTouch(*path))) return onOwnersComputer(*path);
    return ReceiptFileService::inspectFile(path, expectedExtension);
}

// Three gates run in order, and each writes its reason to *refusal, which must not be null: trust,
// then an existing regular file, then a receipt extension. The suffix comes from the resolved
// target, so a link named a.pdf that points at run.exe is refused.
std::optional<QString> ReceiptOpener::checkedLocalPath(const QString& path, QString* refusal) const {
    if (!_localFilesTrusted) {
        *refusal = QStringLiteral(
            "Este comprobante es un archivo local registrado en otro equipo; por seguridad no se abre en este.");
        return std::nullopt;
    }
    const QFileInfo given(path.trimmed());
    // A link is judged by what it points at: that is what would be opened.
    const QString target = given.exists() ? given.canonicalFilePath() : QString();
    const QFileInfo file(target);
    if (target.isEmpty() || !file.isFile()) {
        *refusal = QStringLiteral("La ruta del comprobante no corresponde a un archivo existente; no se abrirá.");
        return std::nullopt;
    }
    // toLower makes the match case-insensitive, so R.PDF passes; a file with no suffix gives an
    // empty string and is refused.
    if (!kReceiptExtensions.contains(file.suffix().toLower())) {
        *refusal = QStringLiteral(
                       "Solo se abren comprobantes PDF, XML o imágenes (JPG, PNG, WEBP, HEIC, GIF); "
                       "el archivo \"%1\" no se abrirá.")
                       .arg(given.fileName());
        return std::nullopt;
    }
    return target;
}

// Reuses checkedLocalPath, so the answer matches what open would do, disk checks included.
std::optional<QString> ReceiptOpener::refusal(const QString& path) const {
    if (ReceiptFileService::isCloudPath(path)) return std::nullopt;
    QString why;
    if (checkedLocalPath(path, &why)) return std::nullopt;
    return why;
}

QCoro::Task<ReceiptOpener::Outcome> ReceiptOpener::open(QString path) const {
    return _run(std::move(path), &ReceiptFileService::openFileWithDefaultApp);
}

QCoro::Task<ReceiptOpener::Outcome> ReceiptOpener::showInFolder(QString path) const {
    return _run(std::move(path), &ReceiptFileService::openContainingFolder);
}

// Cloud paths go through unchanged. Local paths are replaced by the canonical target, so the
// action runs on the file that was checked. A refusal returns opened false without calling the
// service, and errors from the service propagate.
QCoro::Task<ReceiptOpener::Outcome> ReceiptOpener::_run(QString path, FileAction action) const {
    QString target = path;
    if (!ReceiptFileService::isCloudPath(path)) {
        QString why;
        const auto checked = checkedLocalPath(path, &why);
        if (!checked) co_return Outcome{false, why};
        target = *checked;
    }
    const bool opened = co_await (_files->*action)(target);
    co_return Outcome{opened, std::nullopt};
}

}  // namespace kovalta
