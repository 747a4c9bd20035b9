#pragma once

#include <QString>

#include "store/records.h"

namespace kovalta::server {

class RequestContext;

// The trip, when the caller may see and act on it; 404 otherwise, so that
// another company's ids look like unknown ones.
TripRecord accessibleTrip(RequestContext& context, const QString& tripId);

// Inside a transaction: the trip again, locked until the transaction ends; 404 when it went away.
TripRecord lockTrip(RequestContext& context, const QString& tripId);

// 409 for a closed trip; `what` completes "El viaje {codigo} está cerrado; no se puede(n) ...".
void requireOpen(const TripRecord& trip, const QString& what);

}  // namespace kovalta::server
