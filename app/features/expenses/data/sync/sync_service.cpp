#include "features/expenses/data/sync/sync_service.h"

#include "core/common/errors.h"
#include "core/common/money.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/expense_uploader.h"

#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace kovalta {

namespace {

using platform::PreferencesStore;


template <typename T>
void putFirstOrReplace(QList<T>& list, const T& record) {
    const qsizetype at = list.indexOf(record);  // records are equal by id
    if (at >= 0)
        list[at] = record;
    else
        list.prepend(record);
}

SyncQueueItem newItem(SyncAction action, const QString& expenseId, QString tripId, QJsonObject payload) {
    const QDateTime now = platform::now();
    SyncQueueItem item;
    item.id = QString::number(now.toMSecsSinceEpoch()) + u'_' + expenseId;
    item.action = action;
    item.entityId = expenseId;
    item.tripId = std::move(tripId);
    item.payload = std::move(payload);
    item.createdAt = now;
    return item;
}

SyncQueueItem deleteItem(const QString& expenseId, const QString& tripId) {
    QJsonObject payload;
    payload.insert(QStringLiteral("id"), expenseId);
    payload.insert(QStringLiteral("tripId"), tripId);
    return newItem(SyncAction::delete_, expenseId, tripId, payload);
}

// The outbox has always sent the photo first.
const QList<ReceiptField> kQueueReceiptOrder{ReceiptField::photo, ReceiptField::pdf, ReceiptField::xml};

QString serverIdIn(const QJsonValue& answer) {
    const QJsonValue id = answer.toObject().value(QStringLiteral("id"));
    return id.isString() ? id.toString() : QString();
}

// A repeated create is answered with what the server stored the first time;
// when that differs from what was just sent, the newer values still have to go.
bool serverKeptOtherValues(const QJsonValue& answer, const QJsonObject& sentPayload) {
    try {
        const QJsonObject stored = ExpenseUploader::body(Expense::fromJson(answer.toObject()));
        const QJsonObject sent = ExpenseUploader::body(Expense::fromMap(sentPayload));
        for (auto it = sent.begin(); it != sent.end(); ++it) {
            const QJsonValue kept = stored.value(it.key());
            const bool same = it.key() == QStringLiteral("monto") ? toCents(kept.toDouble()) == toCents(it.value().toDouble())
                                                                    : kept == it.value();
            if (!same) return true;
        }
    } catch (const std::exception&) {
        // An answer that is not an expense tells nothing.
    }
    return false;
}

qsizetype indexOfEntity(const StoredQueue& list, const QString& entityId) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).entityId == entityId) return i;
    return -1;
}

// The items of the expense, in their order.
QList<SyncQueueItem> itemsOfEntity(const StoredQueue& list, const QString& entityId) {
    QList<SyncQueueItem> items;
    if (!list.holdsEntity(entityId)) return items;
    for (const SyncQueueItem& item : list.items())
        if (item.entityId == entityId) items.append(item);
    return items;
}

// The trip of the first item of the expense that names one.
QString tripOfEntity(std::initializer_list<const StoredQueue*> lists, const QString& entityId) {
    for (const StoredQueue* list : lists)
        for (const SyncQueueItem& item : itemsOfEntity(*list, entityId))
            if (!item.tripId.isEmpty()) return item.tripId;
    return {};
}

void removeEntity(PreferencesStore& store, StoredQueue& list, const QString& entityId) {
    if (!list.holdsEntity(entityId)) return;
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i).entityId == entityId) list.removeAt(store, i);
}

}  // namespace

QString SyncService::cachedTripsKey(const QString& owner, const std::optional<QString>& usuarioId) {
    const bool forUser = usuarioId && !usuarioId->isEmpty();
    return kCachedTripsPrefix + owner + u'/' + (forUser ? *usuarioId : QStringLiteral("all"));
}

QString SyncService::cachedExpensesKey(const QString& owner, const QString& tripId) {
    return kCachedExpensesPrefix + owner + u'/' + tripId;
}

QCoro::Task<std::shared_ptr<PreferencesStore>> SyncService::_store() {
    auto store = co_await _preferences.get();
    if (store && !_sharedCachesDropped) {
        _dropSharedCaches(*store);
        _sharedCachesDropped = true;
    }
    co_return store;
}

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
    const QString key = cachedTripsKey(_owner, trip.usuarioId());
    QList<Trip> trips = _trips.read(*store, key);
    putFirstOrReplace(trips, trip);
    _trips.write(*store, key, trips);
}

