/*
 * Dialog that previews and exports a trip's accounting package. The constructor computes a preview
 * through an AccountingPackageService, either borrowed or owned, and builds the preview face.
 * performExport makes sure a destination is confirmed, then runs exportZipPackage with a
 * PackageExportControl that carries progress and cancellation, and on success switches to a result
 * face built from the ExportPackageResult. exportOnlyExcel writes only the workbook and reports
 * through a snack bar. Each coroutine holds a QPointer, because the dialog can be destroyed during
 * any await.
 */
#include "features/expenses/presentation/dialogs/accounting_package_dialog.h"

#include "core/common/errors.h"
#include "core/common/file_names.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/expenses/presentation/widgets/package_dialog_parts.h"

#include <QDir>
#include <QFontDatabase>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// Server receipts come through the application's one fetcher, with its session.
std::unique_ptr<AccountingPackageService> packageServiceOver(const ReceiptFileService* files) {
    // Without a file service, the package service is built with its default constructor.
    if (!files) return std::make_unique<AccountingPackageService>();
    return std::make_unique<AccountingPackageService>(files->fetcher());
}

const platform::FileFilter& zipFilter() {
    // Function-local statics build each filter once, on first use.
    static const platform::FileFilter filter{QStringLiteral("Archivo comprimido ZIP (*.zip)"), {QStringLiteral("zip")}};
    return filter;
}

const platform::FileFilter& workbookFilter() {
    static const platform::FileFilter filter{QStringLiteral("Libro de Microsoft Excel (*.xlsx)"),
                                             {QStringLiteral("xlsx")}};
    return filter;
}

// The button is parented, so the parent widget owns it.
QPushButton* button(const QString& text, const char* objectName, const char* variant, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setProperty("variant", QString::fromLatin1(variant));
    return b;
}

}  // namespace

// The rules are set after construction, so the preview computed in the constructor does not see
// them. The answer is read through exportResult once openForAnswer finishes.
QCoro::Task<std::optional<ExportPackageResult>> AccountingPackageDialog::show(
    QWidget* parent, User user, ReportTraveller traveller, QList<Expense> expenses, ReceiptFileService* fileService,
    Trip trip, const AccountingPackageService* service, DeductibilityRuleTable rules) {
    auto* dialog = new AccountingPackageDialog(std::move(user), std::move(traveller), std::move(expenses), fileService,
                                               std::move(trip), service, parent);
    dialog->_deductibilityRules = std::move(rules);
    co_return co_await openForAnswer(dialog, &AccountingPackageDialog::exportResult);
}

// _service binds either to the passed service or to _ownService, so _ownService must be
// initialized first. _preview is computed from members that have already been moved in.
AccountingPackageDialog::AccountingPackageDialog(User user, ReportTraveller traveller, QList<Expense> expenses,
                                                 ReceiptFileService* fileService, Trip trip,
                                                 const AccountingPackageService* service, QWidget* parent)
    : AppDialog(parent), _ownService(service ? nullptr : packageServiceOver(fileService)),
      _service(service ? *service : *_ownService), _user(std::move(user)), _traveller(std::move(traveller)),
      _expenses(std::move(expenses)), _fileService(fileService), _trip(std::move(trip)),
      _preview(_service.generatePreview(_expenses, _trip, _user)) {
    setObjectName(QStringLiteral("accounting_package_dialog"));
    setWindowTitle(QStringLiteral("Generar Paquete Contable (ZIP)"));
    setDismissible(true);
    setMinimumWidth(560);
    _faces = new QStackedLayout(this);
    _faces->addWidget(_buildPreviewFace());
    // Needs _targetLabel, which _buildPreviewFace creates, so it runs after the face is built.
    initDefaultTargetPath();
    fitToWindow(QSize(640, sizeHint().height()));
    _exportButton->setFocus();
}

AccountingPackageDialog::~AccountingPackageDialog() {
    // A package still being written for a dialog that is gone is not wanted.
    if (_control) _control->cancel();
}

