/*
 * Shows the PDF, XML and photo receipts of one expense in a modal dialog and lets the user open,
 * attach, replace or unlink each one. `_render` throws away and rebuilds every section from
 * `_current`. Each section asks `ReceiptOpener::inspect` about its stored path and picks its
 * badge, path line and buttons from the status it gets back. Every change goes through `_save`: it
 * sets `_busy`, re-renders, awaits the update function and then keeps the returned expense.
 * Coroutines hold the dialog through `QPointer` because it may close during any await. `show`
 * hands back the current expense only when the dialog is accepted.
 */
#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/common/money.h"
#include "core/platform/platform.h"
#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "core/widgets/badge.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/snack_bar.h"
#include "core/widgets/text_style.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/domain/services/receipt_trust.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// Display text, icon name and naming data for one receipt kind; `objectSuffix` builds the object
// names of the section, badge, path, message and buttons.
struct KindInfo {
    QString label;  // "PDF", "XML", "Foto"
    QString title;
    QString icon;
    QString extension;     // expected, without dot; empty for the photo
    QString objectSuffix;  // "pdf", "xml", "foto"
};

// A change whose dialog was closed while it was being prepared: saved, and nothing shown.
QCoro::Task<> saveUnseen(UpdateExpenseFn update, Expense changed) {
    // With no update function the change is silently dropped.
    if (!update) co_return;
    try {
        co_await update(std::move(changed));
    } catch (const std::exception& e) {
        // Failures are only logged, because no dialog is left to show them.
        debugLog(QStringLiteral("Error al guardar comprobante: %1").arg(errorText(e)));
    }
}

}  // namespace

// Maps the integer form of `Kind` that callers get with `static_cast`: 0 gives PDF, 1 gives XML,
// and any other value gives the photo. The order must match the numbering of `Kind`.
static KindInfo infoOf(int kind) {
    switch (kind) {
    case 0:
        return {QStringLiteral("PDF"), QStringLiteral("Comprobante PDF"), QStringLiteral("picture_as_pdf"),
                QStringLiteral("pdf"), QStringLiteral("pdf")};
    case 1:
        return {QStringLiteral("XML"), QStringLiteral("Comprobante Fiscal XML (CFDI)"), QStringLiteral("code"),
                QStringLiteral("xml"), QStringLiteral("xml")};
    default:
        return {QStringLiteral("Foto"),
                QStringLiteral("Foto de Evidencia / Ticket"),
                QStringLiteral("photo_camera"),
                {},
                QStringLiteral("foto")};
    }
}

