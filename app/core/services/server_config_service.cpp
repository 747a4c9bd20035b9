/*
 * Keeps the server address in the preferences store and checks a candidate address by fetching its
 * health endpoint. Reading falls back to the built-in default when there is no store or no saved
 * value, and saving normalizes the address first. testConnection turns every outcome into a
 * message with a success flag instead of raising, whether the address is malformed, the request
 * times out or the reply is odd. When the server answers with a JSON object, the result also
 * carries the version it reports.
 */
#include "core/services/server_config_service.h"

#include "core/common/debug_log.h"
#include "core/common/url_path.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QCoroNetworkReply>

namespace kovalta {

QString ServerConfigService::defaultServerUrl() { return QStringLiteral(KOVALTA_DEFAULT_SERVER_URL); }

QString ServerConfigService::normalizeUrl(const QString& address) { return withoutTrailingSlashes(address); }

QCoro::Task<QString> ServerConfigService::getServerUrl() {
    auto prefs = co_await _prefs.get();
    if (!prefs) co_return defaultServerUrl();
    co_return prefs->getString(kPreferenceKey).value_or(defaultServerUrl());
}

QCoro::Task<bool> ServerConfigService::setServerUrl(QString address) {
    auto prefs = co_await _prefs.get();
    if (!prefs) co_return false;
    // A store write that throws is logged and answered as false, so callers see one failure path
    // for both a missing store and a failed write.
    try {
        prefs->setString(kPreferenceKey, normalizeUrl(address));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo guardar la URL del servidor: %1").arg(QString::fromUtf8(e.what())));
        co_return false;
    }
    co_return true;
}

QCoro::Task<ConnectionTestResult> ServerConfigService::testConnection(QString address) {
    const QString base = normalizeUrl(address);
    if (base.isEmpty())
        co_return ConnectionTestResult{QStringLiteral("Por favor ingresa una URL de servidor válida."), false, {}};

    const QUrl url(base + QStringLiteral("/api/v1/health"), QUrl::StrictMode);
    if (!url.isValid())
        co_return ConnectionTestResult{
            QStringLiteral("Formato de URL no válido: %1").arg(url.errorString()), false, {}};
    // "localhost:8080" parses with "localhost" as its scheme and no host.
    if (url.scheme().isEmpty() || url.host().isEmpty())
        co_return ConnectionTestResult{
            QStringLiteral("La URL debe incluir el protocolo (ej. http:// o https://)."), false, {}};

    QNetworkRequest request(url);
    // The transfer timeout aborts a stalled request, which the reply reports as a cancellation;
    // the branch below uses that to tell a timeout from other errors.
    request.setTransferTimeout(kTestTimeoutMs);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply* reply = _http.get(request);
    co_await reply;
    reply->deleteLater();
    const qint64 ms = timer.elapsed();

    // Only a failure with no HTTP status means the server was never reached; an error reply such
    // as 404 carries a status and falls through to the status check.
    if (reply->error() != QNetworkReply::NoError &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull()) {
        const QString reason = reply->error() == QNetworkReply::OperationCanceledError
                                   ? QStringLiteral("tiempo de espera agotado (%1 s)").arg(kTestTimeoutMs / 1000)
                                   : reply->errorString();
        co_return ConnectionTestResult{
            QStringLiteral(
                "No se pudo conectar al servidor (%1). Verifica que Docker/el servidor esté ejecutándose: %2")
                .arg(base, reason),
            false,
            {}};
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200)
        co_return ConnectionTestResult{
            QStringLiteral("El servidor respondió con código HTTP %1.").arg(status), false, {}};

    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    // A 200 whose body is not a JSON object still counts as connected, only without details or a
    // version.
    if (!doc.isObject())
        co_return ConnectionTestResult{QStringLiteral("Servidor respondió exitosamente (%1ms).").arg(ms), true, {}};

    const QJsonObject body = doc.object();
    // Missing or null fields take the fallback. A value that is not a string is written as compact
    // JSON by wrapping it in an array and cutting off the brackets, so the number 3 becomes "[3]"
    // and then "3".
    auto text = [&](const char* key, const QString& fallback) {
        const QJsonValue v = body.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return fallback;
        return v.isString()
                   ? v.toString()
                   : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    const QString version = text("version", QStringLiteral("2.0.1"));
    co_return ConnectionTestResult{
        QStringLiteral("Conectado con éxito a %1 (v%2) • DB: %3 • Latencia: %4ms")
            .arg(text("app", QStringLiteral("Kovalta API")), version, text("database", QStringLiteral("ok")))
            .arg(ms),
        true, version};
}

}  // namespace kovalta
