// The trips repository against the real server, seen through a recording proxy.

#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "support/fake_platform.h"
#include "support/loopback_proxy.h"
#include "support/sample_records.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Fixture that starts a real server process and creates a company with one collaborator account.
// It routes the HTTP client through a loopback proxy, so tests can list the exact requests each
// repository call sends. The client acts as the company admin until a test swaps its token.
class TripsAgainstServer : public ::testing::Test {
protected:
    // Order matters here: the server must run before the company and user can be created on it,
    // and the proxy needs the server's port before the client's base URL can point at the proxy.
    void SetUp() override {
        server.start();
        company = server.createCompany(QStringLiteral("Viajes del Sur"));
        ana = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Ana López"));
        proxy = std::make_unique<LoopbackProxy>(server.port());
        client.updateConfig(proxy->baseUrl());
        client.token = company.admin.token;
    }

    // Keys the sample trip by "local-" plus the name, so each creation has a distinct local key.
    // It then sets name, owner and notes, and returns the trip as the repository stored it after
    // the create call.
    Trip newTrip(const QString& nombre, const QString& owner) {
        TripFields f = sampleTrip(QStringLiteral("local-") + nombre).fields();  // each creation its own key
        f.nombre = nombre;
        // Each read must throw, because an answer did arrive, even though the cache could have
        // served it.
        f.usuarioId = owner;
        f.notas = QStringLiteral("Notas de ") + nombre;
        return runTask(trips.createTripAndReturn(Trip::create(f)));
    }
    // Reads one field straight from the server with the admin token, bypassing the repository and
    // its cache. A missing key comes back as an empty string through toString.
    QString onServer(const QString& tripId, const char* key) {
        return server.get(QStringLiteral("/api/v1/trips/") + tripId, company.admin.token)
            .object()
            .value(key)
            .toString();
    }

    // Members are built in declaration order, so the platform exists before everything below it
    // and is destroyed after them.
    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount ana;
    std::unique_ptr<LoopbackProxy> proxy;
    HttpApiClient client;
    SyncService sync;
    // Built last, after the client and sync service whose addresses it keeps. Its cache writes go
    // through the same SyncService the tests read directly.
    HttpTripsRepository trips{&client, &sync};
};

TEST_F(TripsAgainstServer, CachedPerUserAndForAllAndServedWhileTheServerIsStopped) {
    // Two trips for the collaborator and one for the admin, so the per-user list should hold 2 and
    // the all-trips list 3.
    const Trip first = newTrip(QStringLiteral("Monterrey"), ana.id);
    newTrip(QStringLiteral("Puebla"), ana.id);
    newTrip(QStringLiteral("Mérida"), company.admin.id);
    EXPECT_EQ(onServer(first.id(), "notas"), "Notas de Monterrey");

    server.stop();
    // The server is stopped before any list was read, so the all-trips cache is empty and the
    // repository returns an empty list rather than throwing.
    EXPECT_TRUE(runTask(trips.getTrips()).isEmpty()) << "nothing was ever read for all trips";

    server.restart();
    // With the server back, each read fills its own cache entry: the collaborator's list with 2
    // trips and the all-trips list with 3.
    EXPECT_EQ(runTask(trips.getTrips(ana.id)).size(), 2);
    EXPECT_EQ(runTask(trips.getTrips()).size(), 3);
    server.stop();
    const auto anas = runTask(trips.getTrips(ana.id));
    ASSERT_EQ(anas.size(), 2);
    for (const Trip& t : anas) EXPECT_EQ(t.usuarioId(), ana.id);
    EXPECT_EQ(runTask(trips.getTrips()).size(), 3);
    // Stopped again, getTripById still finds the first trip, with its code, among the cached
    // trips.
    EXPECT_EQ(runTask(trips.getTripById(first.id())), first);
    EXPECT_EQ(runTask(trips.getTripById(first.id()))->codigo(), first.codigo());
}

