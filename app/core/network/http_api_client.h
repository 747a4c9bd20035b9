#pragma once

#include "core/network/http_api_exception.h"
#include "core/network/server_reachability.h"
#include "core/platform/platform.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

namespace kovalta {

// The one gateway to the company server's REST API. One instance lives for the
// whole process; baseUrl and token are read when each request is built, so a
// change reaches every caller's next request.
//
// Requests answer the decoded body: null for an empty or blank body, the JSON
// value when it parses, else the body text. Failures: HttpApiException for a
// status outside 200–299, FormatError for a body that is not valid in its
// charset, NetworkError (the platform's description) when no answer came,
// or when nothing moved either way for `requestTimeout`.
class HttpApiClient {
public:
    HttpApiClient();
    ~HttpApiClient();
    HttpApiClient(const HttpApiClient&) = delete;
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    HttpApiClient& operator=(const HttpApiClient&) = delete;

    // Without trailing slashes.
    QString baseUrl;
    // Set by the sign-in and the session restore; cleared on sign-out.
    std::optional<QString> token;
    // A request gives up when nothing was sent or received for this long; a
    // long upload or download that keeps moving is never cut short.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};
    // Called with the token of a request the server answered 401, except
    // sign-in requests; the session decides whether that ends it.
    std::function<void(const QString& token)> onTokenRejected;

    // Noted as each request ends (uploads included); a request cancelled
    // because the client went away notes nothing.
    ServerReachability* reachability() const { return _reachability.get(); }

    // Trims blanks and every trailing "/"; nothing else is checked.
    void updateConfig(const QString& address);

    QCoro::Task<QJsonValue> get(QString path, QJsonObject query = {});
    // `extraHeaders` go after the standard ones (an Idempotency-Key, for instance).
    QCoro::Task<QJsonValue> post(QString path, std::optional<QJsonObject> body = std::nullopt,
                                 Headers extraHeaders = {});
    // A sign-in: a 401 means wrong credentials, never a rejected session.
    QCoro::Task<QJsonValue> postSignIn(QString path, QJsonObject body);
    QCoro::Task<QJsonValue> put(QString path, QJsonObject body);
    // DELETE ("delete" is taken by the language).
    QCoro::Task<QJsonValue> deleteResource(QString path);

    // Upload a receipt to "/api/v1/upload" and answer the stored copy's
    // address ("http…" or "/api/v1/files/…"). A local file that cannot be
    // opened throws FileSystemError; an answer without "url" throws GenericException.
    QCoro::Task<QString> uploadFile(QString localPath);
    QCoro::Task<QString> uploadFileBytes(QByteArray content, QString fileName);
    QCoro::Task<QString> uploadPickedFile(platform::PickedFile file);

    static constexpr const char* uploadPath = "/api/v1/upload";

private:
    QUrl _buildUri(QString path, const QJsonObject& query = {}) const;
    Headers _headers(bool isJson = true) const;
    QCoro::Task<QJsonValue> _send(QByteArray verb, QString path, QJsonObject query, std::optional<QJsonObject> body,
                                  Headers extraHeaders = {}, bool isSignIn = false);
    // Waits for the reply within the no-progress limit and answers its decoded body.
    QCoro::Task<QJsonValue> _finish(QNetworkReply* reply, std::optional<QString> sentToken);
    // Streams the device (owned from here on) when given, else sends `content`.
    QCoro::Task<QString> _upload(QString fileName, std::unique_ptr<QIODevice> device, QByteArray content);
    // The decoded body of a finished reply, or the failure it stands for.
    static QJsonValue _handleResponse(QNetworkReply* reply);

    std::unique_ptr<QNetworkAccessManager> _network;
    std::unique_ptr<ServerReachability> _reachability;
};

}  // namespace kovalta
