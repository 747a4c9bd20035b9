/*
 * Builds outbox items, reads them back from their stored JSON maps and writes them out under the
 * field names the first outbox used, so maps written by earlier versions still read. fromMap
 * throws FormatError for a missing required field, a body that is not an object, a retry count
 * that is not a number, or an action outside the given list. toMap writes every field, so a map it
 * wrote reads back through fromMap when the action list holds its action.
 */
#include "core/services/outbox_item.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/json_fields.h"
#include "core/platform/platform.h"

namespace kovalta {

namespace {
// The names the first outbox stored its items under; outboxes written by
// earlier versions are read with them.
const QString kId = QStringLiteral("id");
const QString kAction = QStringLiteral("action");
const QString kKey = QStringLiteral("entityId");
const QString kGroup = QStringLiteral("tripId");
const QString kBody = QStringLiteral("payload");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kRetryCount = QStringLiteral("retryCount");
const QString kLastError = QStringLiteral("lastError");
const QString kReadsLocalFiles = QStringLiteral("uploadsLocalReceipts");
}  // namespace

OutboxItem OutboxItem::make(QString action, QString key, QString group, QJsonObject body) {
    const QDateTime now = platform::now();
    OutboxItem item;
    // The id joins the creation time in milliseconds and the key, so 5000 and "k1" give "5000_k1";
    // the same key queued twice in one millisecond gets the same id.
    item.id = QString::number(now.toMSecsSinceEpoch()) + u'_' + key;
    item.action = std::move(action);
    item.key = std::move(key);
    item.group = std::move(group);
    item.body = std::move(body);
    item.createdAt = now;
    return item;
}

OutboxItem OutboxItem::fromMap(const QJsonObject& map, const QStringList& actions) {
    using namespace json;
    OutboxItem item;
    item.id = requiredText(map, kId);
    item.action = requiredText(map, kAction);
    if (!actions.contains(item.action))
        throw FormatError(QStringLiteral("Acción de sincronización desconocida: %1").arg(item.action));
    item.key = requiredText(map, kKey);
    item.group = optionalText(map, kGroup).value_or(QString());
    const QJsonValue body = map.value(kBody);
    if (!body.isObject()) throw FormatError(QStringLiteral("El campo \"payload\" debe ser un objeto."));
    item.body = body.toObject();
    item.createdAt = requiredDate(map, kCreatedAt);
    const QJsonValue retries = map.value(kRetryCount);
    // A missing or null count leaves retryCount at 0; any other value that is not a number is
    // refused.
    if (!retries.isUndefined() && !retries.isNull()) {
        if (!retries.isDouble()) throw FormatError(QStringLiteral("El campo \"retryCount\" debe ser un número."));
        item.retryCount = retries.toInt();
    }
    item.lastError = optionalText(map, kLastError);
    // Items stored without it never read a local file.
    item.readsLocalFiles = map.value(kReadsLocalFiles).toBool();
    return item;
}

QJsonObject OutboxItem::toMap() const {
    return QJsonObject{
        {kId, id},
        {kAction, action},
        {kKey, key},
        {kGroup, group},
        {kBody, body},
        {kCreatedAt, toIso8601(createdAt)},
        {kRetryCount, retryCount},
        {kLastError, json::nullable(lastError)},
        {kReadsLocalFiles, readsLocalFiles},
    };
}

OutboxItem OutboxItem::copyWith(std::optional<QString> newLastError, std::optional<int> newRetryCount) const {
    OutboxItem copy = *this;
    // An empty optional leaves the field as it was, so copyWith can set lastError but never clear
    // it.
    if (newLastError) copy.lastError = std::move(newLastError);
    if (newRetryCount) copy.retryCount = *newRetryCount;
    return copy;
}

}  // namespace kovalta
