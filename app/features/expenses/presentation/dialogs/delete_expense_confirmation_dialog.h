#pragma once

#include "records/expense.h"

#include <QCoroTask>

class QWidget;

namespace kovalta {

// Asks before an expense is deleted.
class DeleteExpenseConfirmationDialog {
public:
    // True when confirmed; false when cancelled or closed any other way.
    static QCoro::Task<bool> show(QWidget* context, Expense expense);
    static QString question(const Expense& expense);
};

}  // namespace kovalta
