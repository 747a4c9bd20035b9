#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <initializer_list>
#include <optional>

namespace kovalta::json {

// Readers for records built from server JSON and cache maps. "Required" keys
// must hold a value of the type; optional keys may be absent or null, but a
// value of another type is an error. Every failure throws FormatError.

QString requiredText(const QJsonObject& map, const QString& key);
std::optional<QString> optionalText(const QJsonObject& map, const QString& key);
// The first of the keys that holds a value (absent and null are skipped).
std::optional<QString> optionalText(const QJsonObject& map, std::initializer_list<QString> keys);

double requiredNumber(const QJsonObject& map, const QString& key);

// ISO 8601 text (see dates.h).
QDateTime requiredDate(const QJsonObject& map, const QString& key);
std::optional<QDateTime> optionalDate(const QJsonObject& map, const QString& key);

std::optional<bool> optionalBool(const QJsonObject& map, const QString& key);

// Writers for map forms: absent values become JSON null.
QJsonValue nullable(const std::optional<QString>& value);
QJsonValue nullable(const std::optional<QDateTime>& value);

// Log text of an optional value: the value, or "null".
QString textOrNull(const std::optional<QString>& value);

// A value as text, the way messages and query strings print it: strings as
// they are, whole numbers without decimals, true/false, lists and objects as
// compact JSON, null and absent as "null".
QString textForm(const QJsonValue& value);

// A number as the shortest text that reads back the same ("1500", "0.1").
QString numberText(double value);

}  // namespace kovalta::json
