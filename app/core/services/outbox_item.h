#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovalta {

// One change waiting in the outbox. What it means is up to whoever queues it
// and sends it: the outbox only keeps items in order, by key and group.
struct OutboxItem {
    // "{milliseconds since 1970}_{key}"
    QString id{};
    // What the item asks the server to do, one of the names its outbox knows.
    QString action{};
    // The thing it changes; the items of one key go in their order.
    QString key{};
    // What the thing belongs to; empty when the item was queued without one.
    QString group{};
    QJsonObject body{};
    QDateTime createdAt{};
    int retryCount = 0;
    std::optional<QString> lastError{};
    // Whether files named in the body may be read from this computer when it is sent.
    bool readsLocalFiles = false;

    // Queued now.
    static OutboxItem make(QString action, QString key, QString group, QJsonObject body);
    // Throws FormatError when a required key is missing or the action is not one of `actions`.
    static OutboxItem fromMap(const QJsonObject& map, const QStringList& actions);
    QJsonObject toMap() const;
    OutboxItem copyWith(std::optional<QString> lastError, std::optional<int> retryCount) const;

    friend bool operator==(const OutboxItem&, const OutboxItem&) = default;
};

}  // namespace kovalta
