#pragma once

#include "core/common/change_notifier.h"
#include "core/platform/platform.h"
#include "core/services/stored_lists.h"
#include "features/expenses/data/sync/stored_queue.h"
#include "features/expenses/data/sync/sync_queue_item.h"
#include "records/expense.h"
#include "records/trip.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <QHash>

#include <map>
#include <memory>
#include <optional>

namespace kovalta {

class HttpApiClient;

// A change made on this computer that the server does not hold yet.
struct PendingChange {
    // Its tripId is the expense's trip.
    SyncQueueItem item;
    // Refused for good: item.lastError holds the server's message. Otherwise it waits in the outbox.
    bool refused = false;
};

// What became of a change handed to the outbox.
struct Enqueued {
    enum class Place {
        notKept,  // there is no store to keep it in
        waiting,  // in the outbox, sent with the next run
        refused,  // behind a refused change of the same expense, waiting for the user
        settled,  // nothing left to send: a delete that cancelled a create the server never took
    };
    Place place = Place::notKept;
    // refused: the server's message for the change it waits behind.
    QString serverMessage{};
    explicit operator bool() const { return place != Place::notKept; }
};

// Keeps the trips workspace going while the server cannot be reached: the last
// known trips per user and expenses per trip, and an outbox of expense
// operations sent in order the next time the queue is processed. Everything
// lives in the preferences store, which commits every write, so the outbox
// survives a crash. Listeners hear when a run starts and ends and after each
// enqueue.
//
// The outbox promises each operation reaches the server once and in order:
// - an item leaves the stored queue as soon as it is done, and a crash before
//   that only means the item is sent again: creates carry their expense id as
//   Idempotency-Key and a delete answered 404 counts as done;
// - a create not yet sent takes up a later update of its expense and is
//   cancelled by a later delete, so no request goes to an id the server never
//   assigned (a create that was out when the program stopped counts as tried);
//   operations queued behind a create that may already be on the
//   server (being sent, or failed before) are readdressed to the id the
//   server answers for it;
// - items queued while a run is sending are kept: each item is stored under a
//   key of its own, so finishing one touches that key alone.
// Each signed-in user has an outbox of their own; only the owner's is read or sent.
class SyncService : public ChangeNotifier {
    Q_OBJECT
public:
    // The caches are the owner's: prefix, owner's user id, "/", then the trips'
    // user id (or "all") or the expenses' trip id. Keys without an owner, left
    // by earlier versions for everyone on the computer, are dropped on first use.
    static inline const QString kCachedTripsPrefix = QStringLiteral("kovalta_cached_trips_");
    static inline const QString kCachedExpensesPrefix = QStringLiteral("kovalta_cached_expenses_");
    static QString cachedTripsKey(const QString& owner, const std::optional<QString>& usuarioId);
    static QString cachedExpensesKey(const QString& owner, const QString& tripId);
    // Where earlier versions kept the whole outbox as one JSON list; moved to
    // the keys below on first use.
    static inline const QString kQueueKey = QStringLiteral("kovalta_sync_outbox_queue");
    // One key per item: prefix, owner's user id, "/", sequence, "_", item id.
    static inline const QString kQueueItemPrefix = QStringLiteral("kovalta_sync_outbox_item_");
    // Items the server refused for good, kept the same way until the user retries or discards them.
    static inline const QString kRefusedItemPrefix = QStringLiteral("kovalta_sync_refused_item_");
    // The id of the last create a run sent; still there after a crash mid-send.
    static inline const QString kSendingKey = QStringLiteral("kovalta_sync_outbox_sending");

    using ChangeNotifier::ChangeNotifier;

    bool isSyncing() const { return _isSyncing; }

    // The user whose caches and outbox are read, filled and sent; empty for nobody in particular.
    void setOwner(QString usuarioId) { _owner = std::move(usuarioId); }
    const QString& owner() const { return _owner; }
    static QString queueItemPrefix(const QString& owner) { return kQueueItemPrefix + owner + u'/'; }
    static QString refusedItemPrefix(const QString& owner) { return kRefusedItemPrefix + owner + u'/'; }
    // Whether a failure means the server will never take the change as it is:
    // a 4xx other than 401 (sign in again), 408, 425 and 429 (try later).
    static bool isRefusal(int status);

    // Reads give empty lists when the text is missing or unreadable, or there is no store.
    // Without a user id the list is the one of all trips (key "…_all").
    QCoro::Task<QList<Trip>> getCachedTrips(std::optional<QString> usuarioId = std::nullopt);
    QCoro::Task<> saveCachedTrips(QList<Trip> trips, std::optional<QString> usuarioId = std::nullopt);
    // Replaces the trip in its owner's list, or puts it first.
    QCoro::Task<> updateTripInCache(Trip trip);

    // An expense cached as pending whose operation is no longer in the outbox
    // (sent by a run that stopped before its cache write) reads as sent.
    QCoro::Task<QList<Expense>> getCachedExpenses(QString tripId);
    QCoro::Task<> saveCachedExpenses(QString tripId, QList<Expense> expenses);
    // Replaces the expense in its trip's list, or puts it first.
    QCoro::Task<> updateExpenseInCache(Expense expense);
    QCoro::Task<> removeExpenseFromCache(QString tripId, QString expenseId);
    // The cached expenses of every trip.
    QCoro::Task<QList<Expense>> getAllCachedExpenses();

