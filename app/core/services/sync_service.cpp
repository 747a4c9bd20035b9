/*
 * Keeps cached trips and expenses in the preferences store, plus a single-list outbox of expense
 * changes that a run sends to the server in order. Caches and queue are read and written through
 * StoredLists under their keys; without a store, each call does nothing or answers empty.
 * Enqueueing drops older non-create operations on the same expense and folds later operations into
 * a pending create, while _beingSent shields the item a run has out. processQueue sends one item
 * at a time and re-reads the queue after each send, because enqueues may run while a send is
 * awaited. _settle then decides whether the item leaves, stays as a failure or turns into an
 * update.
 */
#include "core/services/sync_service.h"

#include "core/common/errors.h"
#include "core/common/money.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"
#include "core/services/expense_uploader.h"

#include <QSet>

namespace kovalta {

namespace {

using platform::PreferencesStore;

QString tripsKey(const std::optional<QString>& usuarioId) {
    // An absent or empty user id shares one cache under the suffix "all".
    const bool forUser = usuarioId && !usuarioId->isEmpty();
    return SyncService::kCachedTripsPrefix + (forUser ? *usuarioId : QStringLiteral("all"));
}

QString expensesKey(const QString& tripId) { return SyncService::kCachedExpensesPrefix + tripId; }

template <typename T>
void putFirstOrReplace(QList<T>& list, const T& record) {
    const qsizetype at = list.indexOf(record);  // records are equal by id
    // A known record is replaced where it stands; a new one goes to the front.
    if (at >= 0)
        list[at] = record;
    else
        list.prepend(record);
}

SyncQueueItem newItem(SyncAction action, const QString& expenseId, QString tripId, QJsonObject payload) {
    const QDateTime now = platform::now();
    SyncQueueItem item;
    // The id takes the creation time in milliseconds and the expense id, in the same form
    // OutboxItem::make uses.
    item.id = QString::number(now.toMSecsSinceEpoch()) + u'_' + expenseId;
    item.action = action;
    item.entityId = expenseId;
    item.tripId = std::move(tripId);
    item.payload = std::move(payload);
    item.createdAt = now;
    return item;
}

// The outbox has always sent the photo first.
const QList<ReceiptField> kQueueReceiptOrder{ReceiptField::photo, ReceiptField::pdf, ReceiptField::xml};

QString serverIdIn(const QJsonValue& answer) {
    // Anything other than a string id, including an answer that is not an object, gives an empty
    // string, which callers treat as no server id.
    const QJsonValue id = answer.toObject().value(QStringLiteral("id"));
    return id.isString() ? id.toString() : QString();
}

// A repeated create is answered with what the server stored the first time;
// when that differs from what was just sent, the newer values still have to go.
bool serverKeptOtherValues(const QJsonValue& answer, const QJsonObject& sentPayload) {
    try {
        const QJsonObject stored = ExpenseUploader::body(Expense::fromJson(answer.toObject()));
        const QJsonObject sent = ExpenseUploader::body(Expense::fromMap(sentPayload));
        // Only the fields of the sent body are compared, so fields the server adds do not count;
        // the amount goes through toCents instead of being compared as raw doubles.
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

}  // namespace

QCoro::Task<std::shared_ptr<PreferencesStore>> SyncService::_store() { co_return co_await _preferences.get(); }

// ---- caches ----

QCoro::Task<QList<Trip>> SyncService::getCachedTrips(std::optional<QString> usuarioId) {
    auto store = co_await _store();
    co_return store ? _trips.read(*store, tripsKey(usuarioId)) : QList<Trip>();
}

QCoro::Task<> SyncService::saveCachedTrips(QList<Trip> trips, std::optional<QString> usuarioId) {
    if (auto store = co_await _store()) _trips.write(*store, tripsKey(usuarioId), trips);
}

QCoro::Task<> SyncService::updateTripInCache(Trip trip) {
    auto store = co_await _store();
    if (!store) co_return;
    const QString key = tripsKey(trip.usuarioId());
    QList<Trip> trips = _trips.read(*store, key);
    putFirstOrReplace(trips, trip);
    _trips.write(*store, key, trips);
}

QCoro::Task<QList<Expense>> SyncService::getCachedExpenses(QString tripId) {
    auto store = co_await _store();
    co_return store ? _expenses.read(*store, expensesKey(tripId)) : QList<Expense>();
}

QCoro::Task<> SyncService::saveCachedExpenses(QString tripId, QList<Expense> expenses) {
    if (auto store = co_await _store()) _expenses.write(*store, expensesKey(tripId), expenses);
}

QCoro::Task<> SyncService::updateExpenseInCache(Expense expense) {
    auto store = co_await _store();
    if (!store) co_return;
    QList<Expense> expenses = _expenses.read(*store, expensesKey(expense.viajeId()));
    putFirstOrReplace(expenses, expense);
    _expenses.write(*store, expensesKey(expense.viajeId()), expenses);
}

QCoro::Task<> SyncService::removeExpenseFromCache(QString tripId, QString expenseId) {
    auto store = co_await _store();
    if (!store) co_return;
    Removals removals;
    removals.append({tripId, expenseId});
    _removeFromCaches(*store, removals);
}

void SyncService::_removeFromCaches(PreferencesStore& store, const Removals& removals) {
    for (const auto& [tripId, expenseId] : removals) {
        QList<Expense> expenses = _expenses.read(store, expensesKey(tripId));
        // The cache is rewritten only when something was removed, since every write goes to disk.
        if (expenses.removeIf([&](const Expense& e) { return e.id() == expenseId; }) > 0)
            _expenses.write(store, expensesKey(tripId), expenses);
    }
}

QCoro::Task<QList<Expense>> SyncService::getAllCachedExpenses() {
    auto store = co_await _store();
    QList<Expense> all;
    if (!store) co_return all;
    for (const QString& key : store->keysWithPrefix(kCachedExpensesPrefix))
        all.append(_expenses.read(*store, key));
    co_return all;
}

// ---- outbox ----

QCoro::Task<QList<SyncQueueItem>> SyncService::getQueue() {
    auto store = co_await _store();
    co_return store ? _queue.read(*store, kQueueKey) : QList<SyncQueueItem>();
}

QCoro::Task<bool> SyncService::enqueueExpense(SyncAction action, Expense expense) {
    SyncQueueItem item = newItem(action, expense.id(), expense.viajeId(), expense.toMap());
    const bool kept = co_await _enqueue(std::move(item));
    co_return kept;
}

QCoro::Task<bool> SyncService::enqueueDeleteExpense(QString expenseId) {
    QJsonObject payload;
    payload.insert(QStringLiteral("id"), expenseId);
    payload.insert(QStringLiteral("tripId"), QString());
    SyncQueueItem item = newItem(SyncAction::delete_, expenseId, QString(), payload);
    const bool kept = co_await _enqueue(std::move(item));
    co_return kept;
}

QCoro::Task<bool> SyncService::_enqueue(SyncQueueItem item) {
    auto store = co_await _store();
    if (!store) co_return false;
    QList<SyncQueueItem> queue = _queue.read(*store, kQueueKey);
    // The newer operation replaces the older ones, except a create (which takes
    // it up below) and the item a run is sending right now.
    queue.removeIf([&](const SyncQueueItem& q) {
        return q.entityId == item.entityId && q.action != SyncAction::create && !_isBeingSent(q);
    });
    // With [update A] queued, a new update A drops the old one. With [create A], the create stays
    // and the fold below moves the new payload into it, leaving one create.
    queue.append(std::move(item));
    Removals removals;
    _foldIntoCreates(*store, queue, removals);
    // The queue is written before the caches are trimmed, so a failed queue write leaves the
    // cached expense in place.
    _queue.write(*store, kQueueKey, queue);
    _removeFromCaches(*store, removals);
    notifyListeners();
    co_return true;
}

void SyncService::_foldIntoCreates(PreferencesStore& store, QList<SyncQueueItem>& queue, Removals& removals) const {
    // The id of the create a run marked while sending it; if that run never cleared the mark, the
    // create may have reached the server.
    const QString interrupted = store.getString(kSendingKey).value_or(QString());
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (queue[i].action != SyncAction::create || _isBeingSent(queue[i])) continue;
        for (qsizetype j = i + 1; j < queue.size();) {
            if (queue[j].entityId != queue[i].entityId) {
                ++j;
                continue;
            }
            if (queue[j].action == SyncAction::delete_) {
                // Never tried, so certainly not on the server: nothing needs sending. A create
                // tried before may have been stored with its answer lost; the delete then
                // waits behind it and goes to the id the server answers.
                if (queue[i].retryCount == 0 && queue[i].id != interrupted) {
                    removals.append({queue[i].tripId, queue[i].entityId});
                    queue.removeAt(j);
                    // Trace: for [create A never tried, update A, delete A], the update first
                    // folds into the create, then the delete removes both, leaving nothing. i--
                    // makes the outer loop revisit the index the next item now holds.
                    queue.removeAt(i--);
                }
                break;
            }
            // A later update hands its payload and trip to the create and vanishes, and the scan
            // goes on at the same j.
            queue[i].payload = queue[j].payload;
            queue[i].tripId = queue[j].tripId;
            queue.removeAt(j);
        }
    }
}

QCoro::Task<int> SyncService::processQueue(HttpApiClient* client) {
    // A second run while one is going answers 0 at once without touching the queue.
    if (_isSyncing) co_return 0;
    _isSyncing = true;
    notifyListeners();
    int sent = 0;
    std::exception_ptr failure;
    try {
        auto store = co_await _store();
        QList<SyncQueueItem> queue = store ? _queue.read(*store, kQueueKey) : QList<SyncQueueItem>();
        // Only items queued before the start are sent, judged by id. A create that becomes an
        // update keeps its id, so it may go again.
        QSet<QString> startIds;
        for (const SyncQueueItem& q : queue) startIds.insert(q.id);
        // Only a create can be cancelled by a later delete, so only a create needs
        // the mark; it is cleared once at the end, every write being a disk sync.
        bool marked = false;
        // Items queued after the start wait for the next run; a create may turn into an update once.
        for (qsizetype steps = 0; !queue.isEmpty() && startIds.contains(queue.first().id) && steps < 2 * startIds.size();
             ++steps) {
            // The step bound of twice the starting count lets each create be sent once more as an
            // update; three starting items allow at most six steps.
            const SyncQueueItem item = queue.first();
            _beingSent = item;
            if (item.action == SyncAction::create) {
                // The mark is written before the send, so a crash mid-send leaves it in the store
                // for _foldIntoCreates.
                store->setString(kSendingKey, item.id);
                marked = true;
            }
            const Outcome outcome = co_await _send(client, item);
            _beingSent.reset();
            // The queue as it is now, with whatever was queued while the item was out.
            queue = _queue.read(*store, kQueueKey);
            Removals removals;
            // The queue is written after every settled item, so a crash later in the run does not
            // resend what already went.
            const bool goOn = _settle(*store, queue, item, outcome, removals);
            _queue.write(*store, kQueueKey, queue);
            _removeFromCaches(*store, removals);
            if (!goOn) break;
            ++sent;
        }
        // A raised failure skips this removal and leaves the mark. A create that failed keeps its
        // protection anyway through its raised retry count.
        if (marked) store->remove(kSendingKey);
    } catch (...) {
        // The failure is held so that the sending state is cleared and listeners are told before
        // it is raised again.
        failure = std::current_exception();
    }
    _beingSent.reset();
    _isSyncing = false;
    notifyListeners();
    if (failure) std::rethrow_exception(failure);
    co_return sent;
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
            co_await removeExpenseFromCache(item.tripId, item.entityId);
        } else {
            uploader.emplace(client, Expense::fromMap(item.payload));
            co_await uploader->prepareReceipts(kQueueReceiptOrder);
            if (item.action == SyncAction::create)
                outcome.answer = co_await uploader->create(item.tripId);
            else
                co_await uploader->update(item.entityId);
            // On success the cached copy is replaced by the uploader's expense, marked as no
            // longer pending.
            co_await updateExpenseInCache(uploader->expense().copyWith(ExpenseChanges{.isPendingSync = false}));
        }
        outcome.sent = true;
    } catch (const std::exception& e) {
        // Any failure is answered in the outcome instead of raised, so processQueue always gets to
        // settle the item.
        outcome.error = errorText(e);
    }
    // The prepared payload is kept whenever an uploader was made, even after a failure. A create
    // that succeeded therefore always has one, which _settle relies on.
    if (uploader) outcome.preparedPayload = uploader->expense().toMap();
    co_return outcome;
}

