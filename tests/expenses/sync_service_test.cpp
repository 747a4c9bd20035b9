/*
 * Tests SyncService, the outbox that sends expense creates, edits and deletions to the server and
 * keeps trip and expense caches. It runs against a ScriptedServer that answers requests with
 * queued replies in order, and a preferences store the tests can read and make fail. SyncFixture
 * gives FakePlatform's preferences a BreakableStore and points the HttpApiClient at the server;
 * its helpers run processQueue to completion or start it in the background, and render what was
 * sent and what is queued as short strings. Parameterised suites cover how queued changes merge
 * and which HTTP statuses refuse a change for good; the other tests cover storage formats,
 * per-owner data, caches, receipt uploads, overlapping runs and runs cut short.
 */
#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/scripted_server.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <variant>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;

namespace {

// A store whose writes can be made to fail.
class BreakableStore : public MemoryPreferencesStore {
public:
    // With onlyPrefix empty, every key starts with it, so setting failWrites alone fails every
    // write and every removal.
    bool failWrites = false;
    QString onlyPrefix;  // when set, only writes of keys that begin with it fail
    // Counts successful setString calls per key. Removals are not counted, and a failing write
    // throws before it is counted.
    QHash<QString, int> writesOf;
    void setString(const QString& key, const QString& value) override {
        check(key);
        ++writesOf[key];
        MemoryPreferencesStore::setString(key, value);
    }
    void remove(const QString& key) override {
        check(key);
        MemoryPreferencesStore::remove(key);
    }

private:
    void check(const QString& key) const {
        // Throws before the write reaches the memory store, so a failed key keeps its old value.
        if (failWrites && key.startsWith(onlyPrefix)) throw StateError(QStringLiteral("disco lleno"));
    }
};

// The items stored for an owner, in their order, as the maps kept under their keys.
QJsonArray storedItems(MemoryPreferencesStore& store, const QString& owner = {}) {
    QJsonArray items;
    // Each stored value is parsed back into the map that was written, in the order keysWithPrefix
    // returns the owner's keys.
    for (const QString& key : store.keysWithPrefix(SyncService::queueItemPrefix(owner)))
        items.append(QJsonDocument::fromJson(store.values.value(key).toUtf8()).object());
    return items;
}

class SyncFixture : public ::testing::Test {
protected:
    SyncFixture() {
        // The platform's preferences hand out this same store, so tests can read what the service
        // wrote and make its writes fail.
        platform.preferences->store = store;
        client.updateConfig(server.baseUrl());
    }

    // Runs processQueue to its end and returns how many items it reported sent.
    int process() { return runTask(sync.processQueue(&client)); }
    QList<SyncQueueItem> queue() { return runTask(sync.getQueue()); }
    QList<Expense> cached(const QString& tripId) { return runTask(sync.getCachedExpenses(tripId)); }
    void enqueue(SyncAction action, const Expense& e) {
        ASSERT_TRUE(runTask(sync.enqueueExpense(action, e, LocalReceipts::upload)));
    }
    void enqueueDelete(const QString& id) { ASSERT_TRUE(runTask(sync.enqueueDeleteExpense(id))); }

    // "POST /api/v1/trips/T1/expenses 250": method, path and the amount sent, if any.
    QStringList sent() const {
        QStringList lines;
        for (const ReceivedRequest& r : server.requests()) {
            QString line = QString::fromLatin1(r.method + ' ' + r.path());
            const QJsonValue monto = QJsonDocument::fromJson(r.body).object().value(QStringLiteral("monto"));
            if (monto.isDouble()) line += u' ' + QString::number(monto.toDouble());
            lines << line;
        }
        return lines;
    }

    // "update:B:1" — action, expense id and retry count of every queued item.
    QStringList queueShape() {
        QStringList shape;
        for (const SyncQueueItem& item : queue())
            shape << QStringLiteral("%1:%2:%3").arg(item.action, item.key).arg(item.retryCount);
        return shape;
    }

    // Starts a run without waiting for it.
    void startRun() {
        // The coroutine runs until its first wait and then returns here; runResult stays -1 until
        // processQueue ends, which runFinished polls for.
        auto run = [](SyncService* s, HttpApiClient* c, int* result) -> QCoro::Task<> {
            *result = co_await s->processQueue(c);
        };
        run(&sync, &client, &runResult);
    }
    bool runFinished() {
        return waitFor([&] { return runResult >= 0; });
    }

    FakePlatform platform;
    std::shared_ptr<BreakableStore> store = std::make_shared<BreakableStore>();
    ScriptedServer server;
    HttpApiClient client;
    SyncService sync;
    int runResult = -1;
};

// ---- the queue, operation by operation ----

struct Enqueue {
    // monto defaults to 100, which is why most expected request lines end in 100.
    SyncAction action;
    const char* id;
    double monto = 100;
};
struct EnqueueDelete {
    const char* id;
};
using Operation = std::variant<Enqueue, EnqueueDelete>;

struct QueueCase {
    const char* name;
    std::vector<Operation> operations;
    // Scripted answers go to requests in the order the requests are sent.
    std::vector<std::pair<int, const char*>> answers;  // status, body
    int expectedSent;
    QStringList expectedRequests;
    QStringList expectedQueue;
};

class QueueRun : public SyncFixture, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(QueueRun, SendsInOrderAndKeepsWhatFailed) {
    const QueueCase& c = GetParam();
    for (const Operation& op : c.operations) {
        if (const auto* e = std::get_if<Enqueue>(&op))
            enqueue(e->action, sampleExpense(QString::fromLatin1(e->id), e->monto));
        else
            enqueueDelete(QString::fromLatin1(std::get<EnqueueDelete>(op).id));
    }
    for (const auto& [status, body] : c.answers) server.enqueue(ScriptedAnswer::json(status, body));

