#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovalta::testing {

struct ZipEntry {
    QString name;
    int method = -1;        // 8: deflate
    bool utf8Name = false;  // general-purpose flag bit 11
    QByteArray content;
};

// A ZIP file read back by Python's zipfile (Debian's python3), entries in
// their stored order. Fails the calling test when the archive is unreadable.
QList<ZipEntry> readZip(const QString& path);
QStringList entryNames(const QList<ZipEntry>& entries);
QByteArray entryContent(const QList<ZipEntry>& entries, const QString& name);

}  // namespace kovalta::testing
