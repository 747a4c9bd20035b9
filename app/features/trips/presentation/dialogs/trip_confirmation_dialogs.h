#pragma once

#include "core/widgets/app_dialog.h"
#include "features/trips/domain/models/trip.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace kovalta {

// Asks before a trip is closed and sent to accounting review.
class CloseTripConfirmationDialog : public AppDialog {
    Q_OBJECT
public:
    CloseTripConfirmationDialog(const Trip& trip, QWidget* parent);
    // True when confirmed.
    static QCoro::Task<bool> show(QWidget* context, Trip trip);
};

// Asks before a trip and its expenses are deleted.
class DeleteTripConfirmationDialog : public AppDialog {
    Q_OBJECT
public:
    DeleteTripConfirmationDialog(int linkedExpenseCount, const Trip& trip, QWidget* parent);
    static QCoro::Task<bool> show(QWidget* context, int linkedExpenseCount, Trip trip);
    static QString expensesLine(int linkedExpenseCount);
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