QString AccountingPackageDialog::defaultZipFileName(const Trip& trip) {
    // The trip name is sanitized before it is placed in the name; for a trip named X the result is
    // Viaje_X_Contabilidad.zip.
    return QStringLiteral("Viaje_%1_Contabilidad.zip").arg(AccountingPackageService::sanitizeFileName(trip.nombre()));
}

// Any exception while looking up the documents folder leaves the folder empty, and then the bare
// file name is the target. A destination the user has already picked is never replaced.
void AccountingPackageDialog::initDefaultTargetPath() {
    const QString name = defaultZipFileName(_trip);
    QString folder;
    try {
        if (auto folders = platform::Platform::current().standardFolders) folder = folders->documentsFolder();
    } catch (const std::exception&) {
        folder.clear();
    }
    if (_destinationChosen) return;
    _targetPath = folder.isEmpty() ? name : QDir(folder).filePath(name);
    _showTargetPath();
}

// Builds the first page of the stack: a title, the preview summary, an omitted-receipts warning
// only when the preview has any, the destination row, a hidden progress row, a hidden message
// label and the actions. It stores the widgets that later methods use, so it must run before them.
QWidget* AccountingPackageDialog::_buildPreviewFace() {
    const auto& scheme = AppTheme::current().scheme();
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("package_preview_face"));
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);
    column->addLayout(packageDialogTitle(QStringLiteral("inventory_2"), scheme.primary,
                                         QStringLiteral("Generar Paquete Contable (ZIP)"), _trip.nombre(), face));
    column->addWidget(packageSummaryBox(_preview, static_cast<int>(_expenses.size()), face));
    if (_preview.hasOmittedFiles()) column->addWidget(omittedReceiptsWarningBox(_preview.omittedFiles, face));

    auto* destinationCaption = plainLabel(QStringLiteral("Guardar archivo ZIP en:"), face);
    destinationCaption->setProperty("role", QStringLiteral("fieldLabel"));
    column->addWidget(destinationCaption);
    auto* destinationRow = new QHBoxLayout;
    _targetLabel = new ElidedLabel(QStringLiteral("Calculando ruta de destino..."), 1, face);
    _targetLabel->setObjectName(QStringLiteral("zip_target_path_text"));
    _targetLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    destinationRow->addWidget(_targetLabel, 1, Qt::AlignVCenter);
    _destinationButton = button(QStringLiteral("Elegir destino"), "change_zip_destination_button", "outlined", face);
    _destinationButton->setIcon(MaterialIcons::icon(QStringLiteral("folder_open"), scheme.primary, 18));
    connect(_destinationButton, &QPushButton::clicked, this, [this] { pickDestination(); });
    destinationRow->addWidget(_destinationButton);
    column->addLayout(destinationRow);
    destinationCaption->setBuddy(_destinationButton);

    _progressRow = new QWidget(face);
    _progressRow->setObjectName(QStringLiteral("package_progress_row"));
    auto* progressColumn = new QVBoxLayout(_progressRow);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(4);
    _progressBar = new QProgressBar(_progressRow);
    _progressBar->setObjectName(QStringLiteral("package_export_progress"));
    _progressBar->setAccessibleName(QStringLiteral("Progreso de la exportación"));
    _progressBar->setTextVisible(false);
    // Stays at 0 of 1 until the first progress report sets the real range.
    _progressBar->setRange(0, 1);
    _progressBar->setValue(0);
    progressColumn->addWidget(_progressBar);
    _progressText = plainLabel(_progressRow);
    _progressText->setObjectName(QStringLiteral("package_progress_text"));
    _progressText->setProperty("role", QStringLiteral("muted"));
    progressColumn->addWidget(_progressText);
    _progressRow->hide();
    column->addWidget(_progressRow);

    _message = plainLabel(face);
    _message->setObjectName(QStringLiteral("package_message_text"));
    _message->setWordWrap(true);
    // Selectable, so an error text can be copied.
    _message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _message->hide();
    column->addWidget(_message);
    column->addStretch();

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    _cancelButton = button(QStringLiteral("Cancelar"), "cancel_package_button", "text", face);
    // Goes through the overridden reject, which cancels a running package instead of closing the
    // dialog.
    connect(_cancelButton, &QPushButton::clicked, this, &AccountingPackageDialog::reject);
    actions->addWidget(_cancelButton);
    actions->addStretch();
    _excelButton = button(QStringLiteral("Descargar solo Excel (.xlsx)"), "export_only_excel_button", "outlined", face);
    _excelButton->setIcon(MaterialIcons::icon(QStringLiteral("table_view"), scheme.primary, 18));
    connect(_excelButton, &QPushButton::clicked, this, [this] { exportOnlyExcel(); });
    actions->addWidget(_excelButton);
    _exportButton = button(QStringLiteral("Exportar Archivo ZIP"), "export_zip_submit_button", "filled", face);
    _exportButton->setIcon(MaterialIcons::icon(QStringLiteral("archive"), scheme.onPrimary, 18));
    _exportButton->setDefault(true);
    connect(_exportButton, &QPushButton::clicked, this, [this] { performExport(); });
    actions->addWidget(_exportButton);
    column->addLayout(actions);
    return face;
}

