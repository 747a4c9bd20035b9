// The changes this computer holds that the server does not: listed with their
// trips, per trip, and dropped with a trip that is gone.

#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/scripted_server.h"
#include "support/widget_driver.h"

#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Each test gets a fresh fake platform, a scripted server, a client pointed at it and a
// SyncService; members are built in declaration order, so the platform exists before the service.
class PendingChanges : public ::testing::Test {
protected:
    PendingChanges() { client.updateConfig(server.baseUrl()); }

    // "create:A:T1" or "create:A:T1:refused", in the order listed.
    static QStringList shape(const QList<PendingChange>& changes) {
        // One line per change, in the order given, so a test checks order and refusal in one
        // comparison.
        QStringList lines;
        for (const PendingChange& c : changes)
            lines << QStringLiteral("%1:%2:%3%4")
                         .arg(c.item.action, c.item.key, c.item.group,
                              c.refused ? QStringLiteral(":refused") : QString());
        return lines;
    }

    // A new expense of T1 refused; an edit of T2 and deletions of both trips waiting behind a server fault.
    void holdChangesOfTwoTrips() {
        // Queued in this order: create A (T1), update B (T2), delete C (T1), update D (T2).
        ASSERT_TRUE(
            runTask(sync.enqueueExpense(SyncAction::create, sampleExpense("A", 100, "T1"), LocalReceipts::upload)));
        ASSERT_TRUE(
            runTask(sync.enqueueExpense(SyncAction::update, sampleExpense("B", 100, "T2"), LocalReceipts::upload)));
        ASSERT_TRUE(runTask(sync.enqueueDeleteExpense("C", "T1")));
        ASSERT_TRUE(
            runTask(sync.enqueueExpense(SyncAction::update, sampleExpense("D", 100, "T2"), LocalReceipts::upload)));
        // Without its trip, a deletion takes the one of the change it replaces.
        ASSERT_TRUE(runTask(sync.enqueueDeleteExpense("D")));
        // The 409 refuses A for good and moves it to the refused list with the server's error
        // text. The 503 then stops the run at B, so B, C and the deletion of D wait, and nothing
        // counts as sent.
        server.enqueue(ScriptedAnswer::json(409, R"({"error":"El viaje VIA-1 está cerrado."})"));
        server.enqueue(ScriptedAnswer::json(503, "{}"));
        EXPECT_EQ(runTask(sync.processQueue(&client)), 0);
    }

    FakePlatform platform;
    ScriptedServer server;
    HttpApiClient client;
    SyncService sync;
};

TEST_F(PendingChanges, AreListedWithTheirTripsWaitingFirstThenRefused) {
    holdChangesOfTwoTrips();
    // Waiting changes come first in queue order, refused ones after; the deletion of D replaced
    // its update and kept that update's trip, T2.
    const QList<PendingChange> all = runTask(sync.pendingChanges());
    EXPECT_EQ(shape(all), (QStringList{"update:B:T2", "delete:C:T1", "delete:D:T2", "create:A:T1:refused"}));
    EXPECT_EQ(all.last().item.lastError, "El viaje VIA-1 está cerrado.");

    const QList<PendingChange> first = runTask(sync.pendingChangesOfTrip("T1"));
    EXPECT_EQ(shape(first), (QStringList{"delete:C:T1", "create:A:T1:refused"}));
    // expensesConcerned counts distinct expenses, not changes: C and A make 2 for T1, and B and D
    // make 2 for T2.
    EXPECT_EQ(SyncService::expensesConcerned(first), 2);
    EXPECT_EQ(SyncService::expensesConcerned(runTask(sync.pendingChangesOfTrip("T2"))), 2);
    EXPECT_TRUE(runTask(sync.pendingChangesOfTrip("T3")).isEmpty());

    // Two changes of one expense are one expense.
    ASSERT_TRUE(runTask(sync.enqueueExpense(SyncAction::update, sampleExpense("A", 150, "T1"), LocalReceipts::upload)));
    // The new update of A joins A's refused create, so T1 now holds three changes but still only
    // two expenses.
    EXPECT_EQ(runTask(sync.pendingChangesOfTrip("T1")).size(), 3);
    EXPECT_EQ(SyncService::expensesConcerned(runTask(sync.pendingChangesOfTrip("T1"))), 2);
}

TEST_F(PendingChanges, DiscardingATripsChangesDropsThemAndItsLocalCopiesOnly) {
    // A and B are pending local copies, C has a deletion queued, and E has no change.
    runTask(sync.saveCachedExpenses("T1", {sampleExpense("A", 100, "T1").copyWith({.isPendingSync = true}),
                                           sampleExpense("C", 100, "T1"), sampleExpense("E", 100, "T1")}));
    runTask(sync.saveCachedExpenses("T2", {sampleExpense("B", 100, "T2").copyWith({.isPendingSync = true})}));
    holdChangesOfTwoTrips();

    // Discarding T1 drops the deletion of C and the refused create of A, and takes A's and C's
    // local copies with them; E, which had no change, stays.
    runTask(sync.discardChangesOfTrip("T1"));
    EXPECT_EQ(shape(runTask(sync.pendingChanges())), (QStringList{"update:B:T2", "delete:D:T2"}));
    EXPECT_TRUE(runTask(sync.getRefused()).isEmpty());
    const QList<Expense> first = runTask(sync.getCachedExpenses("T1"));
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].id(), "E");
    EXPECT_EQ(runTask(sync.getCachedExpenses("T2")).size(), 1);

    // Nothing of T1 goes any more.
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    // Two answers, one per change of T2: the update of B, then the deletion of D.
    server.enqueue(ScriptedAnswer::json(204, ""));
    EXPECT_EQ(runTask(sync.processQueue(&client)), 2);
    // No request touches C, whose deletion was discarded with T1.
    for (const ReceivedRequest& r : server.requests()) EXPECT_FALSE(r.target.contains("/C")) << r.target.toStdString();
}

// A sent deletion also takes the expense out of its trip's cached list and leaves the other
// expense as it was.
TEST_F(PendingChanges, ASentDeletionLeavesItsTripsCache) {
    runTask(sync.saveCachedExpenses("T1", {sampleExpense("G1", 100, "T1"), sampleExpense("G2", 100, "T1")}));
    ASSERT_TRUE(runTask(sync.enqueueDeleteExpense("G1", "T1")));
    server.enqueue(ScriptedAnswer::json(204, ""));
    EXPECT_EQ(runTask(sync.processQueue(&client)), 1);
    const QList<Expense> left = runTask(sync.getCachedExpenses("T1"));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id(), "G2");
}

}  // namespace
