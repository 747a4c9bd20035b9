/*
 * Keeps one owner's view of trips and expenses on this computer: cached lists in the preferences
 * store under keys that carry the owner, plus the expense outbox and its refused list held by
 * _outbox. Most calls first await _store() and give an empty or false answer when no store is
 * available. Writes enter through _enqueue, which merges them with what already waits;
 * processQueue sends them through an ExpenseSender, and _recordRun writes what was sent back into
 * the caches.
 */
#include "features/expenses/data/sync/sync_service.h"

#include <QSet>

#include <algorithm>

namespace kovalta {

namespace {

using platform::PreferencesStore;

template <typename T>
void putFirstOrReplace(QList<T>& list, const T& record) {
    // A match keeps its position and takes the new value; a record not found goes to the front.
    const qsizetype at = list.indexOf(record);  // records are equal by id
    if (at >= 0)
        list[at] = record;
    else
        list.prepend(record);
}

SyncQueueItem deleteItem(const QString& expenseId, const QString& tripId) {
    QJsonObject payload;
    payload.insert(QStringLiteral("id"), expenseId);
    payload.insert(QStringLiteral("tripId"), tripId);
    return newSyncItem(SyncAction::delete_, expenseId, tripId, payload);
}

}  // namespace

SyncService::SyncService(QObject* parent) : ChangeNotifier(parent) {
    // Changes the outbox makes on its own, such as during a run, also reach this service's
    // listeners.
    connect(&_outbox, &ChangeNotifier::changed, this, &ChangeNotifier::notifyListeners);
}

QString SyncService::cachedTripsKey(const QString& owner, const std::optional<QString>& usuarioId) {
    // An absent and an empty usuarioId give the same list: owner "o1" gives the prefix plus
    // "o1/all", and usuarioId "u7" gives the prefix plus "o1/u7".
    const bool forUser = usuarioId && !usuarioId->isEmpty();
    return kCachedTripsPrefix + owner + u'/' + (forUser ? *usuarioId : QStringLiteral("all"));
}

QString SyncService::cachedExpensesKey(const QString& owner, const QString& tripId) {
    return kCachedExpensesPrefix + owner + u'/' + tripId;
}

QCoro::Task<std::shared_ptr<PreferencesStore>> SyncService::_store() {
    auto store = co_await _outbox.store();
    // The flag is set only once a store was obtained, so while none is available each later call
    // tries the drop again.
    if (store && !_sharedCachesDropped) {
        _dropSharedCaches(*store);
        _sharedCachesDropped = true;
    }
    co_return store;
}

// A key counts as shared when nothing after the prefix contains "/"; keys from cachedTripsKey and
// cachedExpensesKey always contain one.
void SyncService::_dropSharedCaches(PreferencesStore& store) {
    // Earlier versions kept one cache for whoever used this computer (no owner
    // before a "/"): it may hold another user's or company's trips.
    for (const QString& prefix : {kCachedTripsPrefix, kCachedExpensesPrefix})
        for (const QString& key : store.keysWithPrefix(prefix))
            if (!key.mid(prefix.size()).contains(u'/')) store.remove(key);
}

// ---- caches ----

QCoro::Task<QList<Trip>> SyncService::getCachedTrips(std::optional<QString> usuarioId) {
    auto store = co_await _store();
    co_return store ? _trips.read(*store, cachedTripsKey(_owner, usuarioId)) : QList<Trip>();
}

QCoro::Task<> SyncService::saveCachedTrips(QList<Trip> trips, std::optional<QString> usuarioId) {
    if (auto store = co_await _store()) _trips.write(*store, cachedTripsKey(_owner, usuarioId), trips);
}

QCoro::Task<> SyncService::updateTripInCache(Trip trip) {
    auto store = co_await _store();
    if (!store) co_return;
    // The trip's own usuarioId picks the list, so the trip is updated in its user's list, or in
    // the "all" list when it has no user.
    const QString key = cachedTripsKey(_owner, trip.usuarioId());
    QList<Trip> trips = _trips.read(*store, key);
    putFirstOrReplace(trips, trip);
    _trips.write(*store, key, trips);
}

QCoro::Task<QList<Expense>> SyncService::getCachedExpenses(QString tripId) {
    auto store = co_await _store();
    if (!store) co_return QList<Expense>();
    QList<Expense> expenses = _expenses.read(*store, cachedExpensesKey(_owner, tripId));
    const StoredQueue& queue = _outbox.queue(*store);
    const StoredQueue& refused = _outbox.refused(*store);
    // An expense still flagged pending whose id waits in neither the outbox nor the refused list
    // is shown as sent; the stored copy is not rewritten here.
    for (Expense& e : expenses)
        if (e.isPendingSync() && !queue.holdsKey(e.id()) && !refused.holdsKey(e.id()))
            e = e.copyWith(ExpenseChanges{.isPendingSync = false});
    co_return expenses;
}

QCoro::Task<> SyncService::saveCachedExpenses(QString tripId, QList<Expense> expenses) {
    if (auto store = co_await _store()) _expenses.write(*store, cachedExpensesKey(_owner, tripId), expenses);
}

QCoro::Task<> SyncService::updateExpenseInCache(Expense expense) {
    auto store = co_await _store();
    if (!store) co_return;
    QList<Expense> expenses = _expenses.read(*store, cachedExpensesKey(_owner, expense.viajeId()));
    putFirstOrReplace(expenses, expense);
    _expenses.write(*store, cachedExpensesKey(_owner, expense.viajeId()), expenses);
}

QCoro::Task<> SyncService::removeExpenseFromCache(QString tripId, QString expenseId) {
    auto store = co_await _store();
    if (!store) co_return;
    _removeFromCaches(*store, CacheRemovals{{tripId, expenseId}}, _owner);
}

void SyncService::_removeFromCaches(PreferencesStore& store, const CacheRemovals& removals, const QString& owner) {
    for (const auto& [tripId, expenseId] : removals) {
        QList<Expense> expenses = _expenses.read(store, cachedExpensesKey(owner, tripId));
        // The list is written only when something was removed. The owner is a parameter so that a
        // run clears the caches of the user it started for.
        if (expenses.removeIf([&](const Expense& e) { return e.id() == expenseId; }) > 0)
            _expenses.write(store, cachedExpensesKey(owner, tripId), expenses);
    }
}

QCoro::Task<QList<Expense>> SyncService::getAllCachedExpenses() {
    auto store = co_await _store();
    QList<Expense> all;
    if (!store) co_return all;
    const QString prefix = kCachedExpensesPrefix + _owner + u'/';
    // Keys come from the store and from _expenses, so a list known to either is read; duplicates
    // are dropped so no list is read twice.
    QStringList keys = store->keysWithPrefix(prefix) + _expenses.heldKeysWithPrefix(prefix);
    keys.removeDuplicates();
    for (const QString& key : keys) all.append(_expenses.read(*store, key));
    co_return all;
}

QCoro::Task<> SyncService::releaseExpenseCaches() {
    std::shared_ptr<PreferencesStore> store;
    try {
        store = co_await _store();
    } catch (...) {
        // release runs on both paths, with no store when fetching it raised, before the error goes
        // on.
        _expenses.release(nullptr);
        throw;
    }
    _expenses.release(store.get());
}

// ---- outbox ----

QCoro::Task<QList<SyncQueueItem>> SyncService::getQueue() {
    auto store = co_await _store();
    co_return store ? _outbox.queue(*store).items() : QList<SyncQueueItem>();
}

QCoro::Task<Enqueued> SyncService::enqueueExpense(SyncAction action, Expense expense, LocalReceipts local) {
    SyncQueueItem item = newSyncItem(action, expense.id(), expense.viajeId(), expense.toMap(), local);
    const Enqueued result = co_await _enqueue(std::move(item));
    co_return result;
}

QCoro::Task<Enqueued> SyncService::enqueueDeleteExpense(QString expenseId, QString tripId) {
    SyncQueueItem item = deleteItem(expenseId, tripId);
    const Enqueued result = co_await _enqueue(std::move(item));
    co_return result;
}

QCoro::Task<bool> SyncService::keepRefusedExpense(SyncAction action, Expense expense, LocalReceipts local,
                                                  QString serverMessage) {
    SyncQueueItem item = newSyncItem(action, expense.id(), expense.viajeId(), expense.toMap(), local);
    const bool kept = co_await _keepRefused(std::move(item), std::move(serverMessage));
    co_return kept;
}

QCoro::Task<bool> SyncService::keepRefusedDelete(QString expenseId, QString tripId, QString serverMessage) {
    SyncQueueItem item = deleteItem(expenseId, tripId);
    const bool kept = co_await _keepRefused(std::move(item), std::move(serverMessage));
    co_return kept;
}

QCoro::Task<bool> SyncService::_keepRefused(SyncQueueItem item, QString serverMessage) {
    auto store = co_await _store();
    if (!store) co_return false;
    _outbox.keepRefused(*store, item, serverMessage);
    co_return true;
}

// A change waiting in the outbox takes precedence over the refused list; the message is that of
// the earliest refused item, empty when it has none.
Enqueued SyncService::_placeOf(PreferencesStore& store, const QString& expenseId) {
    if (_outbox.queue(store).holdsKey(expenseId)) return {.place = Enqueued::Place::waiting};
    const StoredQueue& refused = _outbox.refused(store);
    const qsizetype first = refused.indexOfKey(expenseId);
    if (first >= 0)
        return {.place = Enqueued::Place::refused, .serverMessage = refused.at(first).lastError.value_or(QString())};
    return {.place = Enqueued::Place::settled};
}

QCoro::Task<Enqueued> SyncService::_enqueue(SyncQueueItem item) {
    auto store = co_await _store();
    if (!store) co_return Enqueued{};
    StoredQueue& queue = _outbox.queue(*store);
    StoredQueue& refused = _outbox.refused(*store);
    const QString expenseId = item.key;
    // An item with no trip takes the trip the outbox already files this expense under, and a
    // delete's body gets it too, so the body agrees with the group.
    if (item.group.isEmpty()) {
        item.group = _outbox.groupOf(*store, expenseId);
        if (item.action == SyncAction::delete_) item.body.insert(QStringLiteral("tripId"), item.group);
    }
    // Three outcomes: a non-delete joins the refused list behind the earlier change; a delete
    // after a refused update or delete clears the refused list and is then queued; a delete after
    // a refused create cancels it without queuing anything.
    if (refused.holdsKey(expenseId)) {
        const qsizetype first = refused.indexOfKey(expenseId);
        if (item.action != SyncAction::delete_ || refused.at(first).action != SyncAction::create) {
            // It would be refused the same way, and must not overtake what waits for the user.
            if (item.action != SyncAction::delete_) {
                refused.append(*store, std::move(item));
                notifyListeners();
                co_return _placeOf(*store, expenseId);
            }
            // Deleting an expense whose change was refused: the change no longer matters.
            refused.removeKey(*store, expenseId);
        } else {
            // A create the server never took: deleting it leaves nothing to send.
            const CacheRemovals removals{{refused.at(first).group, expenseId}};
            refused.removeKey(*store, expenseId);
            _removeFromCaches(*store, removals, _owner);
            notifyListeners();
            co_return _placeOf(*store, expenseId);
        }
    }
    const bool hadEarlier = queue.holdsKey(expenseId);
    // Stored first: a crash in between leaves the older operation beside the newer, never neither.
    queue.append(*store, std::move(item));
    // The loop starts at the item before the new one and walks back, so each removal shifts only
    // items already visited. Example: [update X, create Y, new update X] starts at index 1 and
    // removes index 0.
    if (hadEarlier) {
        // The newer operation replaces the older ones, except a create (which takes
        // it up below) and the item a run is sending right now.
        for (qsizetype i = queue.size() - 2; i >= 0; --i) {
            const SyncQueueItem& q = queue.at(i);
            if (q.key == expenseId && q.action != SyncAction::create && !_outbox.isBeingSent(q))
                queue.removeAt(*store, i);
        }
        CacheRemovals removals;
        // Folding lets a create not yet sent absorb the new update or be cancelled by the new
        // delete; a cancelled copy leaves this owner's caches.
        foldIntoCreate(_outbox, *store, queue, expenseId, removals);
        _removeFromCaches(*store, removals, _owner);
    }
    notifyListeners();
    co_return _placeOf(*store, expenseId);
}

QCoro::Task<int> SyncService::processQueue(HttpApiClient* client) {
    // What the run sent goes to the caches of the user whose outbox it is.
    ExpenseSender sender(client, _outbox, [this, runOwner = _owner](PreferencesStore& store, const SentExpenses& sent) {
        // _owner is copied when the run starts, so a change of owner during the awaited run leaves
        // the results with the earlier owner.
        _recordRun(store, runOwner, sent);
    });
    const int sent = co_await _outbox.run(sender);
    co_return sent;
}

// Per trip, each sent copy replaces the cached expense with its id in place; copies of expenses
// not cached are collected once each, a later copy overwriting an earlier one, then reversed and
// put first. Example: cache [A, B] and sent [C, B2, D, C2] give [D, C2, A, B2]. Removals come
// after all copies.
void SyncService::_recordRun(PreferencesStore& store, const QString& owner, const SentExpenses& sent) {
    for (auto it = sent.copies.cbegin(); it != sent.copies.cend(); ++it) {
        const QString key = cachedExpensesKey(owner, it.key());
        QList<Expense> expenses = _expenses.read(store, key);
        QHash<QString, qsizetype> at;
        for (qsizetype i = 0; i < expenses.size(); ++i) at.insert(expenses[i].id(), i);
        // As one update at a time would leave them: replaced in place, new ones first, latest first.
        QList<Expense> added;
        QHash<QString, qsizetype> addedAt;
        for (const Expense& e : it.value()) {
            if (auto found = at.constFind(e.id()); found != at.constEnd()) {
                expenses[*found] = e;
            } else if (auto again = addedAt.constFind(e.id()); again != addedAt.constEnd()) {
                added[*again] = e;
            } else {
                addedAt.insert(e.id(), added.size());
                added.append(e);
            }
        }
        std::reverse(added.begin(), added.end());
        _expenses.write(store, key, added + expenses);
    }
    _removeFromCaches(store, sent.removals, owner);
}

QCoro::Task<bool> SyncService::holdsChangesOf(QString expenseId) {
    auto store = co_await _store();
    co_return store&& _outbox.holds(*store, expenseId);
}

QCoro::Task<QList<SyncQueueItem>> SyncService::getRefused() {
    auto store = co_await _store();
    co_return store ? _outbox.refused(*store).items() : QList<SyncQueueItem>();
}

QCoro::Task<QList<PendingChange>> SyncService::pendingChanges() {
    auto store = co_await _store();
    co_return store ? _outbox.pendingChanges(*store) : QList<PendingChange>();
}

QCoro::Task<QList<PendingChange>> SyncService::pendingChangesOfTrip(QString tripId) {
    QList<PendingChange> changes = co_await pendingChanges();
    // Items are matched by group alone, so one filed with an empty group matches only an empty
    // tripId.
    changes.removeIf([&](const PendingChange& c) { return c.item.group != tripId; });
    co_return changes;
}

QCoro::Task<> SyncService::discardChangesOfTrip(QString tripId) {
    auto store = co_await _store();
    if (!store) co_return;
    CacheRemovals removals;
    // When discardGroup returns nothing, neither the caches nor the listeners are touched.
    for (const QString& expenseId : _outbox.discardGroup(*store, tripId)) removals.append({tripId, expenseId});
    if (removals.isEmpty()) co_return;
    // The server deleted the trip's expenses with it, so no copy of them is kept either.
    _removeFromCaches(*store, removals, _owner);
    notifyListeners();
}

QCoro::Task<> SyncService::retryRefused(QString expenseId) {
    auto store = co_await _store();
    if (store) _outbox.retryRefused(*store, expenseId);
}

QCoro::Task<> SyncService::discardRefused(QString expenseId) {
    auto store = co_await _store();
    if (!store) co_return;
    const QList<SyncQueueItem> items = _outbox.discardRefused(*store, expenseId);
    if (items.isEmpty()) co_return;
    // Only a refused create, judged by the earliest refused item, loses its cached copy, looked up
    // under that item's group.
    if (items.first().action == SyncAction::create)
        _removeFromCaches(*store, CacheRemovals{{items.first().group, expenseId}}, _owner);
    notifyListeners();
}

}  // namespace kovalta
