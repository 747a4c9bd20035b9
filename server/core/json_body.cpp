/*
 * Turns a request body into a JSON object and reads typed fields from it. Whenever a value is
 * missing, of the wrong type or out of range, it throws a bad-request error whose message quotes
 * the field name. parse checks UTF-8 first, then JSON syntax, then that the top level is an
 * object. Every text reader goes through rawText, so its type and character checks hold for
 * requireText, requireNonBlank, requireDate and optionalText alike. Every reader here treats an
 * absent key and JSON null the same way.
 */
#include "core/json_body.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QDate>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

#include "core/api_error.h"

namespace kovalta::server {

namespace {

// Puts the key in double quotes so messages show it as "total" rather than bare.
QString quoted(const QString& key) { return u'"' + key + u'"'; }

}  // namespace

JsonBody JsonBody::parse(const std::string& body) {
    // The JSON reader would put a replacement in place of bytes that are not
    // UTF-8, and the text would then be stored other than it was sent.
    QStringDecoder utf8(QStringDecoder::Utf8);
    (void)utf8.decode(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
    // The decoded text is only used to learn whether the bytes are valid; the JSON reader then
    // works on the original bytes.
    if (utf8.hasError()) throw badRequest(QStringLiteral("El cuerpo de la solicitud no es texto UTF-8 válido."));
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size())), &error);
    if (error.error != QJsonParseError::NoError)
        throw badRequest(QStringLiteral("El cuerpo de la solicitud no es un JSON válido."));
    // A well-formed array or bare value such as 5 is still refused, because fields are only read
    // from an object.
    if (!doc.isObject()) throw badRequest(QStringLiteral("El cuerpo de la solicitud debe ser un objeto JSON."));
    return JsonBody(doc.object());
}

bool JsonBody::isNull(const QString& key) const {
    const QJsonValue v = _object.value(key);
    return v.isUndefined() || v.isNull();
}

// Example: "  Monterrey " comes back as "Monterrey"; "   " is present but blank and refused; the
// number 42 is refused by rawText as not text.
QString JsonBody::requireText(const QString& key) const {
    const auto raw = rawText(key);
    if (!raw) throw badRequest(QStringLiteral("Falta el campo %1.").arg(quoted(key)));
    const QString text = raw->trimmed();
    if (text.isEmpty()) throw badRequest(QStringLiteral("El campo %1 no puede estar vacío.").arg(quoted(key)));
    return text;
}

// Same steps as requireText: a missing key still gets the standard message, and only the blank
// case uses the caller's wording.
QString JsonBody::requireNonBlank(const QString& key, const QString& blankMessage) const {
    const auto raw = rawText(key);
    if (!raw) throw badRequest(QStringLiteral("Falta el campo %1.").arg(quoted(key)));
    const QString text = raw->trimmed();
    if (text.isEmpty()) throw badRequest(blankMessage);
    return text;
}

// Examples: "2024-03-05" and "2024-03-05T10:15:30.5-06:00" both give "2024-03-05"; "2024-02-30"
// fits the pattern but QDate rejects it; "2024-03-05T25:00" fails the pattern. The time and zone
// are checked only for form and then dropped.
QString JsonBody::requireDate(const QString& key) const {
    const QString text = requireText(key);
    // A date, or the date part of an ISO 8601 date-time with nothing after its time and zone.
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[T ](?:[01]\\d|2[0-3]):[0-5]\\d(?::[0-5]\\d(?:\\.\\d{1,9})?)?"
                       "(?:Z|[+-](?:[01]\\d|2[0-3]):?[0-5]\\d)?)?$"));
    const auto match = shape.match(text);
    const QDate date = match.hasMatch() ? QDate::fromString(match.captured(1), Qt::ISODate) : QDate();
    // Only the first 40 characters of what was sent are echoed in the message.
    if (!date.isValid())
        throw badRequest(
            QStringLiteral("El campo %1 debe ser una fecha AAAA-MM-DD: %2").arg(quoted(key), text.left(40)));
    return date.toString(Qt::ISODate);
}

// Blank text counts as not given, so "" and an absent key look alike; a non-string still throws
// through rawText.
std::optional<QString> JsonBody::optionalText(const QString& key) const {
    const std::optional<QString> raw = rawText(key);
    if (!raw) return std::nullopt;
    const QString text = raw->trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// The value is returned without trimming, so spaces in a password survive.
std::optional<QString> JsonBody::rawText(const QString& key) const {
    const QJsonValue v = _object.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) throw badRequest(QStringLiteral("El campo %1 debe ser texto.").arg(quoted(key)));
    const QString text = v.toString();
    // An escaped half of a surrogate pair is no character at all; NUL ends text in PostgreSQL.
    if (!text.isValidUtf16() || text.contains(QChar(0)))
        throw badRequest(QStringLiteral("El campo %1 contiene caracteres no válidos.").arg(quoted(key)));
    return text;
}

// Any JSON number passes the type check, including negatives and fractions, while a string such as
// "12.5" is refused. Example: 90071992547410 means 9007199254741000 cents, which is above the
// limit, so it is refused.
double JsonBody::requireNumber(const QString& key) const {
    const QJsonValue v = _object.value(key);
    if (v.isUndefined() || v.isNull()) throw badRequest(QStringLiteral("Falta el campo %1.").arg(quoted(key)));
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw badRequest(QStringLiteral("El campo %1 debe ser un número.").arg(quoted(key)));
    // 2^53 - 1 cents: up to here every amount rounds to a whole number of cents exactly.
    constexpr double kMaxCents = 9007199254740991.0;
    if (v.toDouble() * 100 > kMaxCents)
        throw badRequest(QStringLiteral("El campo %1 no puede ser mayor que 90,071,992,547,409.91.").arg(quoted(key)));
    return v.toDouble();
}

// Only JSON true or false pass; the string "true" and the number 1 are refused.
std::optional<bool> JsonBody::optionalBool(const QString& key) const {
    const QJsonValue v = _object.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isBool()) throw badRequest(QStringLiteral("El campo %1 debe ser true o false.").arg(quoted(key)));
    return v.toBool();
}

// The comparison is exact and case-sensitive. A non-string, an unlisted string, or any value when
// words is empty all end at refusal. The text returned is the sent value, equal to the word it
// matched.
std::optional<QString> JsonBody::optionalWord(const QString& key, std::span<const char* const> words,
                                              const QString& refusal) const {
    const QJsonValue v = _object.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    for (const char* word : words)
        if (v.isString() && v.toString() == QLatin1String(word)) return v.toString();
    throw badRequest(refusal);
}

}  // namespace kovalta::server
