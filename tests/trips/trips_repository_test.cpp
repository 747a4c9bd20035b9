/*
 * Exercises HttpTripsRepository against a scripted server that answers from a queue and records
 * every request. The tests check which requests each call sends and with what body, and when the
 * SyncService cache is written or read. serverDown points the client at a port nobody listens on,
 * so calls get no answer; only then do cached lists stand in. Any answer the server did give,
 * errors and unreadable lists included, comes out as an exception. Answers are used in enqueue
 * order, so each test queues them before the call that consumes them.
 */
#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/scripted_server.h"
#include "support/widget_driver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Builds one trip as the server sends it, as compact JSON. Only id, status and owner vary; every
// trip shares the same code and budget.
QByteArray serverTrip(const QString& id, const QString& estatus = QStringLiteral("activo"),
                      const QString& usuarioId = QStringLiteral("u1")) {
    return QJsonDocument(QJsonObject{{"id", id},
                                     {"nombre", "Viaje " + id},
                                     {"presupuesto_asignado", 5000},
                                     {"fecha_inicio", "2026-06-01"},
                                     {"fecha_fin", "2026-06-05"},
                                     {"usuario_id", usuarioId},
                                     {"estatus", estatus},
                                     {"codigo", "VIA-2026-000001"},
                                     {"created_at", "2026-05-20T09:00:00Z"},
                                     {"updated_at", "2026-05-20T09:00:00Z"}})
        .toJson(QJsonDocument::Compact);
}

class TripsRepositoryTest : public ::testing::Test {
protected:
    // Points the client at the scripted server for every test; serverDown later repoints it.
    TripsRepositoryTest() { client.updateConfig(server.baseUrl()); }

    // Nothing listens on the chosen loopback port, so requests fail to connect. The scripted
    // server keeps its record of earlier requests.
    void serverDown() { client.updateConfig(QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort())); }
    QStringList sent() const {
        QStringList lines;
        // Each request becomes "METHOD target" in arrival order, so whole sequences can be
        // compared at once.
        for (const ReceivedRequest& r : server.requests()) lines << QString::fromLatin1(r.method + ' ' + r.target);
        return lines;
    }
    // An empty or non-object body parses to an empty QJsonObject.
    QJsonObject bodyOf(int index) const { return QJsonDocument::fromJson(server.requests().at(index).body).object(); }

    FakePlatform platform;
    ScriptedServer server;
    HttpApiClient client;
    SyncService sync;
    // Declared after the client and sync service, which are therefore built before it takes their
    // addresses.
    HttpTripsRepository repository{&client, &sync};
};

TEST_F(TripsRepositoryTest, TripsServedFromTheCacheOfTheSameUserWhenTheServerIsDown) {
    // The first queued answer goes to the user-filtered read (2 trips) and the second to the
    // all-trips read (1 trip), matching call order.
    server.enqueue(ScriptedAnswer::json(200, "[" + serverTrip("V1") + "," + serverTrip("V2") + "]"));
    server.enqueue(ScriptedAnswer::json(200, "[" + serverTrip("V3", "activo", "u2") + "]"));
    EXPECT_EQ(runTask(repository.getTrips(QStringLiteral("u1"))).size(), 2);
    EXPECT_EQ(runTask(repository.getTrips()).size(), 1);
    // A filtered read adds usuario_id as a query; the unfiltered read sends none.
    EXPECT_EQ(sent(), (QStringList{"GET /api/v1/trips?usuario_id=u1", "GET /api/v1/trips"}));

    serverDown();
    const auto mine = runTask(repository.getTrips(QStringLiteral("u1")));
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].codigo(), "VIA-2026-000001");
    EXPECT_EQ(runTask(repository.getTrips()), QList<Trip>{sampleTrip("V3")});
    // u9 was never read, so its cache entry is empty and an empty list comes back rather than an
    // error.
    EXPECT_TRUE(runTask(repository.getTrips(QStringLiteral("u9"))).isEmpty());  // never read before
}

