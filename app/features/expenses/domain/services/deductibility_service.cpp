/*
 * Splits each expense of a trip into deductible and non-deductible cents, and records why any part
 * is not deductible. calculate first turns every expense into an Entry holding its category,
 * cancelled-invoice flag, capped rule, day and two sort instants. From those entries it derives
 * one lodging and transport proof for the whole trip. Each expense is then checked by
 * conditionsFailed; those that pass whole and have a daily cap are revisited in day-and-rule
 * groups, where the cap is used up in spending order. Results keep the input order, so
 * result.expenses[i] belongs to expenses[i], and trip totals are summed only after the cap pass.
 */
#include "features/expenses/domain/services/deductibility_service.h"

#include "core/common/money.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

namespace kovalta {

using namespace Qt::Literals::StringLiterals;

namespace {

enum class Category { alimentos, hospedaje, transporte, combustible, other };

// The rules with a daily cap, in the order the tables list them.
enum class CappedRule { alimentos, hospedaje, rentaAuto, none };

struct CapName {
    const char16_t* rule;       // as the tables name it
    const char16_t* inMessage;  // inside "Excede el tope diario de …"
};

// Indexed by static_cast of a CappedRule, so the rows must follow that enum's order; none has no
// row and never indexes here, because only expenses with a cap are grouped.
constexpr std::array<CapName, 3> kCapNames = {{
    {u"Alimentos", u"alimentos"},
    {u"Hospedaje", u"hospedaje"},
    {u"Renta de automóvil", u"renta de automóvil"},
}};

// Compares the whole trimmed text, ignoring case: " alimentos " matches Alimentos, "Alimentos
// extra" does not.
bool isWord(const QString& text, QStringView word) {
    return QStringView(text).trimmed().compare(word, Qt::CaseInsensitive) == 0;
}

// Anything but these four names, an empty category included, is other, so it never gets the food
// or lodging cap and never counts as trip proof.
Category categoryOf(const Expense& e) {
    const QString& c = e.categoria();
    if (isWord(c, u"Alimentos")) return Category::alimentos;
    if (isWord(c, u"Hospedaje")) return Category::hospedaje;
    if (isWord(c, u"Transporte")) return Category::transporte;
    if (isWord(c, u"Combustible")) return Category::combustible;
    return Category::other;
}

// Substring match ignoring case, so "Renta de auto compacto" matches RENTA DE AUTO; an expense
// without a subcategory never matches.
bool subcategoryContains(const Expense& e, QStringView text) {
    return e.subcategoria() && e.subcategoria()->contains(text, Qt::CaseInsensitive);
}

// A value made only of spaces counts as absent.
bool filled(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// Either a fiscal UUID or an XML path is enough to count as invoiced.
bool hasCfdi(const Expense& e) { return filled(e.uuidFactura()) || filled(e.rutaArchivoXml()); }

// Paid in a way the law traces: transfer, nominative cheque, card or e-wallet.
bool isTraceable(FormaPago forma) {
    switch (forma) {
    case FormaPago::transferencia:
    case FormaPago::cheque:
    case FormaPago::tarjeta_credito:
    case FormaPago::tarjeta_debito:
    case FormaPago::monedero: return true;
    // Cash and any other payment form fall here.
    default: return false;
    }
}

// abroad switches food and lodging to the foreign caps, while car rental has one cap either way.
// An empty result keeps a fully deductible expense out of the daily cap pass.
std::optional<std::int64_t> capOf(CappedRule rule, const DeductibilityRules& rules, bool abroad) {
    switch (rule) {
    case CappedRule::alimentos: return abroad ? rules.alimentosExtranjero : rules.alimentosNacional;
    case CappedRule::hospedaje: return abroad ? rules.hospedajeExtranjero : rules.hospedajeNacional;
    case CappedRule::rentaAuto: return rules.rentaAuto;
    case CappedRule::none: break;
    }
    return std::nullopt;
}

// Epoch milliseconds of many local times at two time-zone lookups per local
// day: each lookup reads the zone's rules afresh, which would otherwise cost
// more than everything else the computation does. A day whose clock is moved
// keeps a lookup per value.
class InstantsOf {
public:
    // Times not in local time are converted by QDateTime directly; local times share one cached
    // offset per day.
    qint64 operator()(const QDateTime& t) {
        if (t.timeSpec() != Qt::LocalTime) return t.toMSecsSinceEpoch();
        const QDate day = t.date();
        auto offset = _offsetByDay.constFind(day.toJulianDay());
        // Keyed by the date's Julian day; the first value of a day stores either the day's offset
        // or nullopt, so a steady day costs two zone reads in all.
        if (offset == _offsetByDay.cend()) offset = _offsetByDay.insert(day.toJulianDay(), steadyOffsetOn(day));
        // A day whose offset changes falls back to QDateTime's own conversion for each value.
        if (!*offset) return t.toMSecsSinceEpoch();
        return day.toJulianDay() * kMsPerDay + t.time().msecsSinceStartOfDay() - **offset;
    }

private:
    static constexpr qint64 kMsPerDay = 86'400'000;

    // Compares the offsets at the day's first and last millisecond; on a day whose clocks move at
    // 02:00 the two differ, giving nullopt. Seconds become milliseconds.
    static std::optional<qint64> steadyOffsetOn(QDate day) {
        const int first = QDateTime(day, QTime(0, 0)).offsetFromUtc();
        const int last = QDateTime(day, QTime(23, 59, 59, 999)).offsetFromUtc();
        if (first != last) return std::nullopt;
        return first * 1000LL;
    }

    // Lives as long as the InstantsOf object, which calculate makes once per call.
    QHash<qint64, std::optional<qint64>> _offsetByDay;
};

// One expense while the rules run over it.
struct Entry {
    // Points into the caller's expense list, so an Entry is valid only while calculate runs.
    const Expense* expense;
    Category category;
    // True only when the expense has a CFDI and its SAT status reads as an invalid invoice.
    bool voided;
    CappedRule capped = CappedRule::none;
    QDate day{};
    // When it was spent, then recorded: the order within a day.
    qint64 spentAt = 0;
    qint64 recordedAt = 0;
};

// Trip-wide, not per day: one documented hotel anywhere in the trip covers the food of every day.
struct TripProof {
    bool lodging = false;
    bool transport = false;
};

// Lodging or transport shown by an invoice or, abroad, by any receipt; a voided one proves nothing.
TripProof proofOf(const std::vector<Entry>& entries, bool abroad) {
    TripProof proof;
    for (const Entry& entry : entries) {
        if (entry.voided) continue;
        const Expense& e = *entry.expense;
        // At home only a CFDI documents; abroad a plain receipt also does.
        const bool documented = hasCfdi(e) || (abroad && e.hasReceipt());
        if (!documented) continue;
        if (entry.category == Category::hospedaje) proof.lodging = true;
        if (entry.category == Category::transporte) proof.transport = true;
    }
    return proof;
}

// Why the whole of an expense is not deductible, whatever the day's other spending.
QStringList conditionsFailed(const Entry& entry, const DeductibilityRules& rules, bool abroad, TripProof proof) {
    const Expense& e = *entry.expense;
    // Each failed condition adds its own reason, so one expense can carry several.
    QStringList motivos;
    if (subcategoryContains(e, u"GASTO MENOR NO DEDUCIBLE")) motivos << u"Gasto menor no deducible"_s;
    // Abroad, a missing CFDI is not by itself a reason.
    if (!abroad && !hasCfdi(e)) motivos << u"Sin CFDI"_s;
    if (entry.voided) motivos << u"CFDI cancelado ante el SAT"_s;
    if (entry.category == Category::combustible && e.formaPago() == FormaPago::efectivo)
        motivos << u"Combustible pagado en efectivo"_s;
    // Compared in whole cents, so an amount equal to the limit passes; above it, only a traceable
    // form of payment keeps the expense deductible.
    if (toCents(e.monto()) > rules.pagoEfectivoMaximo && !isTraceable(e.formaPago()))
        motivos << u"Pago en efectivo mayor a "_s + formatCents(rules.pagoEfectivoMaximo);
    // Lodging proof admits food paid any way; transport proof alone requires a credit card; with
    // neither, food is rejected.
    if (entry.category == Category::alimentos) {
        if (!proof.lodging && !proof.transport)
            motivos << u"Alimentos sin comprobante de hospedaje o transporte"_s;
        else if (!proof.lodging && e.formaPago() != FormaPago::tarjeta_credito)
            motivos << u"Alimentos con solo comprobante de transporte no pagados con tarjeta de crédito"_s;
    }
    // Lodging abroad counts only with the transport that took the traveller there.
    if (entry.category == Category::hospedaje && abroad && !proof.transport)
        motivos << u"Hospedaje sin comprobante de transporte"_s;
    return motivos;
}

}  // namespace

// Linear search; with duplicate IDs the first entry wins, and an unknown ID gives nullptr.
const ExpenseDeductibility* TripDeductibility::of(const QString& expenseId) const {
    for (const ExpenseDeductibility& e : expenses)
        if (e.expenseId == expenseId) return &e;
    return nullptr;
}

TripDeductibility DeductibilityService::calculate(const Trip& trip, const QList<Expense>& expenses,
                                                  const DeductibilityRuleTable& table) {
    // The rules in force on the trip's start date apply to every expense, whatever its own date.
    const DeductibilityRules& rules = table.inForceOn(trip.fechaInicio().date());
    const bool abroad = trip.ambito() == TripAmbito::extranjero;
    TripDeductibility result;
    result.expenses.reserve(expenses.size());

    std::vector<Entry> entries;
    entries.reserve(expenses.size());
    InstantsOf instantOf;
    for (const Expense& e : expenses) {
        Entry entry{
            .expense = &e, .category = categoryOf(e), .voided = hasCfdi(e) && e.sat().estado.isInvalidInvoice()};
        // The car-rental subcategory is checked first, so it takes that cap even when the category
        // is Alimentos or Hospedaje.
        if (subcategoryContains(e, u"RENTA DE AUTO"))
            entry.capped = CappedRule::rentaAuto;
        else if (entry.category == Category::alimentos)
            entry.capped = CappedRule::alimentos;
        else if (entry.category == Category::hospedaje)
            entry.capped = CappedRule::hospedaje;
        // The day is the expense's date as stored, with no zone conversion.
        entry.day = e.fecha().date();
        entry.spentAt = instantOf(e.fecha());
        entry.recordedAt = instantOf(e.createdAt());
        entries.push_back(entry);
    }
    const TripProof proof = proofOf(entries, abroad);

    std::vector<size_t> underCap;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        ExpenseDeductibility d;
        d.expenseId = entry.expense->id();
        d.montoCents = toCents(entry.expense->monto());
        // Within 50 km this one reason replaces every other check, so the whole amount is
        // non-deductible.
        if (trip.dentro50km())
            d.motivos << u"Dentro de 50 km del establecimiento"_s;
        else
            d.motivos = conditionsFailed(entry, rules, abroad, proof);
        // A passing expense is deductible in full for now; if it has a cap, the group pass below
        // may cut it.
        if (d.motivos.isEmpty()) {
            d.deducibleCents = d.montoCents;
            if (capOf(entry.capped, rules, abroad)) underCap.push_back(i);
        } else {
            d.noDeducibleCents = d.montoCents;
        }
        result.expenses.push_back(std::move(d));
    }

