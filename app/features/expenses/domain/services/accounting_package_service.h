#pragma once

#include "records/deductibility_rules.h"

#include "records/user.h"
#include "records/expense.h"
#include "features/expenses/data/receipts/receipt_fetcher.h"
#include "features/expenses/domain/models/trip_budget_summary.h"
#include "features/expenses/domain/services/excel_export_service.h"
#include "features/expenses/domain/services/package_export_control.h"
#include "records/trip.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace kovalta {

class ServerConfigService;

// One receipt that is, or will be, left out of a package.
struct OmittedReceiptInfo {
    QString supplier;
    QString fileType;  // "PDF", "XML" or "FOTO"
    QString registeredPath;
    QString cause;
    friend bool operator==(const OmittedReceiptInfo&, const OmittedReceiptInfo&) = default;
};

// What the package will hold, before it is written.
struct AccountingPackagePreview {
    explicit AccountingPackagePreview(TripBudgetSummary summary) : budgetSummary(std::move(summary)) {}

    TripBudgetSummary budgetSummary;
    QString csvFileName;
    QString excelFileName;
    int pdfCount = 0;
    int xmlCount = 0;
    QList<OmittedReceiptInfo> omittedFiles;

    bool hasOmittedFiles() const { return !omittedFiles.isEmpty(); }
};

struct ExportPackageResult {
    QString zipPath;
    QString csvFileName;
    QString excelFileName;
    int totalFiles = 0;
    int includedReceipts = 0;
    int omittedCount = 0;
    qint64 zipSizeBytes = 0;
};

// A trip's accounting package: one ZIP with the expense workbook, a CSV
// summary and every receipt the expenses point to, on disk or on the server.
// Receipts that cannot be had are left out and listed in a log inside it.
class AccountingPackageService {
public:
    static constexpr int kMaxParallelReceipts = 4;
    static constexpr std::chrono::milliseconds kDownloadLimit = ReceiptFetcher::kTimeLimit;
    static inline const QString kOmittedLogName = QStringLiteral("comprobantes_omitidos.txt");
    // Why a receipt address outside the configured server's origin is left out unfetched.
    static inline const QString kOffServerCause = ReceiptFetcher::kOffServer;

    // Reads the server address through a settings service of its own.
    AccountingPackageService();
    // downloadLimit: how long one server receipt may take to download.
    explicit AccountingPackageService(ServerConfigService& serverConfig,
                                      ExcelExportService excel = ExcelExportService(),
                                      std::chrono::milliseconds downloadLimit = kDownloadLimit);
    // Fetches server receipts through `fetcher`, which must outlive it.
    explicit AccountingPackageService(const ReceiptFetcher& fetcher, ExcelExportService excel = ExcelExportService());
    ~AccountingPackageService();

    // Checks the local disk only; server receipts are promised unseen. With the
    // signed-in user, local receipts of a trip not theirs are listed as omitted
    // unopened (mayReadLocalReceipts), as the export will leave them out.
    AccountingPackagePreview generatePreview(const QList<Expense>& expenses, const Trip& trip,
                                             const std::optional<User>& signedIn = std::nullopt) const;

    // Writes the package at zipPath (its folders created as needed). The
    // archive is streamed to disk beside the destination, which is replaced
    // only once the whole archive is written. Throws on a failure that
    // prevents the package; unreadable receipts are only left out, and so are
    // local receipts of a trip that is not the user's (mayReadLocalReceipts).
    // `control`, when given, hears the progress and may cancel: the export
    // then throws PackageExportCancelled and leaves nothing on disk.
    // `user` is the signed-in user; the workbook names `traveller`.
    // `rules`: the company's deductibility rules, for the workbook's third sheet and deducibilidad.csv.
    QCoro::Task<ExportPackageResult> exportZipPackage(QList<Expense> expenses, QString zipPath, Trip trip, User user,
                                                      ReportTraveller traveller,
                                                      PackageExportControl* control = nullptr,
                                                      DeductibilityRuleTable rules = {}) const;
    // The workbook alone; answers the written path.
    QCoro::Task<QString> exportStandaloneExcel(QList<Expense> expenses, QString path, Trip trip,
                                               ReportTraveller traveller, DeductibilityRuleTable rules = {}) const;

    // Where the bytes of one receipt are: the local file itself, or
    // downloadTarget once a server receipt has been downloaded into it
    // (ReceiptFetcher: the server's origin only); `control` may stop it.
    QCoro::Task<QString> readReceipt(QString path, QString downloadTarget,
                                     ReceiptFetchControl* control = nullptr) const;

    // pdfEntries / xmlEntries: expense id -> entry name of its packed receipt.
    QString generateCsvReport(const QList<Expense>& expenses, const QHash<QString, QString>& pdfEntries,
                              const QHash<QString, QString>& xmlEntries, const Trip& trip) const;
    static QString escapeCsvField(const std::optional<QString>& value);
    // A text cell of the summary: escaped, and when a spreadsheet would run it as
    // a formula (it begins with =, +, -, @, a tab or a carriage return) written after an apostrophe.
    static QString csvTextCell(const std::optional<QString>& value);
    static QString generateCsvFileName(const Trip& trip);
    // Reserved characters become "_", blanks around are trimmed; "comprobante" when nothing is left.
    static QString sanitizeFileName(const QString& text);

    QString omittedReceiptsLog(const Trip& trip, const QList<OmittedReceiptInfo>& omitted) const;

private:
    std::unique_ptr<ServerConfigService> _ownConfig;
    std::unique_ptr<ReceiptFetcher> _ownFetcher;
    const ReceiptFetcher* _fetcher;
    ExcelExportService _excel;
};

}  // namespace kovalta
