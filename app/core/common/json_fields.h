#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovalta::json {

// Readers for records built from server JSON and cache maps. "Required" keys
// must hold a value of the type; optional keys may be absent or null, but a
// value of another type is an error. Every failure throws FormatError.
// Given a list of keys, a reader takes the first that holds a value (absent
// and null are skipped); a required value held by none is named by the first.

QString requiredText(const QJsonObject& map, const QString& key);
QString requiredText(const QJsonObject& map, const QStringList& keys);
std::optional<QString> optionalText(const QJsonObject& map, const QString& key);
std::optional<QString> optionalText(const QJsonObject& map, const QStringList& keys);

double requiredNumber(const QJsonObject& map, const QStringList& keys);

// ISO 8601 text (see dates.h).
QDateTime requiredDate(const QJsonObject& map, const QString& key);
QDateTime requiredDate(const QJsonObject& map, const QStringList& keys);
std::optional<QDateTime> optionalDate(const QJsonObject& map, const QStringList& keys);

std::optional<bool> optionalBool(const QJsonObject& map, const QStringList& keys);

std::optional<QJsonObject> optionalObject(const QJsonObject& map, const QStringList& keys);

// Lenient readers, for answers whose types vary between servers.
// Any value by its text form (see textForm); absent and null are none.
std::optional<QString> optionalTextForm(const QJsonObject& map, const QStringList& keys);
// A number cut to a whole int; absent and null are 0, other values an error.
int wholeCount(const QJsonObject& map, const QStringList& keys);
// True only for true or the number 1; anything else, absence included, is false.
bool trueOrOne(const QJsonObject& map, const QStringList& keys);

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
