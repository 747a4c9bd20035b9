/*
 * Runs the questions asked before a trip is closed or deleted. Each one gathers counts from the
 * trips repository, checks through a QPointer that the asking widget still exists after every
 * await, and only then shows the matching confirmation dialog. askAndCloseTrip repeats the close
 * question and closeTrip in a loop, feeding back the invoices named by an
 * UnacknowledgedInvoicesError, until the close succeeds or the user declines.
 */
#include "features/trips/presentation/dialogs/trip_change_questions.h"

#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace kovalta {

QCoro::Task<bool> askToCloseTrip(QWidget* context, TripsRepository* trips, Trip trip,
                                 QList<InvalidInvoice> invalidInvoices) {
    QPointer<QWidget> asking(context);
    // The returned count is what the dialog shows as still unsent. Any count above zero keeps the
    // dialog from being confirmed.
    const int unsent = co_await trips->sendUnsentExpenses(trip.id());
    // If the widget was destroyed during the send, it cannot parent the dialog, so the answer is
    // no.
    if (!asking) co_return false;
    const bool confirmed = co_await CloseTripConfirmationDialog::show(context, trip, unsent, invalidInvoices);
    co_return confirmed;
}

QCoro::Task<TripCloseOutcome> askAndCloseTrip(QWidget* context, TripsRepository* trips, Trip closed,
                                              QList<InvalidInvoice> knownInvalidInvoices) {
    QPointer<QWidget> asking(context);
    QList<InvalidInvoice> invoices = std::move(knownInvalidInvoices);
    TripCloseOutcome outcome;
    while (true) {
        const bool confirmed = co_await askToCloseTrip(context, trips, closed, invoices);
        if (!asking || !confirmed) co_return outcome;
        std::optional<QList<InvalidInvoice>> named;
        try {
            // The second argument is true whenever invoices were listed, because the dialog then
            // required the acknowledgement box to be ticked. Errors other than
            // UnacknowledgedInvoicesError propagate to the caller.
            co_await trips->closeTrip(closed, !invoices.isEmpty());
        } catch (const UnacknowledgedInvoicesError& e) {
            named = e.invoices();
        }
        if (!named) {
            outcome.closed = true;
            co_return outcome;
        }
        // This stays true even if a later round closes the trip. For example, a first call with no
        // invoices is refused over two, the dialog is shown again with those two, and the next
        // closeTrip passes true.
        outcome.serverNamedInvoices = true;
        invoices = std::move(*named);
        if (!asking) co_return outcome;
    }
}

QCoro::Task<bool> askToDeleteTrip(QWidget* context, TripsRepository* trips, Trip trip) {
    QPointer<QWidget> asking(context);
    // The two counts are awaited one after the other, before the widget is checked.
    const int linked = co_await trips->getExpensesCountForTrip(trip.id());
    const int unsent = co_await trips->getUnsentExpensesCount(trip.id());
    if (!asking) co_return false;
    const bool confirmed = co_await DeleteTripConfirmationDialog::show(context, linked, trip, unsent);
    co_return confirmed;
}

}  // namespace kovalta
