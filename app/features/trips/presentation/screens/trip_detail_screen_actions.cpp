// The trip's actions and the expense row flows of the trip detail screen.

#include "features/trips/presentation/screens/trip_detail_screen.h"

#include "core/common/async.h"
#include "core/common/errors.h"
#include "core/platform/platform.h"
#include "core/theme/status_colors.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/snack_bar.h"
#include "session/session_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/report_traveller.h"
#include "features/expenses/presentation/dialogs/accounting_package_dialog.h"
#include "features/expenses/presentation/dialogs/delete_expense_confirmation_dialog.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/presentation/dialogs/trip_change_questions.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"
#include "features/trips/presentation/dialogs/trip_form_dialog.h"
#include "features/trips/presentation/screens/trip_bulk_import_flow.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

namespace kovalta {

// Waits for the repository to save the changed trip. On failure only the text from failureOf,
// built with failurePrefix, is shown and the screen keeps the trip it had; on success the changed
// trip becomes the one shown.
QCoro::Task<> TripDetailScreen::_saveTrip(Trip changed, QString failurePrefix, QString success) {
    // The screen can be destroyed while the save is awaited, so every later step checks self
    // before touching a member.
    QPointer self(this);
    const auto failure = co_await failureOf(_tripsRepository->updateTrip(changed), failurePrefix);
    if (!self) co_return;
    if (failure) {
        _showMessage(*failure);
        co_return;
    }
    _showSavedTrip(std::move(changed), success);
}

// Replaces the trip shown, then redraws the whole screen and shows the success text.
void TripDetailScreen::_showSavedTrip(Trip saved, const QString& success) {
    _currentTrip = std::move(saved);
    // A new budget shows at once, without reloading the expenses.
    if (_summary) _summary = TripBudgetSummary::calculate(_expenses, _currentTrip);
    _render();
    _showMessage(success);
}

// The form dialog saves through options.save itself, so this screen only shows what comes back; an
// empty answer means the dialog was closed without saving.
QCoro::Task<> TripDetailScreen::_editTrip() {
    QPointer self(this);
    TripFormOptions options;
    options.tripToEdit = _currentTrip;
    options.usuarioId = _currentTrip.usuarioId();
    // Captures the repository, not the screen, so the save does not depend on the screen being
    // alive; answerAfter hands back the changed trip once the update has been awaited.
    options.save = [repository = _tripsRepository](Trip changed) {
        return answerAfter(repository->updateTrip(changed), changed);
    };
    const auto edited = co_await TripFormDialog::show(this, options);
    if (!self || !edited) co_return;
    _showSavedTrip(*edited, QStringLiteral("Viaje actualizado correctamente."));
}

QCoro::Task<> TripDetailScreen::_closeTrip() {
    QPointer self(this);
    // Read before closing: a refresh afterwards is needed only if some change had not yet reached
    // the server, as a refusal or an expense pending sync.
    const bool hadUnsent = !_refusals.isEmpty() || std::any_of(_expenses.cbegin(), _expenses.cend(),
                                                               [](const Expense& e) { return e.isPendingSync(); });
    // The closed copy gets the current time as its close moment and is the trip shown if the close
    // succeeds.
    const Trip closed = _currentTrip.copyWith(TripStatus::cerrado, platform::now());
    std::optional<QString> failure;
    TripCloseOutcome outcome;
    // The exception is kept as text and shown only after the optional refresh, so the list is
    // brought up to date even when the close failed.
    try {
        outcome = co_await askAndCloseTrip(this, _tripsRepository, closed, invalidInvoicesOf(_expenses));
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    // If askAndCloseTrip throws, outcome keeps its default value, and the saved trip is shown only
    // when outcome.closed is set.
    if (outcome.closed) _showSavedTrip(closed, QStringLiteral("Viaje cerrado y enviado a revisión contable."));
    // What was just sent shows as sent, and the invoices as the SAT last answered for them.
    if (hadUnsent || outcome.serverNamedInvoices) co_await refresh();
    // self is checked again because the refresh above can outlive the screen.
    if (self && failure) _showMessage(QStringLiteral("Error al cerrar el viaje: ") + *failure);
}

QCoro::Task<> TripDetailScreen::_reopenTrip() {
    QPointer self(this);
    // An empty reason means the dialog was cancelled and nothing is saved.
    const auto reason = co_await ReopenTripDialog::show(this, _currentTrip);
    if (!self || !reason) co_return;
    // Set back to active with no close moment, carrying the reason given for reopening.
    const Trip reopened = _currentTrip.copyWith(TripStatus::activo, std::nullopt, *reason);
    co_await _saveTrip(reopened, QStringLiteral("Error al reabrir el viaje: "),
                       QStringLiteral("Viaje reabierto exitosamente para edición."));
}

QCoro::Task<> TripDetailScreen::_deleteTrip() {
    // A second delete while one is still running returns at once; the token in running is held
    // until this coroutine ends.
    const auto running = _deleteTripFlow.tryStart();
    if (!running) co_return;
    QPointer self(this);
    std::optional<QString> failure;
    try {
        // askToDeleteTrip asks first; only a confirmed answer leads to the repository delete.
        const bool confirmed = co_await askToDeleteTrip(this, _tripsRepository, _currentTrip);
        if (!self || !confirmed) co_return;
        co_await _tripsRepository->deleteTrip(_currentTrip.id());
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    if (failure) {
        _showMessage(QStringLiteral("Error al eliminar el viaje: ") + *failure);
        co_return;
    }
    // Reached only after a confirmed and successful delete; a cancel or a failure leaves the
    // screen open.
    finish();
}

QCoro::Task<std::optional<QString>> TripDetailScreen::_changeAndReload(std::function<QCoro::Task<>()> change) {
    QPointer self(this);
    // Any failure of the change becomes text with an empty prefix; the reload runs only after a
    // change that succeeded and only while the screen exists.
    auto failure = co_await failureOf(change(), {});
    if (!failure && self) co_await refresh();
    co_return failure;
}

QCoro::Task<> TripDetailScreen::_deleteExpense(Expense expense) {
    QPointer self(this);
    const bool confirmed = co_await DeleteExpenseConfirmationDialog::show(this, expense);
    if (!self || !confirmed) co_return;
    ChangeResult result;
    // The lambda captures result and expense by reference, so it has to be awaited while this
    // frame lives, which _changeAndReload does at once.
    const auto failure = co_await _changeAndReload([&]() -> QCoro::Task<> {
        result = co_await _expensesRepository->deleteExpense(expense.id(), expense.viajeId());
    });
    if (!self) co_return;
    const QString errorPrefix = QStringLiteral("Error al eliminar el gasto: ");
    if (failure) {
        _showMessage(errorPrefix + *failure);
        co_return;
    }
    // Picks the text by outcome: saved on the server, kept on this device until there is a
    // connection, or refused with the server's message after the prefix.
    tellChangeResult(this, result,
                     {.stored = QStringLiteral("Gasto de \"%1\" eliminado.").arg(expense.proveedor()),
                      .kept = QStringLiteral("Gasto de \"%1\" eliminado en este equipo. Se eliminará del servidor "
                                             "cuando haya conexión.")
                                  .arg(expense.proveedor()),
                      .refusedPrefix = errorPrefix});
}

RefusedChangeFlowContext TripDetailScreen::_refusedChangeFlowContext() {
    // Both the message host and the dialog parent are this screen; a reload from the flow is a
    // full refresh().
    return {.messageHost = this, .dialogParent = this, .expenses = _expensesRepository, .reload = [this] {
                return refresh();
            }};
}

QCoro::Task<> TripDetailScreen::_retryRefusedChange(Expense expense) {
    return retryRefusedChange(_refusedChangeFlowContext(), {expense.id(), expense.proveedor()});
}

QCoro::Task<> TripDetailScreen::_discardRefusedChange(Expense expense) {
    // Tells the discard flow whether the refused change was a new expense, read from the refusal
    // kept under this expense's id.
    const bool isNew = _refusals.value(expense.id()).isNewExpense;
    return discardRefusedChange(_refusedChangeFlowContext(), {expense.id(), expense.proveedor(), isNew});
}

TripExpenseFlowContext TripDetailScreen::_expenseFlowContext() {
    // Every expense flow gets the trip as currently shown; uploads and reloads go back through
    // this screen.
    return {.screen = this,
            .expenses = _expensesRepository,
            .opener = _opener.get(),
            .upload = [this](platform::PickedFile file) { return _uploadFile(std::move(file)); },
            .trip = _currentTrip,
            .reloadExpenses = [this] { return refresh(); }};
}

QCoro::Task<> TripDetailScreen::_addExpense() { return addExpense(_expenseFlowContext()); }

QCoro::Task<> TripDetailScreen::_importCfdiXml() { return importCfdiXml(_expenseFlowContext()); }

QCoro::Task<> TripDetailScreen::_importManyCfdi(QStringList inputs) {
    BulkImportPerson person;
    // Without a signed-in user the import gets a default BulkImportPerson with no name or company
    // RFC.
    if (_sessionService->hasCurrentUser()) {
        const User& signedIn = _sessionService->currentUser();
        person = {.name = signedIn.nombre(), .companyRfc = signedIn.empresaRfc()};
    }
    return importManyCfdi(_expenseFlowContext(), std::move(person), std::move(inputs));
}

// Files, folders and ZIPs dropped on an open trip go to the bulk import, as picked ones do.
void TripDetailScreen::dragEnterEvent(QDragEnterEvent* event) {
    // Only an editable trip with URLs in the drag accepts it; otherwise no drop is offered.
    if (_currentTrip.isEditable() && event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TripDetailScreen::dropEvent(QDropEvent* event) {
    QStringList inputs;
    // Only local files are kept; other URLs are ignored.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) inputs << url.toLocalFile();
    // Editability is checked again at the drop, and a drop with no local file is refused.
    if (!_currentTrip.isEditable() || inputs.isEmpty()) return;
    event->acceptProposedAction();
    // The task is started and not awaited, so the event handler returns while the import runs.
    _importManyCfdi(std::move(inputs));
}

QCoro::Task<> TripDetailScreen::_editExpense(Expense expense) {
    return editExpense(_expenseFlowContext(), std::move(expense));
}

QCoro::Task<> TripDetailScreen::_showErrorDialog(QString title, QString message) {
    return showErrorDialog(this, std::move(title), std::move(message));
}

QCoro::Task<> TripDetailScreen::_exportAccountingPackage() {
    // With nobody signed in, nothing happens.
    if (!_sessionService->hasCurrentUser()) co_return;
    QPointer self(this);
    const User signedIn = _sessionService->currentUser();
    // The report is the traveller's, also when an accountant exports it.
    const ReportTraveller traveller =
        co_await findReportTraveller(_currentTrip, signedIn, _sessionService->usersRepository());
    if (!self) co_return;
    // Every expense of the trip, whatever the card's filters show.
    const auto result = co_await AccountingPackageDialog::show(this, signedIn, traveller, _expenses, _fileService,
                                                               _currentTrip, nullptr, _deductibilityRules);
    // An empty result means the export was cancelled.
    if (!self || !result) co_return;
    SnackBar::show(this,
                   QStringLiteral("Paquete contable exportado: %1 (%2 comprobantes)")
                       .arg(QFileInfo(result->zipPath).fileName())
                       .arg(result->includedReceipts),
                   {.tone = SnackTone::success});
}

}  // namespace kovalta
