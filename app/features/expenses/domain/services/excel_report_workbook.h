#pragma once

#include "features/expenses/domain/services/excel_export_service.h"

#include <QDate>

namespace kovalta {

struct ExcelReportInput {
    const QList<Expense>& expenses;
    const Trip& trip;
    const User& user;
    const ExcelReportSettings& settings;
    QDate today;
};

// Writes both sheets of the report to an .xlsx file; false when the workbook
// writer failed.
bool writeExcelReport(const QString& path, const ExcelReportInput& input);

}  // namespace kovalta
