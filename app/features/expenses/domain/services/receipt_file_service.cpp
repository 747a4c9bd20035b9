/*
 * Handles receipt paths that point either at local files or at copies in the server's storage, and
 * isCloudPath tells the two apart before each operation. Inspection is static and reports problems
 * as a status with a message. Picking, opening, revealing and saving a photo are coroutines that
 * use the platform's dialogs and launchers, and they reach server copies through the
 * ReceiptFetcher. That fetcher works either with a ServerConfigService owned here or with the
 * caller's. Most failures are logged and become false, nullopt or a PhotoSave failure.
 */
#include "features/expenses/domain/services/receipt_file_service.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/common/file_names.h"
#include "core/services/server_config_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kovalta {

namespace {

const QString kNotFound = QStringLiteral("El archivo no fue encontrado en la ruta indicada.");

bool isWebAddress(const QString& text) { return text.startsWith(u"http://") || text.startsWith(u"https://"); }

// cleanPath turns "a/./b/../c" into "a/c" and removes doubled separators, and the platform's
// separators are then restored, so a path stored with either slash style inspects and reveals
// alike.
QString normalizeLocal(const QString& trimmed) {
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(trimmed)));
}

// ".pdf" from ".../factura.PDF"; empty when the last segment has no ".".
QString localExtension(const QString& path) {
    const QString name = lastPathSegment(path);
    const auto dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString formatMismatch(const QString& expected, const QString& found) {
    return QStringLiteral("Formato inválido: se esperaba \"%1\" pero se encontró \"%2\".").arg(expected, found);
}

// Throws rather than returning no bytes, so downloadPhoto reports the open error instead of saving
// an empty photo.
QByteArray readLocalFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("No se pudo leer el archivo: %1").arg(file.errorString()), path);
    return file.readAll();
}

}  // namespace

// A missing size, as for a server copy or an unopened file, formats as zero.
QString ReceiptFileInfo::formattedSize() const { return formatByteSize(_sizeBytes.value_or(0)); }

// _ownConfig is declared before _fetcher, so it exists before the fetcher is given it and is
// destroyed after the fetcher.
ReceiptFileService::ReceiptFileService()
    : _ownConfig(std::make_unique<ServerConfigService>()), _fetcher(std::make_unique<ReceiptFetcher>(*_ownConfig)) {}

// Leaves _ownConfig empty; the fetcher is given the caller's service, which is not owned here.
ReceiptFileService::ReceiptFileService(ServerConfigService& serverConfig)
    : _fetcher(std::make_unique<ReceiptFetcher>(serverConfig)) {}

ReceiptFileService::~ReceiptFileService() = default;

