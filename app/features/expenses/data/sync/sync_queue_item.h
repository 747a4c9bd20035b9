#pragma once

#include "core/services/outbox_item.h"
#include "features/expenses/data/sync/local_receipts.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovalta {

// What a queued expense change asks the server to do. The wire text is the
// name ("create", "update", "delete"); `delete_` only because `delete` is taken.
enum class SyncAction { create, update, delete_ };

QString syncActionName(SyncAction action);
// Nothing for a text that names no action.
std::optional<SyncAction> syncActionFromName(const QString& name);
// The names of every action, the only ones the expense outbox reads.
const QStringList& syncActionNames();

// An item's stored action against the one the expense code means.
inline bool operator==(const QString& name, SyncAction action) { return name == syncActionName(action); }

// A change of the expense outbox: its key is the expense's id, its group the
// expense's trip (a delete queued by an earlier version has none), its body
// the expense in cache form, or {"id", "tripId"} for a delete.
using SyncQueueItem = OutboxItem;

// Throws FormatError when a required key is missing or the action is unknown.
SyncQueueItem syncQueueItemFromMap(const QJsonObject& map);
// Queued now.
SyncQueueItem newSyncItem(SyncAction action, const QString& expenseId, QString tripId, QJsonObject payload,
                          LocalReceipts local = LocalReceipts::keepAsText);
// Decided when the change was made, by whoever made it; kept across runs.
inline LocalReceipts localReceiptsOf(const SyncQueueItem& item) {
    return item.readsLocalFiles ? LocalReceipts::upload : LocalReceipts::keepAsText;
}

}  // namespace kovalta
