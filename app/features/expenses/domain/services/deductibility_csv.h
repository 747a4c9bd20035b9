#pragma once

#include "features/expenses/domain/models/trip_deductibility.h"
#include "records/expense.h"

#include <QList>
#include <QString>

namespace kovalta {

// "deducibilidad.csv" of the accounting package: one row per expense with its
// deductible and non-deductible amounts and the reasons, then the totals.
struct DeductibilityCsv {
    static inline const QString kFileName = QStringLiteral("deducibilidad.csv");
    // UTF-8 text with a byte-order mark; `deductibility` computed from `expenses`.
    static QString generate(const QList<Expense>& expenses, const TripDeductibility& deductibility);
};

}  // namespace kovalta
