#include "features/expenses/data/sync/sync_queue_item.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/json_fields.h"

namespace kovalta {

namespace {
const QString kUploadsLocalReceipts = QStringLiteral("uploadsLocalReceipts");
}  // namespace

QString syncActionName(SyncAction action) {
    switch (action) {
    case SyncAction::create: return QStringLiteral("create");
    case SyncAction::update: return QStringLiteral("update");
    case SyncAction::delete_: return QStringLiteral("delete");
    }
    return {};
}

std::optional<SyncAction> syncActionFromName(const QString& name) {
    for (SyncAction action : {SyncAction::create, SyncAction::update, SyncAction::delete_})
        if (syncActionName(action) == name) return action;
    return std::nullopt;
}

SyncQueueItem SyncQueueItem::fromMap(const QJsonObject& map) {
    using namespace json;
    SyncQueueItem item;
    item.id = requiredText(map, QStringLiteral("id"));
    const QString action = requiredText(map, QStringLiteral("action"));
    const auto known = syncActionFromName(action);
    if (!known) throw FormatError(QStringLiteral("Acción de sincronización desconocida: %1").arg(action));
    item.action = *known;
    item.entityId = requiredText(map, QStringLiteral("entityId"));
    item.tripId = optionalText(map, QStringLiteral("tripId")).value_or(QString());
    const QJsonValue payload = map.value(QStringLiteral("payload"));
    if (!payload.isObject()) throw FormatError(QStringLiteral("El campo \"payload\" debe ser un objeto."));
    item.payload = payload.toObject();
    item.createdAt = requiredDate(map, QStringLiteral("createdAt"));
    const QJsonValue retries = map.value(QStringLiteral("retryCount"));
    if (!retries.isUndefined() && !retries.isNull()) {
        if (!retries.isDouble()) throw FormatError(QStringLiteral("El campo \"retryCount\" debe ser un número."));
        item.retryCount = retries.toInt();
    }
    item.lastError = optionalText(map, QStringLiteral("lastError"));
    // Items stored without it never read a local file.
    item.localReceipts = map.value(kUploadsLocalReceipts).toBool() ? LocalReceipts::upload : LocalReceipts::keepAsText;
    return item;
}

QJsonObject SyncQueueItem::toMap() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("action"), syncActionName(action)},
        {QStringLiteral("entityId"), entityId},
        {QStringLiteral("tripId"), tripId},
        {QStringLiteral("payload"), payload},
        {QStringLiteral("createdAt"), toIso8601(createdAt)},
        {QStringLiteral("retryCount"), retryCount},
        {QStringLiteral("lastError"), json::nullable(lastError)},
        {kUploadsLocalReceipts, localReceipts == LocalReceipts::upload},
    };
}

SyncQueueItem SyncQueueItem::copyWith(std::optional<QString> newLastError, std::optional<int> newRetryCount) const {
    SyncQueueItem copy = *this;
    if (newLastError) copy.lastError = std::move(newLastError);
    if (newRetryCount) copy.retryCount = *newRetryCount;
    return copy;
}

}  // namespace kovalta
