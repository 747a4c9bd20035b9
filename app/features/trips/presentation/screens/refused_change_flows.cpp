/*
 * Two flows for an expense change the server refused: retrying sends it again, and discarding asks
 * for confirmation first and then drops it. Both run the repository call through changeAndReload,
 * which awaits the change and reloads the listing only when the call succeeded and the message
 * host still exists. Both then report the outcome in a snack bar on that host. The context and
 * expense are taken by value, so each coroutine keeps its own copy across its suspensions.
 */
#include "features/trips/presentation/screens/refused_change_flows.h"

#include "core/common/async.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/data/repositories/expenses_repository.h"

namespace kovalta {

namespace {

// The change, then the reload when it went through; the failure's text, or nothing.
QCoro::Task<std::optional<QString>> changeAndReload(RefusedChangeFlowContext context,
                                                    std::function<QCoro::Task<>()> change) {
    auto failure = co_await failureOf(change(), {});
    // The reload is skipped once messageHost has gone null, since the screen that listed the
    // change is closed and reloading it would serve no one.
    if (!failure && context.reload && context.messageHost) co_await context.reload();
    co_return failure;
}

// Once the host widget is destroyed, nothing is shown. The refused-again message passes 5000 ms
// instead of the 4000 ms default.
void tell(const RefusedChangeFlowContext& context, const QString& text, int durationMs = 4000) {
    if (context.messageHost) SnackBar::show(context.messageHost, text, {.durationMs = durationMs});
}

}  // namespace

QCoro::Task<> retryRefusedChange(RefusedChangeFlowContext context, RefusedExpense expense) {
    // Starts as sent, and the lambda overwrites it only when the repository call returns. When the
    // call throws, the failure text is reported instead and this value is never read.
    RetryOutcome outcome = RetryOutcome::sent;
    // The pointer and id are copied into this frame because the lambda captures by reference. The
    // lambda is awaited inside changeAndReload before this frame resumes, so both stay valid.
    ExpensesRepository* expenses = context.expenses;
    const QString id = expense.id;
    const auto failure = co_await changeAndReload(
        context, [&]() -> QCoro::Task<> { outcome = co_await expenses->retryRefusedChange(id); });
    const QString& name = expense.proveedor;
    if (failure)
        tell(context, QStringLiteral("Error al reintentar el envío: ") + *failure);
    else if (outcome == RetryOutcome::refusedAgain)
        tell(context, QStringLiteral("El servidor volvió a rechazar el cambio de \"%1\".").arg(name), 5000);
    else if (outcome == RetryOutcome::waiting)
        tell(context, QStringLiteral("Sin conexión: el cambio de \"%1\" se enviará más tarde.").arg(name));
    else
        tell(context, QStringLiteral("Cambio de \"%1\" enviado al servidor.").arg(name));
}

QCoro::Task<> discardRefusedChange(RefusedChangeFlowContext context, RefusedExpense expense) {
    // Without a parent for the question, nothing is asked and nothing is discarded.
    if (!context.dialogParent) co_return;
    const QString question =
        expense.isNew ? QStringLiteral(
                            "El gasto \"%1\" nunca llegó al servidor. Si descartas el cambio, se eliminará de "
                            "este equipo.")
                      : QStringLiteral("Se descartará tu cambio a \"%1\" y se mostrará la versión del servidor.");
    const bool confirmed =
        co_await confirmAction(context.dialogParent, QStringLiteral("¿Descartar cambio?"),
                               question.arg(expense.proveedor), QStringLiteral("Descartar cambio"),
                               QStringLiteral("error"), QStringLiteral("confirm_discard_refused_button"), true);
    // A cancelled question, or a screen closed while the dialog was open, ends the flow without
    // touching the change.
    if (!confirmed || !context.messageHost) co_return;
    ExpensesRepository* expenses = context.expenses;
    const QString id = expense.id;
    const auto failure = co_await changeAndReload(context, [&] { return expenses->discardRefusedChange(id); });
    tell(context, failure ? QStringLiteral("Error al descartar el cambio: ") + *failure
                          : QStringLiteral("Cambio de \"%1\" descartado.").arg(expense.proveedor));
}

}  // namespace kovalta