    EXPECT_EQ(process(), c.expectedSent);
    EXPECT_EQ(sent(), c.expectedRequests);
    EXPECT_EQ(queueShape(), c.expectedQueue);
    // Every run ends with the service no longer syncing, whatever it sent.
    EXPECT_FALSE(sync.isSyncing());
}

// In second_of_three_fails, A's create gets 201 and B's update gets 500, so the run returns 1,
// stops before C, and leaves B with retry count 1 ahead of the untried C. The other cases cover
// merging: an update folds into an earlier create of the same expense with the later payload, and
// a delete after a never-sent create cancels both. A newer update replaces the older one and goes
// at the end, a delete replaces an update, and a delete answered 404 counts as done.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueueRun,
    ::testing::Values(
        QueueCase{
            "second_of_three_fails",
            {Enqueue{SyncAction::create, "A"}, Enqueue{SyncAction::update, "B"}, Enqueue{SyncAction::create, "C"}},
            {{201, "{}"}, {500, R"({"error":"Servidor caído"})"}},
            1,
            {"POST /api/v1/trips/T1/expenses 100", "PUT /api/v1/expenses/B 100"},
            {"update:B:1", "create:C:0"}},
        QueueCase{"all_sent",
                  {Enqueue{SyncAction::create, "A"}, Enqueue{SyncAction::update, "B"}, EnqueueDelete{"C"}},
                  {{201, "{}"}, {200, "{}"}, {204, ""}},
                  3,
                  {"POST /api/v1/trips/T1/expenses 100", "PUT /api/v1/expenses/B 100", "DELETE /api/v1/expenses/C"},
                  {}},
        QueueCase{"delete_of_a_gone_expense_is_done",
                  {EnqueueDelete{"A"}, Enqueue{SyncAction::update, "B"}},
                  {{404, R"({"error":"Gasto no encontrado"})"}, {200, "{}"}},
                  2,
                  {"DELETE /api/v1/expenses/A", "PUT /api/v1/expenses/B 100"},
                  {}},
        QueueCase{"create_then_update_is_one_post_with_the_later_payload",
                  {Enqueue{SyncAction::create, "A", 100}, Enqueue{SyncAction::update, "A", 250}},
                  {{201, "{}"}},
                  1,
                  {"POST /api/v1/trips/T1/expenses 250"},
                  {}},
        QueueCase{"create_then_delete_sends_nothing",
                  {Enqueue{SyncAction::create, "A"}, Enqueue{SyncAction::update, "A", 300}, EnqueueDelete{"A"}},
                  {},
                  0,
                  {},
                  {}},
        QueueCase{"newer_update_replaces_older",
                  {Enqueue{SyncAction::update, "A", 100}, Enqueue{SyncAction::update, "B"},
                   Enqueue{SyncAction::update, "A", 400}},
                  {{200, "{}"}, {200, "{}"}},
                  2,
                  {"PUT /api/v1/expenses/B 100", "PUT /api/v1/expenses/A 400"},
                  {}},
        QueueCase{"delete_replaces_update",
                  {Enqueue{SyncAction::update, "A"}, EnqueueDelete{"A"}},
                  {{204, ""}},
                  1,
                  {"DELETE /api/v1/expenses/A"},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A change refused for good leaves the queue with the later items of its expense; anything else holds the queue.
struct RefusalCase {
    // The status with which the first change is answered.
    int status;
    // True when that status refuses the change for good instead of holding the queue.
    bool refused;
};
class RefusalRun : public SyncFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalRun, RefusedGoesAsideOthersHoldTheQueue) {
    enqueue(SyncAction::update, sampleExpense("A", 100));
    enqueue(SyncAction::create, sampleExpense("B"));
    // A's update gets the status under test; B's create is ready to get 201 if the run goes on.
    server.enqueue(ScriptedAnswer::json(GetParam().status, R"({"error":"Gasto no válido"})"));
    server.enqueue(ScriptedAnswer::json(201, "{}"));

    const int count = process();
    // A held change stops the run before B: nothing is sent, A counts one retry, and nothing is
    // refused.
    if (!GetParam().refused) {
        EXPECT_EQ(count, 0);
        EXPECT_EQ(queueShape(), (QStringList{"update:A:1", "create:B:0"}));
        EXPECT_TRUE(runTask(sync.getRefused()).isEmpty());
        return;
    }
    // A refused change leaves the queue and the run goes on: A was tried, B was sent, and the
    // count is 1.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sent(), (QStringList{"PUT /api/v1/expenses/A 100", "POST /api/v1/trips/T1/expenses 100"}));
    EXPECT_TRUE(queue().isEmpty());
    // A later edit of the refused expense joins it rather than overtaking it.
    enqueue(SyncAction::update, sampleExpense("A", 200));
    auto refused = runTask(sync.getRefused());
    ASSERT_EQ(refused.size(), 2);
    // The refused item's error is the server's message as given, without the prefix a held failure
    // gets.
    EXPECT_EQ(refused[0].lastError, QStringLiteral("Gasto no válido"));
    EXPECT_EQ(refused[1].body.value("monto").toDouble(), 200);
    EXPECT_TRUE(queue().isEmpty());

    // "Reintentar": back at the end of the queue, in their order.
    enqueue(SyncAction::create, sampleExpense("C"));
    // Retrying moves A's two refused items to the end of the queue, after C and in their own
    // order; the first keeps its retry count of 1.
    runTask(sync.retryRefused("A"));
    EXPECT_TRUE(runTask(sync.getRefused()).isEmpty());
    EXPECT_EQ(queueShape(), (QStringList{"create:C:0", "update:A:1", "update:A:0"}));

    // Deleting the expense makes its refused edits moot: only the delete is left to send.
    server.enqueue(ScriptedAnswer::json(201, "{}"));
    server.enqueue(ScriptedAnswer::json(GetParam().status, R"({"error":"Gasto no válido"})"));
    // C's create is sent; A's first update is refused again and takes the later one with it, so
    // one item is sent and two are refused.
    EXPECT_EQ(process(), 1);
    ASSERT_EQ(runTask(sync.getRefused()).size(), 2);
    // The deletion replaces both refused edits of A.
    enqueueDelete("A");
    EXPECT_TRUE(runTask(sync.getRefused()).isEmpty());
    EXPECT_EQ(queueShape(), QStringList{"delete:A:0"});
}

TEST_F(SyncFixture, DiscardingARefusedChange) {
    const Expense created = sampleExpense("A").copyWith({.isPendingSync = true});
    const Expense edited = sampleExpense("B", 700).copyWith({.isPendingSync = true});
    runTask(sync.saveCachedExpenses("T1", {created, edited}));
    enqueue(SyncAction::create, created);
    enqueue(SyncAction::update, edited);
    // A's create gets 409 and B's update gets 404; for an update, unlike a delete, 404 refuses it.
    server.enqueue(ScriptedAnswer::json(409, R"({"error":"El viaje está cerrado"})"));
    server.enqueue(ScriptedAnswer::json(404, R"({"error":"Gasto no encontrado"})"));
    EXPECT_EQ(process(), 0);
    ASSERT_EQ(runTask(sync.getRefused()).size(), 2);
    // at(1) is B, the edited expense, still marked pending.
    EXPECT_TRUE(cached("T1").at(1).isPendingSync());

    // A refused create takes its local copy with it; a refused edit reads as the server's from now on.
    runTask(sync.discardRefused("A"));
    // B's cached copy stays, but its pending mark is cleared.
    runTask(sync.discardRefused("B"));
    EXPECT_TRUE(runTask(sync.getRefused()).isEmpty());
    const auto left = cached("T1");
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].id(), "B");
    EXPECT_FALSE(left[0].isPendingSync());
    // Discarding sends nothing: the count is still the two refused requests.
    EXPECT_EQ(server.requestCount(), 2);
}

