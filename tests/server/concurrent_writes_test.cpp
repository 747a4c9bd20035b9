// Writes that meet a change made at the same moment: the answer is a clear
// 404 or 409, never a crash or a 500.

#include <QThread>
#include <functional>
#include <thread>

#include "server_fixture.h"
#include "trip_helpers.h"
#include "store/database.h"

namespace kovalta::testing {
namespace {

using server::Database;
using server::DatabaseLocation;

class ConcurrentWritesTest : public EngineTest {
protected:
    using Statements = std::vector<std::pair<QString, QVariantList>>;

    // Runs `request` while the test's own write transaction on the server's
    // database holds `statements` uncommitted, then commits it: the request's
    // write lands on the changed data. On PostgreSQL the commit waits until the
    // request is seen waiting for the test's lock; on SQLite the request may
    // also come after the commit, which must give the same answer.
    ApiResponse meetingACommit(const Statements& statements, const std::function<ApiResponse()>& request) {
        ServerProcess& s = server();
        Database db(DatabaseLocation::parse(s.databaseLocation()));
        Database watcher(DatabaseLocation::parse(s.databaseLocation()));
        ApiResponse answer;
        std::thread requester;
        db.inTransaction([&] {
            for (const auto& [statement, params] : statements) db.execute(statement, params);
            requester = std::thread([&] { answer = request(); });
            if (GetParam() == DatabaseEngine::Postgres) {
                for (int i = 0; i < 1500 && !requestWaits(watcher); ++i) QThread::msleep(20);
            } else {
                QThread::msleep(300);
            }
        });
        requester.join();
        return answer;
    }
    ApiResponse meetingACommit(const QString& statement, const QVariantList& params,
                               const std::function<ApiResponse()>& request) {
        return meetingACommit(Statements{{statement, params}}, request);
    }

    // A new company's worker and a trip of theirs.
    struct WorkerTrip {
        TestAccount worker;
        QString trip;
    };
    WorkerTrip tripOfANewWorker(const QString& companyName) {
        ServerProcess& s = server();
        const TestAccount worker = s.createUser(s.createCompany(companyName), QStringLiteral("colaborador"));
        return {worker, idOf(createTrip(s, worker.token, QStringLiteral("Viaje breve")))};
    }

    // The same with an expense of 250 on the trip.
    struct WorkerExpense : WorkerTrip {
        QString expense;
    };
    WorkerExpense expenseOfANewWorker(const QString& companyName) {
        WorkerExpense w{tripOfANewWorker(companyName), {}};
        w.expense = idOf(createExpense(server(), w.worker.token, w.trip, expenseBody(250)));
        return w;
    }

    // A stored receipt of a new company's worker, and an expense on their trip naming it.
    struct Receipt : WorkerTrip {
        QString url;
        QString fileId;
        QJsonObject expense;
    };
    Receipt uploadedReceipt(const QString& companyName) {
        Receipt r{tripOfANewWorker(companyName), {}, {}, {}};
        r.url = server()
                    .upload(r.worker.token, "%PDF-1.4", QStringLiteral("r.pdf"))
                    .object()[QStringLiteral("url")]
                    .toString();
        r.fileId = r.url.section(u'/', 4, 4);  // /api/v1/files/{id}/{name}
        r.expense = expenseBody(120);
        r.expense[QStringLiteral("ruta_archivo_pdf")] = r.url;
        return r;
    }

    static bool requestWaits(Database& watcher) {
        const auto row =
            watcher.selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM pg_stat_activity WHERE datname = "
                                             "current_database() AND wait_event_type = 'Lock'"));
        return row && row->integer("n") > 0;
    }
};

TEST_P(ConcurrentWritesTest, AnAddressTakenAtTheSameMomentIsAConflict) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Correos S.A."));
    const TestAccount first = s.createUser(company, QStringLiteral("colaborador"));
    const TestAccount second = s.createUser(company, QStringLiteral("colaborador"));
    const QString address = QStringLiteral("compartido@correos.example");

    const ApiResponse answer =
        meetingACommit(QStringLiteral("UPDATE usuarios SET email = ?, email_clave = ? WHERE id = ?"),
                       {address, address, first.id}, [&] {
                           return s.put(QStringLiteral("/api/v1/users/") + second.id, company.admin.token,
                                        QJsonObject{{QStringLiteral("email"), address}});
                       });
    EXPECT_EQ(answer.status, 409) << answer.body.toStdString();
    EXPECT_EQ(answer.error(), QStringLiteral("Ya existe un usuario con el correo %1.").arg(address));
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/health")).status, 200);
}