const platform::FileFilter& ReceiptFileService::photoFilter() {
    static const platform::FileFilter filter{
        QStringLiteral("Imágenes (*.jpg, *.jpeg, *.png, *.webp)"),
        {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")}};
    return filter;
}

// Any exception from the dialog is logged and reported as nullopt, so callers see no file chosen.
QCoro::Task<std::optional<platform::PickedFile>> ReceiptFileService::pickReceiptEntry(QStringList extensions,
                                                                                      QString filterLabel) const {
    try {
        // Locals rather than temporaries: g++ 12 mishandles temporaries around co_await.
        platform::FileFilter filter{filterLabel, extensions};
        QString title = QStringLiteral("Seleccionar comprobante");
        auto picked =
            co_await platform::Platform::current().fileDialogs->pickFile(std::move(title), std::move(filter), true);
        co_return picked;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error al abrir selector de archivos: %1").arg(errorText(e)));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ReceiptFileService::pickReceiptFile(QStringList extensions,
                                                                        QString filterLabel) const {
    const auto picked = co_await pickReceiptEntry(std::move(extensions), std::move(filterLabel));
    if (!picked) co_return std::nullopt;
    co_return picked->path;
}

// Errors while capturing or choosing the image are logged and become nullopt.
QCoro::Task<std::optional<platform::PickedFile>> ReceiptFileService::pickReceiptPhoto() const {
    try {
        auto picked = co_await platform::Platform::current().imagePicker->pickImage(photoFilter());
        co_return picked;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error al capturar/seleccionar foto de evidencia: %1").arg(errorText(e)));
    }
    co_return std::nullopt;
}

// Web addresses must match the prefix exactly. The storage-path test ignores case and reads
// backslashes as slashes, so API\v1\files\a.pdf is a server path and C:\docs\a.pdf is not.
bool ReceiptFileService::isCloudPath(const std::optional<QString>& path) {
    if (!path) return false;
    const QString trimmed = path->trimmed();
    if (trimmed.isEmpty()) return false;
    if (isWebAddress(trimmed)) return true;
    const QString unified = QString(trimmed).replace(u'\\', u'/').toLower();
    return unified.startsWith(u"api/v1/files/") || unified.contains(u"/api/v1/files/");
}

// Checks run in order: empty path, then server path, then extension, then existence and opening. A
// server path is never looked up; only its extension is compared.
ReceiptFileInfo ReceiptFileService::inspectFile(const std::optional<QString>& path,
                                                const std::optional<QString>& expectedExtension) {
    if (!path || path->trimmed().isEmpty()) return {std::nullopt, ReceiptFileStatus::notLinked};
    QString expected;
    // "PDF" and ".pdf" both become ".pdf", so either spelling compares equal to the extensions
    // found below.
    if (expectedExtension && !expectedExtension->isEmpty()) {
        expected = expectedExtension->toLower();
        if (!expected.startsWith(u'.')) expected.prepend(u'.');
    }
    const QString trimmed = path->trimmed();

    if (isCloudPath(trimmed)) {
        const QString cloud = QString(trimmed).replace(u'\\', u'/');
        if (!expected.isEmpty()) {
            const auto dot = cloud.lastIndexOf(u'.');
            // Whatever follows the last dot is taken as the extension; when nothing does, the
            // format is not judged and the path counts as available.
            const QString found = dot < 0 ? QString() : cloud.mid(dot + 1).toLower();
            if (!found.isEmpty() && u'.' + found != expected)
                return {cloud, ReceiptFileStatus::invalidFormat, std::nullopt, formatMismatch(expected, u'.' + found),
                        true};
        }
        return {cloud, ReceiptFileStatus::available, std::nullopt, std::nullopt, true};
    }

    const QString local = normalizeLocal(trimmed);
    try {
        if (!expected.isEmpty()) {
            const QString found = localExtension(local);
            // Unlike a server path, a local file with no extension fails here when one is
            // expected, and the message shows an empty found value.
            if (found != expected)
                return {local, ReceiptFileStatus::invalidFormat, std::nullopt, formatMismatch(expected, found)};
        }
        const QFileInfo info(local);
        // Folders and devices are not receipts; opening a pipe would block.
        if (!info.isFile()) return {local, ReceiptFileStatus::notFound, std::nullopt, kNotFound};
        QFile file(local);
        // Opened only to prove it can be read; the size comes from the open file, whose handle
        // closes when file goes out of scope.
        if (!file.open(QIODevice::ReadOnly))
            return {local, ReceiptFileStatus::unreadable, std::nullopt,
                    QStringLiteral("Error de permisos o archivo bloqueado: %1").arg(file.errorString())};
        return {local, ReceiptFileStatus::available, file.size()};
    } catch (const std::exception& e) {
        return {local, ReceiptFileStatus::unreadable, std::nullopt,
                QStringLiteral("Error al inspeccionar archivo: %1").arg(errorText(e))};
    }
}

QCoro::Task<QString> ReceiptFileService::resolveCloudUrl(QString path) const {
    return _fetcher->resolve(std::move(path));
}

// A local path must pass inspectFile; its message, or a generic one, goes into the
// FileSystemError.
QCoro::Task<bool> ReceiptFileService::openFileWithDefaultApp(QString path) const {
    auto& launcher = *platform::Platform::current().urlLauncher;
    if (isCloudPath(path)) {
        const QString address = co_await resolveCloudUrl(path);
        const QUrl url(address, QUrl::StrictMode);
        // Strict parsing and an http or https scheme are required before the launcher is asked
        // whether it can open the address.
        const bool web =
            url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
        try {
            if (web && launcher.canLaunch(url) && launcher.launch(url)) co_return true;
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("No se pudo abrir el comprobante en el navegador: %1").arg(errorText(e)));
        }
        // Second attempt: a leniently parsed QUrl goes straight to the launcher, used when the
        // strict check failed or the launch was refused.
        try {
            co_return launcher.launch(QUrl(address));
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("Error al invocar navegador para comprobante en la nube: %1").arg(errorText(e)));
        }
        co_return false;
    }

    const ReceiptFileInfo info = inspectFile(path);
    if (info.status() != ReceiptFileStatus::available)
        throw FileSystemError(info.message().value_or(QStringLiteral("El archivo no está disponible.")), path);
    try {
        co_return launcher.launch(QUrl::fromLocalFile(path.trimmed()));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error al invocar visor de sistema: %1").arg(errorText(e)));
    }
    co_return false;
}

QCoro::Task<bool> ReceiptFileService::openContainingFolder(QString path) const {
    // A server copy has no folder to reveal, so it is opened instead.
    if (isCloudPath(path)) co_return co_await openFileWithDefaultApp(path);
    try {
        co_return platform::Platform::current().fileManager->revealFile(normalizeLocal(path.trimmed()));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error al abrir carpeta contenedora: %1").arg(errorText(e)));
    }
    co_return false;
}

// A failure takes precedence over a saved path when both are set; only the file name is shown, not
// its folder.
QString PhotoSave::message() const {
    if (failure) return QStringLiteral("Error al guardar fotografía: ") + *failure;
    if (savedTo) return QStringLiteral("Fotografía guardada:\n") + QFileInfo(*savedTo).fileName();
    return {};
}

// The photo is fetched or read before the save dialog opens, so a failed download never asks the
// user where to save. Network, HTTP and disk errors are logged and returned as failure; an empty
// path or a cancelled dialog gives an empty PhotoSave.
QCoro::Task<PhotoSave> ReceiptFileService::downloadPhoto(std::optional<Expense> expense, QString photoPath) const {
    const QString path = photoPath.trimmed();
    if (path.isEmpty()) co_return PhotoSave{};
    try {
        // Drops the dot, so "foto.PNG" gives "png"; with no extension, "jpg" is used.
        QString extension = localExtension(path).mid(1);
        if (extension.isEmpty()) extension = QStringLiteral("jpg");
        QString stem;
        // A supplier named "Café Sol" gives the stem Café_Sol_ followed by the expense date as
        // yyyyMMdd, and the suggestion becomes Evidencia_ followed by that stem.
        if (expense)
            stem = sanitizeFileName(expense->proveedor()) + u'_' +
                   expense->fecha().date().toString(QStringLiteral("yyyyMMdd"));
        else
            stem = QStringLiteral("Evidencia_") + platform::now().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        const QString suggested = QStringLiteral("Evidencia_%1.%2").arg(stem, extension);

        QByteArray bytes;
        if (isCloudPath(path)) {
            ReceiptFetch fetched = co_await _fetcher->fetch(path);
            // Checked in order: a refusal from the fetcher, no HTTP status at all, a status other
            // than 200, then a network error reported alongside a 200.
            if (fetched.refusal) throw NetworkError(*fetched.refusal);
            if (!fetched.status) throw NetworkError(fetched.networkError.value_or(QString()));
            if (*fetched.status != 200)
                throw GenericException(
                    QStringLiteral("No se pudo descargar la imagen del servidor (HTTP %1).").arg(*fetched.status));
            if (fetched.networkError) throw NetworkError(*fetched.networkError);
            bytes = std::move(fetched.body);
        } else {
            if (!QFileInfo(path).isFile())
                throw GenericException(QStringLiteral("El archivo local de imagen no existe."));
            bytes = readLocalFile(path);
        }

        const platform::FileFilter filter{QStringLiteral("Imagen (*.%1)").arg(extension), QStringList(extension)};
        QString title = QStringLiteral("Guardar fotografía de evidencia");
        const auto target =
            co_await platform::Platform::current().fileDialogs->saveFile(std::move(title), suggested, filter);
        if (!target) co_return PhotoSave{};

        // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
        // write leaves any existing file at the chosen path untouched.
        QSaveFile file(*target);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw FileSystemError(QStringLiteral("No se pudo escribir el archivo: %1").arg(file.errorString()),
                                  *target);
        co_return PhotoSave{.savedTo = *target};
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error al descargar fotografía: %1").arg(errorText(e)));
        co_return PhotoSave{.failure = errorText(e)};
    }
}

QString ReceiptFileService::sanitizeFileName(const QString& text) {
    return underscoreWhitespaceRuns(replaceReservedFileNameChars(text));
}

}  // namespace kovalta
