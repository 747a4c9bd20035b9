/*
 * Shows one parsed CFDI invoice as an expense form prefilled from it, with a duplicate warning
 * when an existing expense is passed, chips for the data found and missing, and a receipts box for
 * the XML, an optional PDF and an optional photo. show opens it and returns the Expense built on
 * accept, and nothing otherwise. The PDF starts as the file pdfBeside finds next to the XML; the
 * pick and remove actions change _pdfPath and _photoPath, and _showReceipts redraws the box from
 * those two. Submitting is gated twice: _updateSubmit disables the button until a duplicate is
 * confirmed, and _submit checks again before building an Expense with a fresh id. _closed, set in
 * done, keeps pickers that finish after closing from changing the dialog.
 */
#include "features/expenses/presentation/dialogs/cfdi_preview_dialog.h"

#include "core/common/dates.h"
#include "core/common/file_names.h"
#include "core/common/uuid.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_field.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/badge.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "features/expenses/presentation/widgets/expense_category_selector.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace kovalta {

namespace {

// Styling comes from the role and tone properties; the tone is set only when one is given.
QFrame* box(const QString& tone = {}) {
    auto* frame = new QFrame;
    frame->setProperty("role", QStringLiteral("tintedBox"));
    if (!tone.isEmpty()) frame->setProperty("tone", tone);
    return frame;
}

QLabel* wrapped(const QString& text, const QString& role = {}) {
    auto* label = plainLabel(text);
    label->setWordWrap(true);
    if (!role.isEmpty()) label->setProperty("role", role);
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setProperty("role", QStringLiteral("divider"));
    return line;
}

// The tooltip doubles as the accessible name of this icon-only button.
QToolButton* removeButton(const QString& tooltip, const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIcon(MaterialIcons::icon(QStringLiteral("close"), AppTheme::current().scheme().error, 18));
    return button;
}

QPushButton* pickButton(const QString& objectName) {
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    return button;
}

}  // namespace

// result is captured by reference; that holds because this coroutine frame outlives openAndWait.
// accepted fires only through _submit's accept, so Cancel yields nothing.
QCoro::Task<std::optional<Expense>> CfdiPreviewDialog::show(QWidget* parent, std::optional<Expense> existingExpense,
                                                            const ReceiptOpener& opener, CfdiInvoiceData invoice,
                                                            QString tripId) {
    auto* dialog =
        new CfdiPreviewDialog(parent, std::move(existingExpense), opener, std::move(invoice), std::move(tripId));
    std::optional<Expense> result;
    connect(dialog, &QDialog::accepted, dialog, [dialog, &result] { result = dialog->result(); });
    co_await openAndWait(dialog);
    co_return result;
}

// "/docs/F1.xml" yields "/docs/F1.pdf" only if that file exists; only the last suffix is replaced,
// with a lowercase ".pdf". A name without a dot, or one starting with its only dot such as ".xml",
// keeps the whole name and gets ".pdf" appended.
std::optional<QString> CfdiPreviewDialog::pdfBeside(const QString& xmlPath) {
    // A bare or relative name (a file given by content alone) has no folder of
    // its own: resolved here it would name whatever sits in the working directory.
    const QFileInfo xml(xmlPath.trimmed());
    if (xmlPath.trimmed().isEmpty() || !xml.isAbsolute()) return std::nullopt;
    const QString name = xml.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString candidate = xml.dir().filePath((dot > 0 ? name.left(dot) : name) + QStringLiteral(".pdf"));
    if (!QFileInfo(candidate).isFile()) return std::nullopt;
    return candidate;
}

