/*
 * Turns client-supplied file names into address-ready names, picks a served content type by
 * extension, and builds and parses the "/api/v1/files/<id>/<name>" references. parseStoredFilePath
 * accepts only a 32-digit lower-case hex id and a name made of ASCII letters, digits, '.', '-' and
 * '_', which are the characters sanitiseFileName can emit.
 */
#include "files/file_names.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace kovalta::server {

QString sanitiseFileName(const QString& name) {
    QString base = name;
    // Backslashes become slashes so the directory part of both Windows and POSIX paths is cut.
    // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole name.
    base.replace(u'\\', u'/');
    base = base.mid(base.lastIndexOf(u'/') + 1);
    // NFKD splits an accented letter such as "é" into "e" plus a combining mark, which the loop
    // then drops.
    const QString decomposed = base.normalized(QString::NormalizationForm_KD);
    QString clean;
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing) continue;  // the accent of a decomposed letter
        // isLetterOrNumber alone would pass non-ASCII letters; the < 128 test keeps only ASCII
        // ones.
        const bool allowed = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'.' || c == u'-' || c == u'_';
        const QChar out = allowed ? c : u'_';
        // A run of replaced characters collapses to one underscore, e.g. "a  b" becomes "a_b".
        if (out == u'_' && clean.endsWith(u'_')) continue;
        clean.append(out);
    }
    while (clean.startsWith(u'.') || clean.startsWith(u'_')) clean.remove(0, 1);
    if (clean.size() > 100) {
        const QString suffix = QFileInfo(clean).suffix().left(10);
        // Keeps the extension: a 120-character name ending ".pdf" becomes its first 96 characters
        // plus ".pdf", 100 in all.
        clean = clean.left(100 - suffix.size() - 1) + u'.' + suffix;
    }
    // A name that cleans to nothing, such as "..", falls back to a fixed name.
    return clean.isEmpty() ? QStringLiteral("archivo") : clean;
}

QString contentTypeForFileName(const QString& name) {
    static const QHash<QString, QString> types = {
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("xml"), QStringLiteral("application/xml")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
    };
    // The suffix is lower-cased, so "FOTO.JPG" is served as image/jpeg.
    return types.value(QFileInfo(name).suffix().toLower(), QStringLiteral("application/octet-stream"));
}

QString storedFilePath(const QString& id, const QString& name) {
    return QLatin1String(kStoredFilePrefix) + id + u'/' + name;
}

std::optional<StoredFileReference> parseStoredFilePath(const QString& reference) {
    static const QRegularExpression stored(QStringLiteral("^/api/v1/files/([0-9a-f]{32})/([A-Za-z0-9._-]+)$"));
    const auto match = stored.match(reference);
    if (!match.hasMatch()) return std::nullopt;
    return StoredFileReference{match.captured(1), match.captured(2)};
}

}  // namespace kovalta::server
