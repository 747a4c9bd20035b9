#pragma once

#include "features/expenses/data/sync/local_receipts.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kovalta {

// What a queued item asks the server to do. The wire text is the name
// ("create", "update", "delete"); `delete_` only because `delete` is taken.
enum class SyncAction { create, update, delete_ };

QString syncActionName(SyncAction action);
// Nothing for a text that names no action.
std::optional<SyncAction> syncActionFromName(const QString& name);

// One operation of the outbox, as stored under "kovalta_sync_outbox_queue".
struct SyncQueueItem {
    // "{milliseconds since 1970}_{expense id}"
    QString id{};
    SyncAction action = SyncAction::create;
    // The expense's id.
    QString entityId{};
    // The expense's trip; a delete queued by an earlier version has none.
    QString tripId{};
    // Create and update: the expense in cache form; delete: {"id", "tripId"}.
    QJsonObject payload{};
    QDateTime createdAt{};
    int retryCount = 0;
    std::optional<QString> lastError{};
    // Decided when the change was made, by whoever made it; kept across runs.
    LocalReceipts localReceipts = LocalReceipts::keepAsText;

    // Throws FormatError when a required key is missing or the action is unknown.
    static SyncQueueItem fromMap(const QJsonObject& map);
    QJsonObject toMap() const;
    SyncQueueItem copyWith(std::optional<QString> lastError, std::optional<int> retryCount) const;

    friend bool operator==(const SyncQueueItem&, const SyncQueueItem&) = default;
};

}  // namespace kovalta