QCoro::Task<QList<Expense>> SyncService::getCachedExpenses(QString tripId) {
    auto store = co_await _store();
    if (!store) co_return QList<Expense>();
    QList<Expense> expenses = _expenses.read(*store, cachedExpensesKey(_owner, tripId));
    const StoredQueue& queue = _outbox(*store);
    const StoredQueue& refused = _refused(*store);
    for (Expense& e : expenses)
        if (e.isPendingSync() && !queue.holdsEntity(e.id()) && !refused.holdsEntity(e.id()))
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
    Removals removals;
    removals.append({tripId, expenseId});
    _removeFromCaches(*store, removals, _owner);
}

void SyncService::_removeFromCaches(PreferencesStore& store, const Removals& removals, const QString& owner) {
    for (const auto& [tripId, expenseId] : removals) {
        QList<Expense> expenses = _expenses.read(store, cachedExpensesKey(owner, tripId));
        if (expenses.removeIf([&](const Expense& e) { return e.id() == expenseId; }) > 0)
            _expenses.write(store, cachedExpensesKey(owner, tripId), expenses);
    }
}

QCoro::Task<QList<Expense>> SyncService::getAllCachedExpenses() {
    auto store = co_await _store();
    QList<Expense> all;
    if (!store) co_return all;
    for (const QString& key : store->keysWithPrefix(kCachedExpensesPrefix + _owner + u'/'))
        all.append(_expenses.read(*store, key));
    co_return all;
}

// ---- outbox ----

StoredQueue& SyncService::_outbox(PreferencesStore& store) {
    auto& queue = _outboxes[_owner];
    if (!queue) queue = std::make_unique<StoredQueue>(queueItemPrefix(_owner), kQueueKey);
    queue->load(store);
    return *queue;
}

StoredQueue& SyncService::_refused(PreferencesStore& store) {
    auto& list = _refusedLists[_owner];
    if (!list) list = std::make_unique<StoredQueue>(refusedItemPrefix(_owner));
    list->load(store);
    return *list;
}

bool SyncService::isRefusal(int status) {
    return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 425 && status != 429;
}

QCoro::Task<QList<SyncQueueItem>> SyncService::getQueue() {
    auto store = co_await _store();
    co_return store ? _outbox(*store).items() : QList<SyncQueueItem>();
}

QCoro::Task<Enqueued> SyncService::enqueueExpense(SyncAction action, Expense expense, LocalReceipts local) {
    SyncQueueItem item = newItem(action, expense.id(), expense.viajeId(), expense.toMap());
    item.localReceipts = local;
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
    SyncQueueItem item = newItem(action, expense.id(), expense.viajeId(), expense.toMap());
    item.localReceipts = local;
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
    _refused(*store).append(*store, item.copyWith(serverMessage, item.retryCount + 1));
    notifyListeners();
    co_return true;
}

Enqueued SyncService::_placeOf(PreferencesStore& store, const QString& entityId) {
    if (_outbox(store).holdsEntity(entityId)) return {.place = Enqueued::Place::waiting};
    const StoredQueue& refused = _refused(store);
    const qsizetype first = indexOfEntity(refused, entityId);
    if (first >= 0)
        return {.place = Enqueued::Place::refused, .serverMessage = refused.at(first).lastError.value_or(QString())};
    return {.place = Enqueued::Place::settled};
}

