#pragma once

#include "records/expense.h"

#include <QCoroTask>

#include <optional>

namespace kovalta::testing {

// Runs an expense dialog's show() and keeps its answer once it closes.
class ExpenseDialogRun {
public:
    explicit ExpenseDialogRun(QCoro::Task<std::optional<Expense>> task) { _run(std::move(task), this); }
    bool finished() const { return _answer.has_value(); }
    // The dialog's answer; call once finished.
    const std::optional<Expense>& answer() const { return *_answer; }

private:
    static QCoro::Task<> _run(QCoro::Task<std::optional<Expense>> task, ExpenseDialogRun* self) {
        auto answer = co_await std::move(task);
        self->_answer = std::move(answer);
    }
    std::optional<std::optional<Expense>> _answer;
};

}  // namespace kovalta::testing
