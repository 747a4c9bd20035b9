/*
 * Reads and writes trips through the server's trips API and keeps the SyncService cache in step. A
 * read that fails because the server cannot be reached falls back to the cache; every other
 * failure is raised. Writes go to the server first and then update the cache, where a cache
 * failure is only logged. Saving picks close, reopen or a plain update by comparing the trip with
 * the server's current copy, and expense counts add the local creations not yet sent.
 */
#include "features/trips/data/repositories/trips_repository.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/common/field_table.h"
#include "core/common/json_fields.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"
#include "core/network/request_outcome.h"
#include "features/expenses/data/sync/sync_service.h"

#include <QJsonArray>
#include <QSet>

namespace kovalta {

namespace {

// The id is escaped as a single path segment, so characters such as a slash in it cannot change
// the route.
QString tripPath(const QString& id) { return QStringLiteral("/api/v1/trips/") + urlPathSegment(id); }

// One unreadable trip fails the whole list.
QList<Trip> tripsFrom(const QJsonArray& array) {
    // Throws FormatError at the first element that is not an object.
    QList<Trip> trips;
    trips.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            throw FormatError(QStringLiteral("Viaje con formato inesperado en la respuesta del servidor."));
        trips.append(Trip::fromDatabaseMap(element.toObject()));
    }
    return trips;
}

// As the server lists them when it refuses to close a trip.
QList<InvalidInvoice> invalidInvoicesFrom(const QJsonArray& array) {
    // A non-object element reads as an empty object; a missing uuid stays empty and a missing
    // provider becomes an empty string.
    QList<InvalidInvoice> invoices;
    for (const QJsonValue& element : array) {
        const QJsonObject invoice = element.toObject();
        invoices.append({json::optionalTextForm(invoice, {QStringLiteral("uuid")}),
                         json::optionalTextForm(invoice, {QStringLiteral("proveedor")}).value_or(QString()),
                         SatState::fromString(json::optionalTextForm(invoice, {QStringLiteral("estado")}))});
    }
    return invoices;
}

}  // namespace

// Fields come from the trip's field table; "usuario_id" is only added when `withOwner` is set.
QJsonObject HttpTripsRepository::tripBody(const Trip& t, bool withOwner) {
    QJsonObject body = Trip::fieldTable().body(t.fields());
    if (withOwner) body.insert(QStringLiteral("usuario_id"), t.usuarioId());
    return body;
}

QCoro::Task<QList<Trip>> HttpTripsRepository::getTrips(std::optional<QString> usuarioId) {
    // An empty user id means no filter, so "" and no id share one request form and one cache key.
    if (usuarioId && usuarioId->isEmpty()) usuarioId.reset();
    // The request number is taken before any await, so numbers follow the order of the calls.
    const quint64 request = ++_tripListRequests;
    QJsonValue answer;
    bool unreachable = false;
    try {
        QJsonObject query;
        if (usuarioId) query.insert(QStringLiteral("usuario_id"), *usuarioId);
        answer = co_await _api->get(QStringLiteral("/api/v1/trips"), query);
    } catch (const std::exception& e) {
        // What the server answered, an error included, is shown as it is.
        if (!isUnreachable(e)) throw;
        debugLog(QStringLiteral("Viajes desde la caché: %1").arg(errorText(e)));
        unreachable = true;
    }
    // The cache is read here, outside the handler, because a coroutine cannot co_await inside a
    // catch block.
    if (unreachable) co_return co_await _sync->getCachedTrips(usuarioId);
    if (!answer.isArray())
        throw FormatError(QStringLiteral("La respuesta del servidor no contiene la lista de viajes."));
    const QList<Trip> fresh = tripsFrom(answer.toArray());
    // The key is the user id, or "" for the unfiltered list.
    quint64& cached = _cachedTripListRequest[usuarioId.value_or(QString())];
    // For example, requests 1 and 2 for the same user: if 2 answers first, `cached` becomes 2, and
    // when 1 answers later its list is returned to its caller but does not overwrite the newer
    // cache.
    if (request < cached) co_return fresh;
    cached = request;
    try {
        // A cache that cannot be written is only logged; the caller still gets the server's list.
        co_await _sync->saveCachedTrips(fresh, usuarioId);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo guardar la caché de viajes: %1").arg(errorText(e)));
    }
    co_return fresh;
}

