#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <optional>
#include <vector>

namespace kovalta {

// The limits of the income-tax law on travel expenses as one company applies
// them from a date on, in cents. The defaults are those in force in 2026:
// LISR art. 28 fr. V (daily caps on food, lodging and car rental for the
// traveller, in Mexico and abroad, and the need of lodging or transport proof)
// and art. 27 fr. III (payments above $2,000.00 by transfer, nominative
// cheque, card or e-wallet only). Check them against the published text when
// the law changes.
struct DeductibilityRules {
    QDate vigenteDesde{2026, 1, 1};
    std::int64_t alimentosNacional = 75000;
    std::int64_t alimentosExtranjero = 150000;
    // None: no cap.
    std::optional<std::int64_t> hospedajeNacional{};
    std::optional<std::int64_t> hospedajeExtranjero = 385000;
    std::int64_t rentaAuto = 85000;
    // Above this, only traceable payments count.
    std::int64_t pagoEfectivoMaximo = 200000;

    bool operator==(const DeductibilityRules&) const = default;

    // Server form: pesos as numbers, the date as YYYY-MM-DD; a missing key keeps its default.
    // Throws FormatError on a bad shape.
    static DeductibilityRules fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

// A company's rules over time, oldest first; never empty.
class DeductibilityRuleTable {
public:
    DeductibilityRuleTable() : _versions{DeductibilityRules{}} {}
    // Sorted by date; a later entry for the same date wins. Empty gives the defaults.
    explicit DeductibilityRuleTable(std::vector<DeductibilityRules> versions);

    static DeductibilityRuleTable fromJson(const QJsonArray& json);
    QJsonArray toJson() const;

    // The rules in force on `day`; before the first date, the first ones.
    const DeductibilityRules& inForceOn(QDate day) const;
    const std::vector<DeductibilityRules>& versions() const { return _versions; }

    bool operator==(const DeductibilityRuleTable&) const = default;

private:
    std::vector<DeductibilityRules> _versions;
};

}  // namespace kovalta
