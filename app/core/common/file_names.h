#pragma once

#include <QByteArray>
#include <QString>

namespace kovalta {

// Each of the nine characters that Windows refuses in file names
// (\ / : * ? " < > |) becomes "_".
QString replaceReservedFileNameChars(QString text);

// Each run of white space becomes one "_".
QString underscoreWhitespaceRuns(QString text);

// The last segment of a path written with "/" or "\" separators.
QString lastPathSegment(const QString& path);

// A path as the C libraries we write files with (libzip, libxlsxwriter) take
// it: UTF-8 on Windows, where they open it with the wide-character calls; the
// file system's own bytes elsewhere.
QByteArray pathForCLibrary(const QString& path);

// "1023 B", "1.0 KB" (up to 1048575 bytes), "1.00 MB"; "0 B" for nothing.
QString formatByteSize(qint64 bytes);

}  // namespace kovalta