// 400, 404, 409 and 422 refuse a change; 401, 408, 425, 429 and 500 hold the queue so it is tried
// again.
INSTANTIATE_TEST_SUITE_P(Cases, RefusalRun,
                         ::testing::Values(RefusalCase{400, true}, RefusalCase{404, true}, RefusalCase{409, true},
                                           RefusalCase{422, true}, RefusalCase{401, false}, RefusalCase{408, false},
                                           RefusalCase{425, false}, RefusalCase{429, false}, RefusalCase{500, false}),
                         [](const auto& info) { return std::to_string(info.param.status); });

TEST_F(SyncFixture, FailedItemKeepsItsErrorAndLaterItemsUntouched) {
    enqueue(SyncAction::create, sampleExpense("A"));
    enqueue(SyncAction::create, sampleExpense("B"));
    // Copied before the run, to show that the failure leaves the second item exactly as it was.
    const SyncQueueItem untouched = queue().at(1);
    server.enqueue(ScriptedAnswer::json(500, R"({"error":"Servidor caído"})"));

    EXPECT_EQ(process(), 0);
    const auto items = queue();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].retryCount, 1);
    // A held failure's error is "Bad state: " followed by the server's error text.
    EXPECT_EQ(items[0].lastError, QStringLiteral("Bad state: Servidor caído"));
    EXPECT_EQ(items[1], untouched);

    // No limit on retries: the next run tries again and counts on.
    server.enqueue(ScriptedAnswer::json(503, ""));
    // With an empty body there is no error text, so the message names the HTTP status instead.
    EXPECT_EQ(process(), 0);
    EXPECT_EQ(queue().at(0).retryCount, 2);
    EXPECT_EQ(queue().at(0).lastError, QStringLiteral("Bad state: Error HTTP 503"));
}

TEST_F(SyncFixture, ItemsAreStoredAsTheirMaps) {
    Expense e = sampleExpense("gasto-1", 123.45, "viaje-9");
    // A fixed clock makes the item id and createdAt predictable.
    platform.clock->current = QDateTime(QDate(2026, 6, 15), QTime(12, 0, 0, 250));
    enqueue(SyncAction::create, e);
    enqueueDelete("gasto-2");

    const QJsonArray stored = storedItems(*store);
    ASSERT_EQ(stored.size(), 2);
    const QJsonObject create = stored[0].toObject();
    // The item id is the clock in milliseconds since the epoch, an underscore, and the expense id.
    EXPECT_EQ(create.value("id").toString(),
              QString::number(platform.clock->current.toMSecsSinceEpoch()) + QStringLiteral("_gasto-1"));
    EXPECT_EQ(create.value("action").toString(), "create");
    EXPECT_EQ(create.value("entityId").toString(), "gasto-1");
    EXPECT_EQ(create.value("tripId").toString(), "viaje-9");
    EXPECT_EQ(create.value("payload").toObject(), e.toMap());
    // createdAt is written with milliseconds and no time zone.
    EXPECT_EQ(create.value("createdAt").toString(), "2026-06-15T12:00:00.250");
    EXPECT_EQ(create.value("retryCount").toInt(-1), 0);
    EXPECT_TRUE(create.value("lastError").isNull());
    const QJsonObject del = stored[1].toObject();
    EXPECT_EQ(del.value("action").toString(), "delete");
    // A deletion queued without a trip stores an empty tripId, and its payload carries only the id
    // and the tripId.
    EXPECT_EQ(del.value("tripId").toString(), "");
    EXPECT_EQ(del.value("payload").toObject(), (QJsonObject{{"id", "gasto-2"}, {"tripId", ""}}));
}

TEST_F(SyncFixture, ItemDefaultsAndRequiredKeys) {
    // These five keys are the required ones; the loop below removes each in turn and expects a
    // FormatError.
    const QJsonObject minimal{{"id", "1_A"},
                              {"action", "update"},
                              {"entityId", "A"},
                              {"payload", QJsonObject{}},
                              {"createdAt", "2026-06-15T12:00:00"}};
    const SyncQueueItem item = syncQueueItemFromMap(minimal);
    // A missing tripId, retryCount and lastError read as "", 0 and none.
    EXPECT_EQ(item.group, "");
    EXPECT_EQ(item.retryCount, 0);
    EXPECT_FALSE(item.lastError);
    EXPECT_EQ(localReceiptsOf(item), LocalReceipts::keepAsText) << "an item stored without it never reads a local file";
    // Written out and read back, the item compares equal.
    EXPECT_EQ(syncQueueItemFromMap(item.toMap()), item);
    SyncQueueItem uploading = item;
    uploading.readsLocalFiles = true;
    EXPECT_EQ(localReceiptsOf(syncQueueItemFromMap(uploading.toMap())), LocalReceipts::upload);
    // copyWith(error, count) sets the error and the retry count and keeps the id.
    const SyncQueueItem failed = item.copyWith(QStringLiteral("x"), 3);
    EXPECT_EQ(failed.retryCount, 3);
    EXPECT_EQ(failed.id, item.id);
    for (const char* key : {"id", "action", "entityId", "payload", "createdAt"}) {
        QJsonObject broken = minimal;
        broken.remove(key);
        EXPECT_THROW(syncQueueItemFromMap(broken), FormatError) << key;
    }
    QJsonObject unknown = minimal;
    // An action name outside the known set is rejected, like a missing key.
    unknown.insert("action", "upsert");
    EXPECT_THROW(syncQueueItemFromMap(unknown), FormatError);
}