TEST_P(ConcurrentWritesTest, AUserDeletedWhileBeingChangedIsNotFound) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Bajas S.A."));
    const TestAccount leaving = s.createUser(company, QStringLiteral("colaborador"));

    const ApiResponse answer = meetingACommit(QStringLiteral("DELETE FROM usuarios WHERE id = ?"), {leaving.id}, [&] {
        return s.put(QStringLiteral("/api/v1/users/") + leaving.id, company.admin.token,
                     QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Nombre nuevo")}});
    });
    EXPECT_EQ(answer.status, 404) << answer.body.toStdString();
    EXPECT_EQ(answer.error(), QStringLiteral("No se encontró el usuario."));
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/health")).status, 200);
}

TEST_P(ConcurrentWritesTest, AnExpenseDeletedWhileBeingChangedIsNotFound) {
    ServerProcess& s = server();
    const WorkerExpense w = expenseOfANewWorker(QStringLiteral("Gastos borrados S.A."));

    const ApiResponse answer = meetingACommit(QStringLiteral("DELETE FROM gastos WHERE id = ?"), {w.expense}, [&] {
        return s.put(QStringLiteral("/api/v1/expenses/") + w.expense, w.worker.token, expenseBody(300));
    });
    EXPECT_EQ(answer.status, 404) << answer.body.toStdString();
    EXPECT_EQ(answer.error(), QStringLiteral("No se encontró el gasto."));
    EXPECT_TRUE(s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(w.trip), w.worker.token).array().isEmpty());
}

TEST_P(ConcurrentWritesTest, AnEditBuildsOnTheChangeItWaitedFor) {
    ServerProcess& s = server();
    const WorkerExpense w = expenseOfANewWorker(QStringLiteral("Gastos editados S.A."));

    // Another writer holds the trip and changes the notes; this edit sends only the amount and the rest it must keep.
    Statements theirs{{QStringLiteral("UPDATE gastos SET descripcion = ? WHERE id = ?"),
                       {QStringLiteral("Notas nuevas"), w.expense}}};
    if (GetParam() == DatabaseEngine::Postgres)
        theirs.insert(theirs.begin(), {QStringLiteral("SELECT id FROM viajes WHERE id = ? FOR UPDATE"), {w.trip}});
    QJsonObject amountOnly = expenseBody(300);
    amountOnly.remove(QStringLiteral("descripcion"));
    const ApiResponse answer = meetingACommit(
        theirs, [&] { return s.put(QStringLiteral("/api/v1/expenses/") + w.expense, w.worker.token, amountOnly); });
    ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
    const QJsonObject stored =
        s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(w.trip), w.worker.token).array()[0].toObject();
    EXPECT_EQ(stored[QStringLiteral("monto")].toDouble(), 300);
    EXPECT_EQ(stored[QStringLiteral("descripcion")].toString(), QStringLiteral("Notas nuevas"));
}

TEST_P(ConcurrentWritesTest, AReceiptRemovedWhileAnExpenseNamesItIsRefused) {
    ServerProcess& s = server();
    const Receipt r = uploadedReceipt(QStringLiteral("Recibos barridos S.A."));

    // The removal is the sweep's, committed while the expense is being written.
    const ApiResponse answer = meetingACommit(QStringLiteral("DELETE FROM archivos WHERE id = ?"), {r.fileId}, [&] {
        return s.post(QStringLiteral("/api/v1/trips/%1/expenses").arg(r.trip), r.worker.token, r.expense);
    });
    EXPECT_EQ(answer.status, 400) << answer.body.toStdString();
    EXPECT_TRUE(answer.error().contains(QStringLiteral("no existe entre los archivos de la empresa")));
    EXPECT_TRUE(s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(r.trip), r.worker.token).array().isEmpty());
}

TEST_P(ConcurrentWritesTest, AReceiptAnExpenseIsTakingOutlivesTheSweep) {
    // On SQLite the expense's write transaction keeps every removal out already.
    if (GetParam() != DatabaseEngine::Postgres) GTEST_SKIP() << "row locks are PostgreSQL's";
    ServerProcess& s = server();
    const Receipt r = uploadedReceipt(QStringLiteral("Recibos retenidos S.A."));
    const QString giving = idOf(createExpense(s, r.worker.token, r.trip, r.expense));
    const QString taking = idOf(createExpense(s, r.worker.token, r.trip, expenseBody(80)));

    // A write naming the file holds it, as an expense's transaction does, while the
    // other expense lets it go and so removes it unless something else names it.
    const ApiResponse answer = meetingACommit(
        {{QStringLiteral("SELECT id FROM archivos WHERE id = ? FOR SHARE"), {r.fileId}},
         {QStringLiteral("UPDATE gastos SET ruta_archivo_pdf = ? WHERE id = ?"), {r.url, taking}}},
        [&] { return s.put(QStringLiteral("/api/v1/expenses/") + giving, r.worker.token, expenseBody(120)); });
    EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
    EXPECT_EQ(s.get(r.url, r.worker.token).status, 200);
}

KOVALTA_ON_BOTH_ENGINES(ConcurrentWritesTest);

}  // namespace
}  // namespace kovalta::testing
