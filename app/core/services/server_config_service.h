#pragma once

#include "core/platform/platform.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace kovalta {

struct ConnectionTestResult {
    QString message;
    bool success = false;
    std::optional<QString> version;
};

// The server address setting: stored in the preferences store under
// "kovalta_server_url", and tested against the server's health endpoint.
class ServerConfigService {
public:
    static inline const QString kPreferenceKey = QStringLiteral("kovalta_server_url");
    static constexpr int kTestTimeoutMs = 5000;

    static QString defaultServerUrl();
    // Trimmed, without trailing "/".
    static QString normalizeUrl(const QString& address);

    QCoro::Task<QString> getServerUrl();
    // False when this computer could not keep it (no preferences store).
    QCoro::Task<bool> setServerUrl(QString address);
    QCoro::Task<ConnectionTestResult> testConnection(QString address);

private:
    platform::PreferencesHandle _prefs;
    QNetworkAccessManager _http;
};

}  // namespace kovalta
