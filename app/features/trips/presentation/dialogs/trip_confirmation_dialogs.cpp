/*
 * Builds the close, delete and reopen dialogs for a trip on AppDialog. Each static show creates
 * its dialog with the context widget as parent, awaits openAndWait and turns QDialog::Accepted
 * into its result. The close dialog enables its confirm button from the unsent count and the
 * acknowledgement box. The reopen dialog checks the reason in _confirm before it accepts, and show
 * reads that reason when the accepted signal fires.
 */
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"

#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/form_fields.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kovalta {

namespace {
// Wraps the name in straight double quotes, as in "Viaje A".
QString quoted(const QString& nombre) { return QStringLiteral("\"") + nombre + QStringLiteral("\""); }
}  // namespace

QString unsentExpensesText(int unsentExpenses) {
    // 1 gives "1 gasto" and 3 gives "3 gastos". Zero and negative counts take the plural form.
    return unsentExpenses == 1 ? QStringLiteral("Este viaje tiene 1 gasto sin enviar")
                               : QStringLiteral("Este viaje tiene %1 gastos sin enviar").arg(unsentExpenses);
}

QString CloseTripConfirmationDialog::invoiceLine(const InvalidInvoice& invoice) {
    // A missing UUID, or one made only of blanks, is shown as "sin UUID registrado". Otherwise the
    // UUID is shown trimmed.
    const QString uuid = invoice.uuid && !invoice.uuid->trimmed().isEmpty() ? invoice.uuid->trimmed()
                                                                            : QStringLiteral("sin UUID registrado");
    // Gives two lines: the bullet with the proveedor and the display name of estado, then an
    // indented line with the UUID.
    return QStringLiteral("• %1 — %2\n   UUID: %3").arg(invoice.proveedor, invoice.estado.displayName(), uuid);
}

