#pragma once

#include "core/common/dates.h"
#include "core/common/json_fields.h"

#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace kovalta::fields {

// Where a field lives in each form of its record. Of several keys, reading
// takes the first that holds a value and writing uses the first.
struct Keys {
    // Server JSON (snake case); none: the server never sends it.
    QStringList server{};
    // The stored copy (camel case); none: not stored.
    QStringList cache{};
    // Its key in a create or update sent to the server; empty: not sent.
    QString body{};
};

// A write body carries dates as calendar days, the other forms as ISO 8601.
enum class Form { server, cache, body };

template <class Record>
struct Field {
    Keys keys;
    std::function<void(Record&, const QJsonObject&, const QStringList&)> read;
    std::function<QJsonValue(const Record&, Form)> write;
    // Never kept on disk: every cache key is written as null.
    bool blankInCache = false;
};

// One record's fields, in the order they are read; drives every form of it.
template <class Record>
class FieldTable {
public:
    FieldTable(std::initializer_list<Field<Record>> fields) : _fields(fields) {}

    Record fromServer(const QJsonObject& json) const { return read(json, &Keys::server); }
    Record fromCache(const QJsonObject& map) const { return read(map, &Keys::cache); }

    QJsonObject toServer(const Record& record) const {
        QJsonObject json;
        for (const Field<Record>& field : _fields)
            if (!field.keys.server.isEmpty()) json.insert(field.keys.server.first(), field.write(record, Form::server));
        return json;
    }

    QJsonObject toCache(const Record& record) const {
        QJsonObject map;
        for (const Field<Record>& field : _fields) {
            if (field.blankInCache) {
                for (const QString& key : field.keys.cache) map.insert(key, QJsonValue::Null);
            } else if (!field.keys.cache.isEmpty()) {
                map.insert(field.keys.cache.first(), field.write(record, Form::cache));
            }
        }
        return map;
    }

    QJsonObject body(const Record& record) const {
        QJsonObject json;
        for (const Field<Record>& field : _fields)
            if (!field.keys.body.isEmpty()) json.insert(field.keys.body, field.write(record, Form::body));
        return json;
    }

private:
    Record read(const QJsonObject& map, QStringList Keys::*form) const {
        Record record;
        for (const Field<Record>& field : _fields) {
            const QStringList& keys = field.keys.*form;
            if (!keys.isEmpty()) field.read(record, map, keys);
        }
        return record;
    }

    std::vector<Field<Record>> _fields;
};

// ---- Kinds of field ----

namespace detail {

// Ties a member to how its value is read (from a map and the form's keys) and written.
template <class R, class T, class Read, class Write>
Field<R> bind(T R::*member, Keys keys, Read read, Write write) {
    return {std::move(keys),
            [member, read](R& record, const QJsonObject& map, const QStringList& k) { record.*member = read(map, k); },
            [member, write](const R& record, Form form) { return write(record.*member, form); }};
}

inline constexpr auto asIs = [](const auto& value, Form) { return QJsonValue(value); };
inline constexpr auto orNull = [](const std::optional<QString>& value, Form) { return json::nullable(value); };

inline QJsonValue dateValue(const QDateTime& value, Form form) {
    return form == Form::body ? formatDate(value) : toIso8601(value);
}

}  // namespace detail

using Map = QJsonObject;

// Text that must be present.
template <class R>
Field<R> text(QString R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys), [](const Map& m, const QStringList& k) { return json::requiredText(m, k); },
        detail::asIs);
}

// Text that may be absent, read then as the fallback.
template <class R>
Field<R> textOr(QString R::*member, QString fallback, Keys keys) {
    return detail::bind(
        member, std::move(keys),
        [fallback](const Map& m, const QStringList& k) { return json::optionalText(m, k).value_or(fallback); },
        detail::asIs);
}

// Text that may be absent; written as null then.
template <class R>
Field<R> optionalText(std::optional<QString> R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys), [](const Map& m, const QStringList& k) { return json::optionalText(m, k); },
        detail::orNull);
}

template <class R>
Field<R> number(double R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys), [](const Map& m, const QStringList& k) { return json::requiredNumber(m, k); },
        detail::asIs);
}

template <class R>
Field<R> date(QDateTime R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys), [](const Map& m, const QStringList& k) { return json::requiredDate(m, k); },
        detail::dateValue);
}

// A date that may be absent; written as null then.
template <class R>
Field<R> optionalDate(std::optional<QDateTime> R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys), [](const Map& m, const QStringList& k) { return json::optionalDate(m, k); },
        [](const std::optional<QDateTime>& value, Form form) {
            return value ? detail::dateValue(*value, form) : QJsonValue(QJsonValue::Null);
        });
}

// true or false; absent is false.
template <class R>
Field<R> flag(bool R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys),
        [](const Map& m, const QStringList& k) { return json::optionalBool(m, k).value_or(false); }, detail::asIs);
}

// Read as json::trueOrOne: servers send a boolean or 0/1.
template <class R>
Field<R> trueOrOne(bool R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys), [](const Map& m, const QStringList& k) { return json::trueOrOne(m, k); },
        detail::asIs);
}

// One of a fixed set of words: the type reads leniently with fromString and writes its name().
template <class R, class Choice>
Field<R> choice(Choice R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys),
        [](const Map& m, const QStringList& k) { return Choice::fromString(json::optionalText(m, k)); },
        [](const Choice& value, Form) { return QJsonValue(value.name()); });
}

// Read when given and sent when set, but never stored.
template <class R>
Field<R> secret(std::optional<QString> R::*member, Keys keys) {
    Field<R> field = optionalText(member, std::move(keys));
    field.blankInCache = true;
    return field;
}

// Any value by its text form; absent is empty text.
template <class R>
Field<R> anyText(QString R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys),
        [](const Map& m, const QStringList& k) { return json::optionalTextForm(m, k).value_or(QString()); },
        detail::asIs);
}

// Any value by its text form; absent is none, sent as empty text.
template <class R>
Field<R> optionalAnyText(std::optional<QString> R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys), [](const Map& m, const QStringList& k) { return json::optionalTextForm(m, k); },
        [](const std::optional<QString>& value, Form form) {
            return form == Form::body ? QJsonValue(value.value_or(QString())) : json::nullable(value);
        });
}

// A whole number; absent is 0.
template <class R>
Field<R> count(int R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys), [](const Map& m, const QStringList& k) { return json::wholeCount(m, k); },
        detail::asIs);
}

// A record held inside this one, as an object under the same keys in every
// form, written with its own table's server keys; absent or null is its default.
template <class R, class Inner>
Field<R> nested(Inner R::*member, Keys keys) {
    return detail::bind(
        member, std::move(keys),
        [](const Map& m, const QStringList& k) {
            const auto object = json::optionalObject(m, k);
            return object ? Inner::fieldTable().fromServer(*object) : Inner{};
        },
        [](const Inner& value, Form) { return QJsonValue(Inner::fieldTable().toServer(value)); });
}

}  // namespace kovalta::fields
