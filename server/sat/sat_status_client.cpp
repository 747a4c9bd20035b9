/*
 * Wraps an httplib client bound to one origin and posts SOAP envelopes to it. The constructor
 * checks the URL and splits it into an origin (scheme, host and an explicit or default port) and a
 * path with its query. It applies one timeout to connecting, reading and writing. post sends the
 * envelope with the SOAPAction header and returns the HTTP status and body, or status 0 with the
 * library's error text.
 */
#include "sat/sat_status_client.h"

#include <httplib.h>

#include <QUrl>
#include <stdexcept>

namespace kovalta::server {

// Strict parsing; an empty host and any user info (a "user:password@" part) are both rejected.
bool isUsableSatUrl(const QString& url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && (parsed.scheme() == u"http" || parsed.scheme() == u"https") &&
           !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

SatStatusClient::SatStatusClient(const QString& url, std::chrono::seconds timeout) {
    if (!isUsableSatUrl(url))
        throw std::invalid_argument("La dirección del servicio del SAT no es válida: " + url.toStdString());
    const QUrl parsed(url);
    const int port = parsed.port(parsed.scheme() == u"https" ? 443 : 80);
    const std::string origin =
        (parsed.scheme() + QStringLiteral("://") + parsed.host(QUrl::FullyEncoded) + u':' + QString::number(port))
            .toStdString();
    _client = std::make_unique<httplib::Client>(origin);
    _path = parsed.path(QUrl::FullyEncoded).toStdString();
    // An empty path becomes "/", and the query is appended still encoded.
    if (_path.empty()) _path = "/";
    if (parsed.hasQuery()) _path += "?" + parsed.query(QUrl::FullyEncoded).toStdString();
    const auto seconds = static_cast<time_t>(timeout.count());
    _client->set_connection_timeout(seconds);
    _client->set_read_timeout(seconds);
    _client->set_write_timeout(seconds);
    _client->set_keep_alive(true);
    // https: the certificate is checked against the system's authorities and the host name.
    _client->enable_server_certificate_verification(true);
}

SatStatusClient::~SatStatusClient() = default;

// Stopping the httplib client shuts its socket, so a Post blocked in the checker thread returns
// with an error, which post reports as status 0.
void SatStatusClient::cancel() { _client->stop(); }

SatHttpAnswer SatStatusClient::post(const QByteArray& envelope) {
    const httplib::Headers headers = {{"SOAPAction", kSatSoapAction}};
    const auto result = _client->Post(_path, headers, envelope.constData(), static_cast<size_t>(envelope.size()),
                                      "text/xml; charset=utf-8");
    SatHttpAnswer answer;
    if (!result) {
        answer.failure = QString::fromStdString(httplib::to_string(result.error()));
        return answer;
    }
    answer.status = result->status;
    answer.body = QByteArray::fromStdString(result->body);
    return answer;
}

}  // namespace kovalta::server