TEST_F(SyncFixture, QueueStoredAsOneListIsMovedToItemKeysInOrder) {
    // An earlier version's list of three, of which a move cut short already stored the first.
    QJsonArray legacy;
    for (const char* id : {"A", "B", "C"}) {
        SyncQueueItem item;
        item.id = QStringLiteral("1_%1").arg(id);
        item.action = syncActionName(SyncAction::create);
        item.key = QString::fromLatin1(id);
        item.group = QStringLiteral("T1");
        item.body = sampleExpense(item.key).toMap();
        item.createdAt = QDateTime(QDate(2026, 6, 1), QTime(9, 0));
        legacy.append(item.toMap());
    }
    // The whole list is stored under kQueueKey, and A is also stored under an item key with
    // sequence 1, as an interrupted move after its first item would leave them.
    store->values.insert(SyncService::kQueueKey, QString::fromUtf8(QJsonDocument(legacy).toJson()));
    store->values.insert(SyncService::queueItemPrefix({}) + "000000000001_1_A",
                         QString::fromUtf8(QJsonDocument(legacy[0].toObject()).toJson()));

    // Reading finishes the move: A is not doubled, the list key is removed, and three item keys
    // remain.
    EXPECT_EQ(queueShape(), (QStringList{"create:A:0", "create:B:0", "create:C:0"}));
    EXPECT_FALSE(store->values.contains(SyncService::kQueueKey));
    EXPECT_EQ(storedItems(*store).size(), 3);
    enqueue(SyncAction::create, sampleExpense("D"));
    for (int i = 0; i < 4; ++i) server.enqueue(ScriptedAnswer::json(201, "{}"));
    EXPECT_EQ(process(), 4);
    EXPECT_EQ(sent(), (QStringList{"POST /api/v1/trips/T1/expenses 100", "POST /api/v1/trips/T1/expenses 100",
                                   "POST /api/v1/trips/T1/expenses 100", "POST /api/v1/trips/T1/expenses 100"}));
    // The Idempotency-Key is the expense id, so B, sent after the move, carries "B".
    EXPECT_EQ(server.requests()[1].header("Idempotency-Key"), "B");
    // Each finished item's key is removed.
    EXPECT_TRUE(storedItems(*store).isEmpty());
}

TEST_F(SyncFixture, EachUserHasAnOutboxOfTheirOwn) {
    // Each owner's items live under queueItemPrefix(owner).
    sync.setOwner(QStringLiteral("u1"));
    enqueue(SyncAction::create, sampleExpense("A"));
    sync.setOwner(QStringLiteral("u2"));
    EXPECT_TRUE(queue().isEmpty());
    // Under u2, u1's item is neither listed nor sent.
    EXPECT_EQ(process(), 0);
    EXPECT_EQ(server.requestCount(), 0);
    enqueue(SyncAction::create, sampleExpense("B"));

    // A new service (the next start) finds both, each under its owner.
    SyncService later;
    // A second service reading the same store finds u1's item once it is told its owner; u2's item
    // stays under u2's prefix.
    later.setOwner(QStringLiteral("u1"));
    const auto mine = runTask(later.getQueue());
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].key, "A");
    EXPECT_EQ(storedItems(*store, QStringLiteral("u2")).size(), 1);
}

TEST_F(SyncFixture, SentExpensesReachTheCacheOnceAndStaleMarksReadAsSent) {
    const Expense a = sampleExpense("A").copyWith({.isPendingSync = true});
    const Expense b = sampleExpense("B").copyWith({.isPendingSync = true});
    // Z is already on the server, B and A are pending copies, and C is not cached at all.
    runTask(sync.saveCachedExpenses("T1", {sampleExpense("Z"), b, a}));
    enqueue(SyncAction::create, a);
    enqueue(SyncAction::create, b);
    enqueue(SyncAction::create, sampleExpense("C"));
    for (int i = 0; i < 3; ++i) server.enqueue(ScriptedAnswer::json(201, "{}"));
    // Cleared so that only this run's writes are counted.
    store->writesOf.clear();
    EXPECT_EQ(process(), 3);
    // The trip's list is written once for the run; finished items are removed, never rewritten.
    EXPECT_EQ(store->writesOf.value(SyncService::cachedExpensesKey({}, "T1")), 1);
    for (auto it = store->writesOf.cbegin(); it != store->writesOf.cend(); ++it)
        EXPECT_FALSE(it.key().startsWith(SyncService::kQueueItemPrefix)) << it.key().toStdString();
    QStringList order;
    for (const Expense& e : cached("T1")) {
        order << e.id();
        EXPECT_FALSE(e.isPendingSync()) << e.id().toStdString();
    }
    // C, new to the cache, goes first; the others keep their places, now marked as sent.
    EXPECT_EQ(order, (QStringList{"C", "Z", "B", "A"}));

    // A run that stopped before its cache write left a pending copy behind; the outbox no longer holds it.
    runTask(sync.saveCachedExpenses("T1", {a}));
    // A pending copy saved after the run reads as sent, since the outbox holds nothing for A.
    EXPECT_FALSE(cached("T1").at(0).isPendingSync());
}

