#pragma once

#include "core/platform/platform.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <utility>

namespace kovalta {

// Lists of records kept as JSON text under preference keys (each element in
// its map form). The parsed form of the text last read or written under a key
// is kept beside it, so reading text that has not changed skips the parsing;
// the store's text stays the only truth.
//
// While held, writes stay in memory, where reads find them, and the release
// writes each key's last list once: a burst of changes to a long list would
// otherwise rewrite the whole list, durably, for every change.
template <typename T>
class StoredLists {
public:
    // Empty when the text is missing, blank, not a JSON list, or any element is unreadable.
    QList<T> read(platform::PreferencesStore& store, const QString& key) {
        if (auto held = _held.constFind(key); held != _held.constEnd()) return *held;
        const QString text = store.getString(key).value_or(QString());
        auto known = _parsed.constFind(key);
        if (known != _parsed.constEnd() && known->text == text) return known->items;
        QList<T> items = parse(text);
        _parsed.insert(key, {text, items});
        return items;
    }

    void write(platform::PreferencesStore& store, const QString& key, const QList<T>& items) {
        if (_holds > 0) {
            _held.insert(key, items);
            return;
        }
        QJsonArray array;
        for (const T& item : items) array.append(item.toMap());
        const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
        _parsed.remove(key);  // a failed write leaves the stored text as it was
        store.setString(key, text);
        _parsed.insert(key, {text, items});
    }

    void hold() { ++_holds; }
    // Ends one hold; the last one writes what was held, or drops it without a
    // store. A key whose write fails is dropped from memory too and the first
    // failure is raised, once every other key was written.
    void release(platform::PreferencesStore* store) {
        if (_holds == 0 || --_holds > 0) return;
        const QHash<QString, QList<T>> held = std::exchange(_held, {});
        if (!store) return;
        std::exception_ptr failure;
        for (auto it = held.cbegin(); it != held.cend(); ++it) {
            try {
                write(*store, it.key(), it.value());
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (failure) std::rethrow_exception(failure);
    }
    // The held keys that begin with `prefix`: lists the store may not have yet.
    QStringList heldKeysWithPrefix(const QString& prefix) const {
        QStringList keys;
        for (auto it = _held.cbegin(); it != _held.cend(); ++it)
            if (it.key().startsWith(prefix)) keys << it.key();
        return keys;
    }

private:
    static QList<T> parse(const QString& text) {
        if (text.trimmed().isEmpty()) return {};
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
        const QJsonArray array = document.array();
        QList<T> items;
        items.reserve(array.size());
        try {
            for (const QJsonValue& element : array) {
                if (!element.isObject()) return {};
                items.append(T::fromMap(element.toObject()));
            }
        } catch (const std::exception&) {
            return {};
        }
        return items;
    }

    struct Parsed {
        QString text;
        QList<T> items;
    };
    QHash<QString, Parsed> _parsed;
    QHash<QString, QList<T>> _held;
    int _holds = 0;
};

}  // namespace kovalta