TEST_F(TripsAgainstServer, ClosingPostsToCloseAndAClosedTripGetsAPut) {
    const Trip trip = newTrip(QStringLiteral("Querétaro"), ana.id);
    const QDateTime closedAt = QDateTime::currentDateTime();
    const Trip closed = trip.copyWith(TripStatus::cerrado, closedAt);

    // Remembers how many requests the proxy has seen, so requestLines(mark) lists only the ones
    // this update sends.
    qsizetype mark = proxy->requests().size();
    // The server reports the trip open, so closing reads it first and then posts to the close
    // route.
    runTask(trips.updateTrip(closed));
    EXPECT_EQ(proxy->requestLines(mark),
              (QStringList{"GET /api/v1/trips/" + trip.id(), "POST /api/v1/trips/" + trip.id() + "/close"}));
    EXPECT_EQ(onServer(trip.id(), "estatus"), "cerrado");
    EXPECT_TRUE(runTask(sync.getCachedTrips(ana.id)).at(0).isClosed());

    // Already closed there: the data goes as a PUT, which the server refuses for a closed trip.
    mark = proxy->requests().size();
    // The GET now reports it closed, so the repository sends the data as a PUT instead of posting
    // to close again.
    EXPECT_THROW(runTask(trips.updateTrip(closed)), HttpApiException);
    EXPECT_EQ(proxy->requestLines(mark),
              (QStringList{"GET /api/v1/trips/" + trip.id(), "PUT /api/v1/trips/" + trip.id()}));
}

TEST_F(TripsAgainstServer, ReopeningOnlyWhenTheServerReportsTheTripClosed) {
    const Trip trip = newTrip(QStringLiteral("Tijuana"), ana.id);
    // Active status plus a reopen reason: the repository asks the server first and lets its
    // reported status pick the route.
    const Trip reopened = trip.copyWith(TripStatus::activo, std::nullopt, QStringLiteral("Faltó registrar la caseta"));

    // Open on the server: an ordinary edit.
    qsizetype mark = proxy->requests().size();
    runTask(trips.updateTrip(reopened));
    EXPECT_EQ(proxy->requestLines(mark),
              (QStringList{"GET /api/v1/trips/" + trip.id(), "PUT /api/v1/trips/" + trip.id()}));

    // Closes the trip through the close route, so the next update sees it closed on the server.
    runTask(trips.updateTrip(trip.copyWith(TripStatus::cerrado)));
    mark = proxy->requests().size();
    runTask(trips.updateTrip(reopened));
    EXPECT_EQ(proxy->requestLines(mark),
              (QStringList{"GET /api/v1/trips/" + trip.id(), "POST /api/v1/trips/" + trip.id() + "/reopen"}));
    EXPECT_EQ(onServer(trip.id(), "estatus"), "activo");
    EXPECT_EQ(onServer(trip.id(), "motivo_reapertura"), "Faltó registrar la caseta");
}

TEST_F(TripsAgainstServer, EditsKeepTheNotesAndDeletesAreRaisedWhenRefused) {
    const Trip trip = newTrip(QStringLiteral("León"), ana.id);
    TripFields f = trip.fields();
    f.notas = QStringLiteral("Cambió la fecha de regreso");
    f.fechaFin = QDateTime(QDate(2026, 6, 7), QTime(0, 0));
    // Same id as the created trip, so this is an edit; active with no reason, it goes as a plain
    // PUT.
    runTask(trips.updateTrip(Trip::create(f)));
    EXPECT_EQ(onServer(trip.id(), "notas"), "Cambió la fecha de regreso");
    // Compares only the leading date portion of the stored end date.
    EXPECT_TRUE(onServer(trip.id(), "fecha_fin").startsWith("2026-06-07"));

    // The collaborator closes her own trip, and her delete of the now closed trip is refused.
    client.token = ana.token;
    runTask(trips.updateTrip(trip.copyWith(TripStatus::cerrado)));
    EXPECT_THROW(runTask(trips.deleteTrip(trip.id())), HttpApiException);  // closed
    client.token = company.admin.token;
    // The admin reopens the trip with a reason, and the delete then succeeds; the 404 that follows
    // shows the trip is gone from the server.
    runTask(trips.updateTrip(trip.copyWith(TripStatus::activo, std::nullopt, QStringLiteral("Se reabre para borrar"))));
    runTask(trips.deleteTrip(trip.id()));
    EXPECT_EQ(server.get(QStringLiteral("/api/v1/trips/") + trip.id(), company.admin.token).status, 404);
}

}  // namespace
