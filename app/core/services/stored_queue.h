#pragma once

#include "core/platform/platform.h"
#include "core/services/outbox_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovalta {

// An ordered list of outbox items kept in the preferences store a key per item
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
    // Items whose action is not one of `actions` are left unread in the store.
    StoredQueue(QString itemPrefix, QStringList actions, QString legacyKey = {})
        : _prefix(std::move(itemPrefix)), _actions(std::move(actions)), _legacyKey(std::move(legacyKey)) {}

    // Reads the list when it has not been read yet; store failures are raised.
    void load(platform::PreferencesStore& store);

    const QList<OutboxItem>& items() const { return _items; }
    bool isEmpty() const { return _items.isEmpty(); }
    qsizetype size() const { return _items.size(); }
    const OutboxItem& at(qsizetype i) const { return _items.at(i); }
    // -1 when no item has that id.
    qsizetype indexOfId(const QString& itemId) const;
    int countOfKey(const QString& key) const { return _perKey.value(key); }
    bool holdsKey(const QString& key) const { return countOfKey(key) > 0; }
    // -1 when no item has that key.
    qsizetype indexOfKey(const QString& key) const;
    // The items of the key, in their order.
    QList<OutboxItem> itemsOfKey(const QString& key) const;

    void append(platform::PreferencesStore& store, OutboxItem item);
    void replace(platform::PreferencesStore& store, qsizetype i, OutboxItem item);
    void removeAt(platform::PreferencesStore& store, qsizetype i);
    void removeKey(platform::PreferencesStore& store, const QString& key);

private:
    QString _keyFor(qint64 sequence, const QString& itemId) const;
    void _count(const OutboxItem& item, int change);
    void _convertLegacy(platform::PreferencesStore& store);

    QString _prefix;
    QStringList _actions;
    QString _legacyKey;
    bool _loaded = false;
    qint64 _nextSequence = 1;
    QList<OutboxItem> _items;
    QList<QString> _keys;  // beside _items
    QHash<QString, int> _perKey;
};

}  // namespace kovalta
