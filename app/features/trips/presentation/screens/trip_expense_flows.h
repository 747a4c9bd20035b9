#pragma once

#include "features/expenses/domain/models/change_result.h"
#include "features/expenses/presentation/dialogs/expense_form_dialog.h"
#include "records/trip.h"

#include "core/widgets/snack_bar.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

namespace kovalta {

class ExpensesRepository;
class ReceiptOpener;

// What the trip detail screen lends its expense flows: itself (every step
// after a wait first checks it is still shown), the repository, its receipt
// opener, its upload of a picked receipt, its trip and its reload.
struct TripExpenseFlowContext {
    QPointer<QWidget> screen;
    ExpensesRepository* expenses = nullptr;
    const ReceiptOpener* opener = nullptr;
    UploadFileFn upload;
    Trip trip;
    std::function<QCoro::Task<>()> reloadExpenses;
};

// What a screen says about a change, by where it ended up.
struct ChangeTexts {
    // The server holds it.
    QString stored;
    // It waits in this computer.
    QString kept;
    // Put before the server's message when it refused the change.
    QString refusedPrefix;
};

inline const QString kKeptExpenseText =
    QStringLiteral("Gasto guardado en este equipo. Se enviará cuando haya conexión.");

// Success is said only when the server took the change; a refusal is shown as an error.
void tellChangeResult(QWidget* screen, const ChangeResult& result, const ChangeTexts& texts,
                      const SnackBarOptions& storedLook = {});

// Today when it lies within the trip (a day's grace on either side), else the trip's first day.
QDate initialExpenseDate(const Trip& trip, const QDateTime& now);

// The expense form, then the new expense saved (queued when offline) and the list reloaded.
QCoro::Task<> addExpense(TripExpenseFlowContext context);

// The expense form on an existing expense, then the changes saved (queued when offline) and the list reloaded.
QCoro::Task<> editExpense(TripExpenseFlowContext context, Expense expense);

// Picks a CFDI XML, reads it, looks for an expense with its fiscal UUID,
// shows the preview and saves what it answers; unreadable files get the error dialog.
QCoro::Task<> importCfdiXml(TripExpenseFlowContext context);

// A red error icon, the title, the message and "Entendido".
QCoro::Task<> showErrorDialog(QWidget* parent, QString title, QString message);

}  // namespace kovalta