// Items as the last release stored them, key and text, are read and sent as they were.
TEST_F(SyncFixture, AnOutboxWrittenByTheLastReleaseIsReadAndSent) {
    // The expense in compact JSON, spliced into the outbox item's text below.
    const QString expense =
        QString::fromUtf8(QJsonDocument(sampleExpense("A", 250).toMap()).toJson(QJsonDocument::Compact));
    // Keys are the outbox or refused prefix, the owner u1, a slash, a 12-digit sequence and the
    // item id; uploadsLocalReceipts tells whether receipts are read from local files.
    store->values.insert(
        "kovalta_sync_outbox_item_u1/000000000003_1750000000000_A",
        R"({"action":"update","createdAt":"2026-06-15T12:00:00.000","entityId":"A","id":"1750000000000_A",)"
        R"("lastError":"Sin conexión","payload":)" +
            expense + R"(,"retryCount":2,"tripId":"T1","uploadsLocalReceipts":false})");
    store->values.insert(
        "kovalta_sync_refused_item_u1/000000000001_1749000000000_B",
        R"({"action":"create","createdAt":"2026-06-14T09:30:00.000","entityId":"B","id":"1749000000000_B",)"
        R"("lastError":"El viaje está cerrado","payload":{"id":"B"},"retryCount":1,"tripId":"T1",)"
        R"("uploadsLocalReceipts":true})");
    // Set after the values are in place; the owner decides which keys the service reads.
    sync.setOwner("u1");

    const QList<SyncQueueItem> waiting = queue();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0].action, SyncAction::update);
    EXPECT_EQ(waiting[0].group, "T1");
    EXPECT_EQ(waiting[0].retryCount, 2);
    // uploadsLocalReceipts false reads as keepAsText; true reads as upload.
    EXPECT_EQ(localReceiptsOf(waiting[0]), LocalReceipts::keepAsText);
    const QList<SyncQueueItem> refused = runTask(sync.getRefused());
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].action, SyncAction::create);
    EXPECT_EQ(refused[0].lastError, QStringLiteral("El viaje está cerrado"));
    EXPECT_EQ(localReceiptsOf(refused[0]), LocalReceipts::upload);

    server.enqueue(ScriptedAnswer::json(200, "{}"));
    // Only the waiting update is sent.
    EXPECT_EQ(process(), 1);
    EXPECT_EQ(sent(), (QStringList{"PUT /api/v1/expenses/A 250"}));
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(runTask(sync.getRefused()).size(), 1) << "a refused change waits for the user";
}

// ---- caches ----

struct UnreadableCase {
    const char* name;
    const char* text;
};
class UnreadableText : public SyncFixture, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableText, ReadsAsEmptyAndIsReplacedByTheNextWrite) {
    const QString text = QString::fromUtf8(GetParam().text);
    // The same unreadable text goes under the queue key, u1's trips key and T1's expenses key.
    store->values.insert(SyncService::kQueueKey, text);
    store->values.insert(SyncService::cachedTripsKey({}, QStringLiteral("u1")), text);
    store->values.insert(SyncService::cachedExpensesKey({}, "T1"), text);

    EXPECT_TRUE(queue().isEmpty());
    EXPECT_TRUE(runTask(sync.getCachedTrips(QStringLiteral("u1"))).isEmpty());
    EXPECT_TRUE(cached("T1").isEmpty());
    // An unreadable queue sends nothing and raises nothing.
    EXPECT_EQ(process(), 0);
    EXPECT_EQ(server.requestCount(), 0);

    // The next writes replace the unreadable text and read back normally.
    enqueue(SyncAction::create, sampleExpense("A"));
    EXPECT_EQ(queueShape(), QStringList{"create:A:0"});
    runTask(sync.updateExpenseInCache(sampleExpense("A")));
    EXPECT_EQ(cached("T1").size(), 1);
}

// The cases are broken JSON, blank text, an object instead of a list, a list whose element lacks
// required keys, and a list of numbers.
INSTANTIATE_TEST_SUITE_P(Cases, UnreadableText,
                         ::testing::Values(UnreadableCase{"not_json", "[{\"id\": "}, UnreadableCase{"blank", "   "},
                                           UnreadableCase{"an_object", R"({"id":"A"})"},
                                           UnreadableCase{"one_bad_element", R"([{"id":"A"}])"},
                                           UnreadableCase{"not_objects", R"([1, 2])"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncFixture, TripsCachedPerUserAndForAll) {
    runTask(sync.saveCachedTrips({sampleTrip("V1")}));
    runTask(sync.saveCachedTrips({sampleTrip("V2"), sampleTrip("V3")}, QStringLiteral("u7")));

    // Without a user, the trips go to the list for all, under the key with no user.
    EXPECT_TRUE(store->values.contains(SyncService::cachedTripsKey({}, std::nullopt)));
    EXPECT_EQ(runTask(sync.getCachedTrips()), (QList<Trip>{sampleTrip("V1")}));
    EXPECT_EQ(runTask(sync.getCachedTrips(QStringLiteral("u7"))).size(), 2);
    // A user with nothing cached reads an empty list, not the list for all.
    EXPECT_TRUE(runTask(sync.getCachedTrips(QStringLiteral("u1"))).isEmpty());

    // Into its owner's list: replaced in place, or first when new.
    const Trip closed = sampleTrip("V3", "u7", TripStatus::cerrado);
    // V3 is replaced at its index by the closed copy. V4, new to u7's list, then goes first, so V3
    // ends third.
    runTask(sync.updateTripInCache(closed));
    runTask(sync.updateTripInCache(sampleTrip("V4", "u7")));
    const auto mine = runTask(sync.getCachedTrips(QStringLiteral("u7")));
    ASSERT_EQ(mine.size(), 3);
    EXPECT_EQ(mine[0].id(), "V4");
    EXPECT_EQ(mine[2].id(), "V3");
    EXPECT_TRUE(mine[2].isClosed());
}

TEST_F(SyncFixture, CachesBelongToTheSignedInUserAndSharedOnesAreNeverServed) {
    // Left by an earlier version for whoever used this computer.
    const QString shared =
        QString::fromUtf8(QJsonDocument(QJsonArray{sampleTrip("AJENO", "u9").toMap()}).toJson(QJsonDocument::Compact));
    const QString sharedExpenses = QString::fromUtf8(
        QJsonDocument(QJsonArray{sampleExpense("GASTO-AJENO", 10, "T1").toMap()}).toJson(QJsonDocument::Compact));
    // Data under keys without an owner, holding another user's trip and expense.
    for (const QString& key : {SyncService::kCachedTripsPrefix + "all", SyncService::kCachedTripsPrefix + "u1"})
        store->values.insert(key, shared);
    store->values.insert(SyncService::kCachedExpensesPrefix + "T1", sharedExpenses);

    // Setting an owner drops every key of the unowned caches and serves none of their data.
    sync.setOwner(QStringLiteral("u1"));
    EXPECT_TRUE(runTask(sync.getCachedTrips()).isEmpty());
    EXPECT_TRUE(runTask(sync.getCachedTrips(QStringLiteral("u1"))).isEmpty());
    EXPECT_TRUE(cached("T1").isEmpty());
    EXPECT_TRUE(runTask(sync.getAllCachedExpenses()).isEmpty());
    for (const QString& key : store->values.keys())
        EXPECT_FALSE(key.startsWith("kovalta_cached_")) << "dropped: " << key.toStdString();

    // Each signed-in user reads only what was cached while they were signed in.
    runTask(sync.saveCachedTrips({sampleTrip("V1")}));
    runTask(sync.updateTripInCache(sampleTrip("V2", "u1")));
    runTask(sync.saveCachedExpenses("T1", {sampleExpense("A")}));
    sync.setOwner(QStringLiteral("u2"));
    // Under u2, nothing u1 cached is served: not the list for all, not the per-user list, not the
    // expenses.
    EXPECT_TRUE(runTask(sync.getCachedTrips()).isEmpty());
    EXPECT_TRUE(runTask(sync.getCachedTrips(QStringLiteral("u1"))).isEmpty());
    EXPECT_TRUE(cached("T1").isEmpty());
    EXPECT_TRUE(runTask(sync.getAllCachedExpenses()).isEmpty());
    sync.setOwner(QStringLiteral("u1"));
    EXPECT_EQ(runTask(sync.getCachedTrips()), (QList<Trip>{sampleTrip("V1")}));
    EXPECT_EQ(runTask(sync.getCachedTrips(QStringLiteral("u1"))), (QList<Trip>{sampleTrip("V2", "u1")}));
    EXPECT_EQ(cached("T1").size(), 1);
    // u1's list for all sits under u1's own key.
    EXPECT_TRUE(store->values.contains(SyncService::cachedTripsKey(QStringLiteral("u1"), std::nullopt)));
}

TEST_F(SyncFixture, ExpenseCacheUpdatesAndRemovals) {
    runTask(sync.saveCachedExpenses("T1", {sampleExpense("A"), sampleExpense("B")}));
    // B is updated in place with the new amount.
    runTask(sync.updateExpenseInCache(sampleExpense("B", 900)));
    // C is new and goes first.
    runTask(sync.updateExpenseInCache(sampleExpense("C")));
    // Z lands in T2, its own trip.
    runTask(sync.updateExpenseInCache(sampleExpense("Z", 50, "T2")));
    auto list = cached("T1");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].id(), "C");
    // C went first, so B, updated in place, is now third.
    EXPECT_EQ(list[2].monto(), 900);

    runTask(sync.removeExpenseFromCache("T1", "A"));
    EXPECT_EQ(cached("T1").size(), 2);
    // getAllCachedExpenses counts every trip: C and B in T1, plus Z in T2.
    EXPECT_EQ(runTask(sync.getAllCachedExpenses()).size(), 3);
}

