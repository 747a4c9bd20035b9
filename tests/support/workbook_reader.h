#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace kovalta::testing {

// An .xlsx file read back by openpyxl (Debian's python3): what a spreadsheet
// program would find in it.
class WorkbookContents {
public:
    // Fails the calling test (and answers an empty workbook) when the file cannot be read.
    static WorkbookContents read(const QString& path);

    QStringList sheetNames() const;
    QString activeSheet() const;
    // The value as written: text, number, or "=FORMULA"; null when the cell is empty.
    QJsonValue value(const QString& sheet, const QString& cell) const;
    QString text(const QString& sheet, const QString& cell) const { return value(sheet, cell).toString(); }
    // How the cell is stored: "s" text, "n" number, "f" formula, "b" boolean; empty when the cell is empty.
    QString type(const QString& sheet, const QString& cell) const;
    // The value stored beside a formula.
    QJsonValue cached(const QString& sheet, const QString& cell) const;
    // bold, size, color (RRGGBB), fill (RRGGBB), h, v, format.
    QJsonObject style(const QString& sheet, const QString& cell) const;
    double width(const QString& sheet, const QString& column) const;
    // Cells holding a value, e.g. to check that nothing else was written.
    QStringList filledCells(const QString& sheet) const;

private:
    QJsonObject _data;
};

}  // namespace kovalta::testing
