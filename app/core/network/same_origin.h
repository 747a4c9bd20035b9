#pragma once

#include <QUrl>

class QNetworkReply;

namespace kovalta {

// Whether two addresses share one origin: scheme, host and port, a port not
// written being the scheme's own (443 for https, else 80).
bool isSameOrigin(const QUrl& a, const QUrl& b);

// Lets the reply follow a redirect only within the origin it was sent to; a
// redirect anywhere else aborts it. Its manager must use
// QNetworkRequest::UserVerifiedRedirectPolicy (Qt's own same-origin policy
// lets a redirect to another port through).
QNetworkReply* followRedirectsWithinOrigin(QNetworkReply* reply);

}  // namespace kovalta