// Called only after _exportResult is set, because it is dereferenced directly. The face is added
// as a second page, and the preview page stays in the stack.
QWidget* AccountingPackageDialog::_buildResultFace() {
    const ExportPackageResult& result = *_exportResult;
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("package_result_face"));
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(14);
    column->addLayout(packageDialogTitle(QStringLiteral("check_circle"), StatusColors::current().success,
                                         QStringLiteral("Paquete Contable Creado"), {}, face));
    auto* summary = plainLabel(QStringLiteral("El archivo ZIP para contabilidad se generó exitosamente con %1, %2 y "
                                              "comprobantes anexados.")
                                   .arg(result.csvFileName, result.excelFileName),
                               face);
    summary->setObjectName(QStringLiteral("package_result_text"));
    summary->setWordWrap(true);
    column->addWidget(summary);
    column->addWidget(packageResultBox(result, face));
    if (result.omittedCount > 0) {
        auto* note = new QFrame(face);
        note->setObjectName(QStringLiteral("package_omitted_note"));
        note->setProperty("role", QStringLiteral("tintedBox"));
        note->setProperty("tone", QStringLiteral("warning"));
        auto* noteRow = new QHBoxLayout(note);
        noteRow->setContentsMargins(14, 10, 14, 10);
        auto* noteText = plainLabel(QStringLiteral("Nota: Se incluyó \"comprobantes_omitidos.txt\" detallando %1 "
                                                   "archivo(s) que no se pudieron leer o descargar.")
                                        .arg(result.omittedCount),
                                    note);
        noteText->setWordWrap(true);
        noteRow->addWidget(noteText);
        column->addWidget(note);
    }
    column->addStretch();

    const auto& scheme = AppTheme::current().scheme();
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* reveal = button(QStringLiteral("Mostrar en carpeta"), "open_zip_folder_button", "outlined", face);
    reveal->setIcon(MaterialIcons::icon(QStringLiteral("folder_open"), scheme.primary, 18));
    // _exportResult stays set from here on, so the path is read when the button is clicked.
    connect(reveal, &QPushButton::clicked, this, [this] { _showInFolder(_exportResult->zipPath); });
    actions->addWidget(reveal);
    auto* close = button(QStringLiteral("Cerrar"), "close_package_success_button", "filled", face);
    close->setDefault(true);
    // Accepts directly. Escape reaches reject, which also accepts once a result exists.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close);
    column->addLayout(actions);
    return face;
}

// Returns true only when a path was chosen and the dialog still exists. A path not ending in .zip,
// in any case, gets the suffix: "paquete" becomes "paquete.zip", while "P.ZIP" is kept.
QCoro::Task<bool> AccountingPackageDialog::pickDestination() {
    QPointer self(this);
    // The save dialog opens where the package would go, with the default name filled in.
    const QString suggested = _targetPath.value_or(defaultZipFileName(_trip));
    const std::optional<QString> path =
        co_await _askSavePath(QStringLiteral("Guardar paquete contable"), suggested, zipFilter());
    // self is checked first because the dialog may have closed while the save dialog was open.
    if (!self || !path) co_return false;
    QString chosen = *path;
    if (!chosen.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) chosen += QStringLiteral(".zip");
    _targetPath = chosen;
    _destinationChosen = true;
    _showTargetPath();
    co_return true;
}

