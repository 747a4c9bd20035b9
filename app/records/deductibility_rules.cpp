/*
 * Reads and writes a company's deductibility limits in the server's JSON and keeps them as a dated
 * table. Two tables of member pointers pair each JSON key with its cents field, so fromJson and
 * toJson walk the same list and a new amount needs only one more entry. Amounts travel as numbers
 * and are held as integers through toCents and fromCents. The table's constructor sorts the
 * versions and drops duplicate dates, so inForceOn can take the last one dated on or before the
 * day.
 */
#include "records/deductibility_rules.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/json_fields.h"
#include "core/common/money.h"

#include <algorithm>

namespace kovalta {

namespace {

// Each amount's server key; the date is read apart.
struct AmountKey {
    const char* key;
    std::int64_t DeductibilityRules::*cents;
};

constexpr AmountKey kAmounts[] = {
    {"alimentos_nacional", &DeductibilityRules::alimentosNacional},
    {"alimentos_extranjero", &DeductibilityRules::alimentosExtranjero},
    {"renta_auto", &DeductibilityRules::rentaAuto},
    {"pago_efectivo_maximo", &DeductibilityRules::pagoEfectivoMaximo},
};

struct OptionalAmountKey {
    const char* key;
    std::optional<std::int64_t> DeductibilityRules::*cents;
};

// For these keys a JSON null means no cap, while a missing key keeps the default.
constexpr OptionalAmountKey kOptionalAmounts[] = {
    {"hospedaje_nacional", &DeductibilityRules::hospedajeNacional},
    {"hospedaje_extranjero", &DeductibilityRules::hospedajeExtranjero},
};

std::int64_t centsOf(const QJsonValue& value, const QString& key) {
    // Strings, booleans, negatives and values above kLargestAmount are refused before conversion;
    // QJsonValue reports a JSON integer as a double, so 850 passes.
    if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > kLargestAmount)
        throw FormatError(QStringLiteral("El tope \"%1\" debe ser un importe no negativo.").arg(key));
    return toCents(value.toDouble());
}

}  // namespace

DeductibilityRules DeductibilityRules::fromJson(const QJsonObject& json) {
    DeductibilityRules rules;
    const QString since = json::requiredText(json, QStringLiteral("vigente_desde"));
    // Only the first ten characters are parsed, so "2026-03-01T00:00:00Z" reads as 2026-03-01.
    rules.vigenteDesde = QDate::fromString(since.left(10), Qt::ISODate);
    if (!rules.vigenteDesde.isValid())
        throw FormatError(QStringLiteral("La fecha de vigencia \"%1\" no es una fecha AAAA-MM-DD.").arg(since));
    for (const AmountKey& a : kAmounts) {
        const QString key = QString::fromLatin1(a.key);
        if (json.contains(key)) rules.*a.cents = centsOf(json.value(key), key);
    }
    for (const OptionalAmountKey& a : kOptionalAmounts) {
        const QString key = QString::fromLatin1(a.key);
        if (!json.contains(key)) continue;
        const QJsonValue value = json.value(key);
        rules.*a.cents = value.isNull() ? std::nullopt : std::optional(centsOf(value, key));
    }
    return rules;
}

QJsonObject DeductibilityRules::toJson() const {
    QJsonObject json{{QStringLiteral("vigente_desde"), formatDate(vigenteDesde)}};
    for (const AmountKey& a : kAmounts) json.insert(QString::fromLatin1(a.key), fromCents(this->*a.cents));
    for (const OptionalAmountKey& a : kOptionalAmounts) {
        const auto& cents = this->*a.cents;
        json.insert(QString::fromLatin1(a.key), cents ? QJsonValue(fromCents(*cents)) : QJsonValue(QJsonValue::Null));
    }
    return json;
}

DeductibilityRuleTable::DeductibilityRuleTable(std::vector<DeductibilityRules> versions) {
    // stable_sort keeps entries with equal dates in their input order, which lets the loop below
    // keep the later one.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const auto& a, const auto& b) { return a.vigenteDesde < b.vigenteDesde; });
    for (DeductibilityRules& rules : versions) {
        if (!_versions.empty() && _versions.back().vigenteDesde == rules.vigenteDesde)
            _versions.back() = std::move(rules);
        else
            _versions.push_back(std::move(rules));
    }
    // Keeps the table from ever being empty; inForceOn relies on that when it calls front().
    if (_versions.empty()) _versions.push_back(DeductibilityRules{});
}

DeductibilityRuleTable DeductibilityRuleTable::fromJson(const QJsonArray& json) {
    std::vector<DeductibilityRules> versions;
    for (const QJsonValue& entry : json) {
        if (!entry.isObject()) throw FormatError(QStringLiteral("Cada regla de deducibilidad debe ser un objeto."));
        versions.push_back(DeductibilityRules::fromJson(entry.toObject()));
    }
    return DeductibilityRuleTable(std::move(versions));
}

QJsonArray DeductibilityRuleTable::toJson() const {
    QJsonArray json;
    for (const DeductibilityRules& rules : _versions) json.append(rules.toJson());
    return json;
}

const DeductibilityRules& DeductibilityRuleTable::inForceOn(QDate day) const {
    // Starts from the first version so that a day before every date still gets an answer. Because
    // the dates ascend, the linear scan ends on the last version dated on or before the day.
    // Example: with versions dated 2026-01-01 and 2026-07-01, the day 2026-03-15 gets the January
    // version.
    const DeductibilityRules* found = &_versions.front();
    for (const DeductibilityRules& rules : _versions)
        if (rules.vigenteDesde <= day) found = &rules;
    return *found;
}

}  // namespace kovalta
