/*
 * Reads an .xlsx by running an embedded openpyxl script in python3, which prints one JSON object;
 * read stores it, and each accessor indexes it as section, then sheet title, then cell coordinate.
 * The workbook is loaded twice, once as written and once with data_only so that formulas also
 * yield their cached results. Missing entries come back as null, an empty string or zero.
 */
#include "support/workbook_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace kovalta::testing {

namespace {

// rgb keeps the last six hex digits, so an ARGB "FF1F4E78" becomes "1F4E78"; theme or indexed
// colors give null. A fill is reported only for solid fills. Cells whose value is None are
// skipped, so they are absent from every section.
const char* const kDumpScript = R"PY(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
values = openpyxl.load_workbook(sys.argv[1], data_only=True)
def rgb(color):
    if color is None or color.type != "rgb":
        return None
    return color.rgb[-6:]
out = {"sheets": book.sheetnames, "active": book.active.title, "cells": {}, "cached": {}, "styles": {}, "widths": {},
       "types": {}}
for ws in book.worksheets:
    cells, cached, styles, types = {}, {}, {}, {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            cells[c.coordinate] = c.value
            types[c.coordinate] = c.data_type
            if isinstance(c.value, str) and c.value.startswith("="):
                cached[c.coordinate] = values[ws.title][c.coordinate].value
            styles[c.coordinate] = {
                "bold": bool(c.font.b), "size": c.font.sz, "color": rgb(c.font.color),
                "fill": rgb(c.fill.fgColor) if c.fill.fill_type == "solid" else None,
                "h": c.alignment.horizontal, "v": c.alignment.vertical, "format": c.number_format}
    out["cells"][ws.title] = cells
    out["cached"][ws.title] = cached
    out["styles"][ws.title] = styles
    out["types"][ws.title] = types
    out["widths"][ws.title] = {k: v.width for k, v in ws.column_dimensions.items()}
print(json.dumps(out))
)PY";

}  // namespace

WorkbookContents WorkbookContents::read(const QString& path) {
    QProcess python;
    // The script is passed with -c and the workbook path becomes sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kDumpScript), path});
    WorkbookContents contents;
    // A false waitForFinished covers a python3 that cannot start or runs past 60 seconds. A
    // nonzero exit covers openpyxl errors, whose traceback goes into the failure message. The
    // returned contents then hold an empty object, so every accessor answers empty.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return contents;
    }
    // Output that is not a JSON object yields an empty object without failing the test.
    contents._data = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    return contents;
}

QStringList WorkbookContents::sheetNames() const {
    QStringList names;
    for (const auto& v : _data.value(u"sheets").toArray()) names << v.toString();
    return names;
}

QString WorkbookContents::activeSheet() const { return _data.value(u"active").toString(); }

QJsonValue WorkbookContents::value(const QString& sheet, const QString& cell) const {
    const QJsonValue v = _data.value(u"cells").toObject().value(sheet).toObject().value(cell);
    // Undefined is turned into null so that an absent cell answers null.
    return v.isUndefined() ? QJsonValue() : v;
}

QString WorkbookContents::type(const QString& sheet, const QString& cell) const {
    return _data.value(u"types").toObject().value(sheet).toObject().value(cell).toString();
}

QJsonValue WorkbookContents::cached(const QString& sheet, const QString& cell) const {
    const QJsonValue v = _data.value(u"cached").toObject().value(sheet).toObject().value(cell);
    return v.isUndefined() ? QJsonValue() : v;
}

QJsonObject WorkbookContents::style(const QString& sheet, const QString& cell) const {
    return _data.value(u"styles").toObject().value(sheet).toObject().value(cell).toObject();
}

// Zero when openpyxl recorded no dimension for the column.
double WorkbookContents::width(const QString& sheet, const QString& column) const {
    return _data.value(u"widths").toObject().value(sheet).toObject().value(column).toDouble();
}

QStringList WorkbookContents::filledCells(const QString& sheet) const {
    return _data.value(u"cells").toObject().value(sheet).toObject().keys();
}

}  // namespace kovalta::testing
