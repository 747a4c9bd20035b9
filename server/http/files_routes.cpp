/*
 * Stores uploaded files and serves them back. upload() checks the multipart "file" field against
 * the configured size limit, saves its bytes under a random id with the sanitised name and the
 * caller's company, and answers with the path that download() later resolves. download() needs
 * both the id and the name to match before it sends the file as an attachment.
 */
#include "core/api_error.h"
#include "core/clock.h"
#include "core/random_ids.h"
#include "files/file_names.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"

namespace kovalta::server {

namespace {

Reply upload(RequestContext& context) {
    const Caller& caller = context.caller();
    if (!context.request.has_file("file")) throw badRequest(QStringLiteral("Falta el archivo (campo \"file\")."));
    const httplib::MultipartFormData& part = context.request.get_file_value("file");
    const qint64 limit = context.server.config.maxUploadBytes;
    // A part of exactly maxUploadBytes is accepted; one byte more gets fileTooLarge.
    if (static_cast<qint64>(part.content.size()) > limit) throw fileTooLarge(limit);
    if (part.content.empty()) throw badRequest(QStringLiteral("El archivo está vacío."));

    StoredFile file;
    file.id = randomHex(kFileIdBytes);
    // This stored name, not the client's, goes into the returned url and is compared on download,
    // so clients must keep the url they get back.
    file.nombre = sanitiseFileName(QString::fromStdString(part.filename));
    file.tamano = static_cast<qint64>(part.content.size());
    file.empresaId = caller.empresaId;
    file.contenido = QByteArray(part.content.data(), static_cast<qsizetype>(part.content.size()));
    context.server.files.insert(file, caller.userId, nowIso());
    return Reply::json(QJsonObject{{QStringLiteral("url"), storedFilePath(file.id, file.nombre)},
                                   {QStringLiteral("nombre"), file.nombre},
                                   {QStringLiteral("tamano"), static_cast<double>(file.tamano)}},
                       201);
}

// No token: the address itself is the secret. Served as a download that a
// browser will neither render nor sniff.
Reply download(RequestContext& context) {
    const auto file = context.server.files.find(context.pathParam(1));
    // A right id with another name gets the same 404 as an unknown id.
    if (!file || file->nombre != context.pathParam(2)) throw notFound(QStringLiteral("No se encontró el archivo."));
    // Cached privately for a day: 86400 seconds.
    return Reply::attachment(file->nombre, file->contenido.toStdString(),
                             contentTypeForFileName(file->nombre).toStdString(), "private, max-age=86400");
}

}  // namespace

void registerFileRoutes(Router& router) {
    router.upload(R"(/api/v1/upload)", upload);
    // Only 32 lowercase hex characters for the id and letters, digits, dot, underscore and hyphen
    // for the name reach download; any other path fails to match here.
    router.get(R"(/api/v1/files/([0-9a-f]{32})/([A-Za-z0-9._-]+))", download);
}

}  // namespace kovalta::server
