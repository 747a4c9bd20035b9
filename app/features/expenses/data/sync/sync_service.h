#pragma once

#include "core/common/change_notifier.h"
#include "core/platform/platform.h"
#include "core/services/outbox.h"
#include "core/services/stored_lists.h"
#include "features/expenses/data/sync/expense_sender.h"
#include "features/expenses/data/sync/sync_queue_item.h"
#include "records/expense.h"
#include "records/trip.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace kovalta {

class HttpApiClient;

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
// known trips per user and expenses per trip, and the outbox of expense
// operations (an Outbox whose items are changes of one expense each, keyed by
// its id and grouped by its trip). Listeners hear when a run starts and ends
// and after each change of the outbox.
//
// The outbox promises each operation reaches the server once and in order:
// - an item leaves the stored queue as soon as it is done, and a crash before
//   that only means the item is sent again: creates carry their expense id as
//   Idempotency-Key and a delete answered 404 counts as done;
// - a newer change of an expense replaces its older ones, and a create not
//   yet sent takes up a later update or is cancelled by a later delete
//   (foldIntoCreate); operations queued behind a create that may already be
//   on the server are readdressed to the id the server answers for it;
// - a change of an expense whose earlier change was refused goes behind it,
//   into the refused list, never past it to the server.
// Each signed-in user has caches and an outbox of their own.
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
    static QString queueItemPrefix(const QString& owner) { return Outbox::ownPrefix(kQueueItemPrefix, owner); }
    static QString refusedItemPrefix(const QString& owner) { return Outbox::ownPrefix(kRefusedItemPrefix, owner); }

    explicit SyncService(QObject* parent = nullptr);

    bool isSyncing() const { return _outbox.isSending(); }

    // The user whose caches and outbox are read, filled and sent; empty for nobody in particular.
    void setOwner(QString usuarioId) {
        _owner = usuarioId;
        _outbox.setOwner(std::move(usuarioId));
    }
    const QString& owner() const { return _owner; }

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
    // For a run of many saves: the expense lists are written once, when the
    // last hold is released, and read from memory until then. A crash before
    // loses only cached copies: the server and the outbox keep the expenses.
    void holdExpenseCaches() { _expenses.hold(); }
    QCoro::Task<> releaseExpenseCaches();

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
    static int expensesConcerned(const QList<PendingChange>& changes) { return Outbox::keysConcerned(changes); }
    // Drops every change of the trip's expenses, waiting or refused, and the
    // local copies of its expenses the server never took (the trip is gone).
    QCoro::Task<> discardChangesOfTrip(QString tripId);

    // Sends the outbox as Outbox::run does; what was sent reaches the caches
    // of the user whose outbox it is. Answers how many items were sent.
    QCoro::Task<int> processQueue(HttpApiClient* client);

    // The refused items, oldest first; lastError holds the server's message.
    QCoro::Task<QList<SyncQueueItem>> getRefused();
    // Puts the expense's refused items back at the end of the queue, in their order.
    QCoro::Task<> retryRefused(QString expenseId);
    // Drops the expense's refused items. A refused create also drops the local
    // copy; after a refused update or delete the next load shows the server's version.
    QCoro::Task<> discardRefused(QString expenseId);

private:
    QCoro::Task<std::shared_ptr<platform::PreferencesStore>> _store();
    void _dropSharedCaches(platform::PreferencesStore& store);
    QCoro::Task<Enqueued> _enqueue(SyncQueueItem item);
    QCoro::Task<bool> _keepRefused(SyncQueueItem item, QString serverMessage);
    // Where the expense's changes stand now.
    Enqueued _placeOf(platform::PreferencesStore& store, const QString& expenseId);
    void _removeFromCaches(platform::PreferencesStore& store, const CacheRemovals& removals, const QString& owner);
    // Writes what a run did to the owner's caches, one write per trip.
    void _recordRun(platform::PreferencesStore& store, const QString& owner, const SentExpenses& sent);

    Outbox _outbox{{.itemPrefix = kQueueItemPrefix,
                    .refusedPrefix = kRefusedItemPrefix,
                    .sendingKey = kSendingKey,
                    .legacyKey = kQueueKey},
                   syncActionNames()};
    StoredLists<Trip> _trips;
    StoredLists<Expense> _expenses;
    QString _owner;
    bool _sharedCachesDropped = false;
};

}  // namespace kovalta
