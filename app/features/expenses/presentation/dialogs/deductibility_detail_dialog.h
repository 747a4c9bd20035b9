#pragma once

#include "core/widgets/app_dialog.h"
#include "features/expenses/domain/models/trip_deductibility.h"
#include "records/expense.h"

#include <QCoroTask>
#include <QList>

namespace kovalta {

// A trip's deductibility in detail: the totals, each capped rule day by day,
// and every expense that is not wholly deductible with its reasons.
class DeductibilityDetailDialog : public AppDialog {
    Q_OBJECT
public:
    DeductibilityDetailDialog(const TripDeductibility& deductibility, const QList<Expense>& expenses, QWidget* parent);
    static QCoro::Task<> show(QWidget* parent, TripDeductibility deductibility, QList<Expense> expenses);
    using AppDialog::show;
};

}  // namespace kovalta
