// Several instances on one database: shared sessions, files, trip codes and idempotency keys.

#include <QDate>
#include <QSet>
#include <thread>

#include "server_fixture.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

class ScaleOutTest : public EngineTest {
protected:
    // On PostgreSQL a second instance on the same database; on SQLite the one server.
    std::unique_ptr<ServerProcess> secondInstance() {
        if (GetParam() != DatabaseEngine::Postgres) return nullptr;
        ServerOptions options;
        options.sharedDatabaseUrl = server().databaseUrl();
        return std::make_unique<ServerProcess>(options);
    }
};

TEST_P(ScaleOutTest, ConcurrentCreationsGetDistinctConsecutiveCodes) {
    ServerProcess& first = server();
    const auto second = secondInstance();
    const TestCompany company = first.createCompany(QStringLiteral("Folios S.A."));
    const TestAccount accountant = first.createUser(company, QStringLiteral("contador"));
    constexpr int kTrips = 50;
    std::vector<QString> codes(kTrips);
    std::vector<std::thread> threads;
    for (int i = 0; i < kTrips; ++i) {
        const ServerProcess& target = (second && i % 2) ? *second : first;
        const QString token = i % 3 ? company.admin.token : accountant.token;
        threads.emplace_back([&, i, token] {
            const ApiResponse r =
                target.post(QStringLiteral("/api/v1/trips"), token, tripBody(QStringLiteral("Viaje %1").arg(i)));
            codes[i] = r.status == 201 ? r.object()[QStringLiteral("codigo")].toString() : QString::fromUtf8(r.body);
        });
    }
    for (std::thread& thread : threads) thread.join();

    QSet<QString> expected;
    for (int n = 1; n <= kTrips; ++n)
        expected.insert(QStringLiteral("VIA-%1-%2").arg(QDate::currentDate().year()).arg(n, 6, 10, QLatin1Char('0')));
    const QSet<QString> got(codes.begin(), codes.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(first.get(QStringLiteral("/api/v1/trips"), company.admin.token).array().size(), kTrips);
}

TEST_P(ScaleOutTest, ListsReflectChangesMadeThroughAnyInstance) {
    ServerProcess& first = server();
    const auto second = secondInstance();
    const ServerProcess& writer = second ? *second : first;
    const TestCompany company = first.createCompany(QStringLiteral("Listas vivas S.A."));
    const TestAccount worker = first.createUser(company, QStringLiteral("colaborador"));
    auto names = [&](const QString& path, const QString& token) {
        QStringList out;
        for (const QJsonValue& v : first.get(path, token).array()) out << v[QStringLiteral("nombre")].toString();
        return out;
    };
    const QString users = QStringLiteral("/api/v1/users");
    const QString trips = QStringLiteral("/api/v1/trips");
    // Read twice so the answers are kept, then change through the other instance.
    for (int i = 0; i < 2; ++i) {
        names(users, company.admin.token);
        names(trips, company.admin.token);
        names(trips, worker.token);
        names(QStringLiteral("/api/v1/superadmin/companies"), first.superadmin().token);
    }
    const QString tripId = idOf(createTrip(writer, worker.token, QStringLiteral("Nuevo viaje")));
    EXPECT_TRUE(names(trips, company.admin.token).contains(QStringLiteral("Nuevo viaje")));
    EXPECT_TRUE(names(trips, worker.token).contains(QStringLiteral("Nuevo viaje")));
    ASSERT_EQ(writer.put(trips + u'/' + tripId, worker.token, tripBody(QStringLiteral("Viaje renombrado"))).status,
              200);
    EXPECT_EQ(names(trips, worker.token), QStringList{QStringLiteral("Viaje renombrado")});
    ASSERT_EQ(writer
                  .put(users + u'/' + worker.id, company.admin.token,
                       QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Nombre cambiado")}})
                  .status,
              200);
    EXPECT_TRUE(names(users, company.admin.token).contains(QStringLiteral("Nombre cambiado")));
    ASSERT_EQ(writer
                  .put(QStringLiteral("/api/v1/companies/me"), company.admin.token,
                       QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Listas renombradas S.A.")},
                                   {QStringLiteral("rfc"), QStringLiteral("LRS010101AB1")}})
                  .status,
              200);
    EXPECT_TRUE(names(QStringLiteral("/api/v1/superadmin/companies"), first.superadmin().token)
                    .contains(QStringLiteral("Listas renombradas S.A.")));
    for (const QJsonValue& user : first.get(users, company.admin.token).array())
        EXPECT_EQ(user[QStringLiteral("empresa_nombre")].toString(), QStringLiteral("Listas renombradas S.A."));
}

TEST_P(ScaleOutTest, InstancesShareSessionsFilesAndIdempotencyKeys) {
    if (GetParam() != DatabaseEngine::Postgres) GTEST_SKIP() << "several instances share a PostgreSQL database";
    ServerProcess& first = server();
    const auto second = secondInstance();
    const TestCompany company = first.createCompany(QStringLiteral("Réplicas S.A."));
    const TestAccount worker = first.createUser(company, QStringLiteral("colaborador"));

    // A token from one instance works on the other; a receipt stored by one is served by the other.
    EXPECT_EQ(second->get(QStringLiteral("/api/v1/users"), worker.token).status, 200);
    const QString url =
        first.upload(worker.token, "foto", QStringLiteral("ticket.jpg")).object()[QStringLiteral("url")].toString();
    EXPECT_EQ(second->get(url).body, "foto");

    const QString trip = idOf(createTrip(*second, worker.token, QStringLiteral("Entre réplicas")));
    std::vector<ApiResponse> answers(10);
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i)
        threads.emplace_back([&, i] {
            const ServerProcess& target = i % 2 ? *second : first;
            answers[i] = target.request("POST", QStringLiteral("/api/v1/trips/%1/expenses").arg(trip), worker.token,
                                        expenseBody(45), {{"Idempotency-Key", "misma-clave"}});
        });
    for (std::thread& thread : threads) thread.join();
    QSet<QString> ids;
    for (const ApiResponse& answer : answers) ids.insert(idOf(answer.object()));
    EXPECT_EQ(ids.size(), 1);
    EXPECT_EQ(first.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(trip), worker.token).array().size(), 1);

    // Deactivation through one instance ends the session on both.
    ASSERT_EQ(second
                  ->put(QStringLiteral("/api/v1/users/") + worker.id, company.admin.token,
                        QJsonObject{{QStringLiteral("activo"), false}})
                  .status,
              200);
    EXPECT_EQ(first.get(QStringLiteral("/api/v1/users"), worker.token).status, 401);
}

KOVALTA_ON_BOTH_ENGINES(ScaleOutTest);

}  // namespace
}  // namespace kovalta::testing
