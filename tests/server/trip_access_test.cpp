// Who may act on a trip and its expenses: its owner, an accountant or
// administrator of its company, a superadmin; never another company.

#include <functional>

#include "server_fixture.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

// The actors come in the order used by RouteCase::expected and by the names printed on failure;
// kActorCount sizes that array and bounds the loop over actors.
enum Actor { kOwner, kAccountant, kAdministrator, kSuperadmin, kOtherCompanyAdmin, kActorCount };

// Holds the accounts shared by every route case on one server: a company with its admin, a
// collaborator who owns the trips, an accountant, a second company and a superadmin token.
struct TripWorld {
    TestCompany company;
    TestAccount owner;
    TestAccount accountant;
    TestCompany other;
    QString superadminToken;

    // Maps an Actor to its bearer token; any value past kSuperadmin, kOtherCompanyAdmin included,
    // falls to the other company's admin.
    QString token(int actor) const {
        switch (actor) {
        case kOwner: return owner.token;
        case kAccountant: return accountant.token;
        case kAdministrator: return company.admin.token;
        case kSuperadmin: return superadminToken;
        default: return other.admin.token;
        }
    }
};

// Builds the world once per engine and reuses it while the server's data folder stays the same;
// when SharedServers hands out a new server, the different dataDir makes it build again, since the
// old accounts do not exist there. The returned reference points into a static std::map, whose
// entries stay in place as others are added.
const TripWorld& tripWorld(ServerProcess& s, DatabaseEngine engine) {
    static std::map<DatabaseEngine, std::pair<QString, TripWorld>> worlds;
    auto& [owner, world] = worlds[engine];
    if (owner != s.dataDir()) {
        owner = s.dataDir();
        world.company = s.createCompany(QStringLiteral("Permisos de viajes"));
        world.owner = s.createUser(world.company, QStringLiteral("colaborador"));
        world.accountant = s.createUser(world.company, QStringLiteral("contador"));
        world.other = s.createCompany(QStringLiteral("Otra empresa"));
        world.superadminToken = s.superadmin().token;
    }
    return world;
}

// Each call gets a fresh trip of the owner (with one expense), so routes that change it do not interfere.
struct Fixture {
    QString trip;
    QString expense;
};

Fixture freshTrip(ServerProcess& s, const TripWorld& w, bool closed = false) {
    Fixture f;
    f.trip = idOf(createTrip(s, w.owner.token, QStringLiteral("Viaje de la tabla")));
    f.expense = idOf(createExpense(s, w.owner.token, f.trip, expenseBody(120)));
    // The close request's status is not checked; the reopen_trip case depends on it having
    // succeeded.
    if (closed) s.post(QStringLiteral("/api/v1/trips/%1/close").arg(f.trip), w.owner.token);
    return f;
}

struct RouteCase {
    const char* name;
    // call receives the actor's token and builds its own fresh trip, so a route that deletes or
    // closes its target leaves nothing behind that affects the next actor.
    std::function<ApiResponse(ServerProcess&, const TripWorld&, const QString&)> call;
    std::array<int, kActorCount> expected;  // owner, accountant, administrator, superadmin, other company's admin
};

// The vector is rebuilt on every call, and test names and parameters index into it, so the order
// of its entries must stay the same from call to call.
std::vector<RouteCase> cases() {
    const QString trips = QStringLiteral("/api/v1/trips/");
    return {
        {"read_trip",
         [trips](ServerProcess& s, const TripWorld& w, const QString& t) {
             // Another company's admin gets 404, not 403, on every route in this table.
             return s.get(trips + freshTrip(s, w).trip, t);
         },
         {200, 200, 200, 200, 404}},
        {"edit_trip",
         [trips](ServerProcess& s, const TripWorld& w, const QString& t) {
             return s.put(trips + freshTrip(s, w).trip, t, tripBody(QStringLiteral("Editado")));
         },
         {200, 200, 200, 200, 404}},
        {"delete_trip",
         [trips](ServerProcess& s, const TripWorld& w, const QString& t) {
             return s.del(trips + freshTrip(s, w).trip, t);
         },
         {204, 204, 204, 204, 404}},
        {"close_trip",
         [trips](ServerProcess& s, const TripWorld& w, const QString& t) {
             return s.post(trips + freshTrip(s, w).trip + QStringLiteral("/close"), t);
         },
         {200, 200, 200, 200, 404}},
        {"reopen_trip",
         [trips](ServerProcess& s, const TripWorld& w, const QString& t) {
             // Reopening needs a closed trip, hence freshTrip with closed set to true; only the
             // administrator and the superadmin may reopen, while the owner and the accountant get
             // 403.
             return s.post(trips + freshTrip(s, w, true).trip + QStringLiteral("/reopen"), t,
                           QJsonObject{{QStringLiteral("motivo"), QStringLiteral("Corrección de montos")}});
         },
         {403, 403, 200, 200, 404}},
        {"list_expenses",
         [trips](ServerProcess& s, const TripWorld& w, const QString& t) {
             return s.get(trips + freshTrip(s, w).trip + QStringLiteral("/expenses"), t);
         },
         {200, 200, 200, 200, 404}},
        {"add_expense",
         [trips](ServerProcess& s, const TripWorld& w, const QString& t) {
             return s.post(trips + freshTrip(s, w).trip + QStringLiteral("/expenses"), t, expenseBody(80));
         },
         {201, 201, 201, 201, 404}},
        {"edit_expense",
         [](ServerProcess& s, const TripWorld& w, const QString& t) {
             return s.put(QStringLiteral("/api/v1/expenses/") + freshTrip(s, w).expense, t, expenseBody(90));
         },
         {200, 200, 200, 200, 404}},
        {"delete_expense",
         [](ServerProcess& s, const TripWorld& w, const QString& t) {
             return s.del(QStringLiteral("/api/v1/expenses/") + freshTrip(s, w).expense, t);
         },
         {204, 204, 204, 204, 404}},
    };
}

