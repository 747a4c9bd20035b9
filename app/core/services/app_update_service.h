#pragma once

#include "core/models/app_version_info.h"
#include "core/services/server_config_service.h"

#include <QNetworkAccessManager>
#include <QCoroTask>

#include <optional>

namespace kovalta {

struct UpdateCheckResult {
    QString currentVersion;
    bool hasUpdate = false;
    std::optional<AppVersionInfo> info;
    QString serverUrl;
};

// Asks the configured server which client version is current. Its own HTTP
// client: no token, no API headers, and a short limit, so that a slow or
// absent server never holds anyone up; every failure reads as "no record".
class AppUpdateService {
public:
    static constexpr int kTimeoutMs = 4000;

    QCoro::Task<UpdateCheckResult> checkForUpdates();
    QCoro::Task<std::optional<AppVersionInfo>> checkRemoteVersion();

private:
    QCoro::Task<std::optional<AppVersionInfo>> _fetch(QString serverUrl);

    ServerConfigService _serverConfig;
    QNetworkAccessManager _http;
};

}  // namespace kovalta
