#include "core/api_error.h"
#include "core/clock.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"
#include "http/trip_access.h"

namespace kovalta::server {

namespace {

// Checks every invoice of the trip again, now; the expenses show each answer as it comes.
Reply checkTrip(RequestContext& context) {
    const TripRecord trip = accessibleTrip(context, context.pathParam(1));
    auto& server = context.server;
    if (server.config.effectiveSatStatusUrl().isEmpty())
        throw ApiError(503, QStringLiteral("La verificación de CFDI ante el SAT está desactivada en este servidor."));
    const int queued = server.satChecks.queueTrip(trip.id, nowIso());
    server.satWakeup.notify();
    return Reply::json(QJsonObject{{QStringLiteral("en_cola"), queued}}, 202);
}

}  // namespace

void registerSatRoutes(Router& router) { router.post(R"(/api/v1/trips/([^/]+)/sat-check)", checkTrip); }

}  // namespace kovalta::server
