// The outbox on its own: items that mean nothing but their key and order,
// sent by a sender that answers what each key is told to.

#include "core/services/outbox.h"
#include "support/fake_platform.h"
#include "support/widget_driver.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <functional>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// The prefixes name where the waiting items, the refused items and the sending mark live in the
// store.
const OutboxKeys kKeys{
    .itemPrefix = "test_outbox_item_", .refusedPrefix = "test_refused_item_", .sendingKey = "test_outbox_sending"};
// Only these actions are read. An item with any other action is left in the store untouched (see
// the last test).
const QStringList kActions{"put", "drop"};

// Answers each item with what `answer` says for it, and notes what it was asked to send.
class ListSender : public OutboxSender {
public:
    // By default every item counts as sent.
    std::function<OutboxOutcome(const OutboxItem&)> answer = [](const OutboxItem&) {
        return OutboxOutcome{.sent = true};
    };
    QStringList sentKeys;

    // The key is noted before answering, so `sentKeys` lists every item tried, failed ones
    // included.
    QCoro::Task<OutboxOutcome> send(OutboxItem item) override {
        sentKeys << item.key;
        co_return answer(item);
    }
    // Every hook keeps nothing and does nothing, so whatever stays in the store comes from the
    // outbox alone.
    bool marksWhileOut(const OutboxItem&) const override { return false; }
    bool keepsAfterSending(platform::PreferencesStore&, StoredQueue&, qsizetype, const OutboxItem&,
                           const OutboxOutcome&) override {
        return false;
    }
    void afterFailure(platform::PreferencesStore&, StoredQueue&, const QString&) override {}
    void afterRun(platform::PreferencesStore&) override {}
};

OutboxOutcome failed(int status, const QString& message) {
    // The message fills both the error and the server message, so the checks on lastError hold
    // whichever of the two the outbox keeps.
    return OutboxOutcome{.error = message, .status = status, .serverMessage = message};
}

class OutboxRun : public ::testing::Test {
protected:
    FakePlatform platform;
    Outbox outbox{kKeys, kActions};
    ListSender sender;

    platform::PreferencesStore& store() { return platform.prefs(); }
    void queue(const QString& key, const QString& group = "G1") {
        // Each item gets the action "put", the given key and group, and a payload that holds the
        // key.
        outbox.queue(store()).append(store(), OutboxItem::make("put", key, group, QJsonObject{{"n", key}}));
    }
    QStringList keysOf(const StoredQueue& list) {
        QStringList keys;
        for (const OutboxItem& item : list.items()) keys << item.key;
        return keys;
    }
    QStringList waiting() { return keysOf(outbox.queue(store())); }
    QStringList refused() { return keysOf(outbox.refused(store())); }
};

TEST_F(OutboxRun, SendsInOrderAndStopsAtTheFirstFailureWhichKeepsItsPlace) {
    for (const char* key : {"A", "B", "C"}) queue(key);
    sender.answer = [](const OutboxItem& item) {
        return item.key == "B" ? failed(0, "Sin conexión") : OutboxOutcome{.sent = true};
    };

    // Only A is sent, so run returns 1. B's failure stops the run before C is tried.
    EXPECT_EQ(runTask(outbox.run(sender)), 1);
    EXPECT_EQ(sender.sentKeys, (QStringList{"A", "B"})) << "nothing goes past a failure";
    EXPECT_EQ(waiting(), (QStringList{"B", "C"}));
    const OutboxItem& kept = outbox.queue(store()).at(0);
    // One failed attempt leaves B first in the queue with a retry count of 1 and the failure
    // message as lastError.
    EXPECT_EQ(kept.retryCount, 1);
    EXPECT_EQ(kept.lastError, QStringLiteral("Sin conexión"));

    sender.answer = [](const OutboxItem&) { return OutboxOutcome{.sent = true}; };
    // B and C now go through, so this run sends 2.
    EXPECT_EQ(runTask(outbox.run(sender)), 2);
    EXPECT_TRUE(waiting().isEmpty());
    EXPECT_TRUE(store().keysWithPrefix(kKeys.itemPrefix).isEmpty()) << "each sent item leaves the store";
}

