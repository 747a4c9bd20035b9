#pragma once

#include "core/network/http_api_exception.h"
#include "features/trips/domain/models/invalid_invoices.h"
#include "records/trip.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace kovalta {

class HttpApiClient;
class SyncService;

// The server would not close the trip: it holds invoices the SAT cancelled or
// does not know, and the closer did not acknowledge them.
class UnacknowledgedInvoicesError : public HttpApiException {
public:
    UnacknowledgedInvoicesError(const HttpApiException& refusal, QList<InvalidInvoice> invoices)
        : HttpApiException(refusal), _invoices(std::move(invoices)) {}
    // As the server names them.
    const QList<InvalidInvoice>& invoices() const { return _invoices; }

private:
    QList<InvalidInvoice> _invoices;
};

// Trips as the screens see them. Reads fall back to the last cached lists when
// the server cannot be reached; writes raise their failure.
class TripsRepository {
public:
    virtual ~TripsRepository() = default;
    // Every trip without a user id.
    virtual QCoro::Task<QList<Trip>> getTrips(std::optional<QString> usuarioId = std::nullopt) = 0;
    virtual QCoro::Task<std::optional<Trip>> getTripById(QString id) = 0;
    virtual QCoro::Task<Trip> createTripAndReturn(Trip trip) = 0;
    // Closes, reopens or edits, by the trip's status.
    virtual QCoro::Task<> updateTrip(Trip trip) = 0;
    // Closes the trip (given closed); `acknowledgingInvalidInvoices` says the
    // closer knows which of its invoices the SAT cancelled or does not know.
    // Raises UnacknowledgedInvoicesError when there are some and they were not.
    virtual QCoro::Task<> closeTrip(Trip closed, bool /*acknowledgingInvalidInvoices*/) {
        co_await updateTrip(std::move(closed));
    }
    // Also drops the changes of its expenses that this computer still holds.
    virtual QCoro::Task<> deleteTrip(QString id) = 0;
    // The server's expenses and the new ones recorded on this computer and not sent yet.
    virtual QCoro::Task<int> getExpensesCountForTrip(QString tripId) = 0;
    // How many of the trip's expenses have changes the server does not hold:
    // waiting to be sent, or refused. A repository without an outbox has none.
    virtual QCoro::Task<int> getUnsentExpensesCount(QString /*tripId*/) { co_return 0; }
    // Sends what waits first (what fails keeps waiting); answers how many remain unsent.
    virtual QCoro::Task<int> sendUnsentExpenses(QString tripId) { co_return co_await getUnsentExpensesCount(tripId); }
};

class HttpTripsRepository : public TripsRepository {
public:
    HttpTripsRepository(HttpApiClient* apiClient, SyncService* syncService) : _api(apiClient), _sync(syncService) {}

    QCoro::Task<QList<Trip>> getTrips(std::optional<QString> usuarioId = std::nullopt) override;
    QCoro::Task<std::optional<Trip>> getTripById(QString id) override;
    QCoro::Task<Trip> createTripAndReturn(Trip trip) override;
    QCoro::Task<> updateTrip(Trip trip) override;
    QCoro::Task<> closeTrip(Trip closed, bool acknowledgingInvalidInvoices) override;
    QCoro::Task<> deleteTrip(QString id) override;
    QCoro::Task<int> getExpensesCountForTrip(QString tripId) override;
    QCoro::Task<int> getUnsentExpensesCount(QString tripId) override;
    QCoro::Task<int> sendUnsentExpenses(QString tripId) override;

    // The create body; the update body is the same without "usuario_id".
    static QJsonObject tripBody(const Trip& trip, bool withOwner);

private:
    QCoro::Task<> _save(Trip trip, bool acknowledgingInvalidInvoices);
    QCoro::Task<> _close(const Trip& trip, bool acknowledgingInvalidInvoices);
    QCoro::Task<> _keepInCache(Trip trip);

    HttpApiClient* _api;
    SyncService* _sync;
    // Trip lists asked for so far, and per cached list the request whose
    // answer it holds: an older answer that comes in late is not cached.
    quint64 _tripListRequests = 0;
    QHash<QString, quint64> _cachedTripListRequest;
};

}  // namespace kovalta
