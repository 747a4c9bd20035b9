#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>
#include <span>
#include <string>

namespace kovalta::server {

// A request's JSON object with typed reads. Every problem is a 400 whose
// message names the field.
class JsonBody {
public:
    static JsonBody parse(const std::string& body);
    explicit JsonBody(QJsonObject object) : _object(std::move(object)) {}

    bool has(const QString& key) const { return _object.contains(key); }
    bool isNull(const QString& key) const;  // absent or null

    // Present, a string, and not blank; answered trimmed.
    QString requireText(const QString& key) const;
    // Like requireText, with the record's own message for a blank value.
    QString requireNonBlank(const QString& key, const QString& blankMessage) const;
    // A calendar date, "YYYY-MM-DD" or the date part of an ISO 8601 date-time; answered as YYYY-MM-DD.
    QString requireDate(const QString& key) const;
    // Absent, null or blank give nothing; otherwise the trimmed text.
    std::optional<QString> optionalText(const QString& key) const;
    // A string as sent, untouched (passwords); absent or null give nothing.
    std::optional<QString> rawText(const QString& key) const;
    // An amount: finite and not above the largest one whose cents are exact;
    // each caller sets its own floor.
    double requireNumber(const QString& key) const;
    std::optional<bool> optionalBool(const QString& key) const;
    // One of the given words exactly; absent or null give nothing, any other value `refusal`.
    std::optional<QString> optionalWord(const QString& key, std::span<const char* const> words,
                                        const QString& refusal) const;

    const QJsonObject& object() const { return _object; }

private:
    QJsonObject _object;
};

}  // namespace kovalta::server