// An object answer is cached and returned; a non-object answer or a 404 gives no trip; when the
// server cannot be reached the cache is searched; any other error is raised.
QCoro::Task<std::optional<Trip>> HttpTripsRepository::getTripById(QString id) {
    bool unreachable = false;
    try {
        const QJsonValue answer = co_await _api->get(tripPath(id));
        if (!answer.isObject()) co_return std::nullopt;
        const Trip trip = Trip::fromDatabaseMap(answer.toObject());
        co_await _sync->updateTripInCache(trip);
        co_return trip;
    } catch (const HttpApiException& e) {
        if (e.statusCode() != 404) throw;
    } catch (const std::exception& e) {
        if (!isUnreachable(e)) throw;
        debugLog(QStringLiteral("Viaje %1 desde la caché: %2").arg(id, errorText(e)));
        unreachable = true;
    }
    if (!unreachable) co_return std::nullopt;
    // Searches the cached unfiltered list by id.
    for (const Trip& cached : co_await _sync->getCachedTrips(std::nullopt))
        if (cached.id() == id) co_return cached;
    co_return std::nullopt;
}

QCoro::Task<Trip> HttpTripsRepository::createTripAndReturn(Trip trip) {
    // A retry of the same form sends the same id: a lost answer does not make a second trip.
    const QJsonValue answer =
        co_await _api->post(QStringLiteral("/api/v1/trips"), tripBody(trip, true), idempotencyKey(trip.id()));
    if (!answer.isObject()) throw FormatError(QStringLiteral("La respuesta al crear el viaje no contiene sus datos."));
    // Returns and caches the trip as the server stored it, not the one that was sent.
    const Trip stored = Trip::fromDatabaseMap(answer.toObject());
    co_await _keepInCache(stored);
    co_return stored;
}

// A plain update never acknowledges invalid invoices.
QCoro::Task<> HttpTripsRepository::updateTrip(Trip trip) { co_await _save(std::move(trip), false); }

QCoro::Task<> HttpTripsRepository::closeTrip(Trip closed, bool acknowledgingInvalidInvoices) {
    co_await _save(std::move(closed), acknowledgingInvalidInvoices);
}

QCoro::Task<> HttpTripsRepository::_close(const Trip& trip, bool acknowledgingInvalidInvoices) {
    std::optional<QJsonObject> body;
    // The request carries a body only when the closer acknowledges invalid invoices.
    if (acknowledgingInvalidInvoices) body = QJsonObject{{QStringLiteral("reconoce_cfdi_invalidos"), true}};
    try {
        co_await _api->post(tripPath(trip.id()) + QStringLiteral("/close"), body);
    } catch (const HttpApiException& e) {
        const QJsonValue named = e.answer().toObject().value(QStringLiteral("cfdi_invalidos"));
        // Only a 409 that names at least one invalid invoice becomes UnacknowledgedInvoicesError;
        // any other refusal, including a 409 without that list, is raised unchanged.
        if (e.statusCode() != 409 || !named.isArray() || named.toArray().isEmpty()) throw;
        throw UnacknowledgedInvoicesError(e, invalidInvoicesFrom(named.toArray()));
    }
}

