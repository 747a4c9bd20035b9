/*
 * Runs a bulk CFDI import through three pages: a progress page while the picked inputs are read on
 * a pool thread and their fiscal UUIDs are looked up, a filterable table with one tickable row per
 * invoice, and a result page. The constructor builds every page and starts _read at once. _read
 * passes its scan to buildCfdiImportTable and _showTable, which puts the rows model behind a
 * status filter. _import then saves the ticked, importable rows one at a time through the services
 * and reports counts and failures. _setStage alone picks the page, the visible buttons and whether
 * the dialog can be dismissed. The reading thread and the dialog share only the progress object,
 * whose cancelled flag stops the thread.
 */
#include "features/expenses/presentation/dialogs/cfdi_bulk_import_dialog.h"

#include "core/common/errors.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/plain_label.h"
#include "features/expenses/presentation/widgets/cfdi_import_rows_model.h"

#include <QComboBox>
#include <QFuture>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QCoroFuture>

namespace kovalta {

namespace {

// Given both to AppDialog and to fitToWindow, so the dialog's width and the fitted width agree.
constexpr int kContentWidth = 1180;

// Singular only for exactly one; zero reads "0 gastos", as on the import button before anything is
// ticked.
QString expensesCount(int n) { return n == 1 ? QStringLiteral("1 gasto") : QStringLiteral("%1 gastos").arg(n); }

// A failed row and why, as the last page lists it.
QString failureLine(const CfdiImportRow& row, const QString& reason) {
    // Names the row's XML file rather than the supplier, so a row whose invoice could not be read
    // still gets a line.
    return QStringLiteral("• %1: %2").arg(row.xml.name, reason);
}

}  // namespace

// Pages are added in the order progress (0), table (1), result (2); _setStage relies on those
// indices.
CfdiBulkImportDialog::CfdiBulkImportDialog(QStringList inputs, CfdiImportContext context,
                                           CfdiBulkImportServices services, QWidget* parent)
    : AppDialog(QStringLiteral("Importación de CFDI"), QStringLiteral("upload_file"),
                AppTheme::current().scheme().primary, kContentWidth, parent),
      _context(std::move(context)), _services(std::move(services)) {
    setObjectName(QStringLiteral("cfdi_bulk_import_dialog"));
    setWindowTitle(QStringLiteral("Importación de CFDI"));
    _pages = new QStackedWidget(this);
    content()->addWidget(_pages, 1);

    auto* progressPage = new QWidget(_pages);
    auto* progressColumn = new QVBoxLayout(progressPage);
    _progressText = plainLabel(QStringLiteral("Leyendo archivos…"), progressPage);
    _progressText->setObjectName(QStringLiteral("cfdi_bulk_progress_text"));
    _progressBar = new QProgressBar(progressPage);
    _progressBar->setObjectName(QStringLiteral("cfdi_bulk_progress"));
    _progressBar->setAccessibleName(QStringLiteral("Progreso de la importación"));
    // A 0..0 range makes the bar indeterminate until the ticker in _read learns the total.
    _progressBar->setRange(0, 0);
    progressColumn->addWidget(_progressText);
    progressColumn->addWidget(_progressBar);
    progressColumn->addStretch(1);
    _pages->addWidget(progressPage);

    _tablePage = new QWidget(_pages);
    auto* tableColumn = new QVBoxLayout(_tablePage);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout;
    _summary = plainLabel(_tablePage);
    _summary->setObjectName(QStringLiteral("cfdi_bulk_summary"));
    _filterBox = new QComboBox(_tablePage);
    _filterBox->setObjectName(QStringLiteral("cfdi_bulk_status_filter"));
    _filterBox->setAccessibleName(QStringLiteral("Filtrar por estado"));
    // The -1 data marks "all"; the filter handler turns any negative value into no group.
    _filterBox->addItem(QStringLiteral("Todos los estados"), -1);
    for (const CfdiImportStatusGroup group : kCfdiImportStatusGroups)
        _filterBox->addItem(statusGroupLabel(group), int(group));
    auto* all = new QPushButton(QStringLiteral("Seleccionar todo"), _tablePage);
    all->setObjectName(QStringLiteral("cfdi_bulk_select_all_button"));
    all->setProperty("variant", QStringLiteral("text"));
    auto* none = new QPushButton(QStringLiteral("Ninguno"), _tablePage);
    none->setObjectName(QStringLiteral("cfdi_bulk_select_none_button"));
    none->setProperty("variant", QStringLiteral("text"));
    // Kept from becoming the default button, so Enter does not tick or untick rows.
    for (QPushButton* b : {all, none}) b->setAutoDefault(false);
    tools->addWidget(_summary, 1);
    tools->addWidget(_filterBox);
    tools->addWidget(all);
    tools->addWidget(none);
    tableColumn->addLayout(tools);
    _table = new QTableView(_tablePage);
    _table->setObjectName(QStringLiteral("cfdi_bulk_table"));
    _table->setAccessibleName(QStringLiteral("Comprobantes leídos"));
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Space is not an edit trigger; eventFilter uses it to toggle the tick of the current row.
    _table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    _table->setItemDelegate(new CfdiImportCategoryDelegate(_table));
    _table->verticalHeader()->hide();
    _table->horizontalHeader()->setAccessibleName(QStringLiteral("Columnas de los comprobantes"));
    _table->verticalHeader()->setDefaultSectionSize(_table->fontMetrics().height() + 14);
    _table->setWordWrap(false);
    _table->setMinimumHeight(280);
    // Needed for the Space handling in eventFilter.
    _table->installEventFilter(this);
    tableColumn->addWidget(_table, 1);
    _unpaired = plainLabel(_tablePage);
    _unpaired->setObjectName(QStringLiteral("cfdi_bulk_unpaired_pdfs"));
    _unpaired->setWordWrap(true);
    _unpaired->setProperty("role", QStringLiteral("muted"));
    tableColumn->addWidget(_unpaired);
    _pages->addWidget(_tablePage);

    auto* resultPage = new QWidget(_pages);
    auto* resultColumn = new QVBoxLayout(resultPage);
    _result = plainLabel(resultPage);
    _result->setObjectName(QStringLiteral("cfdi_bulk_result"));
    _result->setWordWrap(true);
    _result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    resultColumn->addWidget(_result);
    resultColumn->addStretch(1);
    _pages->addWidget(resultPage);

    _cancelButton =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cfdi_bulk_cancel_button"));
    _importButton = addButton(QStringLiteral("Importar 0 gastos"), QStringLiteral("filled"),
                              QStringLiteral("cfdi_bulk_import_button"), QStringLiteral("check"));
    _closeButton =
        addButton(QStringLiteral("Cerrar"), QStringLiteral("text"), QStringLiteral("cfdi_bulk_close_button"));
    connect(_cancelButton, &QPushButton::clicked, this, &CfdiBulkImportDialog::_cancel);
    connect(_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // _import is a coroutine; the task is dropped here and it runs on its own, guarding itself
    // with QPointer.
    connect(_importButton, &QPushButton::clicked, this, [this] { _import(); });
    connect(all, &QPushButton::clicked, this, [this] {
        // Select all and none touch only the rows the status filter shows, mapped back to source
        // rows.
        if (_model) _model->setTicked(_visibleRows(), true);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        if (_model) _model->setTicked(_visibleRows(), false);
    });
    connect(_filterBox, &QComboBox::currentIndexChanged, this, [this] {
        // Changes made before _showTable installs the filter are ignored.
        if (!_filter) return;
        const int group = _filterBox->currentData().toInt();
        _filter->setGroup(group < 0 ? std::nullopt : std::optional(CfdiImportStatusGroup(group)));
    });
    // Reading stage: progress page, Cancel only, not dismissible.
    _setStage(Stage::reading);
    fitToWindow(kContentWidth);
    // Must come after the widgets exist, because _read updates the progress widgets and creates
    // _progress.
    _read(std::move(inputs));
}

CfdiBulkImportDialog::~CfdiBulkImportDialog() {
    // The reading thread stops at its next file.
    if (_progress) _progress->cancelled = true;
}

// Returns once the dialog closes; nothing comes back, since saving goes through the services.
QCoro::Task<> CfdiBulkImportDialog::show(QWidget* parent, QStringList inputs, CfdiImportContext context,
                                         CfdiBulkImportServices services) {
    auto* dialog = new CfdiBulkImportDialog(std::move(inputs), std::move(context), std::move(services), parent);
    co_await openAndWait(dialog);
}

void CfdiBulkImportDialog::_setStage(Stage stage) {
    _stage = stage;
    // Reading and saving both use the progress page; refused reuses the result page for its
    // message.
    _pages->setCurrentIndex(stage == Stage::table ? 1 : stage == Stage::finished || stage == Stage::refused ? 2 : 0);
    _cancelButton->setVisible(stage == Stage::reading || stage == Stage::table || stage == Stage::saving);
    _importButton->setVisible(stage == Stage::table);
    _closeButton->setVisible(stage == Stage::finished || stage == Stage::refused);
    // Not dismissible while reading or saving, so closing during work goes through _cancel.
    setDismissible(stage == Stage::table || stage == Stage::finished || stage == Stage::refused);
    Q_EMIT stageChanged(stage);
}

void CfdiBulkImportDialog::_cancel() {
    switch (_stage) {
    case Stage::reading:
        // The dialog closes once the reading thread has stopped and cleared its folder.
        _progress->cancelled = true;
        _cancelButton->setEnabled(false);
        _progressText->setText(QStringLiteral("Cancelando…"));
        return;
    case Stage::saving:
        // The save loop checks this flag before each row, so the save under way finishes first.
        _stopSaving = true;
        _cancelButton->setEnabled(false);
        _progressText->setText(QStringLiteral("Deteniendo después del gasto en curso…"));
        return;
    case Stage::table:
    case Stage::finished:
    // No work is running in these stages, so Cancel simply rejects.
    case Stage::refused: reject(); return;
    }
}

QCoro::Task<> CfdiBulkImportDialog::_read(QStringList inputs) {
    // Checked after each co_await, because the dialog can be destroyed while waiting.
    QPointer self(this);
    _progress = std::make_shared<CfdiImportProgress>();
    // Shared between the pool task and this coroutine; started before the task is queued so the
    // future is already running.
    auto promise = std::make_shared<QPromise<CfdiImportScan>>();
    QFuture<CfdiImportScan> reading = promise->future();
    promise->start();
    // Captures copies of the progress, inputs and folder rather than this, so the thread never
    // touches the dialog.
    QThreadPool::globalInstance()->start(
        [promise, progress = _progress, inputs = std::move(inputs), workDir = _services.workDir] {
            promise->addResult(readCfdiImport(inputs, workDir, *progress));
            promise->finish();
        });
    // The thread never calls into the UI; this timer polls its atomic counters every 50 ms.
    auto* ticker = new QTimer(this);
    connect(ticker, &QTimer::timeout, this, [this] {
        const int total = _progress->total.load();
        // Stays indeterminate until the total is known, and stops updating after cancel so
        // "Cancelando…" is not overwritten.
        if (total <= 0 || _progress->cancelled) return;
        _progressBar->setRange(0, total);
        _progressBar->setValue(_progress->done.load());
        _progressText->setText(QStringLiteral("Leyendo archivos… %1 de %2").arg(_progress->done.load()).arg(total));
    });
    ticker->start(50);
    const CfdiImportScan scan = co_await reading;
    // The ticker is a child of the dialog, so it is gone too and needs no cleanup here.
    if (!self) co_return;
    ticker->deleteLater();
    if (scan.cancelled) {
        reject();
        co_return;
    }
    // A refusal skips the lookup and shows its message on the result page with the error role.
    if (scan.refusal) {
        _result->setText(*scan.refusal);
        _result->setProperty("role", QStringLiteral("fieldError"));
        _setStage(Stage::refused);
        co_return;
    }
    _progressText->setText(QStringLiteral("Buscando comprobantes ya registrados…"));
    // Indeterminate again, since the lookup reports no progress.
    _progressBar->setRange(0, 0);
    const QStringList uuids = fiscalUuidsOf(scan);
    // No try here: lookUp is declared never to raise.
    RecordedInvoices recorded = co_await _services.lookUp(uuids);
    if (!self) co_return;
    // Stored in the context before buildCfdiImportTable reads that context to build the rows.
    _context.recorded = std::move(recorded);
    _showTable(buildCfdiImportTable(scan, _context));
}

void CfdiBulkImportDialog::_showTable(const CfdiImportTable& table) {
    // Model and filter are parented to the dialog.
    _model = new CfdiImportRowsModel(table.rows, this);
    _filter = new CfdiImportStatusFilter(this);
    _filter->setSourceModel(_model);
    _table->setModel(_filter);
    auto* header = _table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The tick column fits its contents, the others can be resized by hand, and the last one takes
    // the remaining width.
    header->setSectionResizeMode(CfdiImportRowsModel::tick, QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    // Narrow enough that the status stays in sight in the smallest window.
    const QList<QPair<int, int>> widths{{CfdiImportRowsModel::supplier, 170},   {CfdiImportRowsModel::date, 84},
                                        {CfdiImportRowsModel::total, 90},       {CfdiImportRowsModel::status, 220},
                                        {CfdiImportRowsModel::uuid, 96},        {CfdiImportRowsModel::category, 100},
                                        {CfdiImportRowsModel::subcategory, 130}};
    for (const auto& [column, width] : widths) _table->setColumnWidth(column, width);
    connect(_model, &CfdiImportRowsModel::tickedChanged, this, &CfdiBulkImportDialog::_showTicked);
    _summary->setText(cfdiImportSummary(table.rows));
    QStringList unpaired;
    for (const ImportFile& pdf : table.unpairedPdfs) unpaired << pdf.name;
    _unpaired->setText(
        unpaired.isEmpty() ? QString() : QStringLiteral("PDF sin CFDI: %1").arg(unpaired.join(QStringLiteral(", "))));
    _unpaired->setVisible(!unpaired.isEmpty());
    // Sets the import button's count and enabled state before the table becomes visible.
    _showTicked();
    _setStage(Stage::table);
    _table->setFocus();
    // Puts the current cell on the first visible row's tick, so Space works at once.
    if (_filter->rowCount() > 0) _table->setCurrentIndex(_filter->index(0, CfdiImportRowsModel::tick));
}

void CfdiBulkImportDialog::_showTicked() {
    // With 3 ticked the button reads "Importar 3 gastos" and is enabled; with 0 it is disabled.
    const int n = _model ? _model->tickedCount() : 0;
    _importButton->setText(QStringLiteral("Importar %1").arg(expensesCount(n)));
    _importButton->setEnabled(n > 0);
}

QList<int> CfdiBulkImportDialog::_visibleRows() const {
    QList<int> rows;
    // Column 0 is used only to map each filtered row to its source row.
    for (int i = 0; i < _filter->rowCount(); ++i) rows << _filter->mapToSource(_filter->index(i, 0)).row();
    return rows;
}

bool CfdiBulkImportDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only while the table is shown; during saving Space gets no special handling.
    if (watched == _table && event->type() == QEvent::KeyPress && _model && _stage == Stage::table) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // An open editor takes the keys itself: this is the table's own Space.
        if (key->key() == Qt::Key_Space) {
            const QModelIndex current = _table->currentIndex();
            if (current.isValid()) _model->toggle(_filter->mapToSource(current).row());
            // Space is consumed even without a current index, so the view never handles it itself.
            return true;
        }
    }
    return AppDialog::eventFilter(watched, event);
}

QCoro::Task<> CfdiBulkImportDialog::_import() {
    // Guards against a second click or a click outside the table stage.
    if (_stage != Stage::table || !_model) co_return;
    QPointer self(this);
    QList<int> ticked;
    // Keeps source indices of rows that are both ticked and importable; if none qualify, nothing
    // happens.
    for (int i = 0; i < _model->rows().size(); ++i)
        if (_model->rows()[i].checked && _model->rows()[i].isImportable()) ticked << i;
    if (ticked.isEmpty()) co_return;
    // Clears a stop left over from an earlier run.
    _stopSaving = false;
    _cancelButton->setEnabled(true);
    _progressBar->setRange(0, int(ticked.size()));
    _progressBar->setValue(0);
    _setStage(Stage::saving);
    int saved = 0;
    QStringList failures;
    for (qsizetype i = 0; i < ticked.size() && !_stopSaving; ++i) {
        // A copy, so the row stays the same across the co_await below.
        const CfdiImportRow row = _model->rows()[ticked[i]];
        _progressText->setText(QStringLiteral("Guardando %1 de %2: %3")
                                   .arg(i + 1)
                                   .arg(ticked.size())
                                   .arg(row.invoice ? row.invoice->proveedorDisplay() : row.xml.name));
        const Expense expense = expenseForImportRow(row, _context.tripId, platform::now());
        std::optional<QString> failure;
        // A refused outcome and a thrown exception both count as failures; any other outcome
        // counts as saved.
        try {
            const ChangeResult result = co_await _services.save(expense);
            if (result.outcome == ChangeOutcome::refused) failure = result.serverMessage;
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
        if (!self) co_return;
        if (failure)
            failures << failureLine(row, *failure);
        else
            ++saved;
        _progressBar->setValue(int(i + 1));
    }
    // Stopped only when rows were left unprocessed: with 5 ticked, stopping after 2 saved and 1
    // failed gives 3 < 5; a stop during the last row gives 5 = 5 and the normal summary.
    const bool stopped = _stopSaving && saved + failures.size() < ticked.size();
    _progressText->setText(QStringLiteral("Actualizando los gastos del viaje…"));
    // Called even after a stop or when every save failed.
    co_await _services.imported();
    if (!self) co_return;
    // A stopped run with 2 of 5 saved reads "Importación detenida: se guardaron 2 gastos de 5."; a
    // complete run reads "3 gastos importados" or "1 gasto importado".
    QString text = stopped
                       ? QStringLiteral("Importación detenida: %1 de %2.")
                             .arg(saved == 1 ? QStringLiteral("se guardó 1 gasto")
                                             : QStringLiteral("se guardaron %1 gastos").arg(saved))
                             .arg(ticked.size())
                       : QStringLiteral("%1 %2").arg(expensesCount(saved), saved == 1 ? QStringLiteral("importado")
                                                                                      : QStringLiteral("importados"));
    if (!failures.isEmpty()) text += QStringLiteral("\n\nNo se pudieron guardar:\n") + failures.join(u'\n');
    _result->setText(text);
    // Result page with Close only, and the dialog can be dismissed.
    _setStage(Stage::finished);
}

}  // namespace kovalta
