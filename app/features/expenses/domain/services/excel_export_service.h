#pragma once

#include "features/expenses/domain/models/trip_deductibility.h"
#include "records/user.h"
#include "records/expense.h"
#include "features/expenses/domain/services/report_traveller.h"
#include "records/trip.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovalta {

// One block of the allowance form's first sheet.
struct ExportCategorySection {
    QString sectionKey;
    QString sectionTitle;
    QString defaultRubro;
    QStringList fixedRubros;

    // COMIDAS, HOSPEDAJE, Gasolina, Casetas, Otros: the order of the paper form.
    static const QList<ExportCategorySection>& all();
};

// What the form prints that depends on the company using it.
struct ExcelReportSettings {
    static inline const char* const kCompanyVariable = "KOVALTA_REPORT_COMPANY";
    static inline const char* const kAuthorizerVariable = "KOVALTA_REPORT_AUTHORIZER";

    QString companyName = QStringLiteral("ZELVANTE DE MEXICO SA DE CV");
    // Printed after "Autoriza" on the signature row.
    QString authorizerName = QStringLiteral("Jefe inmediato");

    // The defaults above, replaced by the environment variables that are set and not blank.
    static ExcelReportSettings fromEnvironment();
};

// A trip's expenses as the company's travel-allowance workbook: the request
// and settlement form, and the fiscal reconciliation of every receipt.
class ExcelExportService {
public:
    explicit ExcelExportService(ExcelReportSettings settings = ExcelReportSettings::fromEnvironment());

    // Empty when the workbook writer produced nothing.
    // The report is the traveller's: their name, position and branch. With
    // `deductibility` (computed from these expenses) a third sheet shows it.
    QByteArray generateExcelBytes(const QList<Expense>& expenses, const Trip& trip, const ReportTraveller& traveller,
                                  const TripDeductibility* deductibility = nullptr) const;
    // Creates the missing folders, replaces any file at the path and answers the path.
    // Throws FileSystemError when the file cannot be written.
    QString exportExcelToFile(const QList<Expense>& expenses, const QString& path, const Trip& trip,
                              const ReportTraveller& traveller, const TripDeductibility* deductibility = nullptr) const;

    // "reporte_{name}_{start}_al_{end}.xlsx".
    static QString generateExcelFileName(const Trip& trip);
    // 0 -> A, 25 -> Z, 26 -> AA.
    static QString _colLetter(int index);
    // The section key an expense is filed under.
    static QString _normalizeCategory(const Expense& expense);
    // The row name of an expense inside its section.
    static QString _normalizeRubro(const Expense& expense, const QString& sectionKey);

    const ExcelReportSettings& settings() const { return _settings; }

private:
    ExcelReportSettings _settings;
};

}  // namespace kovalta
