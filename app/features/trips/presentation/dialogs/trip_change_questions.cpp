#include "features/trips/presentation/dialogs/trip_change_questions.h"

#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace kovalta {

QCoro::Task<bool> askToCloseTrip(QWidget* context, TripsRepository* trips, Trip trip) {
    QPointer<QWidget> asking(context);
    const int unsent = co_await trips->sendUnsentExpenses(trip.id());
    if (!asking) co_return false;
    const bool confirmed = co_await CloseTripConfirmationDialog::show(context, trip, unsent);
    co_return confirmed;
}

QCoro::Task<bool> askToDeleteTrip(QWidget* context, TripsRepository* trips, Trip trip) {
    QPointer<QWidget> asking(context);
    const int linked = co_await trips->getExpensesCountForTrip(trip.id());
    const int unsent = co_await trips->getUnsentExpensesCount(trip.id());
    if (!asking) co_return false;
    const bool confirmed = co_await DeleteTripConfirmationDialog::show(context, linked, trip, unsent);
    co_return confirmed;
}

}  // namespace kovalta
