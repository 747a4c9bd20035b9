#pragma once

#include "records/expense.h"
#include "records/trip.h"

#include <QList>
#include <QString>

namespace kovalta {

struct CategoryTotal {
    QString category;
    double amount = 0;
    friend bool operator==(const CategoryTotal&, const CategoryTotal&) = default;
};

// A trip's budget figures. Every sum is taken in whole cents so that totals
// never drift (0.10 + 0.20 + 0.30 is exactly 0.60).
class TripBudgetSummary {
public:
    static TripBudgetSummary calculate(const QList<Expense>& expenses, const Trip& trip);

    // The trip's budget as stored, not rounded.
    double totalBudget() const { return _totalBudget; }
    double totalSpent() const { return _totalSpent; }
    // Negative when the budget is exceeded.
    double remainingBudget() const { return _remainingBudget; }
    bool isOverBudget() const { return _isOverBudget; }
    double overBudgetAmount() const { return _overBudgetAmount; }
    // At most two decimals.
    double usagePercent() const { return _usagePercent; }
    int expenseCount() const { return _expenseCount; }
    // In the order each category first occurs among the expenses.
    const QList<CategoryTotal>& categoryTotals() const { return _categoryTotals; }
    int pdfReceiptCount() const { return _pdfReceiptCount; }
    int xmlReceiptCount() const { return _xmlReceiptCount; }
    // Invoices the SAT reports cancelled: not deductible.
    int cancelledInvoiceCount() const { return _cancelledInvoiceCount; }

private:
    TripBudgetSummary() = default;
    double _totalBudget = 0;
    double _totalSpent = 0;
    double _remainingBudget = 0;
    bool _isOverBudget = false;
    double _overBudgetAmount = 0;
    double _usagePercent = 0;
    int _expenseCount = 0;
    QList<CategoryTotal> _categoryTotals;
    int _pdfReceiptCount = 0;
    int _xmlReceiptCount = 0;
    int _cancelledInvoiceCount = 0;
};

}  // namespace kovalta
