/*
 * Reads typed fields from JSON objects and writes optional values back. A reader given a key list
 * first picks a field with firstHeld. For required fields, present then turns absence into a
 * "Falta el campo" error, and a typed converter turns a wrong type into a "debe ser" error; every
 * error is a FormatError naming the key that was read. Absent and null are treated alike
 * throughout. textForm and numberText are the one lenient path, turning any value into text
 * without failing.
 */
#include "core/common/json_fields.h"

#include "core/common/dates.h"
#include "core/common/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>
#include <limits>

namespace kovalta::json {

namespace {

// QJsonObject::value gives Undefined for an absent key, so {} and {"x": null} both count as
// missing.
bool isMissing(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

[[noreturn]] void fail(const QString& key, const QString& expected) {
    throw FormatError(QStringLiteral("El campo \"%1\" debe ser %2.").arg(key, expected));
}

// key refers into the caller's key list, so a Held is only used inside the reader call that
// received that list.
struct Held {
    const QString& key;
    QJsonValue value;
};

// The first key that holds a value; the first key, holding nothing, when none does.
Held firstHeld(const QJsonObject& map, const QStringList& keys) {
    for (const QString& key : keys) {
        QJsonValue value = map.value(key);
        if (!isMissing(value)) return {key, std::move(value)};
    }
    // Example: keys {"monto", "importe"} on {"importe": 5} give ("importe", 5); on {} they give
    // ("monto", Undefined), so a missing-field error names "monto".
    return {keys.first(), QJsonValue(QJsonValue::Undefined)};
}

// Returns its argument unchanged so the check can wrap the value passed to a converter.
const QJsonValue& present(const QJsonValue& value, const QString& key, const QString& expected) {
    if (isMissing(value)) throw FormatError(QStringLiteral("Falta el campo \"%1\" (%2).").arg(key, expected));
    return value;
}

// No coercion: a number at a text key fails instead of becoming its digits.
QString textFrom(const QJsonValue& value, const QString& key) {
    if (!value.isString()) fail(key, QStringLiteral("texto"));
    return value.toString();
}

std::optional<QString> optionalTextFrom(const QJsonValue& value, const QString& key) {
    if (isMissing(value)) return std::nullopt;
    return textFrom(value, key);
}

// Presence is not checked here; the caller decides whether a missing date is an error or none.
QDateTime dateFrom(const QJsonValue& value, const QString& key) {
    if (!value.isString()) fail(key, QStringLiteral("una fecha ISO 8601"));
    const auto parsed = tryParseIso8601(value.toString());
    if (!parsed)
        throw FormatError(
            QStringLiteral("El campo \"%1\" no es una fecha ISO 8601 válida: %2").arg(key, value.toString()));
    return *parsed;
}

// Presence is checked before type, so a missing field and a mistyped one give different messages.
QDateTime requiredDateFrom(const QJsonValue& value, const QString& key) {
    return dateFrom(present(value, key, QStringLiteral("una fecha ISO 8601")), key);
}

}  // namespace

QString requiredText(const QJsonObject& map, const QString& key) {
    return textFrom(present(map.value(key), key, QStringLiteral("texto")), key);
}

QString requiredText(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    return textFrom(present(held.value, held.key, QStringLiteral("texto")), held.key);
}

std::optional<QString> optionalText(const QJsonObject& map, const QString& key) {
    return optionalTextFrom(map.value(key), key);
}

std::optional<QString> optionalText(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    return optionalTextFrom(held.value, held.key);
}

// Qt keeps every JSON number, whole or not, as a double, so isDouble accepts both; text such as
// "12" fails.
double requiredNumber(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    const QString expected = QStringLiteral("un número");
    if (!present(held.value, held.key, expected).isDouble()) fail(held.key, expected);
    return held.value.toDouble();
}

QDateTime requiredDate(const QJsonObject& map, const QString& key) { return requiredDateFrom(map.value(key), key); }

QDateTime requiredDate(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    return requiredDateFrom(held.value, held.key);
}

// Only absence yields none; a present value that is not valid ISO 8601 text throws.
std::optional<QDateTime> optionalDate(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    if (isMissing(held.value)) return std::nullopt;
    return dateFrom(held.value, held.key);
}

std::optional<bool> optionalBool(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    if (isMissing(held.value)) return std::nullopt;
    if (!held.value.isBool()) fail(held.key, QStringLiteral("verdadero o falso"));
    return held.value.toBool();
}

std::optional<QJsonObject> optionalObject(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    if (isMissing(held.value)) return std::nullopt;
    if (!held.value.isObject()) fail(held.key, QStringLiteral("un objeto"));
    return held.value.toObject();
}

std::optional<QString> optionalTextForm(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    if (isMissing(held.value)) return std::nullopt;
    return textForm(held.value);
}

// Truncation goes toward zero: 3.9 becomes 3 and -2.5 becomes -2. The range check runs on the
// truncated value, so 2147483647.5 passes as 2147483647.
int wholeCount(const QJsonObject& map, const QStringList& keys) {
    const Held held = firstHeld(map, keys);
    if (isMissing(held.value)) return 0;
    if (!held.value.isDouble() || !std::isfinite(held.value.toDouble())) fail(held.key, QStringLiteral("un número"));
    const double whole = std::trunc(held.value.toDouble());
    if (whole > std::numeric_limits<int>::max() || whole < std::numeric_limits<int>::min())
        throw FormatError(QStringLiteral("El campo \"%1\" está fuera de rango.").arg(held.key));
    return static_cast<int>(whole);
}

// Never throws: the string "1", the number 2 and a missing key all give false.
bool trueOrOne(const QJsonObject& map, const QStringList& keys) {
    const QJsonValue value = firstHeld(map, keys).value;
    if (value.isBool()) return value.toBool();
    return value.isDouble() && value.toDouble() == 1.0;
}

QJsonValue nullable(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Dates go out as ISO 8601 text through toIso8601.
QJsonValue nullable(const std::optional<QDateTime>& value) {
    return value ? QJsonValue(toIso8601(*value)) : QJsonValue(QJsonValue::Null);
}

// An empty string stays empty, so it can be told apart from a missing value in logs.
QString textOrNull(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }

QString numberText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

// Example: the array [1, "a"] prints as [1,"a"], and the number 1500.0 as 1500.
QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Double: return numberText(value.toDouble());
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("null");
}

}  // namespace kovalta::json
