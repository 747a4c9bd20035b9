/*
 * Shared trip lookups for the route handlers. accessibleTrip checks the caller's reach without
 * locking. Inside a transaction, lockTrip re-reads and locks the row, and requireOpen then refuses
 * changes to a closed trip.
 */
#include "http/trip_access.h"

#include "auth/access_rules.h"
#include "core/api_error.h"
#include "http/router.h"
#include "context/server_context.h"

namespace kovalta::server {

TripRecord accessibleTrip(RequestContext& context, const QString& tripId) {
    const Caller& caller = context.caller();
    const auto trip = context.server.trips.findById(tripId);
    if (!trip || !canAccessTrip(caller, trip->usuarioId, trip->empresaId))
        throw notFound(QStringLiteral("No se encontró el viaje."));
    return *trip;
}

TripRecord lockTrip(RequestContext& context, const QString& tripId) {
    // No access check here: callers run accessibleTrip first.
    const auto trip = context.server.trips.lockForWrite(tripId);
    if (!trip) throw notFound(QStringLiteral("No se encontró el viaje."));
    return *trip;
}

void requireOpen(const TripRecord& trip, const QString& what) {
    if (trip.isClosed()) throw conflict(QStringLiteral("El viaje %1 está cerrado; %2.").arg(trip.codigo, what));
}

}  // namespace kovalta::server