QCoro::Task<> HttpTripsRepository::_save(Trip trip, bool acknowledgingInvalidInvoices) {
    // A reopen is asked for by an active trip that carries a non-empty reopening reason.
    const bool reopening =
        trip.estatus() == TripStatus::activo && trip.motivoReapertura() && !trip.motivoReapertura()->isEmpty();
    if (trip.isClosed() || reopening) {
        // The server's current copy decides the action; if it cannot be read as a trip, the save
        // falls through to a plain update.
        const std::optional<Trip> current = co_await getTripById(trip.id());
        // Closing is sent only while the server still has the trip active; a trip the server
        // already holds closed gets a plain update of its fields.
        if (trip.isClosed() && current && current->estatus() == TripStatus::activo) {
            co_await _close(trip, acknowledgingInvalidInvoices);
            // The cache gets the trip as it was sent, since close and reopen answers are not read.
            co_await _keepInCache(trip);
            co_return;
        }
        if (reopening && current && current->isClosed()) {
            QJsonObject reason;
            reason.insert(QStringLiteral("motivo"), *trip.motivoReapertura());
            co_await _api->post(tripPath(trip.id()) + QStringLiteral("/reopen"), reason);
            co_await _keepInCache(trip);
            co_return;
        }
    }
    // The update body leaves out "usuario_id", so an edit does not change the owner.
    co_await _api->put(tripPath(trip.id()), tripBody(trip, false));
    co_await _keepInCache(trip);
}

QCoro::Task<> HttpTripsRepository::_keepInCache(Trip trip) {
    // The server has taken the write: a cache that cannot be written must not
    // make it look failed (and be done twice).
    try {
        co_await _sync->updateTripInCache(trip);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo guardar el viaje en la caché: %1").arg(errorText(e)));
    }
}

QCoro::Task<> HttpTripsRepository::deleteTrip(QString id) {
    // The server delete comes first: if it throws, the trip's queued changes are kept.
    co_await _api->deleteResource(tripPath(id));
    // The server took the trip's expenses with it; changes still waiting for them would only be refused.
    co_await _sync->discardChangesOfTrip(id);
}

QCoro::Task<int> HttpTripsRepository::getExpensesCountForTrip(QString tripId) {
    // Ids go into a set, so an expense both on the server and in a pending creation is counted
    // once.
    QSet<QString> expenses;
    bool listed = false;
    try {
        const QJsonValue answer = co_await _api->get(tripPath(tripId) + QStringLiteral("/expenses"));
        // A non-array answer reads as an empty list.
        for (const QJsonValue& element : answer.toArray())
            expenses.insert(element.toObject().value(QStringLiteral("id")).toString());
        listed = true;
    } catch (const std::exception& e) {
        if (!isUnreachable(e)) throw;
        debugLog(QStringLiteral("Gastos del viaje %1 desde la caché: %2").arg(tripId, errorText(e)));
    }
    // The cache stands in for the server's list only when the server could not be reached.
    if (!listed)
        for (const Expense& cached : co_await _sync->getCachedExpenses(tripId)) expenses.insert(cached.id());
    // Those recorded on this computer and not sent yet are the trip's too.
    for (const PendingChange& change : co_await _sync->pendingChangesOfTrip(tripId))
        if (change.item.action == SyncAction::create) expenses.insert(change.item.key);
    co_return static_cast<int>(expenses.size());
}

QCoro::Task<int> HttpTripsRepository::getUnsentExpensesCount(QString tripId) {
    const QList<PendingChange> changes = co_await _sync->pendingChangesOfTrip(tripId);
    co_return SyncService::expensesConcerned(changes);
}

// The queue is processed without the trip id; a failure is only logged, and the count after the
// attempt says what is still unsent.
QCoro::Task<int> HttpTripsRepository::sendUnsentExpenses(QString tripId) {
    // Nothing waits: no reason to wait on the network.
    if (co_await getUnsentExpensesCount(tripId) == 0) co_return 0;
    try {
        co_await _sync->processQueue(_api);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Envío de los gastos pendientes del viaje %1: %2").arg(tripId, errorText(e)));
    }
    const int unsent = co_await getUnsentExpensesCount(tripId);
    co_return unsent;
}

}  // namespace kovalta
