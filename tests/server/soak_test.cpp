// Soak: two instances on one PostgreSQL and one on SQLite, each under a
// bounded mixed load (sign-ins, lists, creates with Idempotency-Keys, updates,
// deletes, uploads, trips) with a share of requests cut off mid-way, for
// KOVALTA_SOAK_SECONDS (60 unless set; docs/server-hardening.md has a 10-minute
// run). Then the integrity check: every acknowledged create exists exactly
// once, trip codes are unique per company and year, no 5xx, and the data
// folders hold nothing the database does not know.

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "server_fixture.h"
#include "support/raw_http.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWorkersPerDeployment = 3;
constexpr int kDefaultSeconds = 60;

int soakSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("KOVALTA_SOAK_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : kDefaultSeconds;
}

struct Tally {
    std::mutex mutex;
    std::map<std::string, int> byOperation;
    int served = 0;
    int serverErrors = 0;
    int unexpected = 0;
    int cutOff = 0;
    std::vector<double> millis;
    QStringList problems;

    void record(const std::string& op, int status, double ms, bool expected) {
        std::lock_guard lock(mutex);
        ++byOperation[op];
        ++served;
        millis.push_back(ms);
        if (status >= 500) ++serverErrors;
        if (!expected) {
            ++unexpected;
            if (problems.size() < 10)
                problems << QStringLiteral("%1 -> %2").arg(QString::fromStdString(op)).arg(status);
        }
    }
};

// One engine's servers: the first takes the load of even workers, the second (if any) of odd ones.
struct Deployment {
    std::string name;
    std::vector<ServerProcess*> instances;
    TestCompany company;
    Tally tally;
};

// What one worker was told the server did; checked against the stored data at the end.
struct WorkerLedger {
    QString tripId;
    std::map<QString, QString> acknowledged;  // Idempotency-Key -> expense id
    std::set<QString> deleted;                // keys whose expense was deleted
    std::set<QString> pending;                // keys sent and cut off: retried later
    QStringList uploads;
    QStringList tripCodes;
};

class Worker {
public:
    Worker(Deployment& d, int index, TestAccount account, unsigned seed)
        : _d(d), _index(index), _account(std::move(account)), _rng(seed) {}

    WorkerLedger ledger;

