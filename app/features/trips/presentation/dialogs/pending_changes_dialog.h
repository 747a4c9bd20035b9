#pragma once

#include "features/expenses/data/sync/sync_service.h"
#include "core/widgets/app_dialog.h"
#include "records/expense.h"
#include "records/trip.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QCoroTask>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace kovalta {

class ExpensesRepository;
class HttpApiClient;
class TripsRepository;

struct PendingChangesDialogContext {
    SyncService* sync = nullptr;
    ExpensesRepository* expenses = nullptr;
    // Names the trips not in `knownTrips`.
    TripsRepository* trips = nullptr;
    // Sends the outbox.
    HttpApiClient* api = nullptr;
    QList<Trip> knownTrips;
    // Where the outcome of an action is told (the main screen).
    QPointer<QWidget> messageHost;
};

// The changes of this computer the server does not hold yet, grouped by trip:
// those waiting to be sent (with the last attempt's failure) and those the
// server refused (its message, "Reintentar" and "Descartar cambio"). It
// follows the outbox while open.
class PendingChangesDialog : public AppDialog {
    Q_OBJECT
public:
    PendingChangesDialog(PendingChangesDialogContext context, QWidget* parent);
    // The trip the user chose to open, or nothing.
    static QCoro::Task<std::optional<Trip>> show(QWidget* parent, PendingChangesDialogContext context);

    const std::optional<Trip>& tripToOpen() const { return _tripToOpen; }
    const QList<PendingChange>& changes() const { return _changes; }
    bool isLoading() const { return _isLoading; }
    QCoro::Task<> refresh();

private:
    // One expense's changes, in their order.
    struct Row {
        QString expenseId;
        QString tripId;
        QList<SyncQueueItem> items;
        bool refused = false;
        QString proveedor;
        std::optional<double> monto;
    };
    QList<Row> _rows() const;
    void _render();
    QWidget* _buildTripGroup(const QString& tripId, const QList<Row>& rows);
    QWidget* _buildRow(const Row& row);
    QCoro::Task<> _nameUnknownTrips();
    QCoro::Task<> _describeDeletions();
    QCoro::Task<> _sendNow();

    PendingChangesDialogContext _context;
    QList<PendingChange> _changes;
    bool _isLoading = true;
    quint64 _loads = 0;
    QHash<QString, Trip> _tripsById;
    QHash<QString, Expense> _cachedExpenses;
    std::optional<Trip> _tripToOpen;
    QPointer<QWidget> _list;
    QPushButton* _sendButton;
};

}  // namespace kovalta
