#pragma once

#include "core/platform/platform.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

namespace kovalta {

// Lists of records kept as JSON text under preference keys (each element in
// its map form). The parsed form of the text last read or written under a key
// is kept beside it, so reading text that has not changed skips the parsing;
// the store's text stays the only truth.
template <typename T>
class StoredLists {
public:
    // Empty when the text is missing, blank, not a JSON list, or any element is unreadable.
    QList<T> read(platform::PreferencesStore& store, const QString& key) {
        const QString text = store.getString(key).value_or(QString());
        auto known = _parsed.constFind(key);
        if (known != _parsed.constEnd() && known->text == text) return known->items;
        QList<T> items = parse(text);
        _parsed.insert(key, {text, items});
        return items;
    }

    void write(platform::PreferencesStore& store, const QString& key, const QList<T>& items) {
        QJsonArray array;
        for (const T& item : items) array.append(item.toMap());
        const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
        _parsed.remove(key);  // a failed write leaves the stored text as it was
        store.setString(key, text);
        _parsed.insert(key, {text, items});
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
};

}  // namespace kovalta
