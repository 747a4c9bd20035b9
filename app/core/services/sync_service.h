#pragma once

#include "core/common/change_notifier.h"
#include "core/platform/platform.h"
#include "core/services/stored_lists.h"
#include "core/services/sync_queue_item.h"
#include "features/expenses/domain/models/expense.h"
#include "features/trips/domain/models/trip.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace kovalta {

class HttpApiClient;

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
// - items queued while a run is sending are kept: each step rewrites the
//   stored queue as it is then, never a copy taken earlier.
class SyncService : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString kCachedTripsPrefix = QStringLiteral("kovalta_cached_trips_");
    static inline const QString kCachedExpensesPrefix = QStringLiteral("kovalta_cached_expenses_");
    static inline const QString kQueueKey = QStringLiteral("kovalta_sync_outbox_queue");
    // The id of the last create a run sent; still there after a crash mid-send.
    static inline const QString kSendingKey = QStringLiteral("kovalta_sync_outbox_sending");

    using ChangeNotifier::ChangeNotifier;

    bool isSyncing() const { return _isSyncing; }

    // Reads give empty lists when the text is missing or unreadable, or there is no store.
    // Without a user id the list is the one of all trips (key "…_all").
    QCoro::Task<QList<Trip>> getCachedTrips(std::optional<QString> usuarioId = std::nullopt);
    QCoro::Task<> saveCachedTrips(QList<Trip> trips, std::optional<QString> usuarioId = std::nullopt);
    // Replaces the trip in its owner's list, or puts it first.
    QCoro::Task<> updateTripInCache(Trip trip);

    QCoro::Task<QList<Expense>> getCachedExpenses(QString tripId);
    QCoro::Task<> saveCachedExpenses(QString tripId, QList<Expense> expenses);
    // Replaces the expense in its trip's list, or puts it first.
    QCoro::Task<> updateExpenseInCache(Expense expense);
    QCoro::Task<> removeExpenseFromCache(QString tripId, QString expenseId);
    // The cached expenses of every trip.
    QCoro::Task<QList<Expense>> getAllCachedExpenses();

    QCoro::Task<QList<SyncQueueItem>> getQueue();
    // False when there is no store to keep the operation in.
    QCoro::Task<bool> enqueueExpense(SyncAction action, Expense expense);
    QCoro::Task<bool> enqueueDeleteExpense(QString expenseId);

    // Sends the outbox in order and stops at the first failure, which stays
    // queued with its retry count raised and its error. Answers how many items
    // were sent; 0 at once while another run is going. Store failures are raised.
    QCoro::Task<int> processQueue(HttpApiClient* client);

private:
    struct Outcome {
        bool sent = false;
        QString error{};
        // What the server answered to a create.
        QJsonValue answer{};
        // Create and update: the expense with the receipts uploaded so far.
        std::optional<QJsonObject> preparedPayload{};
    };
    // Expenses to drop from their trip's cache: (trip id, expense id).
    using Removals = QList<std::pair<QString, QString>>;

    QCoro::Task<std::shared_ptr<platform::PreferencesStore>> _store();
    QCoro::Task<bool> _enqueue(SyncQueueItem item);
    QCoro::Task<Outcome> _send(HttpApiClient* client, SyncQueueItem item);
    // Applies a finished item to the queue as it is now; false to stop the run.
    bool _settle(platform::PreferencesStore& store, QList<SyncQueueItem>& queue, const SyncQueueItem& item,
                 const Outcome& outcome, Removals& removals);
    // Folds later operations of an expense into its create when that is safe.
    void _foldIntoCreates(platform::PreferencesStore& store, QList<SyncQueueItem>& queue, Removals& removals) const;
    bool _isBeingSent(const SyncQueueItem& item) const { return _beingSent && *_beingSent == item; }
    void _removeFromCaches(platform::PreferencesStore& store, const Removals& removals);

    platform::PreferencesHandle _preferences;
    StoredLists<Trip> _trips;
    StoredLists<Expense> _expenses;
    StoredLists<SyncQueueItem> _queue;
    bool _isSyncing = false;
    std::optional<SyncQueueItem> _beingSent;
};

}  // namespace kovalta
