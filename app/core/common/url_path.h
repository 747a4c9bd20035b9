#pragma once

#include <QString>
#include <QUrl>

namespace kovalta {

// An id placed in a request path, percent-encoded so that it stays one
// segment whatever it holds ("/", "?", "#").
inline QString urlPathSegment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace kovalta
