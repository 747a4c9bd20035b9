#pragma once

#include "features/expenses/domain/models/trip_deductibility.h"
#include "features/expenses/domain/services/excel_export_service.h"

#include <QDate>

namespace kovalta {

struct ExcelReportInput {
    const QList<Expense>& expenses;
    const Trip& trip;
    // Named in NOMBRE, PUESTO, SUCURSAL and the signature.
    const ReportTraveller& traveller;
    const ExcelReportSettings& settings;
    QDate today;
    // When given, a third sheet with what is deductible; the first two stay as they are.
    const TripDeductibility* deductibility = nullptr;
};

// Writes the sheets of the report to an .xlsx file; false when the workbook
// writer failed.
bool writeExcelReport(const QString& path, const ExcelReportInput& input);

}  // namespace kovalta