CfdiPreviewDialog::CfdiPreviewDialog(QWidget* parent, std::optional<Expense> existingExpense,
                                     const ReceiptOpener& opener, CfdiInvoiceData invoice, QString tripId)
    : AppDialog(QStringLiteral("Vista Previa de Importación CFDI"), QStringLiteral("receipt"),
                AppTheme::current().scheme().primary, kMaxWidth, parent),
      _existingExpense(std::move(existingExpense)), _opener(opener), _invoice(std::move(invoice)),
      _tripId(std::move(tripId)), _pdfPath(pdfBeside(_invoice.rutaArchivo())) {
    setObjectName(QStringLiteral("cfdi_preview_dialog"));
    QVBoxLayout* column = content();
    const auto& version = _invoice.version();
    // With a version X it reads "Comprobante vX …", and "Comprobante XML …" when the invoice has
    // no version.
    column->addWidget(wrapped(QStringLiteral("Comprobante %1 • Extracción automática")
                                  .arg(version ? QStringLiteral("v") + *version : QStringLiteral("XML")),
                              QStringLiteral("muted")));

    auto* notice = box();
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->addWidget(MaterialIcons::label(QStringLiteral("info"), AppTheme::current().scheme().primary, 20), 0,
                         Qt::AlignTop);
    noticeRow->addWidget(
        wrapped(QStringLiteral("Extracción local de comprobante. No valida autenticidad ni vigencia ante el SAT.")), 1);
    column->addWidget(notice);
    // Shown only when an existing expense was passed in.
    if (_existingExpense) column->addWidget(_buildDuplicateWarning());
    // The metadata box appears only if there is found or missing data to list.
    if (!_invoice.datosEncontrados().isEmpty() || !_invoice.datosFaltantes().isEmpty())
        column->addWidget(_buildMetadata());

    _entry.supplier = new QLineEdit(_invoice.proveedorDisplay());
    _entry.supplier->setObjectName(QStringLiteral("cfdi_supplier_input"));
    _entry.supplier->setPlaceholderText(QStringLiteral("Nombre de la empresa o emisor"));
    _entry.supplierError = addLabelledField(column, QStringLiteral("Proveedor o emisor *"), _entry.supplier);

    // Two decimals, so a total of 1234.5 shows as "1234.50"; the field is left blank when the
    // invoice has no total.
    _entry.amount = new QLineEdit(_invoice.total() ? QString::number(*_invoice.total(), 'f', 2) : QString());
    _entry.amount->setObjectName(QStringLiteral("cfdi_amount_input"));
    _entry.amount->setPlaceholderText(QStringLiteral("0.00"));
    // proposedDay is given today's date along with the invoice.
    _entry.date =
        new DateField(_invoice.proposedDay(platform::now().date()), QStringLiteral("Seleccionar fecha del gasto"));
    _entry.date->setObjectName(QStringLiteral("cfdi_date_button"));
    auto* amountAndDate = new QHBoxLayout;
    amountAndDate->setSpacing(12);
    auto* amountColumn = new QVBoxLayout;
    auto* dateColumn = new QVBoxLayout;
    _entry.amountError = addLabelledField(amountColumn, QStringLiteral("Importe total (MXN) *"), _entry.amount);
    addLabelledField(dateColumn, QStringLiteral("Fecha *"), _entry.date);
    dateColumn->addStretch(1);
    amountAndDate->addLayout(amountColumn, 3);
    amountAndDate->addLayout(dateColumn, 2);
    column->addLayout(amountAndDate);

    const QString category = _invoice.proposedCategory();
    // The proposed subcategory depends on the proposed category, so the category is computed
    // first.
    _entry.categories = new ExpenseCategorySelector(category, _invoice.proposedSubcategory(category), this);
    addLabelledField(column, QStringLiteral("Categoría de gasto *"), _entry.categories->categoryBox());
    addLabelledField(column, QStringLiteral("Rubro / Desglose Específico *"), _entry.categories->subcategoryBox());
    _entry.paymentMethod =
        ExpenseEntry::paymentMethodBox(_invoice.formaPagoSugerida(), QStringLiteral("cfdi_payment_method_dropdown"));
    addLabelledField(column, QStringLiteral("Forma de pago"), _entry.paymentMethod);

    _entry.description = new QPlainTextEdit(_invoice.descripcion().value_or(QString()));
    _entry.description->setObjectName(QStringLiteral("cfdi_description_input"));
    _entry.description->setPlaceholderText(QStringLiteral("Detalle de los bienes o servicios facturados"));
    _entry.description->setTabChangesFocus(true);
    addLabelledField(column, QStringLiteral("Descripción / Conceptos (opcional)"), _entry.description, 2);
    column->addWidget(_buildReceipts());
    column->addStretch(1);

    auto* cancel = addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cfdi_cancel_button"));
    _submitButton = addButton(QStringLiteral("Confirmar y Guardar Gasto"), QStringLiteral("filled"),
                              QStringLiteral("cfdi_submit_button"), QStringLiteral("check"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_submitButton, &QPushButton::clicked, this, [this] { _submit(); });
    // Runs after every widget exists; with a duplicate the submit button starts disabled.
    _showReceipts();
    _updateSubmit();
    fitToWindow(kMaxWidth);
    _entry.supplier->setFocus();
}

QWidget* CfdiPreviewDialog::_buildDuplicateWarning() {
    auto* warning = box(QStringLiteral("warning"));
    warning->setObjectName(QStringLiteral("cfdi_duplicate_warning_box"));
    auto* row = new QHBoxLayout(warning);
    row->addWidget(MaterialIcons::label(QStringLiteral("warning"), StatusColors::current().warning, 24), 0,
                   Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(wrapped(QStringLiteral("Comprobante duplicado detectado"), QStringLiteral("strong")));
    // Safe to dereference: this is built only when _existingExpense is set.
    const Expense& existing = *_existingExpense;
    // A missing UUID shows as empty quotes; the amount always has two decimals.
    auto* message = wrapped(QStringLiteral("El UUID fiscal \"%1\" ya existe en el gasto registrado: \"%2\" ($%3 MXN, "
                                           "fecha: %4).")
                                .arg(_invoice.uuid().value_or(QString()), existing.proveedor(),
                                     QString::number(existing.monto(), 'f', 2), formatDate(existing.fecha())));
    message->setObjectName(QStringLiteral("cfdi_duplicate_message"));
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(message);
    // A check box does not wrap its text; the break keeps the dialog within its width.
    auto* allow =
        new QCheckBox(QStringLiteral("Deseo continuar y registrar este gasto de todos modos\n(no se "
                                     "sobrescribirá el existente)."));
    // Same text without the line break, so screen readers read it as one sentence.
    allow->setAccessibleName(
        QStringLiteral("Deseo continuar y registrar este gasto de todos modos (no se "
                       "sobrescribirá el existente)."));
    allow->setObjectName(QStringLiteral("cfdi_allow_duplicate_checkbox"));
    // Each toggle updates the flag and the submit button together.
    connect(allow, &QCheckBox::toggled, this, [this](bool checked) {
        _duplicateConfirmed = checked;
        _updateSubmit();
    });
    texts->addWidget(allow);
    row->addLayout(texts, 1);
    return warning;
}

QWidget* CfdiPreviewDialog::_buildMetadata() {
    auto* metadata = box();
    metadata->setObjectName(QStringLiteral("cfdi_metadata_box"));
    auto* lines = new QVBoxLayout(metadata);
    lines->setSpacing(6);
    lines->addWidget(wrapped(QStringLiteral("Metadatos del CFDI XML:"), QStringLiteral("strong")));
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 6, 6);
    // Found data becomes success chips; missing data becomes warning chips prefixed "Falta: ".
    for (const QString& found : _invoice.datosEncontrados())
        flow->addWidget(Badge::tinted(found, QStringLiteral("check_circle"), StatusColors::current().success));
    for (const QString& missing : _invoice.datosFaltantes())
        flow->addWidget(Badge::tinted(QStringLiteral("Falta: ") + missing, QStringLiteral("help"),
                                      StatusColors::current().warning));
    lines->addWidget(chips);
    return metadata;
}

QWidget* CfdiPreviewDialog::_buildReceipts() {
    const auto& c = AppTheme::current().scheme();
    auto* receipts = box();
    receipts->setObjectName(QStringLiteral("cfdi_receipts_box"));
    auto* rows = new QVBoxLayout(receipts);
    rows->addWidget(wrapped(QStringLiteral("Comprobantes asociados a este gasto:"), QStringLiteral("strong")));

    auto* xmlRow = new QHBoxLayout;
    xmlRow->addWidget(MaterialIcons::label(QStringLiteral("code"), StatusColors::current().teal, 22));
    // The XML row has no remove or change button; the invoice was read from that file.
    auto* xmlName = plainLabel(lastPathSegment(_invoice.rutaArchivo()));
    xmlName->setObjectName(QStringLiteral("cfdi_xml_file_name"));
    xmlRow->addWidget(xmlName, 1);
    xmlRow->addWidget(Badge::tinted(QStringLiteral("XML importado"), {}, StatusColors::current().teal));
    rows->addLayout(xmlRow);
    rows->addWidget(divider());

    auto* pdfRow = new QHBoxLayout;
    pdfRow->addWidget(MaterialIcons::label(QStringLiteral("picture_as_pdf"), StatusColors::current().pdfRed, 22));
    _pdfName = plainLabel();
    _pdfName->setObjectName(QStringLiteral("cfdi_pdf_file_name"));
    pdfRow->addWidget(_pdfName, 1);
    _pdfRemove = removeButton(QStringLiteral("Quitar PDF"), QStringLiteral("cfdi_remove_pdf_button"));
    connect(_pdfRemove, &QToolButton::clicked, this, [this] {
        // Only forgets the path; no file is touched.
        _pdfPath.reset();
        _showReceipts();
    });
    pdfRow->addWidget(_pdfRemove);
    _pdfPick = pickButton(QStringLiteral("cfdi_pick_pdf_button"));
    connect(_pdfPick, &QPushButton::clicked, this, [this] { _pickPdf(); });
    pdfRow->addWidget(_pdfPick);
    rows->addLayout(pdfRow);
    rows->addWidget(divider());

    auto* photoRow = new QHBoxLayout;
    photoRow->addWidget(MaterialIcons::label(QStringLiteral("photo_camera"), c.primary, 22));
    // A text-style, underlined button, so the file name works as a link that opens the viewer.
    _photoName = new QPushButton;
    _photoName->setObjectName(QStringLiteral("cfdi_view_photo_link"));
    _photoName->setProperty("variant", QStringLiteral("text"));
    QFont underlined = _photoName->font();
    underlined.setUnderline(true);
    _photoName->setFont(underlined);
    connect(_photoName, &QPushButton::clicked, this, [this] { _viewPhoto(); });
    photoRow->addWidget(_photoName, 0);
    _photoMissing = plainLabel(QStringLiteral("Sin foto de evidencia / ticket"));
    _photoMissing->setProperty("role", QStringLiteral("muted"));
    photoRow->addWidget(_photoMissing, 1);
    photoRow->addStretch(1);
    _photoRemove = removeButton(QStringLiteral("Quitar foto"), QStringLiteral("cfdi_remove_photo_button"));
    connect(_photoRemove, &QToolButton::clicked, this, [this] {
        _photoPath.reset();
        _showReceipts();
    });
    photoRow->addWidget(_photoRemove);
    _photoPick = pickButton(QStringLiteral("cfdi_pick_photo_button"));
    connect(_photoPick, &QPushButton::clicked, this, [this] { _pickPhoto(); });
    photoRow->addWidget(_photoPick);
    rows->addLayout(photoRow);
    return receipts;
}

void CfdiPreviewDialog::_showReceipts() {
    _pdfName->setText(_pdfPath ? lastPathSegment(*_pdfPath) : QStringLiteral("Sin comprobante PDF"));
    _pdfName->setProperty("role", _pdfPath ? QString() : QStringLiteral("muted"));
    // Selectors keyed on the role property are not reapplied when the property changes; polish
    // forces the muted look on or off.
    _pdfName->style()->polish(_pdfName);
    _pdfRemove->setVisible(_pdfPath.has_value());
    _pdfPick->setText(_pdfPath ? QStringLiteral("Cambiar PDF") : QStringLiteral("Adjuntar PDF"));
    _photoName->setVisible(_photoPath.has_value());
    _photoMissing->setVisible(!_photoPath);
    // Reads, for example, "ticket.jpg (ver)".
    if (_photoPath) _photoName->setText(lastPathSegment(*_photoPath) + QStringLiteral(" (ver)"));
    _photoRemove->setVisible(_photoPath.has_value());
    _photoPick->setText(_photoPath ? QStringLiteral("Cambiar foto") : QStringLiteral("Tomar foto"));
}

QCoro::Task<> CfdiPreviewDialog::_pickPdf() {
    QPointer self(this);
    const QStringList extensions(QStringLiteral("pdf"));
    // The picker is limited to .pdf files.
    const auto path = co_await _opener.files().pickReceiptFile(extensions, QStringLiteral("Comprobante PDF (*.pdf)"));
    // The dialog may have been closed or deleted while the picker was open; nothing is applied
    // then.
    if (!self || _closed || !path) co_return;
    _pdfPath = *path;
    _showReceipts();
}

QCoro::Task<> CfdiPreviewDialog::_pickPhoto() {
    QPointer self(this);
    const auto picked = co_await _opener.files().pickReceiptPhoto();
    if (!self || _closed || !picked) co_return;
    // Uses the picked path, falling back to the name when the path is empty.
    _photoPath = picked->path.isEmpty() ? picked->name : picked->path;
    _showReceipts();
}

QCoro::Task<> CfdiPreviewDialog::_viewPhoto() {
    // With no photo this does nothing.
    if (_photoPath) co_await ReceiptPhotoViewerDialog::show(this, *_photoPath, std::nullopt, &_opener);
}

QDate CfdiPreviewDialog::date() const { return _entry.date->date(); }

// Both accept and reject end here, so _closed marks every way of closing.
void CfdiPreviewDialog::done(int code) {
    _closed = true;
    AppDialog::done(code);
}

// Enabled when there is no duplicate, or once the duplicate is confirmed.
void CfdiPreviewDialog::_updateSubmit() { _submitButton->setEnabled(!_existingExpense || _duplicateConfirmed); }

void CfdiPreviewDialog::_submit() {
    if (!_entry.validate(QStringLiteral("Ingresa un importe mayor a cero."))) return;
    // Repeats the button's rule in case _submit runs while the button state lags.
    if (_existingExpense && !_duplicateConfirmed) {
        SnackBar::show(this, QStringLiteral("Debes confirmar que deseas registrar un comprobante con UUID duplicado."),
                       {.tone = SnackTone::error});
        return;
    }
    const QDateTime now = platform::now();
    ExpenseFields f;
    // A new id every time, so a confirmed duplicate is stored as its own expense and the existing
    // one is left as it was.
    f.id = newUuidV4();
    f.viajeId = _tripId;
    _entry.writeTo(f);
    f.rutaArchivoPdf = _pdfPath;
    // An empty XML path or UUID is stored as nothing rather than as an empty string.
    f.rutaArchivoXml = _invoice.rutaArchivo().isEmpty() ? std::nullopt : std::optional(_invoice.rutaArchivo());
    f.rutaArchivoFoto = _photoPath;
    f.uuidFactura = _invoice.uuid() && !_invoice.uuid()->isEmpty() ? _invoice.uuid() : std::nullopt;
    // Created and updated share one timestamp.
    f.createdAt = f.updatedAt = now;
    _result = Expense::create(std::move(f));
    // accept emits accepted, where show reads _result through result().
    accept();
}

}  // namespace kovalta
