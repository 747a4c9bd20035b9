#pragma once

#include <QString>
#include <QUrl>

namespace kovalta {

// An id placed in a request path, percent-encoded so that it stays one
// segment whatever it holds ("/", "?", "#").
inline QString urlPathSegment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

// A server address as it is kept: without surrounding blanks or trailing
// slashes, so that a path starting with "/" can follow it.
inline QString withoutTrailingSlashes(const QString& address) {
    QString result = address.trimmed();
    while (result.endsWith(u'/')) result.chop(1);
    return result;
}

}  // namespace kovalta
