/*
 * Checks redirects against the origin a reply was sent to: a target with the same scheme, host and
 * effective port is allowed, and any other aborts the reply.
 */
#include "core/network/same_origin.h"

#include <QNetworkReply>

namespace kovalta {

namespace {
int portOf(const QUrl& url) { return url.port(url.scheme() == u"https" ? 443 : 80); }
}  // namespace

bool isSameOrigin(const QUrl& a, const QUrl& b) {
    return a.isValid() && b.isValid() && !a.scheme().isEmpty() && a.scheme() == b.scheme() && a.host() == b.host() &&
           portOf(a) == portOf(b);
}

QNetworkReply* followRedirectsWithinOrigin(QNetworkReply* reply) {
    const QUrl origin = reply->request().url();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl& target) {
        if (isSameOrigin(target, origin))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    return reply;
}

}  // namespace kovalta
