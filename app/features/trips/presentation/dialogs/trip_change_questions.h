#pragma once

#include "features/trips/domain/models/invalid_invoices.h"
#include "records/trip.h"

#include <QCoroTask>

class QWidget;

namespace kovalta {

class TripsRepository;

// The questions before a trip is closed or deleted, with what the trip's
// expenses on this computer mean for each. Store failures are raised.

// Sends the trip's unsent expenses first; while some remain, the dialog says
// so and cannot be confirmed. True when the trip may be closed.
QCoro::Task<bool> askToCloseTrip(QWidget* context, TripsRepository* trips, Trip trip,
                                 QList<InvalidInvoice> invalidInvoices = {});

struct TripCloseOutcome {
    bool closed = false;
    // The server named invoices the SAT cancelled or does not know that the
    // caller had not given: its list of them is older than the server's.
    bool serverNamedInvoices = false;
};

// Asks, then closes the trip (`closed` is its closed copy). The invoices the
// SAT cancelled or does not know are listed for the closer to acknowledge:
// those given, or, when the server refuses the close over others, the ones it
// names, asking again.
QCoro::Task<TripCloseOutcome> askAndCloseTrip(QWidget* context, TripsRepository* trips, Trip closed,
                                              QList<InvalidInvoice> knownInvalidInvoices);

// Counts the trip's expenses, those not sent yet included, and asks. True
// when the trip may be deleted (its unsent expenses with it).
QCoro::Task<bool> askToDeleteTrip(QWidget* context, TripsRepository* trips, Trip trip);

}  // namespace kovalta