QCoro::Task<Enqueued> SyncService::_enqueue(SyncQueueItem item) {
    auto store = co_await _store();
    if (!store) co_return Enqueued{};
    StoredQueue& queue = _outbox(*store);
    const QString entityId = item.entityId;
    StoredQueue& refused = _refused(*store);
    if (item.tripId.isEmpty()) {
        item.tripId = tripOfEntity({&queue, &refused}, entityId);
        if (item.action == SyncAction::delete_) item.payload.insert(QStringLiteral("tripId"), item.tripId);
    }
    if (refused.holdsEntity(entityId)) {
        const qsizetype first = indexOfEntity(refused, entityId);
        if (item.action != SyncAction::delete_ || refused.at(first).action != SyncAction::create) {
            // It would be refused the same way, and must not overtake what waits for the user.
            if (item.action != SyncAction::delete_) {
                refused.append(*store, std::move(item));
                notifyListeners();
                co_return _placeOf(*store, entityId);
            }
            // Deleting an expense whose change was refused: the change no longer matters.
            removeEntity(*store, refused, entityId);
        } else {
            // A create the server never took: deleting it leaves nothing to send.
            Removals removals;
            removals.append({refused.at(first).tripId, entityId});
            removeEntity(*store, refused, entityId);
            _removeFromCaches(*store, removals, _owner);
            notifyListeners();
            co_return _placeOf(*store, entityId);
        }
    }
    const bool hadEarlier = queue.holdsEntity(entityId);
    // Stored first: a crash in between leaves the older operation beside the newer, never neither.
    queue.append(*store, std::move(item));
    if (hadEarlier) {
        // The newer operation replaces the older ones, except a create (which takes
        // it up below) and the item a run is sending right now.
        for (qsizetype i = queue.size() - 2; i >= 0; --i) {
            const SyncQueueItem& q = queue.at(i);
            if (q.entityId == entityId && q.action != SyncAction::create && !_isBeingSent(q)) queue.removeAt(*store, i);
        }
        Removals removals;
        _foldIntoCreate(*store, queue, entityId, removals);
        _removeFromCaches(*store, removals, _owner);
    }
    notifyListeners();
    co_return _placeOf(*store, entityId);
}

void SyncService::_foldIntoCreate(PreferencesStore& store, StoredQueue& queue, const QString& entityId,
                                  Removals& removals) const {
    if (!queue.holdsEntity(entityId)) return;
    const QString interrupted = store.getString(kSendingKey).value_or(QString());
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (queue.at(i).entityId != entityId) continue;
        const SyncQueueItem create = queue.at(i);
        if (create.action != SyncAction::create || _isBeingSent(create)) continue;
        for (qsizetype j = i + 1; j < queue.size();) {
            if (queue.at(j).entityId != entityId) {
                ++j;
                continue;
            }
            const SyncQueueItem later = queue.at(j);
            if (later.action == SyncAction::delete_) {
                // Never tried, so certainly not on the server: nothing needs sending. A create
                // tried before may have been stored with its answer lost; the delete then
                // waits behind it and goes to the id the server answers.
                if (create.retryCount == 0 && create.id != interrupted) {
                    removals.append({create.tripId, create.entityId});
                    // The create goes first: a delete left alone is answered 404, which counts as done.
                    queue.removeAt(store, i);
                    queue.removeAt(store, j - 1);
                    --i;
                }
                break;
            }
            SyncQueueItem joined = queue.at(i);
            joined.payload = later.payload;
            joined.tripId = later.tripId;
            // A path either of them may not read stays unread.
            if (later.localReceipts != LocalReceipts::upload) joined.localReceipts = later.localReceipts;
            queue.replace(store, i, std::move(joined));
            queue.removeAt(store, j);
        }
    }
}

