/*
 * Lists ZIP entries by running an embedded zipfile script in python3, which checks every CRC and
 * then prints each entry's name, compression method, UTF-8 name flag and base64 content as a JSON
 * array. readZip decodes that into ZipEntry values, and the two lookups search the list.
 */
#include "support/zip_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace kovalta::testing {

namespace {
// testzip answers the first entry with a bad CRC. sys.exit with a string prints it to stderr and
// exits with status 1, which readZip reports. The 0x800 mask is flag bit 11.
const char* const kDumpScript = R"PY(
import base64, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit("bad CRC in " + bad)
    print(json.dumps([{"name": i.filename, "method": i.compress_type, "utf8": bool(i.flag_bits & 0x800),
                       "content": base64.b64encode(z.read(i)).decode()} for i in z.infolist()]))
)PY";
}  // namespace

QList<ZipEntry> readZip(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kDumpScript), path});
    QList<ZipEntry> entries;
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "zipfile could not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return entries;
    }
    for (const auto& v : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        const QJsonObject o = v.toObject();
        entries << ZipEntry{o.value(u"name").toString(), o.value(u"method").toInt(), o.value(u"utf8").toBool(),
                            QByteArray::fromBase64(o.value(u"content").toString().toLatin1())};
    }
    return entries;
}

QStringList entryNames(const QList<ZipEntry>& entries) {
    QStringList names;
    for (const auto& e : entries) names << e.name;
    return names;
}

// A linear search, so with duplicate names the first entry wins; a missing name fails the test and
// answers empty bytes.
QByteArray entryContent(const QList<ZipEntry>& entries, const QString& name) {
    for (const auto& e : entries)
        if (e.name == name) return e.content;
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

}  // namespace kovalta::testing
