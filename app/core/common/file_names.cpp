#include "core/common/file_names.h"

#include <QRegularExpression>

#include <algorithm>

namespace kovalta {

QString replaceReservedFileNameChars(QString text) {
    static const QRegularExpression reserved(QStringLiteral(R"([\\/:*?"<>|])"));
    return text.replace(reserved, QStringLiteral("_"));
}

QString underscoreWhitespaceRuns(QString text) {
    static const QRegularExpression whitespace(QStringLiteral(R"(\s+)"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return text.replace(whitespace, QStringLiteral("_"));
}

QString lastPathSegment(const QString& path) {
    const auto cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

}  // namespace kovalta