QCoro::Task<int> SyncService::processQueue(HttpApiClient* client) {
    if (_isSyncing) co_return 0;
    _isSyncing = true;
    notifyListeners();
    // What the run sent goes to the caches of the user whose outbox it is.
    const QString runOwner = _owner;
    int sent = 0;
    std::exception_ptr failure;
    std::shared_ptr<PreferencesStore> store;
    try {
        store = co_await _store();
        if (store) {
            // A crash or power cut only means an item goes again, which the server
            // recognises; the final writes of the run are durable again.
            store->relaxDurability(true);
            StoredQueue& queue = _outbox(*store);
            QSet<QString> startIds;
            for (const SyncQueueItem& q : queue.items()) startIds.insert(q.id);
            // Only a create can be cancelled by a later delete, so only a create needs
            // the mark; it is cleared once at the end, every write being a disk sync.
            bool marked = false;
            // Items queued after the start wait for the next run; a create may turn into an update once.
            for (qsizetype steps = 0; !queue.isEmpty() && startIds.contains(queue.at(0).id) && steps < 2 * startIds.size();
                 ++steps) {
                const SyncQueueItem item = queue.at(0);
                _beingSent = item;
                if (item.action == SyncAction::create) {
                    store->setString(kSendingKey, item.id);
                    marked = true;
                }
                const Outcome outcome = co_await _send(client, item);
                _beingSent.reset();
                Removals removals;
                const bool goOn = _settle(*store, queue, item, outcome, removals);
                _runRemovals.append(removals);
                if (!goOn) break;
                if (outcome.sent) ++sent;
            }
            store->relaxDurability(false);
            if (marked) store->remove(kSendingKey);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (store) store->relaxDurability(false);
    // What was sent is written to the caches even when the run ended in a store failure.
    try {
        if (store) _flushCacheChanges(*store, runOwner);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    _sentCopies.clear();
    _runRemovals.clear();
    _beingSent.reset();
    _isSyncing = false;
    notifyListeners();
    if (failure) std::rethrow_exception(failure);
    co_return sent;
}

void SyncService::_flushCacheChanges(PreferencesStore& store, const QString& owner) {
    for (auto it = _sentCopies.cbegin(); it != _sentCopies.cend(); ++it) {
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
    _removeFromCaches(store, _runRemovals, owner);
}

QCoro::Task<SyncService::Outcome> SyncService::_send(HttpApiClient* client, SyncQueueItem item) {
    Outcome outcome;
    std::optional<ExpenseUploader> uploader;
    try {
        if (item.action == SyncAction::delete_) {
            try {
                co_await client->deleteResource(QStringLiteral("/api/v1/expenses/%1").arg(urlPathSegment(item.entityId)));
            } catch (const HttpApiException& e) {
                if (e.statusCode() != 404) throw;  // already gone: the delete is done
            }
            _runRemovals.append({item.tripId, item.entityId});
        } else {
            uploader.emplace(client, Expense::fromMap(item.payload), item.localReceipts);
            co_await uploader->prepareReceipts(kQueueReceiptOrder);
            if (item.action == SyncAction::create)
                outcome.answer = co_await uploader->create(item.tripId);
            else
                co_await uploader->update(item.entityId);
            const Expense sentCopy = uploader->expense().copyWith(ExpenseChanges{.isPendingSync = false});
            _sentCopies[sentCopy.viajeId()].append(sentCopy);
        }
        outcome.sent = true;
    } catch (const HttpApiException& e) {
        outcome.error = errorText(e);
        outcome.status = e.statusCode();
        outcome.serverMessage = e.message();
    } catch (const std::exception& e) {
        outcome.error = errorText(e);
    }
    if (uploader) outcome.preparedPayload = uploader->expense().toMap();
    co_return outcome;
}

void SyncService::_refuse(PreferencesStore& store, StoredQueue& queue, qsizetype at, const QString& message) {
    StoredQueue& refused = _refused(store);
    const QString entityId = queue.at(at).entityId;
    QList<qsizetype> moving{at};
    if (queue.countOfEntity(entityId) > 1)
        for (qsizetype i = at + 1; i < queue.size(); ++i)
            if (queue.at(i).entityId == entityId) moving.append(i);
    // Kept in the refused list before leaving the queue: a crash in between leaves it in both, never in neither.
    for (qsizetype i : moving) {
        SyncQueueItem item = queue.at(i);
        if (i == at) item = item.copyWith(message, item.retryCount + 1);
        refused.append(store, std::move(item));
    }
    for (auto it = moving.crbegin(); it != moving.crend(); ++it) queue.removeAt(store, *it);
    notifyListeners();
}

QCoro::Task<bool> SyncService::holdsChangesOf(QString expenseId) {
    auto store = co_await _store();
    co_return store && (_outbox(*store).holdsEntity(expenseId) || _refused(*store).holdsEntity(expenseId));
}

QCoro::Task<QList<SyncQueueItem>> SyncService::getRefused() {
    auto store = co_await _store();
    co_return store ? _refused(*store).items() : QList<SyncQueueItem>();
}

QCoro::Task<QList<PendingChange>> SyncService::pendingChanges() {
    auto store = co_await _store();
    QList<PendingChange> changes;
    if (!store) co_return changes;
    for (const SyncQueueItem& item : _outbox(*store).items()) changes.append(PendingChange{.item = item});
    for (const SyncQueueItem& item : _refused(*store).items()) changes.append(PendingChange{.item = item, .refused = true});
    co_return changes;
}

QCoro::Task<QList<PendingChange>> SyncService::pendingChangesOfTrip(QString tripId) {
    QList<PendingChange> changes = co_await pendingChanges();
    changes.removeIf([&](const PendingChange& c) { return c.item.tripId != tripId; });
    co_return changes;
}

int SyncService::expensesConcerned(const QList<PendingChange>& changes) {
    QSet<QString> expenses;
    for (const PendingChange& c : changes) expenses.insert(c.item.entityId);
    return static_cast<int>(expenses.size());
}

QCoro::Task<> SyncService::discardChangesOfTrip(QString tripId) {
    auto store = co_await _store();
    if (!store) co_return;
    StoredQueue& queue = _outbox(*store);
    StoredQueue& refused = _refused(*store);
    QSet<QString> expenses;
    for (const StoredQueue* list : {&queue, &refused})
        for (const SyncQueueItem& item : list->items())
            if (item.tripId == tripId) expenses.insert(item.entityId);
    if (expenses.isEmpty()) co_return;
    Removals removals;
    for (const QString& expenseId : expenses) {
        removeEntity(*store, queue, expenseId);
        removeEntity(*store, refused, expenseId);
        removals.append({tripId, expenseId});
    }
    // The server deleted the trip's expenses with it, so no copy of them is kept either.
    _removeFromCaches(*store, removals, _owner);
    notifyListeners();
}

QCoro::Task<> SyncService::retryRefused(QString expenseId) {
    auto store = co_await _store();
    if (!store) co_return;
    StoredQueue& refused = _refused(*store);
    StoredQueue& queue = _outbox(*store);
    // Into the queue first: a crash in between sends them at worst twice (creates carry their key).
    for (const SyncQueueItem& item : itemsOfEntity(refused, expenseId)) queue.append(*store, item);
    removeEntity(*store, refused, expenseId);
    notifyListeners();
}

QCoro::Task<> SyncService::discardRefused(QString expenseId) {
    auto store = co_await _store();
    if (!store) co_return;
    StoredQueue& refused = _refused(*store);
    const QList<SyncQueueItem> items = itemsOfEntity(refused, expenseId);
    if (items.isEmpty()) co_return;
    removeEntity(*store, refused, expenseId);
    if (items.first().action == SyncAction::create) {
        Removals removals;
        removals.append({items.first().tripId, expenseId});
        _removeFromCaches(*store, removals, _owner);
    }
    notifyListeners();
}

bool SyncService::_settle(PreferencesStore& store, StoredQueue& queue, const SyncQueueItem& item,
                          const Outcome& outcome, Removals& removals) {
    const qsizetype at = queue.indexOfId(item.id);
    if (!outcome.sent) {
        if (at >= 0 && isRefusal(outcome.status)) {
            if (outcome.preparedPayload) {
                SyncQueueItem prepared = queue.at(at);
                prepared.payload = *outcome.preparedPayload;
                queue.replace(store, at, std::move(prepared));
            }
            _refuse(store, queue, at, outcome.serverMessage);
            return true;
        }
        if (at >= 0) {
            SyncQueueItem failed = queue.at(at).copyWith(outcome.error, item.retryCount + 1);
            // Receipts uploaded before the failure are not uploaded again.
            if (outcome.preparedPayload) failed.payload = *outcome.preparedPayload;
            queue.replace(store, at, std::move(failed));
        }
        // Operations queued while it was out can now join it.
        _foldIntoCreate(store, queue, item.entityId, removals);
        return false;
    }
    if (item.action == SyncAction::create) {
        const QString serverId = serverIdIn(outcome.answer);
        const int others = queue.countOfEntity(item.entityId) - (at >= 0 ? 1 : 0);
        if (!serverId.isEmpty() && serverId != item.entityId && others > 0) {
            for (qsizetype i = 0; i < queue.size(); ++i) {
                if (i == at || queue.at(i).entityId != item.entityId) continue;
                SyncQueueItem later = queue.at(i);
                later.entityId = serverId;
                if (later.action == SyncAction::delete_) later.payload.insert(QStringLiteral("id"), serverId);
                queue.replace(store, i, std::move(later));
            }
        }
        if (at >= 0 && !serverId.isEmpty() && serverKeptOtherValues(outcome.answer, *outcome.preparedPayload)) {
            SyncQueueItem rest = queue.at(at);
            rest.action = SyncAction::update;
            rest.entityId = serverId;
            rest.payload = *outcome.preparedPayload;
            queue.replace(store, at, std::move(rest));
            return true;
        }
    }
    if (at >= 0) queue.removeAt(store, at);
    return true;
}

}  // namespace kovalta
