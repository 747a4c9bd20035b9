#include "shell/trips_screen.h"

#include "core/services/app_update_service.h"
#include "features/expenses/data/sync/sync_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "core/widgets/page_stack.h"
#include "session/session_service.h"
#include "features/auth/presentation/screens/users_management_view.h"
#include "features/auth/presentation/widgets/user_profile_chip.h"
#include "features/company/data/repositories/company_repository.h"
#include "features/company/presentation/screens/company_profile_view.h"
#include "features/superadmin/data/repositories/super_admin_repository.h"
#include "features/superadmin/presentation/screens/super_admin_view.h"
#include "features/trips/presentation/screens/trip_detail_screen.h"
#include "features/trips/presentation/screens/audit_trips_view.h"
#include "shell/data_source_badge.h"
#include "features/trips/presentation/screens/my_trips_view.h"
#include "shell/navigation_drawer.h"
#include "shell/trips_title_bar.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

TripsScreen::TripsScreen(TripsRepository* tripsRepository, ExpensesRepository* expensesRepository,
                         UsersRepository* usersRepository, SessionService* sessionService,
                         ReceiptFileService* fileService, SyncService* syncService, QWidget* parent)
    : QWidget(parent),
      _repository(tripsRepository),
      _expensesRepository(expensesRepository),
      _usersRepository(usersRepository),
      _sessionService(sessionService),
      _fileService(fileService),
      _syncService(syncService),
      _updateService(std::make_unique<AppUpdateService>()),
      _companyRepository(std::make_unique<HttpCompanyRepository>(sessionService->apiClient())),
      _superAdminRepository(std::make_unique<HttpSuperAdminRepository>(sessionService->apiClient())) {
    setObjectName(QStringLiteral("trips_screen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    _frame = new QWidget;
    _pages = new PageStack(_frame, this);
    root->addWidget(_pages);
    auto* frameLayout = new QVBoxLayout(_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    _titleBar = new TripsTitleBar(_frame);
    connect(_titleBar, &TripsTitleBar::menuRequested, this, &TripsScreen::_openDrawer);
    connect(_titleBar, &TripsTitleBar::changesNoticeClicked, this, [this] { _openPendingChanges(); });
    connect(_syncService, &SyncService::changed, this, [this] { _refreshChangesNotice(); });
    _titleBar->setProfileChip(new UserProfileChip(_sessionService, _usersRepository));
    frameLayout->addWidget(_titleBar);
    _bodyArea = new QWidget(_frame);
    _bodyArea->setObjectName(QStringLiteral("trips_screen_body"));
    _bodyArea->installEventFilter(this);
    _bodyLayout = new QVBoxLayout(_bodyArea);
    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(_bodyArea, 1);

    _myTripsView = new MyTripsView(
        MyTripsActions{
            .create = [this] { _createTrip(); },
            .open = [this](const Trip& t) { _navigateToDetail(t); },
            .edit = [this](const Trip& t) { _editTrip(t); },
            .close = [this](const Trip& t) { _closeTrip(t); },
            .remove = [this](const Trip& t) { _deleteTrip(t); },
            .retry = [this] { _loadTrips(); },
            .dismissError =
                [this] {
                    _errorMessage.reset();
                    _refreshMyTripsView();
                },
        },
        _bodyArea);
    _myTripsView->hide();

    _drawer = new NavigationDrawer(_frame);
    connect(_drawer, &NavigationDrawer::sectionChosen, this, &TripsScreen::_setSection);
    connect(_drawer, &NavigationDrawer::aboutRequested, this, &TripsScreen::_showAboutDialog);
    connect(_drawer, &NavigationDrawer::checkUpdatesRequested, this, [this] { _checkUpdatesManually(); });
    connect(_drawer, &NavigationDrawer::logoutRequested, this, [this] { _confirmLogout(); });
    connect(_drawer, &NavigationDrawer::closed, _titleBar, [this] { _titleBar->setFocus(); });

    connect(_sessionService, &SessionService::changed, this, &TripsScreen::_onSessionChanged);
    _rebuild();
    _loadTrips();
    _refreshChangesNotice();
}

TripsScreen::~TripsScreen() = default;

bool TripsScreen::_sectionAllowed(AppSection section) const {
    const bool hasUser = _sessionService->hasCurrentUser();
    const UserRole rol = hasUser ? _sessionService->currentUser().rol() : UserRole(UserRole::colaborador);
    switch (section) {
    case AppSection::myTrips: return true;
    case AppSection::audit: return _sessionService->canAudit();
    case AppSection::users: return _sessionService->canManageUsers();
    case AppSection::companyProfile: return hasUser && rol == UserRole::administrador;
    case AppSection::superAdmin: return hasUser && rol == UserRole::superadmin;
    }
    return false;
}

void TripsScreen::_setSection(AppSection section) {
    _currentSection = section;
    _bodyBuiltFor.reset();  // a section chosen again opens afresh
    _rebuild();
}

void TripsScreen::_onSessionChanged() {
    // Signing out: the shell replaces this screen.
    if (!_sessionService->hasCurrentUser()) return;
    if (!_sectionAllowed(_currentSection)) _currentSection = AppSection::myTrips;
    _loadTrips();
    _refreshChangesNotice();
    _rebuild();
}

void TripsScreen::_rebuild() {
    _titleBar->setSection(_currentSection);
    _titleBar->setDataSourceBadge(_buildDataSourceBadge());
    _titleBar->setVersionBadgeVisible(width() >= kVersionBadgeMinWidth);

    // A session change that leaves the section and the role as they were (an
    // edited profile) keeps the view, and whatever is typed in it.
    const int role = _sessionService->hasCurrentUser() ? int(_sessionService->currentUser().rol()) : -1;
    const std::pair builtFor{_currentSection, role};
    QWidget* next = _body && _bodyBuiltFor == builtFor ? _body.data() : _buildCurrentView();
    _bodyBuiltFor = builtFor;
    if (next != _body) {
        if (_body == _myTripsView) {
            _bodyLayout->removeWidget(_body);
            _body->hide();
        } else if (_body) {
            _discard(_body);
        }
        _body = next;
        _bodyLayout->addWidget(next);
        next->show();
    }
    if (_floating) _discard(_floating);
    _floating = _buildFloatingActionButton();
    if (_floating) {
        _floating->setParent(_bodyArea);
        _floating->show();
        _positionFloatingButtons();
    }
    _refreshMyTripsView();
}

void TripsScreen::_discard(QWidget* widget) {
    // Out of the screen at once; deleted once the event that led here is over.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QWidget* TripsScreen::_buildCurrentView() {
    switch (_currentSection) {
    case AppSection::myTrips: return _myTripsView;
    case AppSection::audit:
        return new AuditTripsView(
            _repository, _usersRepository, _sessionService, [this](Trip trip) { return _navigateToDetail(std::move(trip)); },
            &_auditHandle);
    case AppSection::users:
        return new UsersManagementView(_usersRepository, _sessionService, std::nullopt, std::nullopt, {}, &_usersHandle);
    case AppSection::companyProfile: return new CompanyProfileView(_companyRepository.get());
    case AppSection::superAdmin:
        return new SuperAdminView(_superAdminRepository.get(),
                                  UsersManagementView::forCompanies(_usersRepository, _sessionService), [this] { _openSuperAdminPanel(); }, &_superAdminHandle);
    }
    return nullptr;
}

QWidget* TripsScreen::_buildFloatingActionButton() {
    const auto& c = AppTheme::current().scheme();
    auto refreshButton = [&](const QString& name, const QString& tooltip, std::function<void()> action) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setProperty("role", QStringLiteral("fabSmall"));
        button->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), c.onSecondaryContainer));
        button->setIconSize(QSize(22, 22));
        button->setToolTip(tooltip);
        button->setAccessibleName(tooltip);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QToolButton::clicked, this, std::move(action));
        return button;
    };
    // A refresh button shows only while its section's view is built and attached.
    auto sectionRefresh = [&](const QString& name, const QString& tooltip, SectionHandle& handle) -> QWidget* {
        if (!handle.isAttached()) return nullptr;
        return refreshButton(name, tooltip, [&handle] { handle.refresh(); });
    };
    switch (_currentSection) {
    case AppSection::myTrips: {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("my_trips_fab"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        column->addWidget(refreshButton(QStringLiteral("refresh_trips_button"), QStringLiteral("Actualizar mis viajes"),
                                        [this] { _loadTrips(); }),
                          0, Qt::AlignRight);
        auto* create = new QPushButton(QStringLiteral("Nuevo viaje"));
        create->setObjectName(QStringLiteral("new_trip_button"));
        create->setProperty("role", QStringLiteral("fab"));
        create->setIcon(MaterialIcons::icon(QStringLiteral("add"), c.onPrimaryContainer));
        create->setIconSize(QSize(22, 22));
        create->setCursor(Qt::PointingHandCursor);
        connect(create, &QPushButton::clicked, this, [this] { _createTrip(); });
        column->addWidget(create, 0, Qt::AlignRight);
        return box;
    }
    case AppSection::audit:
        return sectionRefresh(QStringLiteral("refresh_audit_button"), QStringLiteral("Actualizar auditoría"), _auditHandle);
    case AppSection::users:
        return sectionRefresh(QStringLiteral("refresh_users_button"), QStringLiteral("Actualizar usuarios"), _usersHandle);
    case AppSection::companyProfile: return nullptr;
    case AppSection::superAdmin:
        return sectionRefresh(QStringLiteral("refresh_superadmin_button"), QStringLiteral("Actualizar empresas"),
                              _superAdminHandle);
    }
    return nullptr;
}

