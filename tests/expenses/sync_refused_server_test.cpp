// Changes the real server refuses for good leave the outbox for the refused
// list, and the rest of the outbox goes on.

#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "support/fake_platform.h"
#include "support/loopback_proxy.h"
#include "support/sample_records.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QJsonArray>
#include <QSet>
#include <QUuid>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;

namespace {

// Each test expense gets a distinct, well-formed UUID whose last group is n in 12 zero-padded
// digits; for example, n = 3 gives ...-000000000003. The tests rebuild it to match Idempotency-Key
// headers.
QString expenseId(int n) {
    return QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')))
        .toString(QUuid::WithoutBraces);
}

class RefusedAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany(QStringLiteral("Comercial Norte"));
        ana = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Ana López"));
        openTrip = createServerTrip(server, ana, QStringLiteral("Monterrey"));
        closingTrip = createServerTrip(server, ana, QStringLiteral("Puebla"));
        // The create into the trip that gets closed waits, once, until the test lets its answer go.
        proxy = std::make_unique<LoopbackProxy>(server.port(), [this](const ReceivedRequest& r) {
            // Only the first POST whose path holds closingTrip waits: exchange(true) sets heldOnce
            // and returns its old value, so later ones pass straight through. The wait happens
            // inside the rule, up to 600 × 100 ms = 60 s, until letGo; the request is then
            // relayed.
            if (r.method == "POST" && r.path().contains(closingTrip.toUtf8()) && !heldOnce.exchange(true)) {
                // Tells the test the create is on its way, so it can queue the edit at that
                // moment.
                arrived = true;
                for (int i = 0; i < 600 && !letGo; ++i) std::this_thread::sleep_for(100ms);
            }
            return LoopbackProxy::Fate::Relay;
        });
        // All of the client's requests go through the proxy with the member's token, so the
        // proxy's request list holds everything the client sent.
        client.updateConfig(proxy->baseUrl());
        client.token = ana.token;
    }

    QJsonArray onServer(const QString& trip) {
        return server.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(trip), ana.token).array();
    }
    void setClosed(const QString& trip, bool closed) {
        // Closing uses the member's own token; reopening takes the company admin's token and a
        // reason.
        const ApiResponse r = closed ? server.post(QStringLiteral("/api/v1/trips/%1/close").arg(trip), ana.token)
                                     : server.post(QStringLiteral("/api/v1/trips/%1/reopen").arg(trip),
                                                   company.admin.token, QJsonObject{{"motivo", "Faltaba un gasto"}});
        ASSERT_EQ(r.status, 200) << r.body.toStdString();
    }
    Expense expense(int n, double monto, const QString& trip) {
        // n doubles as the amount in the tests, so the amounts on the server tell which expenses
        // arrived.
        return sampleExpense(expenseId(n), monto, trip).copyWith({.isPendingSync = true});
    }
    void queueCreate(const Expense& e) {
        // The local copy is cached first, so later checks can see it still pending, or gone.
        runTask(sync.updateExpenseInCache(e));
        ASSERT_TRUE(runTask(sync.enqueueExpense(SyncAction::create, e, LocalReceipts::upload)));
    }

    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount ana;
    QString openTrip, closingTrip;
    std::atomic<bool> heldOnce{false}, arrived{false}, letGo{false};
    std::unique_ptr<LoopbackProxy> proxy;
    HttpApiClient client;
    SyncService sync;
};