TEST_F(TripsRepositoryTest, AListAnsweredAfterANewerOneDoesNotReplaceItInTheCache) {
    // The older answer is held until released, so the second read overtakes it.
    server.enqueue(ScriptedAnswer::json(200, "[" + serverTrip("OLD") + "]").heldAs("older"));
    server.enqueue(ScriptedAnswer::json(200, "[" + serverTrip("NEW") + "]"));
    std::optional<QList<Trip>> older;
    // The lambda captures nothing and takes its targets as parameters, which the coroutine frame
    // keeps. It is started without being awaited, so this read stays pending while the test goes
    // on.
    auto load = [](HttpTripsRepository* r, std::optional<QList<Trip>>* into) -> QCoro::Task<> {
        *into = co_await r->getTrips(QStringLiteral("u1"));
    };
    load(&repository, &older);
    // Waits until the held request has arrived, so the next read's request is the second one and
    // gets the NEW answer.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(runTask(repository.getTrips(QStringLiteral("u1"))), QList<Trip>{sampleTrip("NEW")});
    server.answerHeld("older");
    ASSERT_TRUE(waitFor([&] { return older.has_value(); }));
    EXPECT_EQ(*older, QList<Trip>{sampleTrip("OLD")}) << "its caller still gets what it asked for";

    serverDown();
    // With no answer, the cache still holds NEW: the late OLD answer went to its caller but did
    // not overwrite the newer list.
    EXPECT_EQ(runTask(repository.getTrips(QStringLiteral("u1"))), QList<Trip>{sampleTrip("NEW")});
}

// What the server answered, an error or a list it cannot be read as, is told as
// it is: the cached lists stand in only when no answer came.
struct GivenAnswer {
    // Used as the instantiated case's name.
    const char* name;
    int status;
    const char* body;
};

class TripsRepositoryAnswers : public TripsRepositoryTest, public ::testing::WithParamInterface<GivenAnswer> {
protected:
    // Enqueues the raw status and body as given, so the body need not be JSON.
    void answer() { server.enqueue(ScriptedAnswer::http(GetParam().status, GetParam().body)); }
};

TEST_P(TripsRepositoryAnswers, AnAnswerTheServerGaveIsShownInsteadOfTheCache) {
    // Primes the cache for u1, for all trips and for V1's expenses, so a fallback would have
    // something to return.
    runTask(sync.saveCachedTrips({sampleTrip("V1")}, QStringLiteral("u1")));
    runTask(sync.saveCachedTrips({sampleTrip("V1")}));
    runTask(sync.saveCachedExpenses("V1", {sampleExpense("A", 10, "V1")}));
    answer();
    EXPECT_THROW(runTask(repository.getTrips(QStringLiteral("u1"))), AppError);
    answer();
    EXPECT_THROW(runTask(repository.getTrips()), AppError);
    // Only the 500, 502 and 403 cases go on to the single-trip and expense-count reads.
    if (GetParam().status == 200) return;  // the other reads take any 2xx answer as it comes
    answer();
    EXPECT_THROW(runTask(repository.getTripById("V1")), AppError);
    answer();
    EXPECT_THROW(runTask(repository.getExpensesCountForTrip("V1")), AppError);
}

