/*
 * Asks the configured server for its current client version at /api/v1/app-version and parses the
 * answer into AppVersionInfo. Both public methods read the server URL and call _fetch.
 * checkForUpdates also compares the answer against the running version and returns the URL it
 * used. Failures never throw out of _fetch; each one becomes nullopt.
 */
#include "core/services/app_update_service.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/common/url_path.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QTimer>
#include <QCoroNetworkReply>

namespace kovalta {

QCoro::Task<UpdateCheckResult> AppUpdateService::checkForUpdates() {
    const QString serverUrl = co_await _serverConfig.getServerUrl();
    std::optional<AppVersionInfo> info = co_await _fetch(serverUrl);
    // No record means no update.
    const bool newer = info && info->isNewerThan();
    co_return UpdateCheckResult{AppVersionInfo::kCurrentVersion, newer, std::move(info), serverUrl};
}

QCoro::Task<std::optional<AppVersionInfo>> AppUpdateService::checkRemoteVersion() {
    const QString serverUrl = co_await _serverConfig.getServerUrl();
    auto info = co_await _fetch(serverUrl);
    co_return info;
}

QCoro::Task<std::optional<AppVersionInfo>> AppUpdateService::_fetch(QString serverUrl) {
    const QUrl url(withoutTrailingSlashes(serverUrl) + QStringLiteral("/api/v1/app-version"));
    // An empty or relative server URL gives nullopt without sending a request.
    if (!url.isValid() || url.scheme().isEmpty()) co_return std::nullopt;
    QNetworkReply* reply = _http.get(QNetworkRequest(url));
    // A total limit, not one on progress: a server that trickles is as bad as a silent one.
    QTimer::singleShot(kTimeoutMs, reply, &QNetworkReply::abort);
    co_await reply;
    reply->deleteLater();
    // Any network error, including the timeout abort, or any status other than 200, yields no
    // record.
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    if (!doc.isObject()) co_return std::nullopt;
    try {
        co_return AppVersionInfo::fromJson(doc.object());
    } catch (const AppError& e) {
        debugLog(QStringLiteral("Registro de versión ilegible: %1").arg(e.toString()));
        co_return std::nullopt;
    }
}

}  // namespace kovalta