    // Day, rule, then the order the traveller spent in: the excess falls on the last ones.
    const auto key = [&](size_t i) {
        const Entry& e = entries[i];
        return std::tuple(e.day.toJulianDay(), static_cast<int>(e.capped), e.spentAt, e.recordedAt, i);
    };
    std::sort(underCap.begin(), underCap.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    // at is advanced only by the inner loop, which consumes one day-and-rule group per outer pass.
    for (size_t at = 0; at < underCap.size();) {
        const Entry& first = entries[underCap[at]];
        DailyCapUse use;
        use.day = first.day;
        use.rule = QString::fromUtf16(kCapNames[static_cast<size_t>(first.capped)].rule);
        // The dereference holds because only expenses with a cap were queued.
        use.capCents = *capOf(first.capped, rules, abroad);
        const QString exceeded = u"Excede el tope diario de "_s +
                                 QString::fromUtf16(kCapNames[static_cast<size_t>(first.capped)].inMessage) + u" ("_s +
                                 formatCents(use.capCents) + u")"_s;
        for (; at < underCap.size() && entries[underCap[at]].day == use.day &&
               entries[underCap[at]].capped == first.capped;
             ++at) {
            ExpenseDeductibility& d = result.expenses[underCap[at]];
            // Example, cap 1,000.00 and expenses of 600, 300 and 250 in spending order: the room
            // is 1,000, 400 and then 100, so the last keeps 100 deductible and 150 not, and the
            // day shows 1,150 spent and 150 excess. The max keeps the room from going negative.
            const std::int64_t room = std::max<std::int64_t>(use.capCents - use.deducibleCents, 0);
            use.spentCents += d.montoCents;
            d.deducibleCents = std::min(d.montoCents, room);
            d.noDeducibleCents = d.montoCents - d.deducibleCents;
            use.deducibleCents += d.deducibleCents;
            // Only an expense the cap cut, fully or in part, gets this reason.
            if (d.noDeducibleCents > 0) d.motivos << exceeded;
        }
        use.excessCents = use.spentCents - use.deducibleCents;
        result.days.push_back(std::move(use));
    }

    // Summed after the cap pass; since each expense splits its amount in two, deducibleCents plus
    // noDeducibleCents equals totalCents.
    for (const ExpenseDeductibility& d : result.expenses) {
        result.totalCents += d.montoCents;
        result.deducibleCents += d.deducibleCents;
        result.noDeducibleCents += d.noDeducibleCents;
    }
    return result;
}

}  // namespace kovalta
