/*
 * Trip endpoints: list, create, read, update, delete, close and reopen. Reads check access with
 * accessibleTrip. Each write then opens a transaction, re-reads the trip with lockTrip and checks
 * its state on that fresh copy before writing, so a close and an edit arriving together are
 * applied one after the other. Create goes through CreateOnce, so a repeated request gets the
 * first answer. Lists come from a cache keyed by scope and invalidated through a data version.
 */
#include "auth/access_rules.h"
#include "core/api_error.h"
#include "core/clock.h"
#include "core/random_ids.h"
#include "http/create_once.h"
#include "http/json_forms.h"
#include "http/receipt_cleanup.h"
#include "http/router.h"
#include "http/routes.h"
#include "context/server_context.h"
#include "http/trip_access.h"

namespace kovalta::server {

namespace {

// Counted in QString units, so a motivo of four characters is refused and one of five passes.
constexpr int kMinReopenReasonLength = 5;

// Name, budget, dates and places, with the checks of the trip record. Keys
// absent from the body keep the trip's values for the optional fields.
void readTripData(const JsonBody& body, TripRecord& trip) {
    // The required fields are always replaced. A budget of 0 is accepted, and so is an end date
    // equal to the start date (a one-day trip).
    trip.nombre =
        body.requireNonBlank(QStringLiteral("nombre"), QStringLiteral("El nombre del viaje no puede estar vacío."));
    trip.presupuestoAsignado = body.requireNumber(QStringLiteral("presupuesto_asignado"));
    if (trip.presupuestoAsignado < 0)
        throw badRequest(QStringLiteral("El presupuesto asignado no puede ser negativo."));
    trip.fechaInicio = body.requireDate(QStringLiteral("fecha_inicio"));
    trip.fechaFin = body.requireDate(QStringLiteral("fecha_fin"));
    if (trip.fechaFin < trip.fechaInicio)
        throw badRequest(QStringLiteral("La fecha de fin no puede ser anterior a la fecha de inicio."));
    // body.has tells an absent key from one sent as null. A present key overwrites the field with
    // whatever optionalText gives back; an absent key leaves the trip's value.
    for (auto [key, field] :
         {std::pair{QStringLiteral("origen"), &trip.origen}, std::pair{QStringLiteral("destino"), &trip.destino},
          std::pair{QStringLiteral("notas"), &trip.notas}})
        if (body.has(key)) *field = body.optionalText(key);
    // Clients from before these fields leave them as they are.
    if (const auto ambito =
            body.optionalWord(QStringLiteral("ambito"), kTripAmbitos,
                              QStringLiteral("El destino del viaje debe ser \"nacional\" o \"extranjero\".")))
        trip.ambito = *ambito;
    if (const auto nearby = body.optionalBool(QStringLiteral("dentro_50km"))) trip.dentro50km = *nearby;
}

Reply listTrips(RequestContext& context) {
    const Reach reach = reachOf(context.caller());
    TripScope scope{reach.empresaId, reach.usuarioId};
    // An empty usuario_id is ignored. When the caller's reach already pins a user, asking for
    // someone else answers an empty list, not an error. Example: reach pinned to user a with
    // usuario_id=b gives "[]".
    if (const auto owner = context.query("usuario_id"); owner && !owner->isEmpty()) {
        if (scope.usuarioId && *scope.usuarioId != *owner) return Reply::jsonText("[]");
        scope.usuarioId = *owner;
    }
    auto& server = context.server;
    // A list bounded by a company follows that company's trips; any other, all trips.
    const QString versionKey = scope.empresaId ? DataVersions::tripsOf(scope.empresaId) : DataVersions::allTrips();
    // The key holds both parts of the scope, with "*" for no company. For example, an unbounded
    // list with no user filter is cached as "viajes|*|".
    const std::string key = "viajes|" + scope.empresaId.value_or(QStringLiteral("*")).toStdString() + "|" +
                            scope.usuarioId.value_or(QString()).toStdString();
    return Reply::jsonText(cachedList(server.lists, server.versions, versionKey, key,
                                      [&] { return jsonListOf(server.trips.list(scope)); }));
}

// Trips are created for oneself; a contador or administrador may also create
// them for an active user of their company.
UserRecord tripOwner(RequestContext& context, const std::optional<QString>& requested) {
    const Caller& caller = context.caller();
    // No usuario_id, or the caller's own id, means the trip is for the caller. A caller whose user
    // record is gone gets a 404.
    if (!requested || *requested == caller.userId)
        return orNotFound(context.server.users.findById(caller.userId), QStringLiteral("No se encontró tu usuario."));
    if (!canAssignTrips(caller))
        throw forbidden(QStringLiteral("Solo un contador o administrador puede registrar viajes para otra persona."));
    const auto owner = context.server.users.findById(*requested);
    // An owner outside the caller's reach is a 400 that names the id, because it came from the
    // body and not from the path.
    if (!owner || !reaches(caller, owner->id, owner->empresaId))
        throw badRequest(QStringLiteral("El usuario %1 no existe en tu empresa.").arg(*requested));
    if (!owner->activo)
        throw badRequest(
            QStringLiteral("El usuario %1 está desactivado; no se le pueden asignar viajes.").arg(owner->nombre));
    return *owner;
}

Reply createTrip(RequestContext& context) {
    const CreateOnce once(context, QStringLiteral("viaje"));
    // A repeat is answered even when the owner or the trip changed since: the first one was applied.
    if (auto earlier = once.earlierAnswer()) return std::move(*earlier);
    const JsonBody body = context.json();
    TripRecord trip;
    // The body is checked before the owner, so an invalid body fails without any user lookups.
    // Optional fields the body leaves out keep TripRecord's defaults.
    readTripData(body, trip);
    const UserRecord owner = tripOwner(context, body.optionalText(QStringLiteral("usuario_id")));
    trip.id = newId();
    trip.usuarioId = owner.id;
    trip.empresaId = owner.empresaId;
    trip.createdAt = trip.updatedAt = nowIso();
    auto& server = context.server;
    return once.answer([&] {
        std::string answer;
        server.db.inTransaction([&] {
            // The trip's codigo is assigned here from the current local year. claim runs only
            // after this insert succeeded, so a failed insert claims no answer.
            server.trips.insertWithNewCode(trip, currentLocalYear());
            answer = jsonOf(trip);
            once.claim(answer);
        });
        return answer;
    });
}

Reply updateTrip(RequestContext& context) {
    TripRecord trip = accessibleTrip(context, context.pathParam(1));
    const JsonBody body = context.json();
    auto& server = context.server;
    server.db.inTransaction([&] {
        // The trip is re-read under its lock, so a close committed after accessibleTrip is seen by
        // requireOpen. The body is then applied to that latest copy.
        trip = lockTrip(context, trip.id);
        requireOpen(trip, QStringLiteral("no se puede modificar"));
        readTripData(body, trip);
        trip.updatedAt = nowIso();
        server.trips.updateData(trip);
    });
    return Reply::jsonText(jsonOf(trip));
}

Reply deleteTrip(RequestContext& context) {
    const TripRecord found = accessibleTrip(context, context.pathParam(1));
    auto& server = context.server;
    QStringList receipts;
    server.db.inTransaction([&] {
        const TripRecord trip = lockTrip(context, found.id);
        requireOpen(trip, QStringLiteral("no se puede eliminar"));
        // The receipt ids are gathered inside the transaction. Their files are removed only after
        // it commits, so a failed delete keeps them.
        receipts = storedReceiptIds(server.expenses.listForTrip(trip.id));
        server.trips.remove(trip);
    });
    removeOrphanedReceipts(server, receipts, found.empresaId);
    return Reply::noContent();
}

// 409 naming the invoices the SAT cancelled or does not know, which the closer must acknowledge.
Reply invalidInvoicesAnswer(const TripRecord& trip, const std::vector<InvalidInvoice>& invoices) {
    // The 409 body carries the error text and one entry per invoice (uuid, proveedor, estado), for
    // the client to show before asking again.
    JsonWriter json;
    json.beginObject()
        .field("error", QStringLiteral("El viaje %1 tiene %2 CFDI cancelados o no encontrados ante el SAT; "
                                       "confirma que no son deducibles para cerrarlo.")
                            .arg(trip.codigo)
                            .arg(invoices.size()))
        .key("cfdi_invalidos")
        .beginArray();
    for (const InvalidInvoice& invoice : invoices)
        json.beginObject()
            .field("uuid", invoice.uuid)
            .field("proveedor", invoice.proveedor)
            .field("estado", invoice.estado)
            .endObject();
    json.endArray().endObject();
    return Reply::jsonText(json.take(), 409);
}

Reply closeTrip(RequestContext& context) {
    TripRecord trip = accessibleTrip(context, context.pathParam(1));
    auto& server = context.server;
    // An empty body counts as not acknowledged; the JSON is parsed only when a body was sent.
    const bool acknowledged = !context.request.body.empty() &&
                              context.json().optionalBool(QStringLiteral("reconoce_cfdi_invalidos")).value_or(false);
    std::vector<InvalidInvoice> unacknowledged;
    server.db.inTransaction([&] {
        trip = lockTrip(context, trip.id);
        if (trip.isClosed()) throw conflict(QStringLiteral("El viaje %1 ya está cerrado.").arg(trip.codigo));
        // Read under the trip's lock: no expense of it changes until the close commits.
        const auto invalid = server.satChecks.invalidInvoices(trip.id);
        // Unacknowledged invalid invoices leave the lambda without writing anything. The 409 is
        // built after the transaction.
        if (!invalid.empty() && !acknowledged) {
            unacknowledged = invalid;
            return;
        }
        trip.estatus = QString::fromLatin1(kTripClosed);
        trip.cerradoAt = trip.updatedAt = nowIso();
        server.trips.updateStatus(trip);
        // The acknowledgement is written in the same transaction as the close, and with its
        // cerradoAt.
        if (!invalid.empty())
            server.satChecks.recordAcknowledgement(trip.id, context.caller().userId, *trip.cerradoAt, invalid);
    });
    if (!unacknowledged.empty()) return invalidInvoicesAnswer(trip, unacknowledged);
    return Reply::jsonText(jsonOf(trip));
}

Reply reopenTrip(RequestContext& context) {
    TripRecord trip = accessibleTrip(context, context.pathParam(1));
    // The permission and the reason are checked before any transaction. A reason of only blanks
    // fails requireNonBlank first.
    if (!canReopenTrips(context.caller()))
        throw forbidden(QStringLiteral("Solo un administrador puede reabrir viajes cerrados."));
    const QString reason =
        context.json().requireNonBlank(QStringLiteral("motivo"), QStringLiteral("Indica el motivo de la reapertura."));
    if (reason.size() < kMinReopenReasonLength)
        throw badRequest(
            QStringLiteral("El motivo de reapertura debe tener al menos %1 caracteres.").arg(kMinReopenReasonLength));
    auto& server = context.server;
    server.db.inTransaction([&] {
        trip = lockTrip(context, trip.id);
        if (!trip.isClosed()) throw conflict(QStringLiteral("El viaje %1 no está cerrado.").arg(trip.codigo));
        trip.estatus = QString::fromLatin1(kTripOpen);
        // cerradoAt is cleared, and motivoReapertura keeps only the latest reason.
        trip.cerradoAt.reset();
        trip.motivoReapertura = reason;
        trip.updatedAt = nowIso();
        server.trips.updateStatus(trip);
    });
    return Reply::jsonText(jsonOf(trip));
}

}  // namespace

void registerTripRoutes(Router& router) {
    router.get(R"(/api/v1/trips)", listTrips);
    router.post(R"(/api/v1/trips)", createTrip);
    router.get(R"(/api/v1/trips/([^/]+))", [](RequestContext& context) {
        return Reply::jsonText(jsonOf(accessibleTrip(context, context.pathParam(1))));
    });
    router.put(R"(/api/v1/trips/([^/]+))", updateTrip);
    router.del(R"(/api/v1/trips/([^/]+))", deleteTrip);
    router.post(R"(/api/v1/trips/([^/]+)/close)", closeTrip);
    router.post(R"(/api/v1/trips/([^/]+)/reopen)", reopenTrip);
}

}  // namespace kovalta::server
