/*
 * Keeps outbox items in the preferences store one key per item and mirrors them in memory. _items
 * and _keys run side by side, and _perKey counts items per key so lookups can skip the scan for a
 * key with none. load reads every item key once and then moves any legacy list over; the other
 * calls act on what it read. Each change writes or removes the store key first and changes memory
 * only after, so a store write that throws leaves memory as it was.
 */
#include "core/services/stored_queue.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace kovalta {

namespace {

// Twelve zero-padded digits make text order match number order: sequence 7 is written
// "000000000007" and sorts before sequence 10.
constexpr int kSequenceDigits = 12;

QJsonObject parseObject(const QString& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw FormatError(QStringLiteral("Elemento de la cola con formato inesperado."));
    return document.object();
}

// The old single-text form: empty when any part of it cannot be read.
QList<OutboxItem> parseLegacy(const QString& text, const QStringList& actions) {
    if (text.trimmed().isEmpty()) return {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) return {};
    QList<OutboxItem> items;
    try {
        for (const QJsonValue& element : document.array()) {
            if (!element.isObject()) return {};
            items.append(OutboxItem::fromMap(element.toObject(), actions));
        }
    } catch (const std::exception&) {
        return {};
    }
    return items;
}

QString encode(const OutboxItem& item) {
    return QString::fromUtf8(QJsonDocument(item.toMap()).toJson(QJsonDocument::Compact));
}

}  // namespace

QString StoredQueue::_keyFor(qint64 sequence, const QString& itemId) const {
    return _prefix + QStringLiteral("%1").arg(sequence, kSequenceDigits, 10, QLatin1Char('0')) + u'_' + itemId;
}

void StoredQueue::_count(const OutboxItem& item, int change) {
    int& n = _perKey[item.key];
    n += change;
    // An entry that reaches zero is removed, so holdsKey turns false as soon as the last item of a
    // key goes.
    if (n <= 0) _perKey.remove(item.key);
}

void StoredQueue::load(platform::PreferencesStore& store) {
    if (_loaded) return;
    QList<OutboxItem> items;
    QList<QString> keys;
    for (const QString& key : store.keysWithPrefix(_prefix)) {
        // The sequence is read back from the twelve characters after the prefix. An unreadable
        // item still raises the next sequence, so a new item never takes its key.
        const qint64 sequence = key.mid(_prefix.size(), kSequenceDigits).toLongLong();
        _nextSequence = std::max(_nextSequence, sequence + 1);
        try {
            items.append(OutboxItem::fromMap(parseObject(store.getString(key).value_or(QString())), _actions));
            keys.append(key);
        } catch (const std::exception& e) {
            // Left where it is: nothing is dropped that someone might still read.
            debugLog(QStringLiteral("Elemento ilegible en la cola (%1): %2").arg(key, errorText(e)));
        }
    }
    _items = std::move(items);
    _keys = std::move(keys);
    _perKey.clear();
    for (const OutboxItem& item : _items) _count(item, +1);
    _loaded = true;
    if (!_legacyKey.isEmpty()) _convertLegacy(store);
}

void StoredQueue::_convertLegacy(platform::PreferencesStore& store) {
    const std::optional<QString> text = store.getString(_legacyKey);
    if (!text) return;
    QSet<QString> kept;
    for (const OutboxItem& item : _items) kept.insert(item.id);
    // Items already kept under their own keys are skipped, so a move cut short between the appends
    // and the removal does not queue them twice. The old text is removed only after every append
    // has succeeded.
    for (const OutboxItem& item : parseLegacy(*text, _actions))
        if (!kept.contains(item.id)) append(store, item);
    store.remove(_legacyKey);
}

qsizetype StoredQueue::indexOfId(const QString& itemId) const {
    for (qsizetype i = 0; i < _items.size(); ++i)
        if (_items[i].id == itemId) return i;
    return -1;
}

qsizetype StoredQueue::indexOfKey(const QString& key) const {
    // The count check answers -1 at once for a key with no items, without scanning.
    if (!holdsKey(key)) return -1;
    for (qsizetype i = 0; i < _items.size(); ++i)
        if (_items[i].key == key) return i;
    return -1;
}

QList<OutboxItem> StoredQueue::itemsOfKey(const QString& key) const {
    QList<OutboxItem> items;
    if (!holdsKey(key)) return items;
    for (const OutboxItem& item : _items)
        if (item.key == key) items.append(item);
    return items;
}

void StoredQueue::append(platform::PreferencesStore& store, OutboxItem item) {
    const QString key = _keyFor(_nextSequence, item.id);
    store.setString(key, encode(item));
    // The sequence advances only after the store write has succeeded.
    ++_nextSequence;
    _count(item, +1);
    _items.append(std::move(item));
    _keys.append(key);
}

void StoredQueue::replace(platform::PreferencesStore& store, qsizetype i, OutboxItem item) {
    store.setString(_keys[i], encode(item));
    _count(_items[i], -1);
    _count(item, +1);
    _items[i] = std::move(item);
}

void StoredQueue::removeAt(platform::PreferencesStore& store, qsizetype i) {
    store.remove(_keys[i]);
    _count(_items[i], -1);
    _items.removeAt(i);
    _keys.removeAt(i);
}

void StoredQueue::removeKey(platform::PreferencesStore& store, const QString& key) {
    if (!holdsKey(key)) return;
    // Walking from the end keeps the indices still to visit valid while removeAt shifts later
    // items down.
    for (qsizetype i = _items.size() - 1; i >= 0; --i)
        if (_items[i].key == key) removeAt(store, i);
}

}  // namespace kovalta
