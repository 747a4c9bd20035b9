#pragma once

#include "core/widgets/app_dialog.h"
#include "features/expenses/domain/models/change_result.h"
#include "features/expenses/domain/services/cfdi_import_table.h"

#include <QCoroTask>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace kovalta {

class CfdiImportRowsModel;
class CfdiImportStatusFilter;

// What the dialog asks of the screen that opens it.
struct CfdiBulkImportServices {
    // Whether any of these fiscal UUIDs is recorded already (never raises).
    std::function<QCoro::Task<RecordedInvoices>(QStringList)> lookUp{};
    // Saves one new expense with its receipts, as a single one is saved.
    std::function<QCoro::Task<ChangeResult>(Expense)> save{};
    // After the last expense saved: the trip's list and budget show them.
    std::function<QCoro::Task<>()> imported{};
    // The import's own folder, for what is extracted from ZIPs.
    QString workDir{};
};

// "Importación de CFDI": reads the picked files, folders and ZIPs, shows one
// row per invoice with its status and paired PDF, and saves the ticked rows
// one expense at a time. Nothing is saved before "Importar".
class CfdiBulkImportDialog : public AppDialog {
    Q_OBJECT
public:
    enum class Stage { reading, table, saving, finished, refused };

    CfdiBulkImportDialog(QStringList inputs, CfdiImportContext context, CfdiBulkImportServices services,
                         QWidget* parent);
    ~CfdiBulkImportDialog() override;

    static QCoro::Task<> show(QWidget* parent, QStringList inputs, CfdiImportContext context,
                              CfdiBulkImportServices services);

    Stage stage() const { return _stage; }
    CfdiImportRowsModel* rowsModel() const { return _model; }
    QTableView* table() const { return _table; }

Q_SIGNALS:
    void stageChanged(kovalta::CfdiBulkImportDialog::Stage stage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> _read(QStringList inputs);
    QCoro::Task<> _import();
    void _showTable(const CfdiImportTable& table);
    void _showTicked();
    void _setStage(Stage stage);
    void _cancel();
    QList<int> _visibleRows() const;

    CfdiImportContext _context;
    CfdiBulkImportServices _services;
    Stage _stage = Stage::reading;
    std::shared_ptr<CfdiImportProgress> _progress;
    bool _stopSaving = false;

    QStackedWidget* _pages;
    QLabel* _progressText;
    QProgressBar* _progressBar;
    QWidget* _tablePage;
    QLabel* _summary;
    QComboBox* _filterBox;
    QTableView* _table;
    QLabel* _unpaired;
    QLabel* _result;
    QPushButton* _importButton;
    QPushButton* _cancelButton;
    QPushButton* _closeButton;
    CfdiImportRowsModel* _model = nullptr;
    CfdiImportStatusFilter* _filter = nullptr;
};

}  // namespace kovalta