// Three 200 bodies that are not a readable trip list (an object, a trip missing fields, bare
// numbers) and three error statuses, one with an HTML page. The lambda turns each name into the
// test's name.
INSTANTIATE_TEST_SUITE_P(Cases, TripsRepositoryAnswers,
                         ::testing::Values(GivenAnswer{"an_object", 200, R"({"trips":[]})"},
                                           GivenAnswer{"an_unreadable_trip", 200, R"([{"id":"V3"}])"},
                                           GivenAnswer{"numbers", 200, "[1]"},
                                           GivenAnswer{"server_error", 500, R"({"error":"falla"})"},
                                           GivenAnswer{"gateway_page", 502, "<html><body>Bad Gateway</body></html>"},
                                           GivenAnswer{"forbidden", 403, R"({"error":"Sin permiso"})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TripsRepositoryTest, WithoutAnAnswerTheCachedListsStandIn) {
    runTask(sync.saveCachedTrips({sampleTrip("V1")}, QStringLiteral("u1")));
    runTask(sync.saveCachedTrips({sampleTrip("V1"), sampleTrip("V2", "u2")}));
    runTask(sync.saveCachedExpenses("V1", {sampleExpense("A", 10, "V1")}));
    server.enqueue(ScriptedAnswer::json(404, R"({"error":"No se encontró el viaje."})"));
    // A 404 is read as the trip being gone: no trip comes back, even though V1 is cached.
    EXPECT_FALSE(runTask(repository.getTripById("V1"))) << "a trip the server no longer has is gone";

    serverDown();
    EXPECT_EQ(runTask(repository.getTrips(QStringLiteral("u1"))), QList<Trip>{sampleTrip("V1")});
    EXPECT_EQ(runTask(repository.getTrips()).size(), 2);
    // V2 is found in the all-trips cache with its owner u2; the expense count comes from the one
    // cached expense.
    EXPECT_EQ(runTask(repository.getTripById("V2")), sampleTrip("V2", "u2"));
    EXPECT_EQ(runTask(repository.getExpensesCountForTrip("V1")), 1);
}

TEST_F(TripsRepositoryTest, TripByIdIsCachedForItsOwnerAndFoundInAllTripsWhenDown) {
    server.enqueue(ScriptedAnswer::json(200, serverTrip("V1", "cerrado", "u5")));
    const auto trip = runTask(repository.getTripById("V1"));
    ASSERT_TRUE(trip);
    EXPECT_TRUE(trip->isClosed());
    // A fetched trip is also cached under its owner's list, here u5.
    EXPECT_EQ(runTask(sync.getCachedTrips(QStringLiteral("u5"))).size(), 1);

    server.enqueue(ScriptedAnswer::json(200, "null"));
    // A "null" body answers with no trip.
    EXPECT_FALSE(runTask(repository.getTripById("V1")));

    runTask(sync.saveCachedTrips({sampleTrip("V7")}));
    serverDown();
    EXPECT_EQ(runTask(repository.getTripById("V7")), sampleTrip("V7"));
    // V1 was cached only under u5, and with no answer getTripById looks only at the all-trips
    // list, where V7 was saved.
    EXPECT_FALSE(runTask(repository.getTripById("V1")));  // only the list of all trips is looked at
}

TEST_F(TripsRepositoryTest, CreateSendsTheTripWithItsNotesAndCachesTheAnswer) {
    TripFields f = sampleTrip("local").fields();
    f.notas = QStringLiteral("Llevar factura del hotel");
    f.origen = QStringLiteral("CDMX");
    server.enqueue(ScriptedAnswer::json(201, serverTrip("V9")));

    const Trip stored = runTask(repository.createTripAndReturn(Trip::create(f)));
    EXPECT_EQ(stored.id(), "V9");
    EXPECT_EQ(sent(), QStringList{"POST /api/v1/trips"});
    // The body carries every field, destino as null when unset, and no id. The name shows how
    // sampleTrip names the key "local".
    EXPECT_EQ(bodyOf(0), (QJsonObject{{"nombre", "Viaje local"},
                                      {"presupuesto_asignado", 5000},
                                      {"fecha_inicio", "2026-06-01"},
                                      {"fecha_fin", "2026-06-05"},
                                      {"usuario_id", "u1"},
                                      {"origen", "CDMX"},
                                      {"destino", QJsonValue::Null},
                                      {"notas", "Llevar factura del hotel"},
                                      {"ambito", "nacional"},
                                      {"dentro_50km", false}}));
    // The trip as the server returned it, with id V9 and owner u1, is what gets cached for u1.
    EXPECT_EQ(runTask(sync.getCachedTrips(QStringLiteral("u1"))), QList<Trip>{stored});

    // A 201 whose body is not a trip object fails with a FormatError carrying this message.
    server.enqueue(ScriptedAnswer::json(201, "[]"));
    try {
        runTask(repository.createTripAndReturn(Trip::create(f)));
        ADD_FAILURE() << "se esperaba un error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "La respuesta al crear el viaje no contiene sus datos.");
    }
}

// One update scenario: the status sent, an optional reopen reason, what the server reports, and
// the request lines expected.
struct UpdateCase {
    const char* name;
    TripStatus given;
    const char* motivo;
    const char* onServer;  // status the server reports; empty: not asked
    QStringList expected;
};

class TripUpdate : public TripsRepositoryTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(TripUpdate, ChoosesBetweenCloseReopenAndPut) {
    const UpdateCase& c = GetParam();
    TripFields f = sampleTrip("V1").fields();
    f.estatus = c.given;
    // Checks the first character: an empty string means no reopen reason is set.
    if (*c.motivo) f.motivoReapertura = QString::fromUtf8(c.motivo);
    f.notas = QStringLiteral("notas nuevas");
    // The GET answer is queued only when the case expects the status to be asked; the "{}" that
    // follows always answers the write.
    if (*c.onServer) server.enqueue(ScriptedAnswer::json(200, serverTrip("V1", QString::fromLatin1(c.onServer))));
    server.enqueue(ScriptedAnswer::json(200, "{}"));

    runTask(repository.updateTrip(Trip::create(f)));
    EXPECT_EQ(sent(), c.expected);
    const QJsonObject last = bodyOf(static_cast<int>(server.requestCount()) - 1);
    // A PUT carries the edited fields without usuario_id, a reopen carries only the reason, and a
    // close carries an empty body.
    if (c.expected.last().startsWith("PUT")) {
        EXPECT_FALSE(last.contains("usuario_id"));
        EXPECT_EQ(last.value("notas").toString(), "notas nuevas");
        EXPECT_EQ(last.value("nombre").toString(), "Viaje V1");
    } else if (c.expected.last().endsWith("/reopen")) {
        EXPECT_EQ(last, (QJsonObject{{"motivo", "Faltó un comprobante"}}));
    } else {
        EXPECT_TRUE(server.requests().last().body.isEmpty());
    }
    // In every case the u1 cache afterwards holds the one trip with the status that was sent.
    const auto cachedTrips = runTask(sync.getCachedTrips(QStringLiteral("u1")));
    ASSERT_EQ(cachedTrips.size(), 1);
    EXPECT_EQ(cachedTrips[0].estatus(), c.given);
}

// Across these cases, a GET comes first only when the trip is closed or carries a reopen reason. A
// plain active edit with no reason goes straight to PUT.
INSTANTIATE_TEST_SUITE_P(Cases, TripUpdate,
                         ::testing::Values(UpdateCase{"closing_an_open_trip",
                                                      TripStatus::cerrado,
                                                      "",
                                                      "activo",
                                                      {"GET /api/v1/trips/V1", "POST /api/v1/trips/V1/close"}},
                                           UpdateCase{"closing_a_trip_already_closed",
                                                      TripStatus::cerrado,
                                                      "",
                                                      "cerrado",
                                                      {"GET /api/v1/trips/V1", "PUT /api/v1/trips/V1"}},
                                           UpdateCase{"reopening_a_closed_trip",
                                                      TripStatus::activo,
                                                      "Faltó un comprobante",
                                                      "cerrado",
                                                      {"GET /api/v1/trips/V1", "POST /api/v1/trips/V1/reopen"}},
                                           UpdateCase{"reopening_an_open_trip",
                                                      TripStatus::activo,
                                                      "Faltó un comprobante",
                                                      "activo",
                                                      {"GET /api/v1/trips/V1", "PUT /api/v1/trips/V1"}},
                                           UpdateCase{"editing", TripStatus::activo, "", "", {"PUT /api/v1/trips/V1"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TripsRepositoryTest, WriteFailuresAreRaisedAndLeaveTheCache) {
    runTask(sync.saveCachedTrips({sampleTrip("V1")}, QStringLiteral("u1")));
    server.enqueue(ScriptedAnswer::json(409, R"({"error":"El viaje está cerrado"})"));
    try {
        // Active with no reason, so this goes straight to a PUT, which the queued 409 refuses.
        runTask(repository.updateTrip(sampleTrip("V1").copyWith(TripStatus::activo, std::nullopt, std::nullopt,
                                                                QDateTime(QDate(2026, 6, 9), QTime(8, 0)))));
        ADD_FAILURE() << "se esperaba un error";
    } catch (const HttpApiException& e) {
        EXPECT_EQ(e.statusCode(), 409);
        // The error text is the server's message after a "Bad state: " prefix.
        EXPECT_EQ(e.toString(), "Bad state: El viaje está cerrado");
    }
    // The failed write left the cached trip as it was, with its updatedAt unchanged.
    EXPECT_EQ(runTask(sync.getCachedTrips(QStringLiteral("u1"))).at(0).updatedAt(), sampleTrip("V1").updatedAt());

    server.enqueue(ScriptedAnswer::json(404, R"({"error":"Viaje no encontrado"})"));
    EXPECT_THROW(runTask(repository.deleteTrip("V1")), HttpApiException);
    serverDown();
    // With no server, the delete fails as a NetworkError rather than an HttpApiException. The sent
    // list shows only two requests because this one never arrived.
    EXPECT_THROW(runTask(repository.deleteTrip("V1")), NetworkError);
    EXPECT_EQ(sent(), (QStringList{"PUT /api/v1/trips/V1", "DELETE /api/v1/trips/V1"}));
}

TEST_F(TripsRepositoryTest, ExpenseCountFromTheServerOrTheCache) {
    server.enqueue(ScriptedAnswer::json(200, "[" + serverExpenseJson("G1") + "," + serverExpenseJson("G2") + "]"));
    // An object instead of a list counts as zero expenses, unlike trip lists, which throw on it.
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    EXPECT_EQ(runTask(repository.getExpensesCountForTrip("T1")), 2);
    EXPECT_EQ(runTask(repository.getExpensesCountForTrip("T1")), 0);

    runTask(sync.saveCachedExpenses("T1", {sampleExpense("A"), sampleExpense("B"), sampleExpense("C")}));
    serverDown();
    // With no answer, the count comes from the three cached expenses.
    EXPECT_EQ(runTask(repository.getExpensesCountForTrip("T1")), 3);
}

TEST_F(TripsRepositoryTest, IdsStayOnePathSegment) {
    server.enqueue(ScriptedAnswer::json(204, ""));
    runTask(repository.deleteTrip(QStringLiteral("V1/expenses?x=1")));
    // The id is percent-encoded, so the slash, ? and = stay inside one path segment; a 204 with an
    // empty body is accepted.
    EXPECT_EQ(sent(), QStringList{"DELETE /api/v1/trips/V1%2Fexpenses%3Fx%3D1"});
}

}  // namespace
