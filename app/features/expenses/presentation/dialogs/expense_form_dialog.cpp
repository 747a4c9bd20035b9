/*
 * Creates a new expense or edits an existing one. The form takes supplier, amount, category and
 * subcategory, date, payment method and description, plus up to three linked receipts (PDF, XML
 * and photo). Receipt paths live in _paths and their tiles, and change only through _setPath.
 * _pick links a chosen file at once, then swaps in the uploaded path if nothing changed meanwhile.
 * On submit the fields and paths are written into an Expense held in _result before the dialog
 * accepts. Coroutines check a QPointer and _closed after each await, so answers that come after
 * closing are ignored.
 */
#include "features/expenses/presentation/dialogs/expense_form_dialog.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/common/text_formatters.h"
#include "core/common/uuid.h"
#include "core/constants/app_constants.h"
#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_field.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/plain_label.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_dialogs.h"
#include "features/expenses/presentation/widgets/attachment_tile.h"
#include "features/expenses/presentation/widgets/expense_category_selector.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace kovalta {

namespace {

// Per receipt kind: the file-dialog filter, the extension, and the names used in the upload log
// and the unlink question.
struct ReceiptRow {
    const char* filterLabel;
    const char* extension;
    const char* logName;     // in the upload warning
    const char* unlinkName;  // in the unlink confirmation
};

// Indexed by indexOf(kind) in the order pdf, xml, photo. The photo row's empty filter and
// extension are never used, because photos go through pickReceiptPhoto.
const ReceiptRow& rowOf(ReceiptKind kind) {
    static const std::array<ReceiptRow, 3> rows = {{
        {"Comprobante PDF (*.pdf)", "pdf", "PDF", "comprobante PDF"},
        {"Comprobante XML (*.xml)", "xml", "XML", "comprobante XML (CFDI)"},
        {"", "", "foto de evidencia", "fotografía de evidencia"},
    }};
    return rows[indexOf(kind)];
}

// "$ " before the amount and "MXN" after it, inside the field.
void addAffixes(QLineEdit* field, const QString& prefix, const QString& suffix) {
    // The layout sits inside the line edit itself. The labels ignore the mouse so clicks still
    // reach the field.
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(10, 0, 10, 0);
    auto* before = plainLabel(prefix, field);
    auto* after = plainLabel(suffix, field);
    for (QLabel* label : {before, after}) {
        label->setProperty("role", QStringLiteral("muted"));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    row->addWidget(before);
    row->addStretch(1);
    row->addWidget(after);
    // Text margins keep typed digits clear of both labels, with a few pixels to spare.
    field->setTextMargins(before->sizeHint().width() + 2, 0, after->sizeHint().width() + 4, 0);
}

}  // namespace

QCoro::Task<std::optional<Expense>> ExpenseFormDialog::show(QWidget* parent, const ReceiptOpener& opener,
                                                            UploadFileFn onUploadFile, QString tripId,
                                                            std::optional<Expense> expenseToEdit,
                                                            std::optional<QDate> initialDate) {
    auto* dialog = new ExpenseFormDialog(parent, opener, std::move(onUploadFile), std::move(tripId),
                                         std::move(expenseToEdit), initialDate);
    // Resolves to result() after the dialog closes: an Expense on submit, nothing on cancel.
    co_return co_await openForAnswer(dialog, &ExpenseFormDialog::result);
}

ExpenseFormDialog::ExpenseFormDialog(QWidget* parent, const ReceiptOpener& opener, UploadFileFn onUploadFile,
                                     QString tripId, std::optional<Expense> expenseToEdit,
                                     std::optional<QDate> initialDate)
    : AppDialog(expenseToEdit ? QStringLiteral("Editar Gasto") : QStringLiteral("Registrar Nuevo Gasto"),
                expenseToEdit ? QStringLiteral("edit_note") : QStringLiteral("receipt_long"),
                AppTheme::current().scheme().primary, kMaxWidth, parent),
      _opener(opener), _onUploadFile(std::move(onUploadFile)), _tripId(std::move(tripId)),
      _expenseToEdit(std::move(expenseToEdit)) {
    setObjectName(QStringLiteral("expense_form_dialog"));
    const bool editing = _expenseToEdit.has_value();
    // A new expense starts from default fields, so every value below falls back to its empty form.
    const ExpenseFields initial = editing ? _expenseToEdit->fields() : ExpenseFields{};
    QVBoxLayout* column = content();

    _entry.supplier = new QLineEdit(initial.proveedor);
    _entry.supplier->setObjectName(QStringLiteral("expense_supplier_input"));
    _entry.supplier->setPlaceholderText(QStringLiteral("Ej. Hotel Real, Restaurante San Juan, Uber"));
    _entry.supplierError = addLabelledField(column, QStringLiteral("Proveedor o emisor *"), _entry.supplier);

    _entry.amount = new QLineEdit;
    _entry.amount->setObjectName(QStringLiteral("expense_amount_input"));
    _entry.amount->setPlaceholderText(QStringLiteral("0.00"));
    _entry.amount->setValidator(new AmountTextFormatter(_entry.amount));
    addAffixes(_entry.amount, QStringLiteral("$ "), QStringLiteral("MXN"));
    if (editing) _entry.amount->setText(QString::number(initial.monto, 'f', 2));
    // An empty category falls back to the first known category. A missing or empty subcategory
    // falls back to the first subcategory of that category.
    const QString category = initial.categoria.isEmpty() ? AppConstants::expenseCategories.first() : initial.categoria;
    const QString subcategory = initial.subcategoria && !initial.subcategoria->isEmpty()
                                    ? *initial.subcategoria
                                    : AppConstants::getSubcategoriesFor(category).first();
    _entry.categories = new ExpenseCategorySelector(category, subcategory, this);
    const QWidget* window = parent ? parent->window() : nullptr;
    // Amount and category sit side by side when there is no parent window or it is at least
    // kSideBySideWindowWidth wide. Otherwise they stack.
    const bool sideBySide = !window || window->width() >= kSideBySideWindowWidth;
    auto* amountAndCategory = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    amountAndCategory->setSpacing(12);
    auto* amountColumn = new QVBoxLayout;
    auto* categoryColumn = new QVBoxLayout;
    _entry.amountError = addLabelledField(amountColumn, QStringLiteral("Importe *"), _entry.amount);
    addLabelledField(categoryColumn, QStringLiteral("Categoría *"), _entry.categories->categoryBox());
    categoryColumn->addStretch(1);
    amountAndCategory->addLayout(amountColumn, 4);
    amountAndCategory->addLayout(categoryColumn, 5);
    column->addLayout(amountAndCategory);
    addLabelledField(column, QStringLiteral("Rubro / Desglose Específico *"), _entry.categories->subcategoryBox());

    const QDate today = platform::now().date();
    // When editing, the stored date-time is taken in local time. A new expense uses initialDate,
    // or today when none is given.
    const QDate date = editing ? initial.fecha.toLocalTime().date() : initialDate.value_or(today);
    _entry.date = new DateField(date, QStringLiteral("Seleccionar fecha del gasto"));
    _entry.date->setObjectName(QStringLiteral("expense_date_button"));
    addLabelledField(column, QStringLiteral("Fecha del gasto *"), _entry.date);
    _entry.paymentMethod =
        ExpenseEntry::paymentMethodBox(initial.formaPago, QStringLiteral("expense_payment_method_dropdown"));
    addLabelledField(column, QStringLiteral("Forma de pago"), _entry.paymentMethod);

    _entry.description = new QPlainTextEdit(initial.descripcion.value_or(QString()));
    _entry.description->setObjectName(QStringLiteral("expense_description_input"));
    _entry.description->setPlaceholderText(QStringLiteral("Ej. Desayuno con cliente de proyecto"));
    // Tab leaves the description instead of inserting a tab character.
    _entry.description->setTabChangesFocus(true);
    addLabelledField(column, QStringLiteral("Descripción / Concepto (opcional)"), _entry.description, 2);

    auto* heading = plainLabel(QStringLiteral("Comprobantes locales asociados (opcionales)"));
    heading->setProperty("role", QStringLiteral("strong"));
    column->addWidget(heading);
    _pdfTile = new AttachmentTile(QStringLiteral("Comprobante PDF"), QStringLiteral("picture_as_pdf"),
                                  StatusColors::current().pdfRed, QStringLiteral("expense_pdf"));
    _xmlTile = new AttachmentTile(QStringLiteral("Comprobante Fiscal XML (CFDI)"), QStringLiteral("code"),
                                  StatusColors::current().teal, QStringLiteral("expense_xml"));
    _photoTile = new PhotoAttachmentTile(&_opener);
    for (QWidget* tile : std::initializer_list<QWidget*>{_pdfTile, _xmlTile, _photoTile}) column->addWidget(tile);
    connect(_pdfTile, &AttachmentTile::pickRequested, this, [this] { _pick(ReceiptKind::pdf); });
    connect(_xmlTile, &AttachmentTile::pickRequested, this, [this] { _pick(ReceiptKind::xml); });
    connect(_photoTile, &PhotoAttachmentTile::pickRequested, this, [this] { _pick(ReceiptKind::photo); });
    connect(_pdfTile, &AttachmentTile::unlinkRequested, this, [this] { _confirmRemoveAttachment(ReceiptKind::pdf); });
    connect(_xmlTile, &AttachmentTile::unlinkRequested, this, [this] { _confirmRemoveAttachment(ReceiptKind::xml); });
    connect(_photoTile, &PhotoAttachmentTile::removeRequested, this,
            [this] { _confirmRemoveAttachment(ReceiptKind::photo); });
    connect(_photoTile, &PhotoAttachmentTile::viewRequested, this, [this] { _viewPhoto(); });
    // Stored paths go through _setPath so that blank ones show as unlinked.
    _setPath(ReceiptKind::pdf, initial.rutaArchivoPdf);
    _setPath(ReceiptKind::xml, initial.rutaArchivoXml);
    _setPath(ReceiptKind::photo, initial.rutaArchivoFoto);
    column->addStretch(1);

    auto* cancel =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("expense_form_cancel_button"));
    auto* submit = addButton(editing ? QStringLiteral("Guardar cambios") : QStringLiteral("Registrar gasto"),
                             QStringLiteral("filled"), QStringLiteral("expense_form_submit_button"),
                             editing ? QStringLiteral("save") : QStringLiteral("add"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(submit, &QPushButton::clicked, this, [this] { _submit(); });
    fitToWindow(kMaxWidth);
    _entry.supplier->setFocus();
}

void ExpenseFormDialog::done(int code) {
    // Marks the dialog closed before closing, so pending picks and confirmations drop their
    // answers.
    _closed = true;
    AppDialog::done(code);
}

void ExpenseFormDialog::_setPath(ReceiptKind kind, std::optional<QString> path) {
    // A path of only whitespace counts as no path. _paths and the tile are always updated
    // together.
    if (path && path->trimmed().isEmpty()) path.reset();
    _paths[indexOf(kind)] = path;
    switch (kind) {
    case ReceiptKind::pdf: _pdfTile->setPath(path); break;
    case ReceiptKind::xml: _xmlTile->setPath(path); break;
    case ReceiptKind::photo: _photoTile->setPath(path); break;
    }
}

QCoro::Task<> ExpenseFormDialog::_pick(ReceiptKind kind) {
    // Detects whether the dialog was deleted while this coroutine was suspended.
    QPointer self(this);
    const ReceiptRow& row = rowOf(kind);
    std::optional<platform::PickedFile> picked;
    if (kind == ReceiptKind::photo) {
        picked = co_await _opener.files().pickReceiptPhoto();
    } else {
        const QStringList extensions(QString::fromLatin1(row.extension));
        const QString filter = QString::fromUtf8(row.filterLabel);
        picked = co_await _opener.files().pickReceiptEntry(extensions, filter);
    }
    if (!self || _closed || !picked) co_return;
    // The local file is linked at once: saved before its upload answers, the
    // expense still carries it (the save uploads it then).
    const QString local = picked->path.isEmpty() ? picked->name : picked->path;
    _setPath(kind, local);
    if (!_onUploadFile) co_return;
    // A copy, so the function stays alive on the coroutine frame even if the dialog goes away
    // during the upload.
    const UploadFileFn upload = _onUploadFile;
    QString uploaded;
    try {
        uploaded = co_await upload(*picked);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("Aviso: no se pudo subir %1 inmediatamente: %2")
                     .arg(QString::fromUtf8(row.logName), errorText(error)));
        co_return;
    }
    // A later pick or an unlink since then wins over this answer.
    if (self && !_closed && path(kind) == local) _setPath(kind, uploaded);
}

QCoro::Task<> ExpenseFormDialog::_confirmRemoveAttachment(ReceiptKind kind) {
    QPointer self(this);
    const QString name = QString::fromUtf8(rowOf(kind).unlinkName);
    const bool confirmed = co_await confirmUnlink(this, name);
    // Unlinks only on a confirmed answer while the dialog is still open.
    if (!self || _closed || !confirmed) co_return;
    _setPath(kind, std::nullopt);
}

QCoro::Task<> ExpenseFormDialog::_viewPhoto() {
    // Does nothing when no photo is linked.
    if (const auto& photo = path(ReceiptKind::photo))
        co_await ReceiptPhotoViewerDialog::show(this, *photo, _expenseToEdit, &_opener);
}

void ExpenseFormDialog::_submit() {
    // On failed validation the dialog stays open with the errors shown.
    if (!_entry.validate(QStringLiteral("Ingrese un importe mayor a 0."))) return;
    const QDateTime now = platform::now();
    // Editing keeps the id, trip and creation time. A new expense gets a fresh UUID, this trip's
    // id and now as its creation time.
    ExpenseFields f = _expenseToEdit ? _expenseToEdit->fields() : ExpenseFields{};
    if (!_expenseToEdit) {
        f.id = newUuidV4();
        f.viajeId = _tripId;
        f.createdAt = now;
    }
    _entry.writeTo(f);
    // The receipt paths come from the tiles' current state, either the local file or its uploaded
    // path.
    f.rutaArchivoPdf = path(ReceiptKind::pdf);
    f.rutaArchivoXml = path(ReceiptKind::xml);
    f.rutaArchivoFoto = path(ReceiptKind::photo);
    f.updatedAt = now;
    // _result is set before accept so result() holds the expense once the dialog closes.
    _result = Expense::create(std::move(f));
    accept();
}

}  // namespace kovalta
