#pragma once

#include "core/widgets/app_dialog.h"
#include "features/trips/domain/models/invalid_invoices.h"
#include "records/trip.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace kovalta {

// "Este viaje tiene N gastos sin enviar" (one: "1 gasto").
QString unsentExpensesText(int unsentExpenses);

// Asks before a trip is closed and sent to accounting review. While some of
// its expenses are not on the server it says so and cannot be confirmed. Its
// invoices that the SAT cancelled or does not know are listed, and it can be
// confirmed only once the closer ticks that they are not deductible.
class CloseTripConfirmationDialog : public AppDialog {
    Q_OBJECT
public:
    CloseTripConfirmationDialog(const Trip& trip, QWidget* parent, int unsentExpenses = 0,
                                const QList<InvalidInvoice>& invalidInvoices = {});
    // True when confirmed.
    static QCoro::Task<bool> show(QWidget* context, Trip trip, int unsentExpenses = 0,
                                  QList<InvalidInvoice> invalidInvoices = {});
    // "• {proveedor} — {estado}" and the UUID below.
    static QString invoiceLine(const InvalidInvoice& invoice);
};

// Asks before a trip and its expenses are deleted, those not sent yet included.
class DeleteTripConfirmationDialog : public AppDialog {
    Q_OBJECT
public:
    DeleteTripConfirmationDialog(int linkedExpenseCount, const Trip& trip, QWidget* parent, int unsentExpenses = 0);
    static QCoro::Task<bool> show(QWidget* context, int linkedExpenseCount, Trip trip, int unsentExpenses = 0);
    static QString expensesLine(int linkedExpenseCount);
    // The policy line for the expenses of the trip this computer has not sent.
    static QString unsentLine(int unsentExpenses);
};

// Asks an administrator why a closed trip is reopened.
class ReopenTripDialog : public AppDialog {
    Q_OBJECT
public:
    ReopenTripDialog(const Trip& trip, QWidget* parent);
    // The reason without surrounding blanks, or nothing when cancelled.
    static QCoro::Task<std::optional<QString>> show(QWidget* context, Trip trip);
    // The field's message for a reason, or empty when it passes.
    static QString reasonError(const QString& reason);
    QString reason() const;

private:
    void _confirm();
    QPlainTextEdit* _reason;
    QLabel* _error;
};

}  // namespace kovalta