// Builds the fixed parts of the dialog once: heading, subtitle, busy row, scroll area and close
// button. The receipt sections are left to `_render`, which rebuilds them after every change.
ReceiptDetailsDialog::ReceiptDetailsDialog(Expense expense, bool isReadOnly, UpdateExpenseFn onUpdateExpense,
                                           UploadFileFn onUploadFile, const ReceiptOpener* opener, QWidget* parent)
    : AppDialog(parent), _current(std::move(expense)), _isReadOnly(isReadOnly),
      _onUpdateExpense(std::move(onUpdateExpense)), _onUploadFile(std::move(onUploadFile)), _opener(opener) {
    setObjectName(QStringLiteral("receipt_details_dialog"));
    const auto& c = AppTheme::current().scheme();
    setWindowTitle(QStringLiteral("Comprobantes: %1").arg(_current.proveedor()));
    setDismissible(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    heading->addWidget(MaterialIcons::label(QStringLiteral("folder_shared"), c.primary, 28, this));
    // The heading copies the window title at construction and is not refreshed when `_current`
    // changes later.
    auto* title = plainLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("receipt_details_title"));
    title->setWordWrap(true);
    setTextStyle(title, TextSize::title, QFont::DemiBold);
    heading->addWidget(title, 1);
    column->addLayout(heading);
    _subtitle = plainLabel(this);
    _subtitle->setProperty("role", QStringLiteral("muted"));
    column->addWidget(_subtitle);

    // Progress row that `_render` shows only while `_busy` is true, during an upload or a save.
    _busyRow = new QWidget(this);
    auto* busyLayout = new QVBoxLayout(_busyRow);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QProgressBar(_busyRow);
    // A range of 0..0 turns the bar into an indeterminate busy indicator.
    bar->setRange(0, 0);
    bar->setMaximumHeight(4);
    bar->setTextVisible(false);
    busyLayout->addWidget(bar);
    auto* busyText = new QHBoxLayout;
    busyText->addWidget(MaterialIcons::label(QStringLiteral("cloud_upload"), c.primary, 18, _busyRow));
    busyText->addWidget(plainLabel(QStringLiteral("Sincronizando comprobante con el servidor..."), _busyRow), 1);
    busyLayout->addLayout(busyText);
    column->addWidget(_busyRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setProperty("role", QStringLiteral("plain"));
    // `body` owns `_sectionsLayout`, and each `_render` adds its freshly built `_sections` widget
    // to it.
    auto* body = new QWidget(scroll);
    body->setProperty("role", QStringLiteral("plain"));
    _sectionsLayout = new QVBoxLayout(body);
    _sectionsLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    _close = new QPushButton(QStringLiteral("Cerrar"), this);
    _close->setObjectName(QStringLiteral("receipt_details_close_button"));
    _close->setProperty("variant", QStringLiteral("filled"));
    _close->setDefault(true);
    // Accepting is the only path through which `show` returns the edited expense.
    connect(_close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(_close);
    column->addLayout(buttons);
    setMinimumWidth(560);
    fitToWindow(QSize(620, 720));
    // First build of the sections from the expense passed in.
    _render();
}

void ReceiptDetailsDialog::_render() {
    const auto& theme = AppTheme::current();
    // The subtitle is refreshed on every render, so a saved change to amount or category shows at
    // once.
    _subtitle->setText(
        QStringLiteral("Importe: %1 • Categoría: %2").arg(formatMoneyMxn(_current.monto()), _current.categoria()));
    _busyRow->setVisible(_busy);
    // The close button stays disabled while an upload or save is running.
    _close->setEnabled(!_busy);
    // `deleteLater` rather than `delete`: `_render` can run from a button's click handler (pick,
    // unlink) inside the old widget, which must survive until that handler returns.
    if (_sections) _sections->deleteLater();
    _sections = new QWidget(_sectionsLayout->parentWidget());
    auto* layout = new QVBoxLayout(_sections);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (Kind kind : {Kind::pdf, Kind::xml, Kind::foto}) layout->addWidget(_buildSection(kind));

    // Only the PDF and XML paths decide between the cloud notice and the local-first notice; a
    // cloud photo alone does not switch it.
    const bool cloud = ReceiptFileService::isCloudPath(_current.rutaArchivoPdf()) ||
                       ReceiptFileService::isCloudPath(_current.rutaArchivoXml());
    auto* notice = new QFrame(_sections);
    notice->setObjectName(QStringLiteral("receipt_storage_notice"));
    notice->setAutoFillBackground(true);
    QPalette p = notice->palette();
    p.setColor(QPalette::Window, theme.scheme().surfaceContainerHigh);
    notice->setPalette(p);
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(MaterialIcons::label(cloud ? QStringLiteral("cloud_done") : QStringLiteral("shield"),
                                        theme.scheme().primary, 20, notice),
                   0, Qt::AlignTop);
    auto* text = plainLabel(cloud ? QStringLiteral("Almacenamiento corporativo: Los comprobantes están resguardados y "
                                                   "sincronizados en el servidor central (Docker).")
                                  : QStringLiteral("Modo local-first: Los archivos originales en tu disco no son "
                                                   "modificados ni eliminados al vincular o desvincular comprobantes."),
                            notice);
    text->setWordWrap(true);
    setTextStyle(text, TextSize::bodySmall);
    row->addWidget(text, 1);
    layout->addWidget(notice);
    layout->addStretch();
    // The new sections widget takes the old one's place at the end of the layout.
    _sectionsLayout->addWidget(_sections);
}

QWidget* ReceiptDetailsDialog::_buildSection(Kind kind) {
    const auto& theme = AppTheme::current();
    const auto& c = theme.scheme();
    const StatusColors colors = StatusColors::of(theme);
    const KindInfo k = infoOf(static_cast<int>(kind));
    // Reference to the path stored for this kind on `_current`; it may be empty.
    const std::optional<QString>& stored = kind == Kind::pdf   ? _current.rutaArchivoPdf()
                                           : kind == Kind::xml ? _current.rutaArchivoXml()
                                                               : _current.rutaArchivoFoto();
    // Checks the stored path against the expected extension with a leading dot, for example ".pdf"
    // for the PDF section.
    const ReceiptFileInfo info = ReceiptOpener::inspect(
        _opener, stored, k.extension.isEmpty() ? std::nullopt : std::optional<QString>(u'.' + k.extension));
    const QColor color = kind == Kind::pdf ? colors.pdfRed : kind == Kind::xml ? colors.teal : colors.blue;
    // A missing file counts as not found only for local paths; cloud paths are never flagged this
    // way.
    const bool notFound = !info.isCloud() && info.status() == ReceiptFileStatus::notFound;

    // Parented to the `_sections` widget that `_render` created just before calling this.
    auto* section = new QFrame(_sections);
    section->setObjectName(QStringLiteral("receipt_section_") + k.objectSuffix);
    section->setAccessibleName(k.title);
    section->setProperty("role", QStringLiteral("card"));
    // The `state` property lets the stylesheet mark the card as a warning.
    if (notFound) section->setProperty("state", QStringLiteral("warning"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->addWidget(MaterialIcons::label(k.icon, color, 22, section));
    auto* title = plainLabel(k.title, section);
    setTextStyle(title, TextSize::body, QFont::DemiBold);
    heading->addWidget(title, 1);
    Badge* status;
    // Cloud is tested first, so a cloud path gets the "En la nube" badge whatever its status. Any
    // status not named in the branches falls to the final invalid-extension badge.
    if (info.isCloud())
        status = new Badge(QStringLiteral("En la nube (Docker)"), QStringLiteral("cloud_done"), colors.success,
                           StatusColors::tint(colors.success, theme), section);
    else if (info.status() == ReceiptFileStatus::notLinked)
        status = new Badge(QStringLiteral("No adjuntado"), {}, c.onSurfaceVariant, c.surfaceContainerHigh, section);
    else if (info.status() == ReceiptFileStatus::available)
        status = new Badge(QStringLiteral("Disponible (%1)").arg(info.formattedSize()), QStringLiteral("check_circle"),
                           colors.success, StatusColors::tint(colors.success, theme), section);
    else if (notFound)
        status = new Badge(QStringLiteral("¡Archivo no encontrado en disco!"), QStringLiteral("warning"),
                           colors.amberText, colors.amberBackground, section);
    else if (info.status() == ReceiptFileStatus::onOwnersComputer)
        status = new Badge(kOwnersComputerNotice, QStringLiteral("devices_other"), c.onSurfaceVariant,
                           c.surfaceContainerHigh, section);
    else if (info.status() == ReceiptFileStatus::unreadable)
        status =
            new Badge(QStringLiteral("Error de permisos"), {}, c.error, StatusColors::tint(c.error, theme), section);
    else
        status =
            new Badge(QStringLiteral("Extensión inválida"), {}, c.error, StatusColors::tint(c.error, theme), section);
    status->setObjectName(QStringLiteral("receipt_status_") + k.objectSuffix);
    heading->addWidget(status);
    column->addLayout(heading);

    // Path line, warning message and fiscal UUID appear only when something is linked; otherwise a
    // single muted line says nothing is attached.
    if (info.isLinked()) {
        auto* pathRow = new QHBoxLayout;
        if (info.isCloud()) pathRow->addWidget(MaterialIcons::label(QStringLiteral("cloud"), c.primary, 16, section));
        auto* path = plainLabel(*info.path(), section);
        path->setObjectName(QStringLiteral("receipt_path_") + k.objectSuffix);
        path->setWordWrap(true);
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        // Monospace path text sized to match the small body text style.
        mono.setPointSizeF(QFont().pointSizeF() * textScale(TextSize::bodySmall));
        path->setFont(mono);
        if (info.isCloud())
            setTextColor(path, c.primary);
        else if (notFound)
            setTextColor(path, theme.isDark() ? colors.pdfRed : QColor(0xB7, 0x1C, 0x1C));
        pathRow->addWidget(path, 1);
        column->addLayout(pathRow);
        // The message is skipped for the owner's-computer status, whose badge already shows
        // `kOwnersComputerNotice`.
        if (info.message() && info.status() != ReceiptFileStatus::onOwnersComputer) {
            auto* message = plainLabel(*info.message(), section);
            message->setObjectName(QStringLiteral("receipt_message_") + k.objectSuffix);
            message->setWordWrap(true);
            setTextColor(message, colors.amberText);
            column->addWidget(message);
        }
        // The fiscal UUID is shown only in the XML section and only when it is present and not
        // empty.
        if (kind == Kind::xml && _current.uuidFactura() && !_current.uuidFactura()->isEmpty()) {
            auto* uuid = plainLabel(QStringLiteral("UUID Fiscal: %1").arg(*_current.uuidFactura()), section);
            uuid->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(uuid);
        }
    } else {
        auto* none = plainLabel(QStringLiteral("No hay comprobante asociado a este gasto."), section);
        none->setProperty("role", QStringLiteral("muted"));
        column->addWidget(none);
    }

    auto* actions = new QWidget(section);
    auto* flow = new FlowLayout(actions, 8, 6);
    // Captures `k` and `flow` by reference, which is valid only while `_buildSection` runs. Object
    // names come out like "open_pdf_button" or "pick_foto_button".
    auto addButton = [&](const QString& name, const QString& text, const QString& icon, const QString& variant) {
        auto* b = new QPushButton(text, actions);
        b->setObjectName(name + u'_' + k.objectSuffix + QStringLiteral("_button"));
        b->setProperty("variant", variant);
        b->setIcon(MaterialIcons::icon(icon, c.primary, 18));
        b->setAutoDefault(false);
        flow->addWidget(b);
        return b;
    };
    // Captured by value in the click lambdas so each button keeps its path after the section is
    // rebuilt.
    const QString path = info.path().value_or(QString());
    // Open and show-in-folder are offered only for an available file; cloud entries get no folder
    // button.
    if (info.status() == ReceiptFileStatus::available) {
        auto* open = addButton(QStringLiteral("open"),
                               info.isCloud() ? QStringLiteral("Abrir comprobante") : QStringLiteral("Abrir archivo"),
                               QStringLiteral("open_in_new"), QStringLiteral("outlined"));
        connect(open, &QPushButton::clicked, this, [this, kind, path] {
            if (kind == Kind::foto)
                _openPhoto(path);
            else
                _openFile(path);
        });
        if (!info.isCloud()) {
            auto* folder = addButton(QStringLiteral("show_in_folder"), QStringLiteral("Mostrar en carpeta"),
                                     QStringLiteral("folder_open"), QStringLiteral("text"));
            connect(folder, &QPushButton::clicked, this, [this, path] { _openFolder(path); });
        }
    }
    // Pick and unlink buttons are left out in read-only mode and while busy, so a second change
    // cannot start during an upload or save.
    if (!_busy && !_isReadOnly) {
        // Button text depends on state: "Adjuntar" when nothing is linked, "Volver a vincular"
        // when the local file is missing, "Cambiar" otherwise.
        const QString pickText = !info.isLinked() ? QStringLiteral("Adjuntar archivo")
                                 : notFound       ? QStringLiteral("Volver a vincular")
                                                  : QStringLiteral("Cambiar archivo");
        auto* pick =
            addButton(QStringLiteral("pick"), pickText,
                      notFound ? QStringLiteral("link") : QStringLiteral("upload_file"), QStringLiteral("text"));
        connect(pick, &QPushButton::clicked, this, [this, kind] { _pickFile(kind); });
        if (info.isLinked()) {
            auto* unlink = new QPushButton(QStringLiteral("Desvincular"), actions);
            // Yields names such as "unlink_xml_button", built by hand rather than through
            // `addButton` because it uses the error color.
            unlink->setObjectName(QStringLiteral("unlink_%1_button").arg(k.objectSuffix));
            unlink->setProperty("variant", QStringLiteral("text"));
            unlink->setProperty("tone", QStringLiteral("error"));
            unlink->setIcon(MaterialIcons::icon(QStringLiteral("link_off"), c.error, 18));
            unlink->setAutoDefault(false);
            connect(unlink, &QPushButton::clicked, this, [this, kind] { _unlinkFile(kind); });
            flow->addWidget(unlink);
        }
    }
    // A section with no buttons, for example a read-only one with an unavailable file, drops its
    // empty action row.
    if (flow->count() > 0)
        column->addWidget(actions);
    else
        actions->deleteLater();
    return section;
}

QCoro::Task<> ReceiptDetailsDialog::_openFile(QString path) {
    // Opens the file with the system application and turns the outcome into a snack bar.
    co_await _reportOpening(_opener->open(path), QStringLiteral("No se pudo abrir el archivo con la app del sistema."),
                            QStringLiteral("Error al abrir comprobante: %1"));
}

QCoro::Task<> ReceiptDetailsDialog::_openFolder(QString path) {
    // Shows the file in the system file browser, reporting failures the same way as `_openFile`.
    co_await _reportOpening(_opener->showInFolder(path), QStringLiteral("No se pudo abrir el explorador de archivos."),
                            QStringLiteral("Error al ubicar carpeta: %1"));
}

// Shows at most one snack bar. A refusal message comes first and stays 5 s; a plain "not opened"
// stays 4 s; an exception uses the default duration with its text filled into `failure`.
QCoro::Task<> ReceiptDetailsDialog::_reportOpening(QCoro::Task<ReceiptOpener::Outcome> opening, QString notOpened,
                                                   QString failure) {
    QPointer self(this);
    try {
        const auto outcome = co_await std::move(opening);
        // The dialog may have been closed while the opener ran, so nothing is shown then.
        if (!self) co_return;
        if (outcome.refusal)
            SnackBar::show(this, *outcome.refusal, {.durationMs = 5000});
        else if (!outcome.opened)
            SnackBar::show(this, notOpened, {.durationMs = 4000});
    } catch (const std::exception& e) {
        if (self) SnackBar::show(this, failure.arg(errorText(e)));
    }
}

// Photos open in the in-app viewer rather than the system application.
QCoro::Task<> ReceiptDetailsDialog::_openPhoto(QString path) {
    co_await ReceiptPhotoViewerDialog::show(this, path, _current, _opener);
}

QCoro::Task<> ReceiptDetailsDialog::_unlinkFile(Kind kind) {
    QPointer self(this);
    const KindInfo k = infoOf(static_cast<int>(kind));
    const QColor error = AppTheme::current().scheme().error;
    Confirmation options{
        .title = QStringLiteral("¿Desvincular y eliminar comprobante %1?").arg(k.label),
        .iconName = QStringLiteral("delete"),
        .iconColor = error,
        .text = QStringLiteral("Esta acción desvinculará el comprobante del gasto y eliminará el archivo del servidor "
                               "corporativo de forma permanente para evitar duplicados en la nube.\n\n"
                               "¿Deseas proceder con la eliminación?"),
        .actionLabel = QStringLiteral("Desvincular y eliminar"),
        .actionObjectName = QStringLiteral("confirm_unlink_%1_button").arg(k.label.toLower()),
        .tone = QStringLiteral("error"),
    };
    const bool confirmed = co_await confirm(this, std::move(options));
    // Nothing changes when the user declines or the dialog closed during the confirmation.
    if (!self || !confirmed) co_return;
    // Exactly one clear flag is true, matching the kind whose button was pressed.
    ExpenseChanges changes;
    changes.clearRutaArchivoPdf = kind == Kind::pdf;
    changes.clearRutaArchivoXml = kind == Kind::xml;
    changes.clearRutaArchivoFoto = kind == Kind::foto;
    co_await _save(changes);
}

QCoro::Task<> ReceiptDetailsDialog::_pickFile(Kind kind) {
    QPointer self(this);
    const KindInfo k = infoOf(static_cast<int>(kind));
    const auto& stored = kind == Kind::pdf   ? _current.rutaArchivoPdf()
                         : kind == Kind::xml ? _current.rutaArchivoXml()
                                             : _current.rutaArchivoFoto();
    // A confirmation is asked only when a non-blank path is already stored; a first attachment
    // goes straight to the picker.
    if (stored && !stored->trimmed().isEmpty()) {
        const StatusColors colors = StatusColors::current();
        Confirmation options{
            .title = kind == Kind::foto ? QStringLiteral("¿Reemplazar fotografía de evidencia?")
                                        : QStringLiteral("¿Reemplazar comprobante %1?").arg(k.label),
            .iconName = QStringLiteral("swap_horiz"),
            .iconColor = colors.warning,
            .text =
                kind == Kind::foto
                    ? QStringLiteral("Al capturar o seleccionar una nueva fotografía, la imagen actual en el servidor "
                                     "corporativo será sustituida y eliminada.\n\n¿Deseas continuar?")
                    : QStringLiteral("Al seleccionar un nuevo comprobante, el archivo actual en el servidor "
                                     "corporativo será sustituido y eliminado para evitar duplicados en la "
                                     "nube.\n\n¿Deseas seleccionar un nuevo archivo?"),
            .actionLabel = kind == Kind::foto ? QStringLiteral("Continuar") : QStringLiteral("Seleccionar nuevo"),
            .actionObjectName = kind == Kind::foto ? QStringLiteral("confirm_replace_photo_button")
                                                   : QStringLiteral("confirm_replace_%1_button").arg(k.label.toLower()),
            .tone = QStringLiteral("warning"),
        };
        const bool confirmed = co_await confirm(this, std::move(options));
        if (!self || !confirmed) co_return;
    }
    const ReceiptFileService& files = _opener->files();
    std::optional<platform::PickedFile> picked;
    if (kind == Kind::foto) {
        picked = co_await files.pickReceiptPhoto();
    } else {
        // The entry picker is limited to the kind's extension, labelled for example "Comprobante
        // PDF (*.pdf)".
        QStringList extensions{k.extension};
        QString label = QStringLiteral("Comprobante %1 (*.%2)").arg(k.label, k.extension);
        picked = co_await files.pickReceiptEntry(std::move(extensions), std::move(label));
    }
    // Stops when the picker was cancelled or the dialog closed while it was open.
    if (!self || !picked) co_return;
    // Uses the file name when the picked file has no path.
    QString path = picked->path.isEmpty() ? picked->name : picked->path;
    // Taken before the upload: the dialog may be closed while it runs, and the
    // picked receipt is linked all the same.
    const Expense base = _current;
    const UpdateExpenseFn update = _onUpdateExpense;
    // The upload function is copied, so it outlives the dialog if the dialog closes mid-upload.
    if (const UploadFileFn upload = _onUploadFile) {
        _busy = true;
        // Re-rendering shows the busy row and removes the pick and unlink buttons during the
        // upload.
        _render();
        try {
            QString uploaded = co_await upload(*picked);
            // On success the returned location replaces the local path. On failure the error is
            // only logged and the local path is linked instead.
            path = uploaded;
        } catch (const std::exception& e) {
            debugLog(
                kind == Kind::foto
                    ? QStringLiteral("Aviso: no se pudo subir foto de evidencia directamente: %1").arg(errorText(e))
                    : QStringLiteral("Aviso: no se pudo subir comprobante %1 directamente: %2")
                          .arg(k.label, errorText(e)));
        }
    }
    ExpenseChanges changes;
    if (kind == Kind::pdf)
        changes.rutaArchivoPdf = path;
    else if (kind == Kind::xml)
        changes.rutaArchivoXml = path;
    else
        changes.rutaArchivoFoto = path;
    // With the dialog still open, the normal save path updates and re-renders it.
    if (self) {
        co_await _save(changes);
        co_return;
    }
    // With the dialog gone, the change is stamped and applied to the snapshot taken before the
    // upload, then saved through the copied update function.
    changes.updatedAt = platform::now();
    const Expense changed = base.copyWith(changes);
    co_await saveUnseen(update, changed);
}

QCoro::Task<> ReceiptDetailsDialog::_save(ExpenseChanges changes) {
    QPointer self(this);
    // Busy state is shown before the await so the user cannot start another change meanwhile.
    _busy = true;
    _render();
    // Every saved change is stamped with the current time here, not by the callers.
    changes.updatedAt = platform::now();
    const Expense changed = _current.copyWith(changes);
    std::optional<Expense> saved;
    // A copy: the dialog, and the function with it, may go while the save runs.
    const UpdateExpenseFn update = _onUpdateExpense;
    try {
        // Without an update function `saved` stays empty, and the dialog keeps the locally changed
        // expense.
        if (update) saved = co_await update(changed);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error al guardar comprobante: %1").arg(errorText(e)));
        // On failure `_current` is left untouched, so the attempted change is discarded and only
        // the busy state is cleared.
        if (!self) co_return;
        _busy = false;
        _render();
        co_return;
    }
    if (!self) co_return;
    // Prefers the expense returned by the update function over the local copy.
    _current = saved ? *saved : changed;
    _busy = false;
    _render();
}

QCoro::Task<std::optional<Expense>> ReceiptDetailsDialog::show(QWidget* context, Expense expense, bool isReadOnly,
                                                               UpdateExpenseFn onUpdateExpense,
                                                               UploadFileFn onUploadFile, const ReceiptOpener* opener) {
    auto* dialog = new ReceiptDetailsDialog(std::move(expense), isReadOnly, std::move(onUpdateExpense),
                                            std::move(onUploadFile), opener, context);
    // Guards against the dialog being deleted while `finished` is awaited.
    QPointer guard(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    // `open()` returns at once; the coroutine resumes when `finished` fires with the result code.
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    std::optional<Expense> answer;
    // Only an accepted dialog returns an expense; any other result code returns nothing.
    if (guard && result == QDialog::Accepted) answer = guard->currentExpense();
    // Deferred deletion, since this runs while the dialog's `finished` signal may still be
    // handled.
    if (guard) guard->deleteLater();
    co_return answer;
}

}  // namespace kovalta