    void run(Clock::time_point until) {
        ledger.tripId = idOf(createTrip(server(), _account.token, QStringLiteral("Soak %1").arg(_index)));
        while (Clock::now() < until) step();
        for (const QString& key : std::set<QString>(ledger.pending)) createExpense(key);  // the outbox retries
    }

private:
    ServerProcess& server() { return *_d.instances[static_cast<size_t>(_rng() % _d.instances.size())]; }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(_rng); }
    QString expensesPath() const { return QStringLiteral("/api/v1/trips/%1/expenses").arg(ledger.tripId); }

    template <typename Call>
    ApiResponse timed(const std::string& op, Call call, std::initializer_list<int> expected) {
        const auto start = Clock::now();
        const ApiResponse response = call();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        _d.tally.record(op, response.status, ms,
                        std::find(expected.begin(), expected.end(), response.status) != expected.end());
        return response;
    }

    QJsonObject expenseFor(const QString& key) {
        QJsonObject body = expenseBody(1 + pick(50000) / 100.0);
        body[QStringLiteral("descripcion")] = QStringLiteral("soak ") + key;
        // Each upload is named by one expense at most: the server drops a receipt once nothing names it.
        if (!ledger.uploads.isEmpty() && pick(3) == 0)
            body[QStringLiteral("ruta_archivo_pdf")] = ledger.uploads.takeLast();
        return body;
    }

    void createExpense(const QString& key) {
        const ApiResponse r = timed("crear gasto",
                                    [&] {
                                        return server().request("POST", expensesPath(), _account.token, expenseFor(key),
                                                                {{"Idempotency-Key", key.toUtf8()}});
                                    },
                                    {201});
        if (r.status != 201) return;
        const QString id = idOf(r.object());
        const auto known = ledger.acknowledged.find(key);
        if (known != ledger.acknowledged.end() && known->second != id) {
            std::lock_guard lock(_d.tally.mutex);
            _d.tally.problems << QStringLiteral("la clave %1 respondió dos gastos").arg(key);
        }
        ledger.acknowledged[key] = id;
        ledger.pending.erase(key);
    }

    QString liveKey() {
        std::vector<QString> live;
        for (const auto& [key, id] : ledger.acknowledged)
            if (!ledger.deleted.count(key)) live.push_back(key);
        return live.empty() ? QString() : live[static_cast<size_t>(pick(static_cast<int>(live.size())))];
    }

    // Sends a request and goes away: before the end of its body, or without reading the answer.
    void cutOff() {
        const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray body = QJsonDocument(expenseFor(key)).toJson(QJsonDocument::Compact);
        const QByteArray request =
            "POST " + expensesPath().toUtf8() +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Authorization: Bearer " +
            _account.token.toUtf8() + "\r\nIdempotency-Key: " + key.toUtf8() +
            "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
            body;
        const bool whole = pick(2) == 0;
        sendAndHangUp(static_cast<quint16>(server().port()),
                      whole ? request : request.left(pick(static_cast<int>(request.size()))));
        ledger.pending.insert(key);  // sent whole, it may have been stored: only a retry can tell
        std::lock_guard lock(_d.tally.mutex);
        ++_d.tally.cutOff;
    }

    void step() {
        const int roll = pick(100);
        if (roll < 8) {
            const ApiResponse r =
                timed("iniciar sesión",
                      [&] {
                          return server().post(QStringLiteral("/api/v1/auth/login"), {},
                                               QJsonObject{{QStringLiteral("username_or_email"), _account.email},
                                                           {QStringLiteral("password"), _account.password}});
                      },
                      {200});
            if (r.status == 200) _account.token = r.object()[QStringLiteral("token")].toString();
        } else if (roll < 25) {
            timed("listar viajes", [&] { return server().get(QStringLiteral("/api/v1/trips"), _account.token); },
                  {200});
        } else if (roll < 40) {
            timed("listar gastos", [&] { return server().get(expensesPath(), _account.token); }, {200});
        } else if (roll < 62) {
            createExpense(QUuid::createUuid().toString(QUuid::WithoutBraces));
        } else if (roll < 72) {
            const QString key = liveKey();
            if (key.isEmpty()) return;
            timed("modificar gasto",
                  [&] {
                      return server().put(QStringLiteral("/api/v1/expenses/") + ledger.acknowledged[key],
                                          _account.token, expenseFor(key));
                  },
                  {200});
        } else if (roll < 77) {
            const QString key = liveKey();
            if (key.isEmpty()) return;
            const ApiResponse r = timed(
                "eliminar gasto",
                [&] {
                    return server().del(QStringLiteral("/api/v1/expenses/") + ledger.acknowledged[key], _account.token);
                },
                {204});
            if (r.status == 204) ledger.deleted.insert(key);
        } else if (roll < 83) {
            const ApiResponse r =
                timed("subir archivo",
                      [&] {
                          return server().upload(_account.token, QByteArray(1024 + pick(64 * 1024), 'r'),
                                                 QStringLiteral("recibo.pdf"));
                      },
                      {201});
            if (r.status == 201) ledger.uploads << r.object()[QStringLiteral("url")].toString();
        } else if (roll < 88) {
            const ApiResponse r = timed("crear viaje",
                                        [&] {
                                            return server().post(QStringLiteral("/api/v1/trips"), _account.token,
                                                                 tripBody(QStringLiteral("Extra")));
                                        },
                                        {201});
            if (r.status == 201) ledger.tripCodes << r.object()[QStringLiteral("codigo")].toString();
        } else if (roll < 98) {
            cutOff();
        } else if (!ledger.pending.empty()) {
            createExpense(*ledger.pending.begin());  // the outbox retries what it could not confirm
        }
    }

    Deployment& _d;
    int _index;
    TestAccount _account;
    std::mt19937 _rng;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