bool SyncService::_settle(PreferencesStore& store, QList<SyncQueueItem>& queue, const SyncQueueItem& item,
                          const Outcome& outcome, Removals& removals) {
    // -1 when no equal item is left in the re-read queue.
    const qsizetype at = queue.indexOf(item);
    if (!outcome.sent) {
        if (at >= 0) {
            // The failed item stays where it is with its error and one more retry. A create
            // retried this way can no longer be cancelled by a later delete in _foldIntoCreates.
            SyncQueueItem failed = item.copyWith(outcome.error, item.retryCount + 1);
            // Receipts uploaded before the failure are not uploaded again.
            if (outcome.preparedPayload) failed.payload = *outcome.preparedPayload;
            queue[at] = failed;
        }
        // Operations queued while it was out can now join it.
        _foldIntoCreates(store, queue, removals);
        return false;
    }
    if (item.action == SyncAction::create) {
        const QString serverId = serverIdIn(outcome.answer);
        // When the server gave the expense another id, every later item for the old id is pointed
        // at the new one, and deletes also get it in their payload.
        if (!serverId.isEmpty() && serverId != item.entityId) {
            for (qsizetype i = 0; i < queue.size(); ++i) {
                SyncQueueItem& later = queue[i];
                if (i == at || later.entityId != item.entityId) continue;
                later.entityId = serverId;
                if (later.action == SyncAction::delete_) later.payload.insert(QStringLiteral("id"), serverId);
            }
        }
        // If the server kept values other than those just sent, the item stays first as an update
        // of the server id with the prepared payload, and the run sends it in its next step.
        if (at >= 0 && !serverId.isEmpty() && serverKeptOtherValues(outcome.answer, *outcome.preparedPayload)) {
            SyncQueueItem& rest = queue[at];
            rest.action = SyncAction::update;
            rest.entityId = serverId;
            rest.payload = *outcome.preparedPayload;
            return true;
        }
    }
    if (at >= 0) queue.removeAt(at);
    return true;
}

}  // namespace kovalta
