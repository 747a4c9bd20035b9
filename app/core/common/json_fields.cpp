#include "core/common/json_fields.h"

#include "core/common/dates.h"
#include "core/common/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

namespace kovalta::json {

namespace {

bool isMissing(const QJsonValue& value) { return value.isUndefined() || value.isNull(); }

[[noreturn]] void fail(const QString& key, const QString& expected) {
    throw FormatError(QStringLiteral("El campo \"%1\" debe ser %2.").arg(key, expected));
}

QJsonValue present(const QJsonObject& map, const QString& key, const QString& expected) {
    const QJsonValue value = map.value(key);
    if (isMissing(value)) throw FormatError(QStringLiteral("Falta el campo \"%1\" (%2).").arg(key, expected));
    return value;
}

QDateTime dateFrom(const QJsonValue& value, const QString& key) {
    if (!value.isString()) fail(key, QStringLiteral("una fecha ISO 8601"));
    const auto parsed = tryParseIso8601(value.toString());
    if (!parsed)
        throw FormatError(
            QStringLiteral("El campo \"%1\" no es una fecha ISO 8601 válida: %2").arg(key, value.toString()));
    return *parsed;
}

}  // namespace

QString requiredText(const QJsonObject& map, const QString& key) {
    const QJsonValue value = present(map, key, QStringLiteral("texto"));
    if (!value.isString()) fail(key, QStringLiteral("texto"));
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject& map, const QString& key) {
    return optionalText(map, {key});
}

std::optional<QString> optionalText(const QJsonObject& map, std::initializer_list<QString> keys) {
    for (const QString& key : keys) {
        const QJsonValue value = map.value(key);
        if (isMissing(value)) continue;
        if (!value.isString()) fail(key, QStringLiteral("texto"));
        return value.toString();
    }
    return std::nullopt;
}

double requiredNumber(const QJsonObject& map, const QString& key) {
    const QJsonValue value = present(map, key, QStringLiteral("un número"));
    if (!value.isDouble()) fail(key, QStringLiteral("un número"));
    return value.toDouble();
}

QDateTime requiredDate(const QJsonObject& map, const QString& key) {
    return dateFrom(present(map, key, QStringLiteral("una fecha ISO 8601")), key);
}

std::optional<QDateTime> optionalDate(const QJsonObject& map, const QString& key) {
    const QJsonValue value = map.value(key);
    if (isMissing(value)) return std::nullopt;
    return dateFrom(value, key);
}

std::optional<bool> optionalBool(const QJsonObject& map, const QString& key) {
    const QJsonValue value = map.value(key);
    if (isMissing(value)) return std::nullopt;
    if (!value.isBool()) fail(key, QStringLiteral("verdadero o falso"));
    return value.toBool();
}

QJsonValue nullable(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue nullable(const std::optional<QDateTime>& value) {
    return value ? QJsonValue(toIso8601(*value)) : QJsonValue(QJsonValue::Null);
}

QString textOrNull(const std::optional<QString>& value) { return value.value_or(QStringLiteral("null")); }

QString numberText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

}  // namespace kovalta::json
