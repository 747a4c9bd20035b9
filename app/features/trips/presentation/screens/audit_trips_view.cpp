/*
 * Shows the accountant's tray: every trip is loaded with the users, grouped by owner and filtered
 * by the header's search, status filter and cancelled-invoice switch, inside a stacked body with
 * loading, error, empty and list pages. refresh() fetches both lists through _loads, stores them
 * or an error message, and calls _render(), which picks the page from the state fields. Each
 * header signal writes one of those fields and calls _render(), which regroups everything.
 * Expansion is kept apart from grouping: _toggleUserExpansion and _toggleAll change only
 * expandedUserIds and expandAll, and _applyExpansion reopens the current groups without regrouping
 * them.
 */
#include "features/trips/presentation/screens/audit_trips_view.h"

#include "core/widgets/empty_state_view.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/section_handle.h"
#include "records/users_repository.h"
#include "session/session_service.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/presentation/widgets/audit_header_bar.h"
#include "features/trips/presentation/widgets/audit_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kovalta {

namespace {

struct AuditLists {
    QList<Trip> trips;
    QList<User> users;
};

// Trips are fetched first and users second. `view` is a weak pointer, so once the view is
// destroyed the users request is never made.
QCoro::Task<AuditLists> fetchAuditLists(TripsRepository* trips, UsersRepository* users, QPointer<QObject> view) {
    AuditLists lists;
    lists.trips = co_await trips->getTrips();
    if (!view) co_return lists;  // its answer is dropped: no need to ask for the users
    lists.users = co_await users->getUsers(true);
    co_return lists;
}
}  // namespace

