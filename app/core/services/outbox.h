#pragma once

#include "core/common/change_notifier.h"
#include "core/platform/platform.h"
#include "core/services/outbox_item.h"
#include "core/services/stored_queue.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <map>
#include <memory>
#include <optional>

namespace kovalta {

// What became of one item a run sent.
struct OutboxOutcome {
    bool sent = false;
    QString error{};
    // The failure's HTTP status and message, when the server answered.
    int status = 0;
    QString serverMessage{};
    // What the server answered.
    QJsonValue answer{};
    // The body as far as it was prepared before the failure (files uploaded so
    // far), kept with the item so that the next try does not redo that work.
    std::optional<QJsonObject> preparedBody{};
};

// Where an outbox lives in the preferences store.
struct OutboxKeys {
    // One key per item: prefix, owner's user id, "/", sequence, "_", item id.
    QString itemPrefix;
    // Items the server refused for good, kept the same way until the user retries or discards them.
    QString refusedPrefix;
    // The id of the last marked item a run sent; still there after a crash mid-send.
    QString sendingKey;
    // Where earlier versions kept the whole outbox as one JSON list, moved to
    // item keys on first use; empty when there was none.
    QString legacyKey{};
};

// Sends the items of one kind of outbox and knows what a sent or failed item
// means for the items of its key queued behind it.
class OutboxSender {
public:
    virtual ~OutboxSender() = default;
    // Failures are answered, not raised.
    virtual QCoro::Task<OutboxOutcome> send(OutboxItem item) = 0;
    // Whether a run marks the item while it is out, so that after a crash it
    // still counts as possibly received (see Outbox::interruptedId).
    virtual bool marksWhileOut(const OutboxItem& item) const = 0;
    // The item was sent (at `at`, -1 when it has left the queue meanwhile):
    // true when it was changed in place to go once more, false to let it leave.
    virtual bool keepsAfterSending(platform::PreferencesStore& store, StoredQueue& queue, qsizetype at,
                                   const OutboxItem& item, const OutboxOutcome& outcome) = 0;
    // The item failed and stays first in the queue; items of its key queued
    // while it was out may now join it.
    virtual void afterFailure(platform::PreferencesStore& store, StoredQueue& queue, const QString& key) = 0;
    // The run is over, whether it went well or not.
    virtual void afterRun(platform::PreferencesStore& store) = 0;
};

// A change made on this computer that the server does not hold yet.
struct PendingChange {
    OutboxItem item;
    // Refused for good: item.lastError holds the server's message. Otherwise it waits in the outbox.
    bool refused = false;
};

// Changes made while the server could not be reached or would not take them,
// kept in the preferences store (which commits every write, so the outbox
// survives a crash) and sent in order by a run:
// - a run sends the items queued before it started, in order, and stops at
//   the first failure, which stays first with its retry count raised and its
//   error; items queued meanwhile wait for the next run;
// - an item the server refuses for good (isRefusal) leaves the queue with the
//   later items of its key, into the refused list with the server's message,
//   and the run goes on; the user retries or discards them;
// - each item is stored under a key of its own, so finishing one touches that
//   key alone.
// Each signed-in user has an outbox of their own; only the owner's is read or
// sent. What an item means, how it is sent and how later items of its key
// combine with it is the business of whoever queues it (OutboxSender).
class Outbox : public ChangeNotifier {
    Q_OBJECT
public:
    // Whether a failure means the server will never take the change as it is:
    // a 4xx other than 401 (sign in again), 408, 425 and 429 (try later).
    static bool isRefusal(int status);
    // How many keys the changes concern.
    static int keysConcerned(const QList<PendingChange>& changes);

    // `actions`: the names of what its items may ask; others are left unread.
    Outbox(OutboxKeys keys, QStringList actions, QObject* parent = nullptr);

    // The owner's item keys begin with it.
    static QString ownPrefix(const QString& prefix, const QString& owner) { return prefix + owner + u'/'; }

    // The store the outbox lives in; none when there is no store on this computer.
    QCoro::Task<std::shared_ptr<platform::PreferencesStore>> store() { return _preferences.get(); }

    // The user whose outbox is read, filled and sent; empty for nobody in particular.
    void setOwner(QString usuarioId) { _owner = std::move(usuarioId); }
    const QString& owner() const { return _owner; }

    bool isSending() const { return _isSending; }
    bool isBeingSent(const OutboxItem& item) const { return _beingSent && _beingSent->id == item.id; }
    // The id of the item a run marked and never saw settled: it may have reached the server.
    QString interruptedId(platform::PreferencesStore& store) const;

    // The owner's queue and refused list, read on first use.
    StoredQueue& queue(platform::PreferencesStore& store);
    StoredQueue& refused(platform::PreferencesStore& store);
    // Whether the queue or the refused list holds an item of the key.
    bool holds(platform::PreferencesStore& store, const QString& key);
    // The group of the first item of the key that names one, or empty.
    QString groupOf(platform::PreferencesStore& store, const QString& key);
    // The queue in its order, then the refused items, oldest first.
    QList<PendingChange> pendingChanges(platform::PreferencesStore& store);

    // Keeps an item the server refused when it was sent at once, as if a run had sent it.
    void keepRefused(platform::PreferencesStore& store, const OutboxItem& item, const QString& serverMessage);
    // Puts the key's refused items back at the end of the queue, in their order.
    void retryRefused(platform::PreferencesStore& store, const QString& key);
    // The two below leave telling the listeners to the caller, once what
    // depends on the dropped items is gone too.
    // Drops the key's refused items and answers them.
    QList<OutboxItem> discardRefused(platform::PreferencesStore& store, const QString& key);
    // Drops every item, waiting or refused, of the keys that have an item in
    // the group, and answers those keys.
    QSet<QString> discardGroup(platform::PreferencesStore& store, const QString& group);

    // Sends the owner's queue as described above. Answers how many items were
    // sent; 0 at once while another run is going. Store failures are raised.
    QCoro::Task<int> run(OutboxSender& sender);

private:
    // Applies a finished item to the queue; false to stop the run.
    bool _settle(platform::PreferencesStore& store, StoredQueue& queue, OutboxSender& sender, const OutboxItem& item,
                 const OutboxOutcome& outcome);
    // Moves the item at `at` and the later items of its key to the refused list.
    void _refuse(platform::PreferencesStore& store, StoredQueue& queue, qsizetype at, const QString& message);

    OutboxKeys _keys;
    QStringList _actions;
    platform::PreferencesHandle _preferences;
    QString _owner;
    std::map<QString, std::unique_ptr<StoredQueue>> _queues;
    std::map<QString, std::unique_ptr<StoredQueue>> _refusedLists;
    bool _isSending = false;
    std::optional<OutboxItem> _beingSent;
};

}  // namespace kovalta