// Confirms the destination, validates it, creates the control, locks the controls, runs the
// export, then shows either the result face or a message.
QCoro::Task<> AccountingPackageDialog::performExport() {
    QPointer self(this);
    // Nothing is written before the user has confirmed where.
    if (!_destinationChosen) {
        const bool chosen = co_await pickDestination();
        if (!self || !chosen) co_return;
    }
    // A path of only spaces counts as none; the trimmed path is what gets written.
    if (!_targetPath || _targetPath->trimmed().isEmpty()) {
        _setMessage(QStringLiteral("Por favor selecciona la ruta de destino para el ZIP."), true);
        co_return;
    }
    // The control is a child of the dialog and is also kept in _control, so the destructor and
    // reject can cancel it.
    auto* control = new PackageExportControl(this);
    _control = control;
    connect(control, &PackageExportControl::progressChanged, this, &AccountingPackageDialog::_onProgress);
    _setExporting(true, true);
    _setMessage({}, false);

    std::optional<ExportPackageResult> result;
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        result = co_await _service.exportZipPackage(_expenses, _targetPath->trimmed(), _trip, _user, _traveller,
                                                    control, _deductibilityRules);
    } catch (const PackageExportCancelled&) {
        // A cancellation is caught apart from other errors, so it ends in a neutral message rather
        // than an error.
        cancelled = true;
    } catch (const std::exception& e) {
        failure = QStringLiteral("Error al exportar paquete contable: ") + errorText(e);
    }
    // If the dialog was destroyed during the export, nothing below runs.
    if (!self) co_return;
    control->deleteLater();
    _setExporting(false, true);
    if (result) {
        _exportResult = result;
        auto* resultFace = _buildResultFace();
        _faces->addWidget(resultFace);
        _faces->setCurrentWidget(resultFace);
        // The result face was just built with this object name, so findChild finds the close
        // button to focus.
        resultFace->findChild<QPushButton*>(QStringLiteral("close_package_success_button"))->setFocus();
    } else if (cancelled) {
        _setMessage(QStringLiteral("Exportación cancelada. No se guardó ningún archivo."), false);
    } else if (failure) {
        _setMessage(*failure, true);
    }
}

// The workbook name is suggested in the default target's folder. Once the user has chosen a ZIP
// destination, only the bare name is suggested.
QCoro::Task<> AccountingPackageDialog::exportOnlyExcel() {
    QPointer self(this);
    QString suggested = ExcelExportService::generateExcelFileName(_trip);
    if (_targetPath && !_destinationChosen) suggested = QFileInfo(*_targetPath).dir().filePath(suggested);
    const std::optional<QString> path =
        co_await _askSavePath(QStringLiteral("Guardar libro de Excel"), suggested, workbookFilter());
    if (!self || !path) co_return;
    // Passing false for package keeps the progress row hidden and disables Cancelar.
    _setExporting(true, false);
    _setMessage({}, false);
    std::optional<QString> written;
    std::optional<QString> failure;
    try {
        written = co_await _service.exportStandaloneExcel(_expenses, *path, _trip, _traveller, _deductibilityRules);
    } catch (const std::exception& e) {
        failure = QStringLiteral("Error al exportar libro de Excel: ") + errorText(e);
    }
    if (!self) co_return;
    _setExporting(false, false);
    if (failure) {
        _setMessage(*failure, true);
        co_return;
    }
    const QString file = *written;
    SnackBarOptions options;
    // The action holds the guard and the path by value, so clicking it after the dialog is gone
    // does nothing.
    options.action = SnackBarAction{QStringLiteral("Ver en carpeta"), [self, file] {
                                        if (self) self->_showInFolder(file);
                                    }};
    SnackBar::show(this, QStringLiteral("Excel exportado: ") + lastPathSegment(file), options);
}