TEST_F(RefusedAgainstServer, ACreateIntoAClosedTripWaitsForTheUserAndTheRestGoesOn) {
    // Ten creates; only the third goes into the trip, which is then closed before any run.
    for (int n = 1; n <= 10; ++n) queueCreate(expense(n, n, n == 3 ? closingTrip : openTrip));
    setClosed(closingTrip, true);

    int sent = -1;
    // Started without being awaited: it runs until its first wait, and sent stays -1 until
    // processQueue finishes.
    auto run = [](SyncService* s, HttpApiClient* c, int* result) -> QCoro::Task<> {
        *result = co_await s->processQueue(c);
    };
    run(&sync, &client, &sent);
    // The third create is now held by the proxy.
    ASSERT_TRUE(waitFor([&] { return arrived.load(); }));
    // An edit made while the create is on its way cannot join it: it waits behind it.
    ASSERT_TRUE(runTask(sync.enqueueExpense(SyncAction::update, expense(3, 333, closingTrip), LocalReceipts::upload)));
    letGo = true;
    ASSERT_TRUE(waitFor([&] { return sent >= 0; }, 60s));

    // Nine sent: every create but the third, which the closed trip refused.
    EXPECT_EQ(sent, 9);
    QStringList keys;
    for (const ReceivedRequest& r : proxy->requests())
        keys << QString::fromLatin1(r.method + ' ' + r.header("Idempotency-Key"));
    QStringList expected;
    for (int n = 1; n <= 10; ++n) expected << "POST " + expenseId(n);
    // One POST per expense, by key, in queue order. There is no PUT, because the edit queued
    // during the create went with it to the refused list.
    EXPECT_EQ(keys, expected) << "in order, each once, and the edit of the refused one not sent";
    QSet<int> amounts;
    for (const QJsonValue& e : onServer(openTrip)) amounts.insert(e.toObject().value("monto").toInt());
    EXPECT_EQ(amounts, (QSet<int>{1, 2, 4, 5, 6, 7, 8, 9, 10}));
    // Refused changes are kept apart from the queue, so the queue is empty though two changes are
    // unsent.
    EXPECT_TRUE(runTask(sync.getQueue()).isEmpty());

    const QList<SyncQueueItem> refused = runTask(sync.getRefused());
    ASSERT_EQ(refused.size(), 2);
    // The create comes first and the edit after it, the order in which they must go.
    EXPECT_EQ(refused[0].action, SyncAction::create);
    EXPECT_EQ(refused[1].action, SyncAction::update);
    EXPECT_EQ(refused[0].key, expenseId(3));
    ASSERT_TRUE(refused[0].lastError);
    EXPECT_TRUE(refused[0].lastError->contains("está cerrado")) << refused[0].lastError->toStdString();
    EXPECT_TRUE(runTask(sync.getCachedExpenses(closingTrip)).at(0).isPendingSync()) << "still not on the server";

    // "Reintentar" once the trip is open again: both go, in their order.
    setClosed(closingTrip, false);
    // retryRefused puts both back in the queue. The next run sends the create, then the update,
    // leaving one expense with the edited amount.
    runTask(sync.retryRefused(expenseId(3)));
    EXPECT_TRUE(runTask(sync.getRefused()).isEmpty());
    EXPECT_EQ(runTask(sync.processQueue(&client)), 2);
    const QJsonArray stored = onServer(closingTrip);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject().value("monto").toInt(), 333);
    EXPECT_EQ(proxy->requestLines(10).last(), "PUT /api/v1/expenses/" + expenseId(3));
}

TEST_F(RefusedAgainstServer, DiscardingARefusedCreateRemovesTheLocalCopy) {
    // The hold is spent in advance, so nothing waits in this test.
    heldOnce = true;
    setClosed(closingTrip, true);
    queueCreate(expense(11, 50, closingTrip));
    queueCreate(expense(12, 60, openTrip));
    // Only 12 goes; 11 is refused because its trip is closed.
    EXPECT_EQ(runTask(sync.processQueue(&client)), 1);
    ASSERT_EQ(runTask(sync.getRefused()).size(), 1);

    // Discarding a refused create drops it and its cached copy, since the server never had it, and
    // the next run finds nothing to send.
    runTask(sync.discardRefused(expenseId(11)));
    EXPECT_TRUE(runTask(sync.getRefused()).isEmpty());
    EXPECT_TRUE(runTask(sync.getCachedExpenses(closingTrip)).isEmpty());
    EXPECT_EQ(runTask(sync.processQueue(&client)), 0);
    EXPECT_TRUE(onServer(closingTrip).isEmpty());
    EXPECT_EQ(onServer(openTrip).size(), 1);
}

}  // namespace
