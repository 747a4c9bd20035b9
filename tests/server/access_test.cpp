// Which role may call which route, and that a company never reaches another's data.

#include <functional>

#include "server_fixture.h"

namespace kovalta::testing {
namespace {

// The order matches the columns of RouteCase::expected and actorNames, and kActorCount sizes both.
// kAnonymous has no token.
enum Actor { kColaborador, kContador, kAdministrador, kSuperadmin, kAnonymous, kActorCount };

// Two companies with one user of each role in A and an administrator and a collaborator in B.
struct World {
    TestCompany a;
    TestAccount aAccountant;
    TestAccount aWorker;
    TestCompany b;
    TestAccount bWorker;
    QString superadminToken;

    // kAnonymous, like any unlisted value, returns an empty token, so the request goes out
    // unauthenticated and is expected to get 401.
    QString token(Actor actor) const {
        switch (actor) {
        case kColaborador: return aWorker.token;
        case kContador: return aAccountant.token;
        case kAdministrador: return a.admin.token;
        case kSuperadmin: return superadminToken;
        default: return {};
        }
    }
};

// Keeps one World per engine in a function-static map, tagged with the data directory of the
// server that built it. When a server with a different data directory shows up, its database lacks
// the old accounts, so all five accounts and the superadmin token are fetched again. The reference
// stays valid between calls because std::map never moves its elements.
World& worldFor(ServerProcess& s, DatabaseEngine engine) {
    static std::map<DatabaseEngine, std::pair<QString, World>> worlds;
    auto& [owner, world] = worlds[engine];
    if (owner != s.dataDir()) {  // a new server: build the world again
        owner = s.dataDir();
        world.a = s.createCompany(QStringLiteral("Empresa A"));
        world.aAccountant = s.createUser(world.a, QStringLiteral("contador"));
        world.aWorker = s.createUser(world.a, QStringLiteral("colaborador"));
        world.b = s.createCompany(QStringLiteral("Empresa B"));
        world.bWorker = s.createUser(world.b, QStringLiteral("colaborador"));
        world.superadminToken = s.superadmin().token;
    }
    return world;
}

// A fresh collaborator of company A for routes that change or remove their target.
QString freshWorkerOfA(ServerProcess& s, const World& w) { return s.createUser(w.a, QStringLiteral("colaborador")).id; }

using Call = std::function<ApiResponse(ServerProcess&, const World&, const QString& token)>;

// One route under test: a call that receives the actor's token, and the status expected from each
// actor.
struct RouteCase {
    const char* name;
    Call call;
    std::array<int, kActorCount> expected;  // colaborador, contador, administrador, superadmin, no token
};

const QJsonObject kCompanyEdit{{QStringLiteral("nombre"), QStringLiteral("Empresa A")},
                               {QStringLiteral("rfc"), QStringLiteral("EMA010101AB1")},
                               {QStringLiteral("telefono"), QStringLiteral("")},
                               {QStringLiteral("email_contacto"), QStringLiteral("")}};

// The list is rebuilt on every call and used both to count and name the instantiated cases and
// inside each test. An entry's position is its parameter index, so the order must not change
// between calls.
std::vector<RouteCase> routeCases() {
    return {
        {"list_users",
         [](ServerProcess& s, const World&, const QString& t) { return s.get(QStringLiteral("/api/v1/users"), t); },
         {200, 200, 200, 200, 401}},
        {"create_user",
         [](ServerProcess& s, const World& w, const QString& t) {
             // The static counter and the first 8 characters of A's id make every created address
             // different. A repeated address would be answered with a conflict instead of the
             // status under test.
             static int n = 0;
             return s.post(QStringLiteral("/api/v1/users"), t,
                           QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Nuevo")},
                                       {QStringLiteral("email"),
                                        QStringLiteral("tabla%1-%2@pruebas.example").arg(++n).arg(w.a.id.left(8))},
                                       {QStringLiteral("password"), QStringLiteral("clave-123")},
                                       {QStringLiteral("empresa_id"), w.a.id}});
         },
         {403, 403, 201, 201, 401}},
        {"update_coworker",
         [](ServerProcess& s, const World& w, const QString& t) {
             // A collaborator gets 404 and an accountant 403 for the same target. Only the
             // administrator and the superadmin may change it.
             return s.put(QStringLiteral("/api/v1/users/") + freshWorkerOfA(s, w), t,
                          QJsonObject{{QStringLiteral("puesto"), QStringLiteral("Analista")}});
         },
         {404, 403, 200, 200, 401}},
        {"delete_coworker",
         [](ServerProcess& s, const World& w, const QString& t) {
             return s.del(QStringLiteral("/api/v1/users/") + freshWorkerOfA(s, w), t);
         },
         {404, 403, 204, 204, 401}},
        {"read_own_company",
         [](ServerProcess& s, const World&, const QString& t) {
             // The superadmin has no company of its own, so reading or editing companies/me gives
             // 404 rather than 403.
             return s.get(QStringLiteral("/api/v1/companies/me"), t);
         },
         {200, 200, 200, 404, 401}},
        {"edit_own_company",
         [](ServerProcess& s, const World&, const QString& t) {
             return s.put(QStringLiteral("/api/v1/companies/me"), t, kCompanyEdit);
         },
         {403, 403, 200, 404, 401}},
        {"list_companies",
         [](ServerProcess& s, const World&, const QString& t) {
             return s.get(QStringLiteral("/api/v1/superadmin/companies"), t);
         },
         {403, 403, 403, 200, 401}},
        {"create_company",
         [](ServerProcess& s, const World& w, const QString& t) {
             static int n = 0;
             return s.post(QStringLiteral("/api/v1/superadmin/companies"), t,
                           QJsonObject{{QStringLiteral("nombre_empresa"), QStringLiteral("Nueva")},
                                       {QStringLiteral("rfc"), QStringLiteral("NUE010101AB1")},
                                       {QStringLiteral("nombre_admin"), QStringLiteral("Admin")},
                                       {QStringLiteral("email_admin"),
                                        QStringLiteral("nueva%1-%2@pruebas.example").arg(++n).arg(w.a.id.left(8))},
                                       {QStringLiteral("password"), QStringLiteral("clave-123")}});
         },
         {403, 403, 403, 201, 401}},
        {"edit_company",
         [](ServerProcess& s, const World& w, const QString& t) {
             // The edit targets company B, so only the superadmin may reach it.
             return s.put(QStringLiteral("/api/v1/superadmin/companies/") + w.b.id, t, kCompanyEdit);
         },
         {403, 403, 403, 200, 401}},
        {"company_status",
         [](ServerProcess& s, const World& w, const QString& t) {
             // The status is set to "activo", so B stays usable for later tests that sign in as
             // B's users.
             return s.put(QStringLiteral("/api/v1/superadmin/companies/%1/status").arg(w.b.id), t,
                          QJsonObject{{QStringLiteral("estatus"), QStringLiteral("activo")}});
         },
         {403, 403, 403, 200, 401}},
        {"upload",
         [](ServerProcess& s, const World&, const QString& t) {
             // Every signed-in role may upload; only a missing token is refused.
             return s.upload(t, "%PDF-1.4", QStringLiteral("a.pdf"));
         },
         {201, 201, 201, 201, 401}},
    };
}

// The parameter is an engine and an index into routeCases(). SetUp skips an engine that is not
// available. The shared servers are reset once, after the whole suite.
class RoleRouteTable : public ::testing::TestWithParam<std::tuple<DatabaseEngine, size_t>> {
protected:
    void SetUp() override { KOVALTA_SKIP_IF_ENGINE_MISSING(std::get<0>(GetParam())); }
    static void TearDownTestSuite() { SharedServers::reset(); }
};

TEST_P(RoleRouteTable, AnswersTheExpectedStatusForEachRole) {
    const auto [engine, index] = GetParam();
    // The server is shared by all routes of an engine, so worldFor builds the accounts once and
    // every route reuses them.
    ServerProcess& s = SharedServers::get(engine);
    const World& world = worldFor(s, engine);
    const RouteCase route = routeCases()[index];
    static const char* actorNames[] = {"colaborador", "contador", "administrador", "superadmin", "sin token"};
    // Actors are tried in Actor order against the same route. Any status of 400 or above must also
    // carry a non-empty error message.
    for (int actor = 0; actor < kActorCount; ++actor) {
        const ApiResponse response = route.call(s, world, world.token(static_cast<Actor>(actor)));
        EXPECT_EQ(response.status, route.expected[actor]) << actorNames[actor] << ": " << response.body.toStdString();
        if (response.status >= 400) {
            EXPECT_FALSE(response.error().isEmpty()) << actorNames[actor];
        }
    }
}

// 2 engines times 11 routes give 22 tests, each named as the engine's name, "_" and the route
// name, for example with "list_users".
INSTANTIATE_TEST_SUITE_P(Routes, RoleRouteTable,
                         ::testing::Combine(::testing::Values(DatabaseEngine::Sqlite, DatabaseEngine::Postgres),
                                            ::testing::Range<size_t>(0, routeCases().size())),
                         [](const auto& info) {
                             return engineName(std::get<0>(info.param)) + "_" +
                                    routeCases()[std::get<1>(info.param)].name;
                         });

class TenantIsolation : public EngineTest {};

// Runs on the EngineTest server. If that server's data directory differs from the cached one,
// worldFor builds the accounts again.
TEST_P(TenantIsolation, AnAdministratorNeverReachesAnotherCompany) {
    ServerProcess& s = server();
    const World& w = worldFor(s, GetParam());
    const QString admin = w.a.admin.token;

    // Even with inactive users included, every listed user belongs to A.
    for (const QJsonValue& user : s.get(QStringLiteral("/api/v1/users?include_inactive=true"), admin).array())
        EXPECT_EQ(user[QStringLiteral("empresa_id")].toString(), w.a.id);
    // Ids taken from B, and guessed ones, look the same: not found.
    for (const QString& id : {w.b.admin.id, w.bWorker.id, QStringLiteral("00000000-0000-4000-8000-000000000000")}) {
        // Update and delete of B's users answer 404, exactly as for an id that does not exist, so
        // the answer does not show whether the id exists elsewhere.
        EXPECT_EQ(
            s.put(QStringLiteral("/api/v1/users/") + id, admin, QJsonObject{{QStringLiteral("activo"), false}}).status,
            404);
        EXPECT_EQ(s.del(QStringLiteral("/api/v1/users/") + id, admin).status, 404);
    }
    const ApiResponse planted =
        s.post(QStringLiteral("/api/v1/users"), admin,
               QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Infiltrado")},
                           {QStringLiteral("email"), QStringLiteral("infiltrado@pruebas.example")},
                           {QStringLiteral("password"), QStringLiteral("clave-123")},
                           {QStringLiteral("empresa_id"), w.b.id}});
    // Naming B's empresa_id when creating a user is refused with 403 rather than quietly creating
    // the user in A.
    EXPECT_EQ(planted.status, 403);
    // Moving one's own user into B is refused as well.
    const TestAccount mover = s.createUser(w.a, QStringLiteral("colaborador"));
    EXPECT_EQ(
        s.put(QStringLiteral("/api/v1/users/") + mover.id, admin, QJsonObject{{QStringLiteral("empresa_id"), w.b.id}})
            .status,
        403);
    // After all these attempts, the administrator's own company is still A.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/companies/me"), admin).object()[QStringLiteral("id")].toString(), w.a.id);
    // B is untouched.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), w.bWorker.token).status, 200);
    // B keeps its administrator and its collaborator: 2 users, because the planted user and the
    // moved user were both refused.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), w.b.admin.token).array().size(), 2);
}

KOVALTA_ON_BOTH_ENGINES(TenantIsolation);

}  // namespace
}  // namespace kovalta::testing