// A missing file-dialog service becomes an exception so it takes the same path as other errors: a
// snack bar, then nullopt, the same answer as a cancelled picker.
QCoro::Task<std::optional<QString>> AccountingPackageDialog::_askSavePath(QString title, QString suggested,
                                                                          platform::FileFilter filter) {
    QPointer self(this);
    try {
        auto dialogs = platform::Platform::current().fileDialogs;
        if (!dialogs) throw StateError(QStringLiteral("No hay selector de archivos disponible."));
        std::optional<QString> path = co_await dialogs->saveFile(title, suggested, filter);
        co_return path;
    } catch (const std::exception& e) {
        if (self) SnackBar::show(this, QStringLiteral("No se pudo abrir selector de destino: ") + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<> AccountingPackageDialog::_showInFolder(QString path) {
    // With no file service nothing happens, and the result of openContainingFolder is not used.
    if (_fileService) co_await _fileService->openContainingFolder(path);
}

// While any export runs, the dialog stays open and a package export is asked to stop. The export's
// own catch then shows the cancelled message.
void AccountingPackageDialog::reject() {
    if (_isExporting) {
        // Only a package export can be stopped; the workbook alone is quick.
        if (_control) _control->cancel();
        return;
    }
    // Once the package is written, closing in any way hands it back.
    if (_exportResult) {
        accept();
        return;
    }
    AppDialog::reject();
}

// For a package export the progress row is shown, Cancelar stays enabled and takes focus, and the
// button text changes. An Excel-only export only disables the buttons. Calling with exporting
// false hides the row and restores the text either way.
void AccountingPackageDialog::_setExporting(bool exporting, bool package) {
    _isExporting = exporting;
    _destinationButton->setEnabled(!exporting);
    _excelButton->setEnabled(!exporting);
    _exportButton->setEnabled(!exporting);
    // "Cancelar" stays live while a package is written: it stops it.
    _cancelButton->setEnabled(!exporting || package);
    _exportButton->setText(exporting && package ? QStringLiteral("Empaquetando...")
                                                : QStringLiteral("Exportar Archivo ZIP"));
    _progressRow->setVisible(exporting && package);
    if (exporting && package) {
        _progressBar->setRange(0, 1);
        _progressBar->setValue(0);
        _progressText->setText(QStringLiteral("Preparando el paquete..."));
        _cancelButton->setFocus();
    }
}

void AccountingPackageDialog::_onProgress(const PackageProgress& progress) {
    // The max keeps the range at least 0 to 1, so a total of 0 does not turn the bar into a busy
    // indicator.
    _progressBar->setRange(0, std::max(1, progress.total));
    _progressBar->setValue(progress.done);
    switch (progress.stage) {
    case PackageProgress::Stage::receipts:
        _progressText->setText(
            QStringLiteral("Comprobantes: %1 de %2").arg(progress.receiptsDone).arg(progress.receiptsTotal));
        break;
    case PackageProgress::Stage::writingArchive:
        _progressText->setText(QStringLiteral("Escribiendo el archivo ZIP..."));
        break;
    case PackageProgress::Stage::finished: _progressText->setText(QStringLiteral("Paquete terminado.")); break;
    }
    // The accessible description repeats the stage text so assistive tools get it too.
    _progressBar->setAccessibleDescription(_progressText->text());
}

void AccountingPackageDialog::_setMessage(const QString& text, bool isError) {
    // Only error texts are kept in _errorMessage, and an empty text hides the label. Changing the
    // role property changes which style rules match, so the label is unpolished and polished again
    // for the new style to apply.
    _errorMessage = isError ? std::optional<QString>(text) : std::nullopt;
    _message->setProperty("role", isError ? QStringLiteral("fieldError") : QStringLiteral("muted"));
    _message->style()->unpolish(_message);
    _message->style()->polish(_message);
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
}

void AccountingPackageDialog::_showTargetPath() {
    // Until a path exists, the placeholder is shown as the text, tooltip and accessible name.
    const QString text = _targetPath.value_or(QStringLiteral("Calculando ruta de destino..."));
    _targetLabel->setToolTip(plainToolTip(text));
    _targetLabel->setAccessibleName(QStringLiteral("Guardar archivo ZIP en: ") + text);
    _targetLabel->setText(text);
}

}  // namespace kovalta
