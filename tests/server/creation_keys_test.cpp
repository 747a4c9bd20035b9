// Trips and users created with an Idempotency-Key: a repeat (its answer was
// lost) is answered what the first request was, and stores nothing new.

#include <QSet>
#include <atomic>
#include <thread>
#include <vector>

#include "server_fixture.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

struct CreationKind {
    const char* name;
    const char* path;
    // A valid body; `n` makes it differ from the others of a test.
    QJsonObject (*body)(int n);
    // A body the server refuses with 400.
    QJsonObject (*refused)();
    // How many records of this kind carry the test's mark, as the admin lists them.
    int (*stored)(const ServerProcess& s, const QString& adminToken, const QString& mark);
};

// Prefix that begins every trip name and user address built from the table; the stored() counters
// count only records whose name or address starts with it.
const QString kMark = QStringLiteral("clave-");

// `n` is appended to the mark, so n = 2 gives a trip named "clave-2".
QJsonObject tripWith(int n) { return tripBody(kMark + QString::number(n)); }
// A name of only spaces; the refused-create test expects the server to answer it with 400.
QJsonObject tripRefused() { return tripBody(QStringLiteral("   ")); }
// Counts, among the trips the server lists for `token`, those whose name starts with `mark`.
int tripsStored(const ServerProcess& s, const QString& token, const QString& mark) {
    int count = 0;
    for (const QJsonValue& trip : s.get(QStringLiteral("/api/v1/trips"), token).array())
        if (trip[QStringLiteral("nombre")].toString().startsWith(mark)) ++count;
    return count;
}

QJsonObject userWith(int n) {
    static std::atomic<int> made{0};  // addresses are unique on the whole server
    return {{QStringLiteral("nombre"), QStringLiteral("Persona %1").arg(n)},
            {QStringLiteral("email"), QStringLiteral("%1%2.%3@ejemplo.mx").arg(kMark).arg(n).arg(++made)},
            {QStringLiteral("password"), QStringLiteral("clave-1234")},
            {QStringLiteral("rol"), QStringLiteral("colaborador")}};
}
// Starts from a valid body and breaks only the address, so the 400 can come from nothing but the
// missing "@".
QJsonObject userRefused() {
    QJsonObject body = userWith(0);
    body[QStringLiteral("email")] = QStringLiteral("sin-arroba");
    return body;
}
// The query also asks for inactive users, so every user made with the mark is counted.
int usersStored(const ServerProcess& s, const QString& token, const QString& mark) {
    int count = 0;
    for (const QJsonValue& user : s.get(QStringLiteral("/api/v1/users?include_inactive=true"), token).array())
        if (user[QStringLiteral("email")].toString().startsWith(mark)) ++count;
    return count;
}

// The table rows: the function names decay to the pointers CreationKind holds.
const CreationKind kTrip{"trip", "/api/v1/trips", tripWith, tripRefused, tripsStored};
const CreationKind kUser{"user", "/api/v1/users", userWith, userRefused, usersStored};

class CreationKeys : public ::testing::TestWithParam<std::tuple<DatabaseEngine, CreationKind>> {
protected:
    // Skips before the shared server is touched. Each test makes a company with a new number, so
    // stored(), which counts through that company's admin, sees only this test's records.
    void SetUp() override {
        KOVALTA_SKIP_IF_ENGINE_MISSING(engine());
        company = server().createCompany(QStringLiteral("Claves %1").arg(++companies));
    }
    // Runs once after the whole suite, so the tests of the suite share the servers
    // SharedServers::get hands out.
    static void TearDownTestSuite() { SharedServers::reset(); }

    DatabaseEngine engine() const { return std::get<0>(GetParam()); }
    const CreationKind& kind() const { return std::get<1>(GetParam()); }
    ServerProcess& server() { return SharedServers::get(engine()); }
    // Every create through the fixture sends the Idempotency-Key header along with the body.
    ApiResponse create(const QString& token, const QJsonObject& body, const QByteArray& key) {
        return server().request("POST", QString::fromLatin1(kind().path), token, body, {{"Idempotency-Key", key}});
    }
    int stored() { return kind().stored(server(), company.admin.token, kMark); }

    // Shared by every instantiation of the suite, so company names do not repeat within one run.
    static inline int companies = 0;
    TestCompany company;
};

