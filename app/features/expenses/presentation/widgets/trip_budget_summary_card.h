#pragma once

#include "features/expenses/domain/models/trip_budget_summary.h"

#include <QColor>
#include <QFrame>

#include <cstdint>
#include <functional>
#include <optional>

namespace kovalta {

class AppTheme;

// The line of deductible and non-deductible spending, with the way to its detail.
struct DeductibilityLine {
    std::int64_t deducibleCents = 0;
    std::int64_t noDeducibleCents = 0;
    std::function<void()> onShowDetail{};
};

// A trip's budget at a glance: budget, spent, what is left or exceeded, the
// usage bar, receipts attached and spending by category.
class TripBudgetSummaryCard : public QFrame {
    Q_OBJECT
public:
    // `onAddExpense` is given only while the trip takes new expenses.
    explicit TripBudgetSummaryCard(const TripBudgetSummary& summary, std::function<void()> onAddExpense = {},
                                   QWidget* parent = nullptr,
                                   std::optional<DeductibilityLine> deductibility = std::nullopt);

    // The bar's fill: spent over budget within 0..1 (1 when spending without a budget).
    static double progressValue(const TripBudgetSummary& summary);
    // Red over budget, orange above 0.85, otherwise the primary colour.
    static QColor statusColor(const TripBudgetSummary& summary, const AppTheme& theme);
};

}  // namespace kovalta
