#pragma once

#include "core/platform/platform.h"
#include "records/user.h"
#include "records/expense.h"
#include "features/expenses/domain/services/accounting_package_service.h"
#include "records/trip.h"
#include "core/widgets/app_dialog.h"

#include <QPointer>
#include <QCoroTask>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QWidget;

namespace kovalta {

class ElidedLabel;
class ReceiptFileService;

// Previews a trip's accounting package, asks where to save it and writes it
// (or the expense workbook alone), with progress and a way to stop it.
class AccountingPackageDialog : public AppDialog {
    Q_OBJECT
public:
    // The result when the user closes it after a package was written; nothing when cancelled.
    // `service` defaults to one over the application's receipt fetcher. `user` is the
    // signed-in user; the workbook names `traveller`, the trip's owner.
    static QCoro::Task<std::optional<ExportPackageResult>> show(QWidget* parent, User user, ReportTraveller traveller,
                                                                QList<Expense> expenses,
                                                                ReceiptFileService* fileService, Trip trip,
                                                                const AccountingPackageService* service = nullptr,
                                                                DeductibilityRuleTable rules = {});
    using AppDialog::show;

    AccountingPackageDialog(User user, ReportTraveller traveller, QList<Expense> expenses,
                            ReceiptFileService* fileService, Trip trip,
                            const AccountingPackageService* service = nullptr, QWidget* parent = nullptr);
    ~AccountingPackageDialog() override;

    // "Viaje_{trip}_Contabilidad.zip"
    static QString defaultZipFileName(const Trip& trip);

    const std::optional<ExportPackageResult>& exportResult() const { return _exportResult; }
    // While a package is being written this stops it instead of closing.
    void reject() override;

private:
    void initDefaultTargetPath();
    QCoro::Task<bool> pickDestination();
    QCoro::Task<> performExport();
    QCoro::Task<> exportOnlyExcel();
    // The path chosen in the save dialog; nothing when cancelled or when it could not open (then said).
    QCoro::Task<std::optional<QString>> _askSavePath(QString title, QString suggested, platform::FileFilter filter);
    QCoro::Task<> _showInFolder(QString path);

    QWidget* _buildPreviewFace();
    QWidget* _buildResultFace();
    void _setExporting(bool exporting, bool package);
    void _setMessage(const QString& text, bool isError);
    void _showTargetPath();
    void _onProgress(const PackageProgress& progress);

    std::unique_ptr<AccountingPackageService> _ownService;
    const AccountingPackageService& _service;
    User _user;
    ReportTraveller _traveller;
    QList<Expense> _expenses;
    ReceiptFileService* _fileService;
    Trip _trip;
    // The company's, for the workbook's deductibility sheet and deducibilidad.csv.
    DeductibilityRuleTable _deductibilityRules;

    AccountingPackagePreview _preview;
    std::optional<QString> _targetPath;
    bool _destinationChosen = false;
    bool _isExporting = false;
    std::optional<QString> _errorMessage;
    std::optional<ExportPackageResult> _exportResult;
    QPointer<PackageExportControl> _control;  // of the package export under way

    QStackedLayout* _faces = nullptr;
    ElidedLabel* _targetLabel = nullptr;
    QLabel* _message = nullptr;
    QWidget* _progressRow = nullptr;
    QProgressBar* _progressBar = nullptr;
    QLabel* _progressText = nullptr;
    QPushButton* _cancelButton = nullptr;
    QPushButton* _destinationButton = nullptr;
    QPushButton* _excelButton = nullptr;
    QPushButton* _exportButton = nullptr;
};

}  // namespace kovalta
