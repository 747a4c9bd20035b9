/*
 * Small helpers that make text fit in file names, take the last segment of a path, show byte
 * sizes, and turn a path into bytes for C file functions.
 */
#include "core/common/file_names.h"

#include <QFile>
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
    // Either separator counts. With neither present, the cut is -1 and the whole path is returned.
    const auto cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

QString formatByteSize(qint64 bytes) {
    if (bytes <= 0) return QStringLiteral("0 B");
    if (bytes < 1024) return QStringLiteral("%1 B").arg(bytes);
    // For example, 1536 bytes shows as "1.5 KB", and 3145728 bytes as "3.00 MB".
    if (bytes < 1048576) return QStringLiteral("%1 KB").arg(QString::number(bytes / 1024.0, 'f', 1));
    return QStringLiteral("%1 MB").arg(QString::number(bytes / 1048576.0, 'f', 2));
}

QByteArray pathForCLibrary(const QString& path) {
#ifdef Q_OS_WIN
    // UTF-8 on Windows; elsewhere, the file-name encoding that QFile uses.
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

}  // namespace kovalta
