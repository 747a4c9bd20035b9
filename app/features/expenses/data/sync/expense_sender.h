#pragma once

#include "core/services/outbox.h"
#include "features/expenses/data/sync/sync_queue_item.h"
#include "records/expense.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace kovalta {

class HttpApiClient;

// Expenses to drop from their trip's cache: (trip id, expense id).
using CacheRemovals = QList<std::pair<QString, QString>>;

// What a run did that the caches must show.
struct SentExpenses {
    // The expenses as sent, per trip, in the order they were sent.
    QHash<QString, QList<Expense>> copies;
    CacheRemovals removals;
};

// Folds later changes of the expense into its create when that is safe: a
// create not yet sent takes up a later update, and a later delete cancels it
// (its copy goes into `removals`), so no request goes to an id the server
// never assigned. A create that is out, or was out when the program stopped,
// or failed before, may be on the server: it is left alone.
void foldIntoCreate(const Outbox& outbox, platform::PreferencesStore& store, StoredQueue& queue,
                    const QString& expenseId, CacheRemovals& removals);

// Sends the expense outbox's items: receipts first, then the expense body;
// a delete answered 404 counts as done. Operations queued behind a create
// that may already be on the server are readdressed to the id the server
// answers for it, and a repeated create answered with other values than
// those sent goes once more as an update.
class ExpenseSender : public OutboxSender {
public:
    using Record = std::function<void(platform::PreferencesStore&, const SentExpenses&)>;

    // `record` takes what the run did once it is over.
    ExpenseSender(HttpApiClient* client, const Outbox& outbox, Record record)
        : _client(client), _outbox(outbox), _record(std::move(record)) {}

    QCoro::Task<OutboxOutcome> send(OutboxItem item) override;
    bool marksWhileOut(const OutboxItem& item) const override { return item.action == SyncAction::create; }
    bool keepsAfterSending(platform::PreferencesStore& store, StoredQueue& queue, qsizetype at, const OutboxItem& item,
                           const OutboxOutcome& outcome) override;
    void afterFailure(platform::PreferencesStore& store, StoredQueue& queue, const QString& key) override;
    void afterRun(platform::PreferencesStore& store) override { _record(store, _sent); }

private:
    HttpApiClient* _client;
    const Outbox& _outbox;
    Record _record;
    SentExpenses _sent;
};

}  // namespace kovalta