TEST_F(SyncFixture, HeldExpenseCachesAreReadFromMemoryAndWrittenOnceWhenTheLastHoldGoes) {
    // Keys of the service's current owner, used to count writes to each trip.
    const QString t1 = SyncService::cachedExpensesKey(sync.owner(), QStringLiteral("T1"));
    const QString t2 = SyncService::cachedExpensesKey(sync.owner(), QStringLiteral("T2"));
    // Holds nest: two holds need two releases before anything is written.
    sync.holdExpenseCaches();
    sync.holdExpenseCaches();
    for (const char* id : {"A", "B", "C"}) runTask(sync.updateExpenseInCache(sampleExpense(id)));
    runTask(sync.updateExpenseInCache(sampleExpense("Z", 50, "T2")));
    // While held, reads come from memory: three expenses in T1, though nothing was written.
    EXPECT_EQ(cached("T1").size(), 3);
    EXPECT_EQ(runTask(sync.getAllCachedExpenses()).size(), 4) << "a trip not yet in the store counts";
    runTask(sync.releaseExpenseCaches());
    EXPECT_EQ(store->writesOf.value(t1), 0) << "an inner hold's release writes nothing";

    store->failWrites = true;
    // Only T1's key fails now.
    store->onlyPrefix = t1;
    // The last release writes every held trip: T2 is still written, and T1's failure is raised.
    EXPECT_THROW(runTask(sync.releaseExpenseCaches()), StateError);
    EXPECT_EQ(store->writesOf.value(t2), 1) << "the other trip is written despite the failure";
    // T1's list was never written and its copy in memory is gone, so it reads as empty.
    EXPECT_TRUE(cached("T1").isEmpty()) << "what failed is not served from memory";

    store->failWrites = false;
    // With no hold left, the update reads T1 from the store and writes it at once.
    runTask(sync.updateExpenseInCache(sampleExpense("D")));
    EXPECT_EQ(store->writesOf.value(t1), 1) << "after the hold, each write goes to the store";
    EXPECT_EQ(cached("T1").size(), 1);
}

TEST_F(SyncFixture, WithoutAStoreNothingIsKeptAndNothingSent) {
    // Every attempt to get the preferences store fails.
    platform.preferences->fail = true;
    // enqueue reports false when nothing could be stored.
    EXPECT_FALSE(runTask(sync.enqueueExpense(SyncAction::create, sampleExpense("A"), LocalReceipts::upload)));
    EXPECT_FALSE(runTask(sync.enqueueDeleteExpense("A")));
    // Saving fails silently, so reading back gives nothing.
    runTask(sync.saveCachedExpenses("T1", {sampleExpense("A")}));
    EXPECT_TRUE(cached("T1").isEmpty());
    EXPECT_EQ(process(), 0);
    EXPECT_FALSE(sync.isSyncing());
    EXPECT_EQ(server.requestCount(), 0);
}

// ---- receipts ----