class TripRouteTable : public ::testing::TestWithParam<std::tuple<DatabaseEngine, size_t>> {
protected:
    // The parameter pairs an engine with an index into cases(); SetUp skips when that engine is
    // missing, and the shared servers are reset once the whole suite has finished.
    void SetUp() override { KOVALTA_SKIP_IF_ENGINE_MISSING(std::get<0>(GetParam())); }
    static void TearDownTestSuite() { SharedServers::reset(); }
};

TEST_P(TripRouteTable, AnswersTheExpectedStatusForEachActor) {
    const auto [engine, index] = GetParam();
    ServerProcess& s = SharedServers::get(engine);
    const TripWorld& world = tripWorld(s, engine);
    // The case is copied out because cases() returns a temporary vector.
    const RouteCase route = cases()[index];
    static const char* names[] = {"dueño", "contador", "administrador", "superadmin", "admin de otra empresa"};
    for (int actor = 0; actor < kActorCount; ++actor) {
        // Each actor's call creates its own trip, so every route case makes five trips.
        const ApiResponse response = route.call(s, world, world.token(actor));
        EXPECT_EQ(response.status, route.expected[actor]) << names[actor] << ": " << response.body.toStdString();
    }
}

// Every case runs on both engines, and each test name joins the engine name and the case name with
// an underscore.
INSTANTIATE_TEST_SUITE_P(Routes, TripRouteTable,
                         ::testing::Combine(::testing::Values(DatabaseEngine::Sqlite, DatabaseEngine::Postgres),
                                            ::testing::Range<size_t>(0, cases().size())),
                         [](const auto& info) {
                             return engineName(std::get<0>(info.param)) + "_" + cases()[std::get<1>(info.param)].name;
                         });

class TripIsolation : public EngineTest {};

TEST_P(TripIsolation, AnotherCompanyCannotSeeOrTouchTripsExpensesOrReceipts) {
    ServerProcess& s = server();
    const TripWorld& w = tripWorld(s, GetParam());
    // The owner's trip, with its single expense of 120, is what the end of the test checks has not
    // changed.
    const Fixture f = freshTrip(s, w);
    const QString intruder = w.other.admin.token;
    // The other company's admin lists no trips at all, and filtering by the first company's owner
    // gives none either.
    EXPECT_TRUE(s.get(QStringLiteral("/api/v1/trips"), intruder).array().isEmpty());
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/trips?usuario_id=") + w.owner.id, intruder).array().size(), 0);
    // A trip of their own cannot borrow a receipt uploaded by the first company.
    const QString receipt =
        s.upload(w.owner.token, "factura", QStringLiteral("factura.xml")).object()[QStringLiteral("url")].toString();
    const QString ownTrip = idOf(createTrip(s, intruder, QStringLiteral("Propio")));
    QJsonObject borrowing = expenseBody(10);
    borrowing[QStringLiteral("ruta_archivo_xml")] = receipt;
    // Naming the first company's receipt URL in an expense on the intruder's own trip must be
    // refused with 400.
    EXPECT_EQ(s.post(QStringLiteral("/api/v1/trips/%1/expenses").arg(ownTrip), intruder, borrowing).status, 400);
    // Nothing of the first company changed.
    const QJsonArray expenses = s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(f.trip), w.owner.token).array();
    ASSERT_EQ(expenses.size(), 1);
    // The amount is still the 120 that freshTrip set.
    EXPECT_EQ(expenses[0][QStringLiteral("monto")].toDouble(), 120);
}

KOVALTA_ON_BOTH_ENGINES(TripIsolation);

}  // namespace
}  // namespace kovalta::testing
