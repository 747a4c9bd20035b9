/*
 * Keeps a persisted outbox for each owner: a waiting queue and a list of refused items, both
 * stored as StoredQueue and loaded from the preferences store on every access. run sends the items
 * that were waiting when it started, one at a time, through OutboxSender. _settle then removes
 * each item, moves it to the refused list, or records a failure and stops the run. Only one run
 * proceeds at a time, and listeners are notified whenever the sending state or the refused list
 * changes.
 */
#include "core/services/outbox.h"

#include <exception>

namespace kovalta {

using platform::PreferencesStore;

Outbox::Outbox(OutboxKeys keys, QStringList actions, QObject* parent)
    : ChangeNotifier(parent), _keys(std::move(keys)), _actions(std::move(actions)) {}

bool Outbox::isRefusal(int status) {
    // A 4xx status is a refusal except 401, 408, 425 and 429. So 404 or 422 moves the item aside,
    // while 429, 5xx or a network error keeps it queued.
    return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 425 && status != 429;
}

int Outbox::keysConcerned(const QList<PendingChange>& changes) {
    QSet<QString> keys;
    // Counts distinct keys: changes on keys a, a and b give 2.
    for (const PendingChange& c : changes) keys.insert(c.item.key);
    return static_cast<int>(keys.size());
}

QString Outbox::interruptedId(PreferencesStore& store) const {
    // An empty string means no item was marked as out when the last run ended.
    return store.getString(_keys.sendingKey).value_or(QString());
}

StoredQueue& Outbox::queue(PreferencesStore& store) {
    auto& queue = _queues[_owner];
    // Created on first use for the current owner; only the waiting queue also reads the legacy
    // key.
    if (!queue) queue = std::make_unique<StoredQueue>(ownPrefix(_keys.itemPrefix, _owner), _actions, _keys.legacyKey);
    queue->load(store);
    return *queue;
}

StoredQueue& Outbox::refused(PreferencesStore& store) {
    auto& list = _refusedLists[_owner];
    if (!list) list = std::make_unique<StoredQueue>(ownPrefix(_keys.refusedPrefix, _owner), _actions);
    list->load(store);
    return *list;
}

bool Outbox::holds(PreferencesStore& store, const QString& key) {
    return queue(store).holdsKey(key) || refused(store).holdsKey(key);
}

QString Outbox::groupOf(PreferencesStore& store, const QString& key) {
    // The waiting queue is searched before the refused list; the first non-empty group wins, and
    // an empty string means none.
    for (const StoredQueue* list : {&queue(store), &refused(store)})
        for (const OutboxItem& item : list->itemsOfKey(key))
            if (!item.group.isEmpty()) return item.group;
    return {};
}

QList<PendingChange> Outbox::pendingChanges(PreferencesStore& store) {
    QList<PendingChange> changes;
    for (const OutboxItem& item : queue(store).items()) changes.append(PendingChange{.item = item});
    for (const OutboxItem& item : refused(store).items()) changes.append(PendingChange{.item = item, .refused = true});
    return changes;
}

void Outbox::keepRefused(PreferencesStore& store, const OutboxItem& item, const QString& serverMessage) {
    // The retry count goes up by one and the server's message is kept with the item.
    refused(store).append(store, item.copyWith(serverMessage, item.retryCount + 1));
    notifyListeners();
}

void Outbox::retryRefused(PreferencesStore& store, const QString& key) {
    StoredQueue& list = refused(store);
    StoredQueue& waiting = queue(store);
    // Into the queue first: a crash in between sends them at worst twice, which the sender must bear.
    for (const OutboxItem& item : list.itemsOfKey(key)) waiting.append(store, item);
    list.removeKey(store, key);
    notifyListeners();
}

QList<OutboxItem> Outbox::discardRefused(PreferencesStore& store, const QString& key) {
    StoredQueue& list = refused(store);
    const QList<OutboxItem> items = list.itemsOfKey(key);
    // Returning early skips a removal write when the key holds nothing refused.
    if (items.isEmpty()) return items;
    list.removeKey(store, key);
    return items;
}

QSet<QString> Outbox::discardGroup(PreferencesStore& store, const QString& group) {
    StoredQueue& waiting = queue(store);
    StoredQueue& list = refused(store);
    QSet<QString> keys;
    for (const StoredQueue* l : {&waiting, &list})
        for (const OutboxItem& item : l->items())
            if (item.group == group) keys.insert(item.key);
    // A key with any item in the group is removed from both lists whole, including its items in
    // other groups.
    if (keys.isEmpty()) return keys;
    for (const QString& key : keys) {
        waiting.removeKey(store, key);
        list.removeKey(store, key);
    }
    return keys;
}

QCoro::Task<int> Outbox::run(OutboxSender& sender) {
    // A run already in progress makes this call return 0 at once.
    if (_isSending) co_return 0;
    _isSending = true;
    notifyListeners();
    int sent = 0;
    std::exception_ptr failure;
    std::shared_ptr<PreferencesStore> store;
    try {
        // A null store skips sending and afterRun, and the run reports 0.
        store = co_await _preferences.get();
        if (store) {
            // A crash or power cut only means an item goes again, which the
            // sender must make harmless; the final writes of the run are durable again.
            store->relaxDurability(true);
            StoredQueue& waiting = queue(*store);
            QSet<QString> startIds;
            // Ids present at the start; items appended while sending are left for a later run.
            for (const OutboxItem& q : waiting.items()) startIds.insert(q.id);
            // The mark is cleared once at the end, every write being a disk sync.
            bool marked = false;
            // Items queued after the start wait for the next run; an item may go once more.
            for (qsizetype steps = 0;
                 !waiting.isEmpty() && startIds.contains(waiting.at(0).id) && steps < 2 * startIds.size(); ++steps) {
                const OutboxItem item = waiting.at(0);
                _beingSent = item;
                if (sender.marksWhileOut(item)) {
                    // Written before the send, so after a crash interruptedId names the item that
                    // may already have reached the server.
                    store->setString(_keys.sendingKey, item.id);
                    marked = true;
                }
                const OutboxOutcome outcome = co_await sender.send(item);
                _beingSent.reset();
                // A false answer, meaning a failure, ends the run at the first item that could not
                // be sent.
                const bool goOn = _settle(*store, waiting, sender, item, outcome);
                if (!goOn) break;
                // Refused items count as not sent, and the loop moves on to the next one.
                if (outcome.sent) ++sent;
            }
            store->relaxDurability(false);
            if (marked) store->remove(_keys.sendingKey);
        }
    } catch (...) {
        // The failure is held so the cleanup below always runs before it is rethrown.
        failure = std::current_exception();
    }
    // Restores full durability on the failure path too; the success path has already done so.
    if (store) store->relaxDurability(false);
    // What was sent is recorded even when the run ended in a store failure.
    try {
        if (store) sender.afterRun(*store);
    } catch (...) {
        // When both the run and afterRun fail, the first failure is the one rethrown.
        if (!failure) failure = std::current_exception();
    }
    _beingSent.reset();
    _isSending = false;
    notifyListeners();
    if (failure) std::rethrow_exception(failure);
    co_return sent;
}

bool Outbox::_settle(PreferencesStore& store, StoredQueue& queue, OutboxSender& sender, const OutboxItem& item,
                     const OutboxOutcome& outcome) {
    // Looked up again because the queue may have changed while sending; -1 means the item is no
    // longer queued.
    const qsizetype at = queue.indexOfId(item.id);
    if (!outcome.sent) {
        if (at >= 0 && isRefusal(outcome.status)) {
            // A body the sender prepared is kept even for a refused item, so a retry does not redo
            // that work.
            if (outcome.preparedBody) {
                OutboxItem prepared = queue.at(at);
                prepared.body = *outcome.preparedBody;
                queue.replace(store, at, std::move(prepared));
            }
            _refuse(store, queue, at, outcome.serverMessage);
            return true;
        }
        if (at >= 0) {
            // The failed item keeps its place at the head with the error and a higher retry count.
            OutboxItem failed = queue.at(at).copyWith(outcome.error, item.retryCount + 1);
            // Work done before the failure is not done again.
            if (outcome.preparedBody) failed.body = *outcome.preparedBody;
            queue.replace(store, at, std::move(failed));
        }
        sender.afterFailure(store, queue, item.key);
        return false;
    }
    // The sender may keep a sent item in the queue; otherwise it is removed here.
    if (sender.keepsAfterSending(store, queue, at, item, outcome)) return true;
    if (at >= 0) queue.removeAt(store, at);
    return true;
}

void Outbox::_refuse(PreferencesStore& store, StoredQueue& queue, qsizetype at, const QString& message) {
    StoredQueue& list = refused(store);
    const QString key = queue.at(at).key;
    // Later items of the same key move too, so per-key order survives. For queue [a1, b1, a2] with
    // at = 0, moving is {0, 2}.
    QList<qsizetype> moving{at};
    if (queue.countOfKey(key) > 1)
        for (qsizetype i = at + 1; i < queue.size(); ++i)
            if (queue.at(i).key == key) moving.append(i);
    // Kept in the refused list before leaving the queue: a crash in between leaves it in both, never in neither.
    for (qsizetype i : moving) {
        OutboxItem item = queue.at(i);
        // Only the refused item carries the server message and a higher retry count; its followers
        // move unchanged.
        if (i == at) item = item.copyWith(message, item.retryCount + 1);
        list.append(store, std::move(item));
    }
    // Removal runs from the highest index down, so removing index 2 before 0 keeps each index
    // valid.
    for (auto it = moving.crbegin(); it != moving.crend(); ++it) queue.removeAt(store, *it);
    notifyListeners();
}

}  // namespace kovalta
