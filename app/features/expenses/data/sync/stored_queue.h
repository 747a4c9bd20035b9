#pragma once

#include "core/platform/platform.h"
#include "features/expenses/data/sync/sync_queue_item.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kovalta {

// An ordered list of queue items kept in the preferences store a key per item
// ("{prefix}{sequence}_{item id}", the sequence zero-padded so the keys sort
// in queue order), so that adding, changing or finishing one item writes that
// item alone, whatever the length of the list. The list is read once, on
// first use, and then kept in memory beside the store.
//
// A list stored by earlier versions as one JSON text under `legacyKey` is
// moved over on first use, in its order: items whose id is already kept (a
// move cut short) are skipped, and the old text goes only once every item is
// kept under its own key.
class StoredQueue {
public:
    explicit StoredQueue(QString itemPrefix, QString legacyKey = {})
        : _prefix(std::move(itemPrefix)), _legacyKey(std::move(legacyKey)) {}

    // Reads the list when it has not been read yet; store failures are raised.
    void load(platform::PreferencesStore& store);

    const QList<SyncQueueItem>& items() const { return _items; }
    bool isEmpty() const { return _items.isEmpty(); }
    qsizetype size() const { return _items.size(); }
    const SyncQueueItem& at(qsizetype i) const { return _items.at(i); }
    // -1 when no item has that id.
    qsizetype indexOfId(const QString& itemId) const;
    int countOfEntity(const QString& entityId) const { return _perEntity.value(entityId); }
    bool holdsEntity(const QString& entityId) const { return countOfEntity(entityId) > 0; }

    void append(platform::PreferencesStore& store, SyncQueueItem item);
    void replace(platform::PreferencesStore& store, qsizetype i, SyncQueueItem item);
    void removeAt(platform::PreferencesStore& store, qsizetype i);

private:
    QString _keyFor(qint64 sequence, const QString& itemId) const;
    void _count(const SyncQueueItem& item, int change);
    void _convertLegacy(platform::PreferencesStore& store);

    QString _prefix;
    QString _legacyKey;
    bool _loaded = false;
    qint64 _nextSequence = 1;
    QList<SyncQueueItem> _items;
    QList<QString> _keys;  // beside _items
    QHash<QString, int> _perEntity;
};

}  // namespace kovalta