TEST_F(SyncFixture, ReceiptsUploadedPhotoPdfXmlAndServerReferencesKept) {
    const QString photo = writeTestFile(platform.dir.filePath("r/foto.jpg"), "contenido");
    const QString xml = writeTestFile(platform.dir.filePath("r/factura.xml"), "contenido");
    ExpenseFields f = sampleExpenseFields("A");
    // The photo and the xml are local files to upload; the pdf already names a server file and is
    // left as it is.
    f.rutaArchivoFoto = photo;
    f.rutaArchivoPdf = QStringLiteral("/api/v1/files/ya-en-el-servidor.pdf");
    f.rutaArchivoXml = xml;
    enqueue(SyncAction::create, Expense::create(f));
    ExpenseFields missing = sampleExpenseFields("B");
    // B's photo points at a file that does not exist.
    missing.rutaArchivoFoto = platform.dir.filePath("r/borrada.jpg");
    enqueue(SyncAction::update, Expense::create(missing));
    // Answers in order: photo upload, xml upload, A's create, B's update.
    server.enqueue(ScriptedAnswer::json(200, R"({"url":"/api/v1/files/f1"})"));
    server.enqueue(ScriptedAnswer::json(200, R"({"url":"/api/v1/files/x1"})"));
    server.enqueue(ScriptedAnswer::json(201, "{}"));
    server.enqueue(ScriptedAnswer::json(200, "{}"));

    // Uploads are not counted; the two changes are.
    EXPECT_EQ(process(), 2);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_TRUE(requests[0].body.contains("filename=\"foto.jpg\""));
    EXPECT_TRUE(requests[1].body.contains("filename=\"factura.xml\""));
    const QJsonObject created = QJsonDocument::fromJson(requests[2].body).object();
    EXPECT_EQ(created.value("ruta_archivo_foto").toString(), "/api/v1/files/f1");
    EXPECT_EQ(created.value("ruta_archivo_pdf").toString(), "/api/v1/files/ya-en-el-servidor.pdf");
    EXPECT_EQ(created.value("ruta_archivo_xml").toString(), "/api/v1/files/x1");
    // The create carries A's id as its Idempotency-Key.
    EXPECT_EQ(requests[2].header("Idempotency-Key"), "A");
    const QJsonObject updated = QJsonDocument::fromJson(requests[3].body).object();
    // The missing file is not uploaded; its path is sent as it was.
    EXPECT_EQ(updated.value("ruta_archivo_foto").toString(), missing.rutaArchivoFoto);

    // The cache holds the sent copies, no longer pending.
    const auto list = cached("T1");
    // Sent copies land in the cache; A, cached first, ends second because later new entries go
    // first.
    ASSERT_EQ(list.size(), 2);
    for (const Expense& e : list) EXPECT_FALSE(e.isPendingSync());
    EXPECT_EQ(list[1].rutaArchivoXml(), "/api/v1/files/x1");
}

TEST_F(SyncFixture, UploadsBeforeAFailureAreNotRepeated) {
    const QString photo = writeTestFile(platform.dir.filePath("foto.jpg"), "contenido");
    const QString xml = writeTestFile(platform.dir.filePath("factura.xml"), "contenido");
    ExpenseFields f = sampleExpenseFields("A");
    f.rutaArchivoFoto = photo;
    f.rutaArchivoXml = xml;
    f.isPendingSync = true;
    enqueue(SyncAction::create, Expense::create(f));
    // The photo upload succeeds and the xml upload gets 503, which ends the run.
    server.enqueue(ScriptedAnswer::json(200, R"({"url":"/api/v1/files/f1"})"));
    server.enqueue(ScriptedAnswer::json(503, R"({"error":"Servicio no disponible"})"));

    EXPECT_EQ(process(), 0);
    const SyncQueueItem kept = queue().at(0);
    EXPECT_EQ(kept.retryCount, 1);
    // The stored payload already names the uploaded photo, so the next run skips it, while the xml
    // is still the local path. Stored payload keys are camelCase; the sent body uses snake_case.
    EXPECT_EQ(kept.body.value("rutaArchivoFoto").toString(), "/api/v1/files/f1");
    EXPECT_EQ(kept.body.value("rutaArchivoXml").toString(), xml);

    server.enqueue(ScriptedAnswer::json(200, R"({"url":"/api/v1/files/x1"})"));
    server.enqueue(ScriptedAnswer::json(201, "{}"));
    EXPECT_EQ(process(), 1);
    // One new upload plus the create makes four requests, the third being the xml.
    ASSERT_EQ(server.requestCount(), 4);
    EXPECT_TRUE(server.requests()[2].body.contains("filename=\"factura.xml\""));
}

TEST_F(SyncFixture, UnreadablePayloadFailsItsItem) {
    // The payload holds only an id, not a whole expense.
    store->values.insert(
        SyncService::kQueueKey,
        R"([{"id":"1_A","action":"create","entityId":"A","tripId":"T1","payload":{"id":"A"},"createdAt":"2026-06-15T12:00:00"}])");
    EXPECT_EQ(process(), 0);
    EXPECT_EQ(server.requestCount(), 0);
    const auto items = queue();
    ASSERT_EQ(items.size(), 1);
    // Building the request fails before anything is sent, so the item counts one retry with a
    // FormatException message.
    EXPECT_EQ(items[0].retryCount, 1);
    EXPECT_TRUE(items[0].lastError && items[0].lastError->startsWith("FormatException: "));
}

// ---- runs, concurrency and crashes ----

TEST_F(SyncFixture, OneRunAtATimeAndListenersHearStartEndAndEnqueues) {
    // Counts each emission of changed.
    QSignalSpy changes(&sync, &ChangeNotifier::changed);
    enqueue(SyncAction::create, sampleExpense("A"));
    // An enqueue signals once.
    EXPECT_EQ(changes.count(), 1);
    // The create's answer waits until the test releases it.
    server.enqueue(ScriptedAnswer::json(201, "{}").heldAs("A"));

    startRun();
    ASSERT_TRUE(waitFor([&] { return server.inFlight() == 1; }));
    EXPECT_TRUE(sync.isSyncing());
    // Starting the run signals.
    EXPECT_EQ(changes.count(), 2);
    // A second run while one is active returns 0 at once.
    EXPECT_EQ(process(), 0);  // at once, without waiting for the first run
    EXPECT_EQ(runResult, -1);
    server.answerHeld("A");
    ASSERT_TRUE(runFinished());
    EXPECT_EQ(runResult, 1);
    EXPECT_FALSE(sync.isSyncing());
    // The end of the run signals a third time.
    EXPECT_EQ(changes.count(), 3);
    // Only the first run sent a request.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(SyncFixture, StoredQueueDropsEachItemAsSoonAsItIsDone) {
    enqueue(SyncAction::create, sampleExpense("A"));
    enqueue(SyncAction::create, sampleExpense("B"));
    server.enqueue(ScriptedAnswer::json(201, "{}"));
    // B's answer is held, so the run is caught between its two items.
    server.enqueue(ScriptedAnswer::json(201, "{}").heldAs("B"));

    startRun();
    // While B is out, a crash would find only B stored: A is never sent again.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 2 && server.inFlight() == 1; }));
    // A is removed from the store as soon as its answer arrives, before B is done.
    EXPECT_EQ(queueShape(), QStringList{"create:B:0"});
    server.answerHeld("B");
    ASSERT_TRUE(runFinished());
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(SyncFixture, ItemsQueuedDuringARunSurviveIt) {
    enqueue(SyncAction::create, sampleExpense("A"));
    // The server answers A's create with its own id, srv-A.
    server.enqueue(ScriptedAnswer::json(201, serverExpenseJson("srv-A")).heldAs("A"));

    startRun();
    ASSERT_TRUE(waitFor([&] { return server.inFlight() == 1; }));
    // B, queued during the run, waits for the next one.
    enqueue(SyncAction::create, sampleExpense("B"));
    // An edit of the expense being created cannot join a create already on its way:
    // it waits and goes to the id the server gives the expense.
    enqueue(SyncAction::update, sampleExpense("A", 700));
    server.answerHeld("A");
    ASSERT_TRUE(runFinished());

    EXPECT_EQ(runResult, 1);
    // A's later edit now targets srv-A; the run counted only A.
    EXPECT_EQ(queueShape(), (QStringList{"create:B:0", "update:srv-A:0"}));
    server.enqueue(ScriptedAnswer::json(201, "{}"));
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    EXPECT_EQ(process(), 2);
    // mid(1) skips the first run's POST.
    EXPECT_EQ(sent().mid(1), (QStringList{"POST /api/v1/trips/T1/expenses 100", "PUT /api/v1/expenses/srv-A 700"}));
}

TEST_F(SyncFixture, EditQueuedWhileItsCreateFailsJoinsTheCreate) {
    enqueue(SyncAction::create, sampleExpense("A"));
    // A's create is held and then fails with 500.
    server.enqueue(ScriptedAnswer::json(500, "").heldAs("A"));

    startRun();
    ASSERT_TRUE(waitFor([&] { return server.inFlight() == 1; }));
    // Queued while the create is out; because that create fails, the edit folds into it.
    enqueue(SyncAction::update, sampleExpense("A", 700));
    server.answerHeld("A");
    ASSERT_TRUE(runFinished());

    const auto items = queue();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].action, SyncAction::create);
    EXPECT_EQ(items[0].retryCount, 1);
    // One create, carrying the edit's amount and the failed attempt's retry count.
    EXPECT_EQ(items[0].body.value("monto").toDouble(), 700);
}