TEST_P(CreationKeys, ARepeatIsAnsweredTheFirstResultAndStoresNothing) {
    const QByteArray key = "6f1c2a3b-0000-4000-8000-00000000a001";
    const ApiResponse first = create(company.admin.token, kind().body(1), key);
    ASSERT_EQ(first.status, 201) << first.body.toStdString();
    // The first, real creation carries no replay header; only the answers that repeat it do.
    EXPECT_TRUE(first.header("Idempotent-Replayed").isEmpty());

    // The form may have changed before the retry: the first result still stands.
    for (const QJsonObject& body : {kind().body(1), kind().body(2)}) {
        const ApiResponse again = create(company.admin.token, body, key);
        EXPECT_EQ(again.status, 201) << again.body.toStdString();
        EXPECT_EQ(again.object(), first.object());
        EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
    }
    EXPECT_EQ(stored(), 1);

    // Without a key, or with another, every request creates.
    ASSERT_EQ(server().post(QString::fromLatin1(kind().path), company.admin.token, kind().body(3)).status, 201);
    ASSERT_EQ(create(company.admin.token, kind().body(4), "otra-clave").status, 201);
    EXPECT_EQ(stored(), 3);
}

// A refused first attempt must not hold the key: the same key then creates (no replay header), and
// a third request replays that second answer.
TEST_P(CreationKeys, ARefusedCreateLeavesTheKeyFreeForTheCorrectedRetry) {
    const QByteArray key = "6f1c2a3b-0000-4000-8000-00000000a002";
    EXPECT_EQ(create(company.admin.token, kind().refused(), key).status, 400);
    const ApiResponse corrected = create(company.admin.token, kind().body(1), key);
    ASSERT_EQ(corrected.status, 201) << corrected.body.toStdString();
    EXPECT_TRUE(corrected.header("Idempotent-Replayed").isEmpty());
    EXPECT_EQ(create(company.admin.token, kind().body(1), key).object(), corrected.object());
    EXPECT_EQ(stored(), 1);
}

TEST_P(CreationKeys, KeysBelongToTheirCallerAndKind) {
    const QByteArray key = "6f1c2a3b-0000-4000-8000-00000000a003";
    const ApiResponse mine = create(company.admin.token, kind().body(1), key);
    ASSERT_EQ(mine.status, 201);
    // A colleague who sends the same key gets a record of their own, never the first answer.
    const TestAccount colleague = server().createUser(company, QStringLiteral("administrador"));
    const ApiResponse theirs = create(colleague.token, kind().body(2), key);
    ASSERT_EQ(theirs.status, 201) << theirs.body.toStdString();
    EXPECT_NE(idOf(theirs.object()), idOf(mine.object()));
    EXPECT_EQ(stored(), 2);
    // The same key for the other kind of record creates that record.
    const CreationKind& other = std::string(kind().name) == "trip" ? kUser : kTrip;
    const ApiResponse otherKind = server().request("POST", QString::fromLatin1(other.path), company.admin.token,
                                                   other.body(3), {{"Idempotency-Key", key}});
    EXPECT_EQ(otherKind.status, 201) << otherKind.body.toStdString();
    EXPECT_NE(idOf(otherKind.object()), idOf(mine.object()));
}

// Eight threads race with one body and one key. The body is built once, so for users all eight
// send the same address. All eight must get 201 with a single id between them, and exactly one
// record must be stored.
TEST_P(CreationKeys, ConcurrentRepeatsOfOneKeyStoreOneRecord) {
    constexpr int kRequests = 8;
    const QJsonObject body = kind().body(1);
    std::vector<ApiResponse> answers(kRequests);
    std::vector<std::thread> threads;
    for (int i = 0; i < kRequests; ++i)
        threads.emplace_back([&, i] { answers[i] = create(company.admin.token, body, "6f1c2a3b-concurrente"); });
    for (std::thread& thread : threads) thread.join();
    QSet<QString> ids;
    for (const ApiResponse& answer : answers) {
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        ids.insert(idOf(answer.object()));
    }
    EXPECT_EQ(ids.size(), 1);
    EXPECT_EQ(stored(), 1);
}

// Two engines times two kinds give four instantiations, each named by the engine name, "_" and the
// kind's name.
INSTANTIATE_TEST_SUITE_P(Cases, CreationKeys,
                         ::testing::Combine(::testing::Values(DatabaseEngine::Sqlite, DatabaseEngine::Postgres),
                                            ::testing::Values(kTrip, kUser)),
                         [](const auto& info) {
                             return engineName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace kovalta::testing