AuditTripsView::AuditTripsView(TripsRepository* tripsRepository, UsersRepository* usersRepository,
                               SessionService* session, OpenTrip onOpenTrip, SectionHandle* sectionHandle,
                               QWidget* parent)
    : QWidget(parent), _tripsRepository(tripsRepository), _usersRepository(usersRepository), _session(session),
      _onOpenTrip(std::move(onOpenTrip)) {
    setObjectName(QStringLiteral("audit_trips_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header starts from statusFilter (0) so its control matches the state. Each handler below
    // stores one filter value and re-renders, and that re-render regroups the trips.
    _header = new AuditHeaderBar(statusFilter, this);
    connect(_header, &AuditHeaderBar::searchChanged, this, [this](const QString& query) {
        searchQuery = query;
        _render();
    });
    connect(_header, &AuditHeaderBar::statusFilterChanged, this, [this](int filter) {
        statusFilter = filter;
        _render();
    });
    connect(_header, &AuditHeaderBar::cancelledInvoicesFilterChanged, this, [this](bool onlyThose) {
        onlyWithCancelledInvoices = onlyThose;
        _render();
    });
    column->addWidget(_header);

    _body = new QStackedWidget(this);
    column->addWidget(_body, 1);

    _loadingPage = new QWidget(_body);
    auto* loading = new QVBoxLayout(_loadingPage);
    auto* spinner = new QProgressBar(_loadingPage);
    spinner->setObjectName(QStringLiteral("audit_loading_indicator"));
    spinner->setAccessibleName(QStringLiteral("Cargando viajes para auditoría"));
    // A 0..0 range turns the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    _body->addWidget(_loadingPage);

    // The first callback clears the error and re-renders from the lists already held. The second
    // starts a new load.
    _errorPage = new LoadErrorPage(
        [this] {
            errorMessage.reset();
            _render();
        },
        [this] { refresh(); }, _body);
    _errorPage->layout()->setContentsMargins(24, 8, 24, 8);  // in line with the list's cards
    _body->addWidget(_errorPage);

    _listPage = new QWidget(_body);
    auto* list = new QVBoxLayout(_listPage);
    list->setContentsMargins(24, 4, 24, 0);
    list->setSpacing(8);
    auto* listBar = new QHBoxLayout;
    _groupCount = plainLabel(_listPage);
    _groupCount->setObjectName(QStringLiteral("audit_group_count_text"));
    _groupCount->setProperty("role", QStringLiteral("fieldLabel"));
    listBar->addWidget(_groupCount, 1);
    _toggleAllButton = new QPushButton(_listPage);
    _toggleAllButton->setObjectName(QStringLiteral("audit_toggle_all_accordion_button"));
    _toggleAllButton->setProperty("variant", QStringLiteral("text"));
    connect(_toggleAllButton, &QPushButton::clicked, this, &AuditTripsView::_toggleAll);
    listBar->addWidget(_toggleAllButton);
    list->addLayout(listBar);

    _list = new AuditListView(_listPage);
    _list->setObjectName(QStringLiteral("audit_user_list"));
    _list->setAccessibleName(QStringLiteral("Colaboradores y sus viajes"));
    connect(_list, &AuditListView::ownerClicked, this, &AuditTripsView::_toggleUserExpansion);
    connect(_list, &AuditListView::tripClicked, this, [this](const Trip& trip) { _openTrip(trip); });
    list->addWidget(_list, 1);
    _body->addWidget(_listPage);

    // sectionHandle is optional. When it is given, it is attached with refresh as its callback.
    if (sectionHandle) sectionHandle->attach(this, [this] { refresh(); });
    // isLoading starts true, so this first render shows the loading page until refresh answers.
    _render();
    refresh();
}

AuditTripsView::~AuditTripsView() = default;

// The loading page shows until the answer arrives. On failure the previous trips and allUsers are
// kept, and the failure text is appended to the message shown on the error page.
QCoro::Task<> AuditTripsView::refresh() {
    isLoading = true;
    errorMessage.reset();
    _render();
    const QPointer<QObject> self(this);
    auto answer = co_await _loads.run(fetchAuditLists(_tripsRepository, _usersRepository, self));
    if (!answer) co_return;  // gone, or a newer load started
    if (answer->value) {
        trips = std::move(answer->value->trips);
        allUsers = std::move(answer->value->users);
    } else {
        errorMessage = QStringLiteral("Error al cargar viajes para auditoría: ") + answer->failure;
    }
    isLoading = false;
    _render();
}

// The signed-in user is passed only when a session exists and has a current user; otherwise
// nullopt is passed.
QHash<QString, User> AuditTripsView::_usersMap() const {
    std::optional<User> signedIn;
    if (_session && _session->hasCurrentUser()) signedIn = _session->currentUser();
    return auditUsersMap(trips, allUsers, signedIn);
}

// statusFilter is stored as the header's int and cast here to AuditStatusFilter.
QList<AuditUserGroup> AuditTripsView::_groupedUsersWithTrips() const {
    return groupAuditTrips(trips, _usersMap(), static_cast<AuditStatusFilter>(statusFilter), searchQuery,
                           onlyWithCancelledInvoices);
}

const QList<AuditUserGroup>& AuditTripsView::groups() const { return _list->groups(); }

// A group is open under any of these conditions: expandAll is set, any search text is present, its
// owner is in expandedUserIds, or it is the only group and nothing has been expanded by hand. For
// example, with 3 groups and a search for "ana", all three are open; after the search is cleared
// with expandedUserIds={u2}, only u2 is open.
QList<bool> AuditTripsView::_openness(const QList<AuditUserGroup>& groups) const {
    QList<bool> open;
    open.reserve(groups.size());
    for (const auto& group : groups)
        open << (expandAll || !searchQuery.isEmpty() || expandedUserIds.contains(group.user.id()) ||
                 (groups.size() == 1 && expandedUserIds.isEmpty()));
    return open;
}

// The list behaves as an accordion: opening one owner closes all others, and clicking the open
// owner closes it and leaves none open. expandAll is cleared so the ids alone decide.
void AuditTripsView::_toggleUserExpansion(const QString& userId) {
    expandAll = false;
    if (expandedUserIds.contains(userId)) {
        expandedUserIds.remove(userId);
    } else {
        expandedUserIds.clear();
        expandedUserIds.insert(userId);
    }
    _applyExpansion();
}

// Expanding all also records every shown owner's id. A later click on one owner then clears
// expandAll but removes only that id, so the other owners stay open.
void AuditTripsView::_toggleAll() {
    if (expandAll) {
        expandAll = false;
        expandedUserIds.clear();
    } else {
        expandAll = true;
        for (const auto& group : _list->groups()) expandedUserIds.insert(group.user.id());
    }
    _applyExpansion();
}

// The active count covers all held trips, not only the filtered ones. It is set before the loading
// and error checks, so the header keeps a count during a reload.
void AuditTripsView::_render() {
    qsizetype active = 0;
    for (const Trip& t : trips)
        if (t.estatus() == TripStatus::activo) ++active;
    _header->setActiveTripCount(active);

    if (isLoading) {
        _body->setCurrentWidget(_loadingPage);
        return;
    }
    if (errorMessage) {
        _errorPage->setMessage(*errorMessage);
        _body->setCurrentWidget(_errorPage);
        return;
    }
    const QString signedInId = _session && _session->hasCurrentUser() ? _session->currentUser().id() : QString();
    QList<AuditUserGroup> groups = _groupedUsersWithTrips();
    const QList<bool> open = _openness(groups);
    _list->setGroups(std::move(groups), signedInId, open);
    // The empty page is rebuilt on each render, and the previous one is deleted first so _body
    // holds at most one. Its text depends on whether a status filter or the cancelled-invoice
    // switch is on.
    if (_list->groups().isEmpty()) {
        delete _emptyPage;
        _emptyPage =
            new EmptyStateView(statusFilter != 0 || onlyWithCancelledInvoices
                                   ? QStringLiteral("No se encontraron viajes en la bandeja de auditoría.")
                                   : QStringLiteral("No hay colaboradores con viajes activos en este momento."),
                               QString(), QStringLiteral("person_search"), {}, {}, _body);
        _body->addWidget(_emptyPage);
        _body->setCurrentWidget(_emptyPage);
        return;
    }
    _groupCount->setText(QStringLiteral("Colaboradores (%1)").arg(_list->groups().size()));
    _body->setCurrentWidget(_listPage);
    // This also updates the toggle-all button's label for the new groups.
    _applyExpansion();
}

void AuditTripsView::_applyExpansion() {
    _toggleAllButton->setText(expandAll ? QStringLiteral("Colapsar todos") : QStringLiteral("Expandir todos"));
    _list->setOpen(_openness(_list->groups()));
}

// The weak pointer is taken before the await because the view may be destroyed while the detail
// screen is open. The refresh happens only if the view still exists.
QCoro::Task<> AuditTripsView::_openTrip(Trip trip) {
    QPointer self(this);
    if (!_onOpenTrip) co_return;
    co_await _onOpenTrip(std::move(trip));
    if (!self) co_return;
    refresh();
}

}  // namespace kovalta