    QCoro::Task<QList<SyncQueueItem>> getQueue();
    // True while the outbox or the refused list holds a change of the expense: a
    // newer change must then go behind it, never straight to the server.
    QCoro::Task<bool> holdsChangesOf(QString expenseId);
    // `local` goes with the item: when it is sent, its local receipt paths are
    // uploaded or not by it.
    QCoro::Task<Enqueued> enqueueExpense(SyncAction action, Expense expense, LocalReceipts local);
    // Without a trip id, the trip of an earlier change of the expense, if any.
    QCoro::Task<Enqueued> enqueueDeleteExpense(QString expenseId, QString tripId = {});
    // A change the server refused when it was sent at once: kept in the refused
    // list with the server's message, as if the outbox had sent it. False when
    // there is no store.
    QCoro::Task<bool> keepRefusedExpense(SyncAction action, Expense expense, LocalReceipts local,
                                         QString serverMessage);
    QCoro::Task<bool> keepRefusedDelete(QString expenseId, QString tripId, QString serverMessage);

    // Every change not on the server: the outbox in its order, then the refused ones, oldest first.
    QCoro::Task<QList<PendingChange>> pendingChanges();
    // Those of the trip's expenses.
    QCoro::Task<QList<PendingChange>> pendingChangesOfTrip(QString tripId);
    // How many expenses those changes concern.
    static int expensesConcerned(const QList<PendingChange>& changes);
    // Drops every change of the trip's expenses, waiting or refused, and the
    // local copies of its expenses the server never took (the trip is gone).
    QCoro::Task<> discardChangesOfTrip(QString tripId);

    // Sends the outbox in order and stops at the first failure, which stays
    // queued with its retry count raised and its error. A change the server
    // refuses for good (isRefusal) leaves the queue with the later items of
    // the same expense, into the refused list with the server's message, and
    // the run goes on. Answers how many items were sent; 0 at once while
    // another run is going. Store failures are raised.
    QCoro::Task<int> processQueue(HttpApiClient* client);

    // The refused items, oldest first; lastError holds the server's message.
    QCoro::Task<QList<SyncQueueItem>> getRefused();
    // Puts the expense's refused items back at the end of the queue, in their order.
    QCoro::Task<> retryRefused(QString expenseId);
    // Drops the expense's refused items. A refused create also drops the local
    // copy; after a refused update or delete the next load shows the server's version.
    QCoro::Task<> discardRefused(QString expenseId);

private:
    struct Outcome {
        bool sent = false;
        QString error{};
        // The failure's HTTP status and message, when the server answered.
        int status = 0;
        QString serverMessage{};
        // What the server answered to a create.
        QJsonValue answer{};
        // Create and update: the expense with the receipts uploaded so far.
        std::optional<QJsonObject> preparedPayload{};
    };
    // Expenses to drop from their trip's cache: (trip id, expense id).
    using Removals = QList<std::pair<QString, QString>>;

    QCoro::Task<std::shared_ptr<platform::PreferencesStore>> _store();
    void _dropSharedCaches(platform::PreferencesStore& store);
    QCoro::Task<Enqueued> _enqueue(SyncQueueItem item);
    QCoro::Task<bool> _keepRefused(SyncQueueItem item, QString serverMessage);
    // Where the expense's changes stand now.
    Enqueued _placeOf(platform::PreferencesStore& store, const QString& entityId);
    QCoro::Task<Outcome> _send(HttpApiClient* client, SyncQueueItem item);
    // The owner's outbox and refused list, read on first use.
    StoredQueue& _outbox(platform::PreferencesStore& store);
    StoredQueue& _refused(platform::PreferencesStore& store);
    // Moves the item at `at` and the later items of its expense to the refused list.
    void _refuse(platform::PreferencesStore& store, StoredQueue& queue, qsizetype at, const QString& message);
    // Applies a finished item to the outbox; false to stop the run.
    bool _settle(platform::PreferencesStore& store, StoredQueue& queue, const SyncQueueItem& item, const Outcome& outcome,
                 Removals& removals);
    // Folds later operations of the expense into its create when that is safe.
    void _foldIntoCreate(platform::PreferencesStore& store, StoredQueue& queue, const QString& entityId,
                         Removals& removals) const;
    bool _isBeingSent(const SyncQueueItem& item) const { return _beingSent && _beingSent->id == item.id; }
    void _removeFromCaches(platform::PreferencesStore& store, const Removals& removals, const QString& owner);
    // Writes the cache changes a run collected, one write per trip.
    void _flushCacheChanges(platform::PreferencesStore& store, const QString& owner);

    platform::PreferencesHandle _preferences;
    StoredLists<Trip> _trips;
    StoredLists<Expense> _expenses;
    QString _owner;
    std::map<QString, std::unique_ptr<StoredQueue>> _outboxes;
    std::map<QString, std::unique_ptr<StoredQueue>> _refusedLists;
    bool _isSyncing = false;
    bool _sharedCachesDropped = false;
    std::optional<SyncQueueItem> _beingSent;
    // Sent expenses and removals of the current run, per trip, in the order they happened.
    QHash<QString, QList<Expense>> _sentCopies;
    Removals _runRemovals;
};

}  // namespace kovalta