// Which failures set an item aside for the user and which only stop the run.
TEST_F(OutboxRun, ARefusalSetsTheKeysItemsAsideAndTheRunGoesOn) {
    struct Case {
        int status;
        bool refusal;
    };
    // Statuses 400, 404, 409 and 422 set items aside. The rest, including 0, only stop the run.
    for (const Case c : {Case{400, true}, Case{404, true}, Case{409, true}, Case{422, true}, Case{401, false},
                         Case{408, false}, Case{425, false}, Case{429, false}, Case{500, false}, Case{0, false}}) {
        SCOPED_TRACE(c.status);
        // An owner per case: an outbox of its own in the same store.
        outbox.setOwner(QString::number(c.status));
        sender.sentKeys.clear();
        // A is queued twice. When a refusal sets the first A aside, the second A goes with it
        // unsent, so A is tried only once.
        for (const char* key : {"A", "B", "A", "C"}) queue(key);
        sender.answer = [&](const OutboxItem& item) {
            return item.key == "A" ? failed(c.status, "No válido") : OutboxOutcome{.sent = true};
        };
        runTask(outbox.run(sender));
        if (c.refusal) {
            EXPECT_EQ(sender.sentKeys, (QStringList{"A", "B", "C"}));
            EXPECT_EQ(refused(), (QStringList{"A", "A"})) << "the later item of the key goes with it";
            EXPECT_EQ(outbox.refused(store()).at(0).lastError, QStringLiteral("No válido"));
            EXPECT_TRUE(waiting().isEmpty());
        } else {
            EXPECT_EQ(sender.sentKeys, (QStringList{"A"}));
            EXPECT_EQ(waiting(), (QStringList{"A", "B", "A", "C"}));
            EXPECT_TRUE(refused().isEmpty());
        }
    }
}

TEST_F(OutboxRun, RetriedItemsGoBackAtTheEndInTheirOrderAndADiscardedGroupLeavesNothing) {
    // A is refused with 422, which sets both of its items aside. B then fails with status 0, which
    // stops the run, so C in G2 is never tried.
    for (const char* key : {"A", "B", "A"}) queue(key);
    queue("C", "G2");
    sender.answer = [](const OutboxItem& item) {
        return item.key == "A" ? failed(422, "No válido") : failed(0, "Sin conexión");
    };
    runTask(outbox.run(sender));
    ASSERT_EQ(refused(), (QStringList{"A", "A"}));
    ASSERT_EQ(waiting(), (QStringList{"B", "C"}));

    // Both refused A items are appended after B and C, keeping their order.
    outbox.retryRefused(store(), "A");
    EXPECT_EQ(waiting(), (QStringList{"B", "C", "A", "A"}));
    EXPECT_TRUE(refused().isEmpty());

    // discardGroup removes B and both A items of G1 and returns their keys as a set. C in G2
    // stays.
    EXPECT_EQ(outbox.discardGroup(store(), "G1"), (QSet<QString>{"A", "B"}));
    EXPECT_EQ(waiting(), (QStringList{"C"}));
}

TEST_F(OutboxRun, ItemsQueuedWhileARunSendsWaitForTheNextRun) {
    queue("A");
    sender.answer = [&](const OutboxItem& item) {
        // B is queued while A is being sent. A run only sends what was waiting when it began, so
        // each of the two runs sends 1.
        if (item.key == "A") queue("B");
        return OutboxOutcome{.sent = true};
    };
    EXPECT_EQ(runTask(outbox.run(sender)), 1);
    EXPECT_EQ(waiting(), (QStringList{"B"}));
    EXPECT_EQ(runTask(outbox.run(sender)), 1);
    EXPECT_EQ(sender.sentKeys, (QStringList{"A", "B"}));
}

TEST_F(OutboxRun, EachOwnerSendsOnlyTheirOwnAndAnUnknownActionIsLeftUnread) {
    outbox.setOwner("ana");
    queue("A");
    outbox.setOwner("beto");
    queue("B");
    // Written by a newer version that knows an action this one does not.
    OutboxItem future = OutboxItem::make("merge", "F", "G1", QJsonObject{});
    // The key is built by hand in the item namespace of the second owner, so the restarted outbox
    // comes across it while reading that owner's queue.
    const QString futureKey = Outbox::ownPrefix(kKeys.itemPrefix, "beto") + "000000000009_" + future.id;
    store().setString(futureKey, QString::fromUtf8(QJsonDocument(future.toMap()).toJson()));

    // A new Outbox holds no state of its own and reads everything back from the store.
    Outbox restarted{kKeys, kActions};
    restarted.setOwner("beto");
    // Only B is sent. The item with the unknown action is neither sent nor counted, and it is not
    // removed either.
    EXPECT_EQ(runTask(restarted.run(sender)), 1);
    EXPECT_EQ(sender.sentKeys, (QStringList{"B"}));
    EXPECT_TRUE(store().getString(futureKey)) << "kept for the version that can read it";
    restarted.setOwner("ana");
    // The first owner's item still waits after the second owner's run.
    EXPECT_EQ(keysOf(restarted.queue(store())), (QStringList{"A"}));
}

}  // namespace
