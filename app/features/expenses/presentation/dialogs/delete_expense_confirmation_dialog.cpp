/*
 * Asks whether to delete an expense. The question names the supplier and the amount in pesos. The
 * options are error-toned and destructive, with a note that local receipt files are kept. They are
 * handed to confirm, and show returns its answer.
 */
#include "features/expenses/presentation/dialogs/delete_expense_confirmation_dialog.h"

#include "core/common/money.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"

namespace kovalta {

// Kept public and separate from show so the same sentence can be built without opening the dialog.
QString DeleteExpenseConfirmationDialog::question(const Expense& expense) {
    return QStringLiteral("¿Estás seguro de que deseas eliminar el gasto de \"%1\" por %2?")
        .arg(expense.proveedor(), formatMoneyMxn(expense.monto()));
}

QCoro::Task<bool> DeleteExpenseConfirmationDialog::show(QWidget* context, Expense expense) {
    const QColor error = AppTheme::current().scheme().error;
    Confirmation options{
        .title = QStringLiteral("Eliminar Gasto"),
        .iconName = QStringLiteral("warning_amber"),
        .iconColor = error,
        .text = question(expense),
        .actionLabel = QStringLiteral("Eliminar gasto"),
        .actionObjectName = QStringLiteral("confirm_delete_expense_button"),
        .actionIcon = QStringLiteral("delete"),
        .tone = QStringLiteral("error"),
        .destructive = true,
        .maxWidth = 420,
        .noteIcon = QStringLiteral("shield"),
        .noteText = QStringLiteral("Esta acción eliminará el registro contable de este gasto. Los archivos de "
                                   "comprobantes originales (PDF/XML) guardados en tu equipo NO serán eliminados ni "
                                   "modificados."),
    };
    // The answer of confirm is passed straight through: true only when the action was confirmed.
    co_return co_await confirm(context, std::move(options));
}

}  // namespace kovalta
