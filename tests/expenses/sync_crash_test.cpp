// The outbox survives the client being killed in the middle of a run.

#include "core/platform/qt_facilities.h"
#include "core/services/stored_queue.h"
#include "features/expenses/data/sync/sync_service.h"
#include "support/loopback_proxy.h"
#include "support/sample_records.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;

namespace {

// Reads the queue straight from the preferences file the runner wrote. It uses the same item
// prefix, action names and queue key as SyncService, so it sees what a restarted client would
// find.
QList<SyncQueueItem> storedQueue(const QString& preferencesFile) {
    platform::SqlitePreferencesProvider provider(preferencesFile);
    auto store = runTask(provider.obtain());
    StoredQueue queue(SyncService::queueItemPrefix({}), syncActionNames(), SyncService::kQueueKey);
    queue.load(*store);
    return queue.items();
}

TEST(SyncCrash, KilledMidRunAndRestartedEndsWithEachExpenseOnce) {
    ServerProcess server;
    server.start();
    const TestCompany company = server.createCompany(QStringLiteral("Transportes Centro"));
    const TestAccount ana = server.createUser(company, QStringLiteral("colaborador"));
    const QString tripId = createServerTrip(server, ana);
    const QString expensesPath = QStringLiteral("/api/v1/trips/%1/expenses").arg(tripId);

    // The 20th create reaches the server and is stored, but its answer is held
    // back: the client is killed while waiting for it.
    std::atomic<int> creates{0};
    // Atomic, as both the proxy's rule and the test body touch these while the runner works.
    std::atomic<bool> holdTwentieth{true};
    LoopbackProxy proxy(server.port(), [&](const ReceivedRequest& r) {
        if (r.method != "POST" || !r.path().endsWith("/expenses")) return LoopbackProxy::Fate::Relay;
        // Every create counts, relayed or held. The 20th is held only while holdTwentieth is set,
        // so the count goes on across the restart and reaches 51.
        return ++creates == 20 && holdTwentieth ? LoopbackProxy::Fate::Hold : LoopbackProxy::Fate::Relay;
    });

    QTemporaryDir dir;
    const QString preferences = dir.filePath(QStringLiteral("preferences.sqlite"));
    QProcess runner;
    runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The final argument asks for 50 expenses, the number the later checks count.
    runner.start(QStringLiteral(KOVALTA_SYNC_RUNNER), {preferences, proxy.baseUrl(), ana.token, tripId, "50"});
    ASSERT_TRUE(waitFor([&] { return proxy.held() == 1; }, 120s)) << runner.readAllStandardOutput().toStdString();
    // The kill comes while the 20th is held, so its answer never reaches the client that sent it.
    runner.kill();
    ASSERT_TRUE(runner.waitForFinished(10000));
    // Let go only after the kill, so the server's answer for the 20th finds no one waiting.
    proxy.releaseHeld();

    // What was finished is gone from the stored queue; the one in flight and the rest wait.
    const QList<SyncQueueItem> left = storedQueue(preferences);
    // 31 = 50 − 19: the 19 answered creates are gone, and the unanswered 20th is still first.
    ASSERT_EQ(left.size(), 31);
    EXPECT_EQ(left.first().key, "gasto-0020");
    EXPECT_EQ(left.last().key, "gasto-0050");
    // The server already stored the 20th, even though the client never heard so.
    EXPECT_EQ(server.get(expensesPath, ana.token).array().size(), 20);

    holdTwentieth = false;
    // Started without a trip and a count, the runner only sends what the stored queue holds.
    runner.start(QStringLiteral(KOVALTA_SYNC_RUNNER), {preferences, proxy.baseUrl(), ana.token});
    ASSERT_TRUE(runner.waitForFinished(120000));
    EXPECT_EQ(runner.exitCode(), 0);
    EXPECT_EQ(runner.readAllStandardOutput().trimmed(), "sent 31");

    EXPECT_EQ(creates.load(), 51) << "the create in flight went again, with its key";
    const QJsonArray stored = server.get(expensesPath, ana.token).array();
    // 50 expenses with 50 distinct amounts: the 20th was sent twice but stored once.
    ASSERT_EQ(stored.size(), 50);
    QSet<int> amounts;
    for (const QJsonValue& e : stored) amounts.insert(e.toObject().value("monto").toInt());
    EXPECT_EQ(amounts.size(), 50);
    EXPECT_TRUE(storedQueue(preferences).isEmpty());
}

}  // namespace
