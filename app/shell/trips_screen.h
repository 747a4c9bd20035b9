#pragma once

#include "core/common/latest_load.h"
#include "core/common/one_at_a_time.h"
#include "core/widgets/section_handle.h"
#include "records/trip.h"
#include "shell/app_section.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

class QStackedLayout;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace kovalta {

class AppUpdateService;
class ExpensesRepository;
class HttpCompanyRepository;
class HttpSuperAdminRepository;
class MyTripsView;
class NavigationDrawer;
class PageStack;
class ReceiptFileService;
class SessionService;
class StackPage;
class SyncService;
class TripsRepository;
class TripsTitleBar;
class UsersRepository;

// The screen a signed-in user works in: title bar, navigation drawer, the body
// of the current section and its floating buttons. It also holds the my trips
// view's state and its trip actions.
class TripsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kVersionBadgeMinWidth = 901;

    TripsScreen(TripsRepository* tripsRepository, ExpensesRepository* expensesRepository,
                UsersRepository* usersRepository, SessionService* sessionService, ReceiptFileService* fileService,
                SyncService* syncService, QWidget* parent = nullptr);
    ~TripsScreen() override;

    AppSection currentSection() const { return _currentSection; }
    // The my trips view's state.
    const QList<Trip>& trips() const { return _trips; }
    bool isLoading() const { return _isLoading; }
    const std::optional<QString>& errorMessage() const { return _errorMessage; }
    // The trips shown are this computer's copy: the server did not answer.
    bool showsSavedCopy() const { return _showsSavedCopy; }

    QCoro::Task<> _loadTrips();
    QCoro::Task<> _navigateToDetail(Trip trip);
    QCoro::Task<> _createTrip();
    QCoro::Task<> _editTrip(Trip trip);
    QCoro::Task<> _closeTrip(Trip trip);
    QCoro::Task<> _deleteTrip(Trip trip);
    QCoro::Task<> _confirmLogout();
    QCoro::Task<> _openSuperAdminPanel();
    QCoro::Task<> _checkUpdatesSilently();
    QCoro::Task<> _checkUpdatesManually();
    // The title bar's notice of changes not on the server, after the outbox.
    QCoro::Task<> _refreshChangesNotice();
    // Those changes, by trip; a trip chosen there is opened.
    QCoro::Task<> _openPendingChanges();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuild();
    void _setSection(AppSection section);
    bool _sectionAllowed(AppSection section) const;
    void _onSessionChanged();
    void _openDrawer();
    void _showAboutDialog();
    QWidget* _buildCurrentView();
    QWidget* _buildFloatingActionButton();
    QWidget* _buildDataSourceBadge();
    // The screen pushed when a trip is opened.
    StackPage* _buildDetailScreen(const Trip& trip);
    void _refreshMyTripsView();
    void _positionFloatingButtons();
    void _discard(QWidget* widget);
    void _showMessage(const QString& text);

    TripsRepository* _repository;
    ExpensesRepository* _expensesRepository;
    UsersRepository* _usersRepository;
    SessionService* _sessionService;
    ReceiptFileService* _fileService;
    SyncService* _syncService;
    quint64 _noticeRefreshes = 0;

    std::unique_ptr<AppUpdateService> _updateService;
    bool _silentCheckScheduled = false;
    // Over the session's API client, for the company sections.
    std::unique_ptr<HttpCompanyRepository> _companyRepository;
    std::unique_ptr<HttpSuperAdminRepository> _superAdminRepository;

    SectionHandle _auditHandle;
    SectionHandle _usersHandle;
    SectionHandle _superAdminHandle;

    AppSection _currentSection = AppSection::myTrips;
    // What the shown view was built for: the section and the user's role.
    std::optional<std::pair<AppSection, int>> _bodyBuiltFor;

    // My trips.
    QList<Trip> _trips;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    bool _showsSavedCopy = false;
    LatestLoad _loads{this};
    OneAtATime _deleteTripFlow;

    PageStack* _pages;
    QWidget* _frame;
    TripsTitleBar* _titleBar;
    QVBoxLayout* _bodyLayout;
    QWidget* _bodyArea;
    QPointer<QWidget> _body;
    QPointer<MyTripsView> _myTripsView;
    QPointer<QWidget> _floating;
    NavigationDrawer* _drawer;
};

}  // namespace kovalta
