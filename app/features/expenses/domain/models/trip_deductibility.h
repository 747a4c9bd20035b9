#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace kovalta {

// What of one expense the company may deduct, and why not the rest. Cents.
struct ExpenseDeductibility {
    QString expenseId;
    std::int64_t montoCents = 0;
    std::int64_t deducibleCents = 0;
    std::int64_t noDeducibleCents = 0;
    // Why some or all of it is not deductible, in the order the rules are applied.
    QStringList motivos;

    bool isFullyDeductible() const { return noDeducibleCents == 0; }
    bool isPartlyDeductible() const { return noDeducibleCents > 0 && deducibleCents > 0; }
};

// One day's spending under one capped rule.
struct DailyCapUse {
    QDate day;
    // "Alimentos", "Hospedaje", "Renta de automóvil".
    QString rule;
    std::int64_t capCents = 0;
    // What was left to deduct after the other rules, before the cap.
    std::int64_t spentCents = 0;
    std::int64_t deducibleCents = 0;
    std::int64_t excessCents = 0;
};

// A trip's deductibility: each expense in the order given, the capped rules
// day by day (by day, then rule), and the totals.
struct TripDeductibility {
    std::vector<ExpenseDeductibility> expenses;
    std::vector<DailyCapUse> days;
    std::int64_t totalCents = 0;
    std::int64_t deducibleCents = 0;
    std::int64_t noDeducibleCents = 0;

    // The entry of an expense; none when it was not in the list.
    const ExpenseDeductibility* of(const QString& expenseId) const;
};

}  // namespace kovalta