// Files in a data folder that are not the database itself.
QStringList strayFiles(const ServerProcess& s) {
    QStringList stray;
    for (const QString& name :
         QDir(s.dataDir()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!name.startsWith(QStringLiteral("kovalta-server.db"))) stray << name;
    return stray;
}

TEST(SoakTest, MixedLoadWithCutOffsLosesAndDuplicatesNothing) {
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<std::unique_ptr<Deployment>> deployments;
    auto deploy = [&](const std::string& name, std::vector<ServerProcess*> instances) {
        auto d = std::make_unique<Deployment>();
        d->name = name;
        d->instances = std::move(instances);
        d->company = d->instances.front()->createCompany(QString::fromStdString("Soak " + name));
        deployments.push_back(std::move(d));
    };
    servers.push_back(std::make_unique<ServerProcess>());
    deploy("SQLite", {servers.back().get()});
    if (ServerProcess::postgresAvailable()) {
        ServerOptions pg;
        pg.engine = DatabaseEngine::Postgres;
        servers.push_back(std::make_unique<ServerProcess>(pg));
        ServerOptions second;
        second.sharedDatabaseUrl = servers.back()->databaseUrl();
        ServerProcess* first = servers.back().get();
        servers.push_back(std::make_unique<ServerProcess>(second));
        deploy("PostgreSQL (2 instancias)", {first, servers.back().get()});
    }

    const auto until = Clock::now() + std::chrono::seconds(soakSeconds());
    std::vector<std::unique_ptr<Worker>> workers;
    for (auto& d : deployments)
        for (int i = 0; i < kWorkersPerDeployment; ++i)
            workers.push_back(std::make_unique<Worker>(
                *d, i, d->instances.front()->createUser(d->company, QStringLiteral("colaborador")),
                1000u * static_cast<unsigned>(workers.size()) + 7u));
    std::vector<std::thread> threads;
    for (auto& w : workers) threads.emplace_back([&w, until] { w->run(until); });
    for (std::thread& t : threads) t.join();

    size_t next = 0;
    for (auto& d : deployments) {
        ServerProcess& s = *d->instances.front();
        int acknowledged = 0, lost = 0, duplicated = 0, leftover = 0;
        QStringList codes;
        for (int i = 0; i < kWorkersPerDeployment; ++i, ++next) {
            const WorkerLedger& ledger = workers[next]->ledger;
            std::map<QString, int> stored;  // key -> records carrying it
            for (const QJsonValue& e :
                 s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(ledger.tripId), d->company.admin.token)
                     .array()) {
                ++stored[e[QStringLiteral("descripcion")].toString().mid(5)];
                // A receipt an expense points to is there; others may have been cleaned away.
                const QString receipt = e[QStringLiteral("ruta_archivo_pdf")].toString();
                if (!receipt.isEmpty()) {
                    EXPECT_EQ(s.get(receipt).status, 200) << receipt.toStdString();
                }
            }
            for (const auto& [key, id] : ledger.acknowledged) {
                ++acknowledged;
                const int count = stored.count(key) ? stored.at(key) : 0;
                const int wanted = ledger.deleted.count(key) ? 0 : 1;
                if (count < wanted) ++lost;
                if (count > wanted) ++duplicated;
                stored.erase(key);
            }
            leftover += static_cast<int>(stored.size());  // stored but never acknowledged, not even on retry
            leftover += static_cast<int>(ledger.pending.size());
        }
        for (const QJsonValue& t : s.get(QStringLiteral("/api/v1/trips"), d->company.admin.token).array())
            codes << t[QStringLiteral("codigo")].toString();
        const int distinctCodes = static_cast<int>(QSet<QString>(codes.begin(), codes.end()).size());

        std::printf(
            "[soak] %s, %d s: %d solicitudes atendidas (%d cortadas a medias), %d 5xx, %d respuestas inesperadas; "
            "%d altas confirmadas, %d perdidas, %d duplicadas, %d sin confirmar; %d viajes, %d folios repetidos; "
            "latencia p50 %.1f ms, p95 %.1f ms, máx %.1f ms\n",
            d->name.c_str(), soakSeconds(), d->tally.served, d->tally.cutOff, d->tally.serverErrors,
            d->tally.unexpected, acknowledged, lost, duplicated, leftover, static_cast<int>(codes.size()),
            static_cast<int>(codes.size()) - distinctCodes, percentile(d->tally.millis, 0.5),
            percentile(d->tally.millis, 0.95), percentile(d->tally.millis, 1.0));
        std::fflush(stdout);
        EXPECT_GT(d->tally.served, 0) << d->name;
        EXPECT_EQ(d->tally.serverErrors, 0) << d->name;
        EXPECT_EQ(d->tally.unexpected, 0) << d->name << ": " << d->tally.problems.join(u'\n').toStdString();
        EXPECT_TRUE(d->tally.problems.isEmpty()) << d->tally.problems.join(u'\n').toStdString();
        EXPECT_EQ(lost, 0) << d->name;
        EXPECT_EQ(duplicated, 0) << d->name;
        EXPECT_EQ(leftover, 0) << d->name;
        EXPECT_EQ(distinctCodes, codes.size()) << d->name;
        for (ServerProcess* instance : d->instances) {
            EXPECT_TRUE(instance->isRunning()) << d->name;
            EXPECT_EQ(strayFiles(*instance), QStringList()) << d->name;
        }
    }
}

}  // namespace
}  // namespace kovalta::testing
