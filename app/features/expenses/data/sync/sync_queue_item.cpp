/*
 * Maps SyncAction to and from its wire name and builds expense outbox items. syncActionName is the
 * one table the other functions read, so a new action must be added there and to both action lists
 * below.
 */
#include "features/expenses/data/sync/sync_queue_item.h"

namespace kovalta {

QString syncActionName(SyncAction action) {
    switch (action) {
    case SyncAction::create: return QStringLiteral("create");
    case SyncAction::update: return QStringLiteral("update");
    case SyncAction::delete_: return QStringLiteral("delete");
    }
    // Reached only by a value outside the enum; the empty name it gives matches no action when
    // read back.
    return {};
}

std::optional<SyncAction> syncActionFromName(const QString& name) {
    for (SyncAction action : {SyncAction::create, SyncAction::update, SyncAction::delete_})
        if (syncActionName(action) == name) return action;
    return std::nullopt;
}

const QStringList& syncActionNames() {
    static const QStringList names{syncActionName(SyncAction::create), syncActionName(SyncAction::update),
                                   syncActionName(SyncAction::delete_)};
    return names;
}

SyncQueueItem syncQueueItemFromMap(const QJsonObject& map) { return OutboxItem::fromMap(map, syncActionNames()); }

SyncQueueItem newSyncItem(SyncAction action, const QString& expenseId, QString tripId, QJsonObject payload,
                          LocalReceipts local) {
    SyncQueueItem item = OutboxItem::make(syncActionName(action), expenseId, std::move(tripId), std::move(payload));
    // Only an explicit LocalReceipts::upload sets the flag; the header's default keepAsText makes
    // "do not read" the choice when the caller says nothing.
    item.readsLocalFiles = local == LocalReceipts::upload;
    return item;
}

}  // namespace kovalta