QWidget* TripsScreen::_buildDataSourceBadge() {
    return new DataSourceBadge(_sessionService->apiClient(), _sessionService->isOfflineSession());
}

void TripsScreen::_openDrawer() {
    std::optional<DrawerUser> user;
    if (_sessionService->hasCurrentUser()) {
        const auto& u = _sessionService->currentUser();
        user = DrawerUser{u.nombre(), u.email(), u.rol()};
    }
    QList<AppSection> sections;
    for (AppSection s : {AppSection::myTrips, AppSection::audit, AppSection::users, AppSection::companyProfile,
                         AppSection::superAdmin})
        if (_sectionAllowed(s)) sections << s;
    _drawer->open(user, sections, _currentSection);
}

void TripsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _titleBar->setVersionBadgeVisible(width() >= kVersionBadgeMinWidth);
}

bool TripsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _bodyArea && event->type() == QEvent::Resize) _positionFloatingButtons();
    return QWidget::eventFilter(watched, event);
}

void TripsScreen::_positionFloatingButtons() {
    if (!_floating) return;
    _floating->adjustSize();
    const QSize size = _floating->sizeHint();
    _floating->setGeometry(_bodyArea->width() - size.width() - 24, _bodyArea->height() - size.height() - 24,
                           size.width(), size.height());
    _floating->raise();
}

StackPage* TripsScreen::_buildDetailScreen(const Trip& trip) {
    return new TripDetailScreen(trip, _repository, _sessionService, _expensesRepository, _fileService);
}

}  // namespace kovalta