// A create that was tried may have been stored with its answer lost, so a
// later delete is not allowed to cancel it: it waits behind it and goes to the
// id the server answers.
class TriedCreate : public SyncFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(TriedCreate, IsNotCancelledByALaterDelete) {
    // True means the sending mark left by an interrupted run; false means a send whose connection
    // the server closed.
    const bool cutShortByACrash = GetParam();
    enqueue(SyncAction::create, sampleExpense("A"));
    // The sending mark names the item in flight, so the service treats that item as tried even
    // though no answer was recorded.
    if (cutShortByACrash) {
        // What a run stopped in the middle of sending leaves behind.
        store->setString(SyncService::kSendingKey, queue()[0].id);
    } else {
        // The closed connection counts as a failed try.
        server.enqueue(ScriptedAnswer::close());
        EXPECT_EQ(process(), 0);
    }
    enqueueDelete("A");
    // The create keeps its place and the deletion waits behind it; only the answered failure
    // raised the retry count.
    EXPECT_EQ(queueShape(), (QStringList{cutShortByACrash ? "create:A:0" : "create:A:1", "delete:A:0"}));

    server.enqueue(ScriptedAnswer::json(201, serverExpenseJson("srv-A")));
    server.enqueue(ScriptedAnswer::json(204, ""));
    // The create is answered with srv-A, and the deletion goes there.
    EXPECT_EQ(process(), 2);
    EXPECT_EQ(sent().last(), "DELETE /api/v1/expenses/srv-A");
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_FALSE(store->getString(SyncService::kSendingKey)) << "a finished run leaves no mark";
}

INSTANTIATE_TEST_SUITE_P(Cases, TriedCreate, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CutShortByACrash" : "AnsweredWithAFailure"; });

TEST_F(SyncFixture, CreateThenDeleteDropsThePendingExpenseFromItsTrip) {
    const Expense pending = sampleExpense("A").copyWith({.isPendingSync = true});
    // A is a pending copy of a create that was never tried.
    runTask(sync.saveCachedExpenses("T1", {pending, sampleExpense("B")}));
    enqueue(SyncAction::create, pending);
    enqueueDelete("A");
    // A never-tried create and its deletion cancel each other, and A leaves its trip's cache.
    EXPECT_TRUE(queue().isEmpty());
    EXPECT_EQ(cached("T1"), QList<Expense>{sampleExpense("B")});
}

TEST_F(SyncFixture, RepeatedCreateAnsweredWithOlderValuesIsFollowedByAnUpdate) {
    // The first send was stored but its answer lost; meanwhile the amount changed.
    enqueue(SyncAction::create, sampleExpense("A", 100));
    // The update folds into the create, so the POST carries 250.
    enqueue(SyncAction::update, sampleExpense("A", 250));
    // The server answers with 100, the values of an earlier stored send, so the service follows
    // with an update carrying 250 to srv-A.
    server.enqueue(ScriptedAnswer::json(201, serverExpenseJson("srv-A", 100)));
    server.enqueue(ScriptedAnswer::json(200, "{}"));

    EXPECT_EQ(process(), 2);
    EXPECT_EQ(sent(), (QStringList{"POST /api/v1/trips/T1/expenses 250", "PUT /api/v1/expenses/srv-A 250"}));
    EXPECT_TRUE(queue().isEmpty());
}

TEST_F(SyncFixture, StoreFailureInARunIsRaisedAndEndsTheRun) {
    enqueue(SyncAction::create, sampleExpense("A"));
    server.enqueue(ScriptedAnswer::json(201, "{}"));
    store->failWrites = true;
    // Writes and removals of queue item keys fail, so removing the sent item throws.
    store->onlyPrefix = SyncService::kQueueItemPrefix;  // dropping the item after the server stored it
    // The StateError escapes processQueue, and the run still ends.
    EXPECT_THROW(process(), StateError);
    EXPECT_FALSE(sync.isSyncing());
    store->failWrites = false;
    // The item is still there; sent again it carries the same key.
    EXPECT_EQ(queueShape(), QStringList{"create:A:0"});
    // The item kept retry count 0.
    server.enqueue(ScriptedAnswer::json(201, "{}"));
    EXPECT_EQ(process(), 1);
    // The resend carries the same key as the first send.
    EXPECT_EQ(server.requests()[1].header("Idempotency-Key"), "A");
}

}  // namespace
