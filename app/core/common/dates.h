#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <string_view>

namespace kovalta {

// ISO 8601 as the server and the caches write it: date only, 'T' or space
// between date and time, optional fractions, 'Z' or an offset. A value with
// 'Z' or an offset stays UTC; one without is local time. Returns nothing when
// the text is not such a date.
std::optional<QDateTime> tryParseIso8601(const QString& text);

// Same, for UTF-8 text (such as an XML attribute) without a QString detour
// in the common shapes.
std::optional<QDateTime> tryParseIso8601Utf8(std::string_view text);

// Same, but a text that is not ISO 8601 throws FormatError.
QDateTime parseIso8601(const QString& text);

// Full ISO 8601 for caches: local values without zone, UTC values with 'Z'.
QString toIso8601(const QDateTime& value);

// "yyyy-MM-dd", how dates are shown and how they go to the server.
QString formatDate(const QDate& date);
QString formatDate(const QDateTime& value);

}  // namespace kovalta
