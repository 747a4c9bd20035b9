#pragma once

#include "core/common/latest_load.h"
#include "core/common/one_at_a_time.h"
#include "core/widgets/app_section.h"
#include "core/widgets/section_handle.h"
#include "records/trip.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QCoroTask>

#include <memory>
#include <optional>

namespace kovalta {

class ExpensesRepository;
class MyTripsView;
class ReceiptFileService;
class SessionService;
class SyncService;
class TripsRepository;
class UsersRepository;

// The trips' part of the signed-in window: the my trips and audit sections,
// the user's trips with their actions, opening a trip, and the notice of
// changes the server does not hold yet. Lives as long as the window.
class TripsSections : public QObject {
    Q_OBJECT
public:
    struct Services {
        TripsRepository* trips;
        ExpensesRepository* expenses;
        UsersRepository* users;
        SessionService* session;
        ReceiptFileService* files;
        SyncService* sync;
    };

    TripsSections(SectionContext context, Services services);
    ~TripsSections() override;

    AppSection myTripsSection();
    AppSection auditSection();
    // For the title bar; it opens the list of those changes.
    QWidget* makeChangesNotice();

    // The user's trips, as the my trips view shows them.
    const QList<Trip>& trips() const { return _trips; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    // The trips shown are this computer's copy: the server did not answer.
    bool showsSavedCopy() const { return _showsSavedCopy; }

    QCoro::Task<> refreshMyTrips();
    // Shows the trip's screen; once it is closed, what may have changed is reloaded.
    QCoro::Task<> openTrip(Trip trip);
    QCoro::Task<> createTrip();
    QCoro::Task<> editTrip(Trip trip);
    QCoro::Task<> closeTrip(Trip trip);
    QCoro::Task<> deleteTrip(Trip trip);
    // The changes not on the server, by trip; a trip chosen there is opened.
    QCoro::Task<> openPendingChanges();

private:
    QWidget* _buildMyTripsView();
    QWidget* _buildMyTripsButtons();
    void _showState();
    void _showMessage(const QString& text);

    SectionContext _context;
    Services _services;
    std::shared_ptr<SectionHandle> _auditHandle = std::make_shared<SectionHandle>();

    QList<Trip> _trips;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    bool _showsSavedCopy = false;
    LatestLoad _loads{this};
    OneAtATime _deleteTripFlow;
    QPointer<MyTripsView> _myTripsView;
};

}  // namespace kovalta
