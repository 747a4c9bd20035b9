#pragma once

#include "features/expenses/domain/models/trip_deductibility.h"
#include "records/deductibility_rules.h"
#include "records/expense.h"
#include "records/trip.h"

#include <QList>

namespace kovalta {

// What of a trip the company may deduct under the income-tax rules, expense by
// expense: the one source for every screen and file that shows it.
class DeductibilityService {
public:
    // Days are the expenses' dates as recorded; within a day the excess over a
    // cap falls on the latest expenses first. The trip's start date picks the
    // rules. An invoice the SAT reports cancelled or unknown proves nothing.
    static TripDeductibility calculate(const Trip& trip, const QList<Expense>& expenses,
                                       const DeductibilityRuleTable& rules);
};

}  // namespace kovalta
