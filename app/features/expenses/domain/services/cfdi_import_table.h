#pragma once

#include "features/expenses/domain/models/recorded_invoice.h"
#include "features/expenses/domain/services/cfdi_import_reader.h"
#include "records/expense.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovalta {

// What a row of an import is, in the order its checks run.
enum class CfdiImportStatus {
    ready,
    outsideTripDates,   // a warning: ticked and imported like a ready one
    duplicateInImport,  // the same UUID on an earlier row
    duplicateRecorded,  // already recorded, here or on a colleague's trip
    rfcMismatch,
    unstamped,
    notCfdi,
    paymentCfdi,
    creditNote,
    readError,
};

struct CfdiImportRow {
    ImportFile xml{};
    std::optional<CfdiInvoiceData> invoice{};
    CfdiImportStatus status = CfdiImportStatus::ready;
    QString statusText{};
    std::optional<ImportFile> pdf{};
    std::optional<ImportFile> photo{};
    QString categoria{};
    QString subcategoria{};
    bool checked = false;

    // Rows that are no expense, or could not be read, are never imported.
    bool isImportable() const;
};

// What the rows are checked against.
struct CfdiImportContext {
    QString tripId{};
    QString tripName{};
    std::optional<QString> tripCode{};
    QDate tripStart{};
    QDate tripEnd{};
    QString userName{};                   // who imports: the owner of the trip's expenses found on this computer
    std::optional<QString> companyRfc{};  // absent or blank: the receiver is not checked
    RecordedInvoices recorded{};
};

struct CfdiImportTable {
    QList<CfdiImportRow> rows{};
    QList<ImportFile> unpairedPdfs{};  // shown under "PDF sin CFDI", never imported
};

// The rows of a read import: each XML with its status, its PDF (the one that
// prints its UUID, else the one of the same base name; each PDF once) and its
// photo (by base name), ticked when it is ready or only outside the trip's dates.
CfdiImportTable buildCfdiImportTable(const CfdiImportScan& scan, const CfdiImportContext& context);

// The UUIDs of the invoices read, to ask once whether any is recorded.
QStringList fiscalUuidsOf(const CfdiImportScan& scan);

// "48 listos • 2 duplicados • 1 error": the rows counted by kind, kinds without rows left out.
QString cfdiImportSummary(const QList<CfdiImportRow>& rows);

// The label of each kind of status for the filter, and which kind a status belongs to.
enum class CfdiImportStatusGroup { ready, outsideDates, duplicate, rfcMismatch, unstamped, notImported, error };
inline constexpr CfdiImportStatusGroup kCfdiImportStatusGroups[] = {
    CfdiImportStatusGroup::ready,       CfdiImportStatusGroup::outsideDates, CfdiImportStatusGroup::duplicate,
    CfdiImportStatusGroup::rfcMismatch, CfdiImportStatusGroup::unstamped,    CfdiImportStatusGroup::notImported,
    CfdiImportStatusGroup::error};
CfdiImportStatusGroup statusGroup(CfdiImportStatus status);
QString statusGroupLabel(CfdiImportStatusGroup group);

// The new expense of a row, as the single import would build it.
Expense expenseForImportRow(const CfdiImportRow& row, const QString& tripId, const QDateTime& now);

}  // namespace kovalta