CloseTripConfirmationDialog::CloseTripConfirmationDialog(const Trip& trip, QWidget* parent, int unsentExpenses,
                                                         const QList<InvalidInvoice>& invalidInvoices)
    : AppDialog(QStringLiteral("Cerrar viaje"), QStringLiteral("lock"), AppTheme::current().scheme().primary, 460,
                parent) {
    setObjectName(QStringLiteral("close_trip_dialog"));
    addParagraph(
        QStringLiteral("¿Deseas cerrar el viaje %1 y enviarlo a revisión contable?").arg(quoted(trip.nombre())));
    // Closed now, they would reach a closed trip and be refused, and accounting would review it without them.
    if (unsentExpenses > 0)
        addTintedBox(QStringLiteral("error"), unsentExpensesText(unsentExpenses),
                     {QStringLiteral("• El servidor aún no los tiene: se guardaron en este equipo sin conexión o el "
                                     "servidor los rechazó."),
                      QStringLiteral("• Envíalos o descártalos desde el detalle del viaje antes de cerrarlo.")},
                     QStringLiteral("cloud_off"))
            ->setObjectName(QStringLiteral("close_trip_unsent_box"));
    addTintedBox(QStringLiteral("primary"), QStringLiteral("Efectos del cierre de viaje:"),
                 {QStringLiteral("• El viaje pasará a modo Solo Lectura."),
                  QStringLiteral("• No se podrán agregar nuevos gastos ni comprobantes."),
                  QStringLiteral("• Los gastos y comprobantes existentes no podrán modificarse ni eliminarse."),
                  QStringLiteral("• Los reportes contables y paquetes ZIP continuarán disponibles para exportación."),
                  QStringLiteral("• Solo un Administrador podrá reabrir el viaje si se requiere alguna corrección.")});
    // Stays null when there are no invalid invoices. allowConfirm treats a null box as already
    // acknowledged.
    QCheckBox* acknowledge = nullptr;
    if (!invalidInvoices.isEmpty()) {
        QStringList lines;
        for (const InvalidInvoice& invoice : invalidInvoices) lines << invoiceLine(invoice);
        addTintedBox(QStringLiteral("error"), QStringLiteral("Comprobantes cancelados o no encontrados ante el SAT:"),
                     lines, QStringLiteral("report"))
            ->setObjectName(QStringLiteral("close_trip_invalid_cfdi_box"));
        acknowledge = new QCheckBox(QStringLiteral("Entiendo que estos comprobantes no son deducibles"));
        acknowledge->setObjectName(QStringLiteral("acknowledge_invalid_cfdi_checkbox"));
        content()->addWidget(acknowledge);
    }
    auto* cancel =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cancel_close_trip_button"));
    auto* confirm = addButton(QStringLiteral("Cerrar viaje y enviar"), QStringLiteral("filled"),
                              QStringLiteral("confirm_close_trip_button"), QStringLiteral("lock"));
    // The lambda captures by value and works out the same rule on every call. For example, with 0
    // unsent and 2 invoices the button is disabled until the box is ticked, while with 1 unsent it
    // stays disabled whatever the box says.
    const auto allowConfirm = [confirm, acknowledge, unsentExpenses] {
        confirm->setEnabled(unsentExpenses < 1 && (!acknowledge || acknowledge->isChecked()));
    };
    // Sets the starting state before any toggle. Only the box is connected, because the unsent
    // count cannot change while the dialog is open.
    allowConfirm();
    if (acknowledge) connect(acknowledge, &QCheckBox::toggled, this, allowConfirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // Focus goes to the box when it exists, so the required step comes first.
    if (acknowledge)
        acknowledge->setFocus();
    else
        confirm->setFocus();
}

QCoro::Task<bool> CloseTripConfirmationDialog::show(QWidget* context, Trip trip, int unsentExpenses,
                                                    QList<InvalidInvoice> invalidInvoices) {
    // The dialog is created with the context as its parent.
    const int result =
        co_await openAndWait(new CloseTripConfirmationDialog(trip, context, unsentExpenses, invalidInvoices));
    co_return result == QDialog::Accepted;
}

QString DeleteTripConfirmationDialog::expensesLine(int linkedExpenseCount) {
    // Any count below one gives the line saying the trip has no linked expenses.
    if (linkedExpenseCount < 1) return QStringLiteral("• Este viaje no tiene gastos vinculados actualmente.");
    return QStringLiteral(
               "• Este viaje tiene %1 gasto(s) vinculado(s). Se eliminarán de la base de datos automáticamente "
               "(integridad referencial en cascada).")
        .arg(linkedExpenseCount);
}

QString DeleteTripConfirmationDialog::unsentLine(int unsentExpenses) {
    // For 2 this gives "• Este viaje tiene 2 gastos sin enviar, guardados solo en este equipo.
    // También se descartarán."
    return QStringLiteral("• %1, guardados solo en este equipo. También se descartarán.")
        .arg(unsentExpensesText(unsentExpenses));
}

DeleteTripConfirmationDialog::DeleteTripConfirmationDialog(int linkedExpenseCount, const Trip& trip, QWidget* parent,
                                                           int unsentExpenses)
    : AppDialog(QStringLiteral("Eliminar viaje"), QStringLiteral("warning_amber"), AppTheme::current().scheme().error,
                440, parent) {
    setObjectName(QStringLiteral("delete_trip_dialog"));
    addParagraph(
        QStringLiteral("¿Estás seguro de que deseas eliminar permanentemente el viaje %1?").arg(quoted(trip.nombre())));
    QStringList policy{expensesLine(linkedExpenseCount)};
    // The lines stay in this order: linked expenses, then unsent ones when there are any, then the
    // note about local files.
    if (unsentExpenses > 0) policy << unsentLine(unsentExpenses);
    policy << QStringLiteral(
        "• Los archivos comprobantes originales (PDF/XML) guardados en tu equipo NO serán "
        "eliminados ni modificados.");
    addTintedBox(QStringLiteral("error"), QStringLiteral("Política de eliminación:"), policy);
    // The shared helper adds the cancel and confirm buttons. The confirm button is marked
    // destructive and uses the error tone.
    addQuestionButtons(this,
                       {.label = QStringLiteral("Eliminar definitivamente"),
                        .objectName = QStringLiteral("confirm_delete_trip_button"),
                        .icon = QStringLiteral("delete_forever"),
                        .tone = QStringLiteral("error"),
                        .destructive = true},
                       QStringLiteral("cancel_delete_trip_button"));
}

QCoro::Task<bool> DeleteTripConfirmationDialog::show(QWidget* context, int linkedExpenseCount, Trip trip,
                                                     int unsentExpenses) {
    const int result =
        co_await openAndWait(new DeleteTripConfirmationDialog(linkedExpenseCount, trip, context, unsentExpenses));
    co_return result == QDialog::Accepted;
}

ReopenTripDialog::ReopenTripDialog(const Trip& trip, QWidget* parent)
    : AppDialog(QStringLiteral("Reabrir viaje"), QStringLiteral("lock_open"), StatusColors::current().darkOrange, 480,
                parent) {
    setObjectName(QStringLiteral("reopen_trip_dialog"));
    addParagraph(QStringLiteral("¿Deseas reabrir el viaje %1?").arg(quoted(trip.nombre())), QStringLiteral("strong"));
    addParagraph(
        QStringLiteral("Al reabrir el viaje, el colaborador podrá volver a registrar o editar gastos y "
                       "comprobantes asociados."));
    _reason = new QPlainTextEdit;
    _reason->setObjectName(QStringLiteral("reopen_reason_field"));
    _reason->setPlaceholderText(QStringLiteral("Ej. Corrección de factura por parte del proveedor de hotel..."));
    // Tab moves focus out of the field instead of typing a tab character.
    _reason->setTabChangesFocus(true);
    // The label this returns is where _confirm shows the reason's error.
    _error = addLabelledField(content(), QStringLiteral("Motivo de la reapertura *"), _reason, 3);
    addTintedBox(QStringLiteral("warning"), {},
                 {QStringLiteral("Esta acción y su motivo quedarán registrados en la auditoría del viaje.")},
                 QStringLiteral("info_outline"));
    auto* cancel =
        addButton(QStringLiteral("Cancelar"), QStringLiteral("text"), QStringLiteral("cancel_reopen_trip_button"));
    auto* confirm =
        addButton(QStringLiteral("Confirmar reapertura"), QStringLiteral("filled"),
                  QStringLiteral("confirm_reopen_trip_button"), QStringLiteral("lock_open"), QStringLiteral("warning"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Confirm goes through _confirm rather than straight to accept, so an empty or short reason
    // keeps the dialog open.
    connect(confirm, &QPushButton::clicked, this, &ReopenTripDialog::_confirm);
    _reason->setFocus();
}

// The text is trimmed before counting. Blanks only give the "obligatorio" message, "abc " trims to
// 3 characters and gives the five-character message, and "Error" passes.
QString ReopenTripDialog::reasonError(const QString& reason) {
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("El motivo de reapertura es obligatorio para fines de auditoría.");
    if (trimmed.size() < 5) return QStringLiteral("Ingresa un motivo con al menos 5 caracteres.");
    return {};
}

// Trimmed here as well, matching what reasonError checked.
QString ReopenTripDialog::reason() const { return _reason->toPlainText().trimmed(); }

void ReopenTripDialog::_confirm() {
    // The raw text is passed, but reasonError trims it itself, so the check sees the same text
    // that reason() returns.
    const QString error = reasonError(_reason->toPlainText());
    // The message is set on every press, empty when the reason passes.
    setFieldError(_error, error);
    if (error.isEmpty())
        accept();
    else
        _reason->setFocus();
}

QCoro::Task<std::optional<QString>> ReopenTripDialog::show(QWidget* context, Trip trip) {
    auto* dialog = new ReopenTripDialog(trip, context);
    QString reason;
    // The reason is read at the moment the dialog accepts, while the dialog certainly exists. The
    // result therefore does not depend on the dialog after openAndWait returns.
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &reason] { reason = dialog->reason(); });
    const int result = co_await openAndWait(dialog);
    // Accepted happens only after _confirm passed, so a returned reason always has at least 5
    // characters once trimmed.
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return reason;
}

}  // namespace kovalta
