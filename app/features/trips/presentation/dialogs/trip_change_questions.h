#pragma once

#include "records/trip.h"

#include <QCoroTask>

class QWidget;

namespace kovalta {

class TripsRepository;

// The questions before a trip is closed or deleted, with what the trip's
// expenses on this computer mean for each. Store failures are raised.

// Sends the trip's unsent expenses first; while some remain, the dialog says
// so and cannot be confirmed. True when the trip may be closed.
QCoro::Task<bool> askToCloseTrip(QWidget* context, TripsRepository* trips, Trip trip);

// Counts the trip's expenses, those not sent yet included, and asks. True
// when the trip may be deleted (its unsent expenses with it).
QCoro::Task<bool> askToDeleteTrip(QWidget* context, TripsRepository* trips, Trip trip);

}  // namespace kovalta
