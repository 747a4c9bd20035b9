#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>

namespace kovalta {

class ExpensesRepository;

// Where a refused change is listed: the widget whose window shows the
// outcome, the parent of the question asked, and what to reload once the
// change went through (nothing when the list follows the outbox by itself).
struct RefusedChangeFlowContext {
    QPointer<QWidget> messageHost;
    QPointer<QWidget> dialogParent;
    ExpensesRepository* expenses = nullptr;
    std::function<QCoro::Task<>()> reload;
};

// The expense a refused change belongs to, as the messages name it.
struct RefusedExpense {
    QString id;
    QString proveedor;
    // It never reached the server: discarding the change removes it.
    bool isNew = false;
};

// Sends the expense's refused change again and tells how it went: sent,
// refused again, or waiting for the connection.
QCoro::Task<> retryRefusedChange(RefusedChangeFlowContext context, RefusedExpense expense);

// Asks first; a refused new expense is removed from this computer, and after
// a refused edit or deletion the server's version shows again.
QCoro::Task<> discardRefusedChange(RefusedChangeFlowContext context, RefusedExpense expense);

}  // namespace kovalta
