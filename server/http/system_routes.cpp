/*
 * Serves the system endpoints: a health check that pings the database, the client-version record
 * read from the data folder, and installer downloads from that folder's downloads/ directory. None
 * of these handlers calls caller(), so they answer without a session. They read only the
 * configured data folder and the database from the server context. Each failure is thrown as an
 * ApiError, which the Router turns into its error answer.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include "core/api_error.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"

namespace kovalta::server {

namespace {

const QString kAppName = QStringLiteral("Kovalta API");

// The answer when no app-version.json exists: this server's own version, not mandatory, no release
// date and no downloads.
QJsonObject defaultVersionRecord() {
    return QJsonObject{
        {QStringLiteral("latest_version"), QStringLiteral(KOVALTA_SERVER_VERSION)},
        {QStringLiteral("build_number"), 12},
        {QStringLiteral("is_mandatory"), false},
        {QStringLiteral("release_date"), QJsonValue()},
        {QStringLiteral("changelog"), QStringLiteral("Mejoras y correcciones generales.")},
        {QStringLiteral("downloads"), QJsonObject()},
    };
}

// A failed ping still names the app and version next to the error, so a monitor can tell which
// server is down.
Reply health(RequestContext& context) {
    if (!context.server.db.ping()) {
        return Reply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("La base de datos no responde.")},
                                       {QStringLiteral("app"), kAppName},
                                       {QStringLiteral("version"), QStringLiteral(KOVALTA_SERVER_VERSION)},
                                       {QStringLiteral("database"), QStringLiteral("error")}},
                           503);
    }
    return Reply::json(QJsonObject{{QStringLiteral("app"), kAppName},
                                   {QStringLiteral("version"), QStringLiteral(KOVALTA_SERVER_VERSION)},
                                   {QStringLiteral("database"), QStringLiteral("ok")}});
}

// The operator publishes new client versions by editing app-version.json in the data folder.
Reply appVersion(RequestContext& context) {
    QFile file(QDir(context.server.config.dataDir).filePath(QStringLiteral("app-version.json")));
    // A missing file is the normal case and gets the default. An unreadable or malformed file is a
    // 500, so an operator's mistake shows up instead of being hidden behind the default.
    if (!file.exists()) return Reply::json(defaultVersionRecord());
    if (!file.open(QIODevice::ReadOnly))
        throw ApiError(500, QStringLiteral("No se pudo leer app-version.json en el servidor."));
    // fromJson yields a null document on a parse error, and isObject is then false. A top-level
    // array is refused the same way.
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        throw ApiError(500, QStringLiteral("El archivo app-version.json del servidor no es un objeto JSON válido."));
    return Reply::json(doc.object());
}

// Installers the operator puts in the data folder's downloads/ for app-version.json to point at.
// Served without a token, like stored receipts, and like them only as downloads.
Reply publishedDownload(RequestContext& context) {
    const QString name = context.pathParam(1);
    const QDir folder(QDir(context.server.config.dataDir).filePath(QStringLiteral("downloads")));
    QFile file(folder.filePath(name));
    // The route pattern already allows no slash in the name. Refusing a leading dot also turns
    // away "." and ".." and hidden files. isFile refuses directories and missing names, and every
    // one of these cases gets the same 404.
    if (name.startsWith(u'.') || !QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        throw notFound(QStringLiteral("No se encontró el archivo."));
    // The whole file is read into memory before it is sent.
    return Reply::attachment(name, file.readAll().toStdString(), "application/octet-stream", "no-cache");
}

}  // namespace

void registerSystemRoutes(Router& router) {
    router.get(R"(/api/v1/health)", health);
    router.get(R"(/api/v1/app-version)", appVersion);
    router.get(R"(/downloads/([A-Za-z0-9._-]+))", publishedDownload);
}

}  // namespace kovalta::server
