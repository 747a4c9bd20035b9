#pragma once

#include "core/common/latest_load.h"
#include "features/trips/presentation/widgets/audit_grouping.h"

#include <QSet>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kovalta {

class AuditHeaderBar;
class AuditListView;
class LoadErrorPage;
class SectionHandle;
class SessionService;
class TripsRepository;
class UsersRepository;

// The accountant's tray: every trip of the company grouped by its owner, with
// a search, a status filter and a filter for cancelled invoices. Opening a
// trip goes through the main screen.
class AuditTripsView : public QWidget {
    Q_OBJECT
public:
    // Shows the trip detail screen and completes when it is closed.
    using OpenTrip = std::function<QCoro::Task<>(Trip)>;

    AuditTripsView(TripsRepository* tripsRepository, UsersRepository* usersRepository, SessionService* session,
                   OpenTrip onOpenTrip, SectionHandle* sectionHandle, QWidget* parent = nullptr);
    ~AuditTripsView() override;

    QCoro::Task<> refresh();
    QHash<QString, User> _usersMap() const;
    QList<AuditUserGroup> _groupedUsersWithTrips() const;
    void _toggleUserExpansion(const QString& userId);

    AuditListView* list() const { return _list; }
    // The owners shown, with their trips.
    const QList<AuditUserGroup>& groups() const;

private:
    // Rebuilds what depends on the state.
    void _render();
    void _applyExpansion();
    // Whether each of `groups` shows its trips.
    QList<bool> _openness(const QList<AuditUserGroup>& groups) const;
    void _toggleAll();
    QCoro::Task<> _openTrip(Trip trip);

    TripsRepository* _tripsRepository;
    UsersRepository* _usersRepository;
    SessionService* _session;
    OpenTrip _onOpenTrip;

    QList<Trip> trips;
    QList<User> allUsers;
    bool isLoading = true;
    std::optional<QString> errorMessage;
    QString searchQuery;
    int statusFilter = 0;
    bool onlyWithCancelledInvoices = false;
    QSet<QString> expandedUserIds;
    bool expandAll = false;
    LatestLoad _loads{this};

    AuditHeaderBar* _header;
    QStackedWidget* _body;
    QWidget* _loadingPage;
    LoadErrorPage* _errorPage;
    QWidget* _emptyPage = nullptr;
    QWidget* _listPage;
    QLabel* _groupCount;
    QPushButton* _toggleAllButton;
    AuditListView* _list;
};

}  // namespace kovalta
