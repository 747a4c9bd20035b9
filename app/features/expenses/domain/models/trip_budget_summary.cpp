/*
 * Works out a trip's budget figures in one pass over its expenses. It sums amounts in whole cents,
 * both overall and per category. It also counts PDF and XML receipts and cancelled invoices. Only
 * at the end does it turn the cents back into the summary's decimal values.
 */
#include "features/expenses/domain/models/trip_budget_summary.h"

#include "core/common/money.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kovalta {

namespace {

// A path that is absent or only whitespace counts as no receipt.
bool isFilled(const std::optional<QString>& path) { return path && !path->trimmed().isEmpty(); }

// numerator / denominator in whole numbers, halves away from zero; exact for
// every pair of cent amounts a trip can hold.
std::int64_t divideRounded(std::int64_t numerator, std::int64_t denominator) {
    // With the denominator made positive, the rounding test below needs only the numerator's sign.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const std::int64_t quotient = numerator / denominator;
    const std::int64_t remainder = numerator % denominator;
    // Rounds half away from zero: 7/2 gives quotient 3 and remainder 1, and 2 >= 2, so the result
    // is 4; -7/2 gives -3 and remainder -1, so -4.
    if (2 * std::llabs(remainder) >= denominator) return quotient + (numerator < 0 ? -1 : 1);
    return quotient;
}

}  // namespace

TripBudgetSummary TripBudgetSummary::calculate(const QList<Expense>& expenses, const Trip& trip) {
    std::int64_t spentCents = 0;
    QList<std::pair<QString, std::int64_t>> categoryCents;
    TripBudgetSummary s;
    for (const Expense& expense : expenses) {
        const std::int64_t cents = toCents(expense.monto());
        // A linear search keeps the categories in the order they first appear.
        auto entry = std::find_if(categoryCents.begin(), categoryCents.end(),
                                  [&](const auto& e) { return e.first == expense.categoria(); });
        if (entry == categoryCents.end())
            categoryCents.append({expense.categoria(), cents});
        else
            entry->second += cents;
        if (isFilled(expense.rutaArchivoPdf())) ++s._pdfReceiptCount;
        if (isFilled(expense.rutaArchivoXml())) ++s._xmlReceiptCount;
        if (expense.hasCfdi() && expense.sat().estado == SatState::cancelado) ++s._cancelledInvoiceCount;
        spentCents += cents;
    }

    const std::int64_t budgetCents = toCents(trip.presupuestoAsignado());
    // Spending exactly the budget is not over it.
    s._isOverBudget = budgetCents < spentCents;
    // With no budget of at least a cent, any spending reads as 100 percent and none as 0.
    if (budgetCents < 1)
        s._usagePercent = spentCents < 1 ? 0 : 100;
    else
        s._usagePercent = fromCents(divideRounded(spentCents * 10000, budgetCents));

    s._totalBudget = trip.presupuestoAsignado();
    s._totalSpent = fromCents(spentCents);
    s._remainingBudget = fromCents(budgetCents - spentCents);
    // Zero when within budget, while remainingBudget still shows what is left.
    s._overBudgetAmount = s._isOverBudget ? fromCents(spentCents - budgetCents) : 0;
    s._expenseCount = static_cast<int>(expenses.size());
    s._categoryTotals.reserve(categoryCents.size());
    for (const auto& [category, cents] : categoryCents) s._categoryTotals.append({category, fromCents(cents)});
    return s;
}

}  // namespace kovalta
