#include "features/trips/presentation/screens/audit_trips_view.h"

#include "core/widgets/empty_state_view.h"
#include "core/widgets/error_banner.h"
#include "core/widgets/floating_button_room.h"
#include "core/widgets/plain_label.h"
#include "core/widgets/section_handle.h"
#include "records/users_repository.h"
#include "session/session_service.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/presentation/widgets/audit_card_delegate.h"
#include "features/trips/presentation/widgets/audit_header_bar.h"
#include "features/trips/presentation/widgets/audit_trips_model.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace kovalta {

namespace {

// A person never selects a row: a click, Enter or Space acts on it instead.
// Only a screen reader's action selects one, so that it can act on it too.
// The last card stays clear of the main screen's floating button.
class AuditTree : public QTreeView {
public:
    explicit AuditTree(QWidget* parent) : QTreeView(parent) { setViewportMargins(0, 0, 0, kFloatingButtonRoom); }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex&, const QEvent*) const override {
        return QItemSelectionModel::NoUpdate;
    }
};
struct AuditLists {
    QList<Trip> trips;
    QList<User> users;
};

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

    _header = new AuditHeaderBar(statusFilter, this);
    connect(_header, &AuditHeaderBar::searchChanged, this, [this](const QString& query) {
        searchQuery = query;
        _render();
    });
    connect(_header, &AuditHeaderBar::statusFilterChanged, this, [this](int filter) {
        statusFilter = filter;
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
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    loading->addWidget(spinner, 0, Qt::AlignCenter);
    _body->addWidget(_loadingPage);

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

    _model = new AuditTripsModel(this);
    _tree = new AuditTree(_listPage);
    _tree->setObjectName(QStringLiteral("audit_user_list"));
    _tree->setAccessibleName(QStringLiteral("Colaboradores y sus viajes"));
    _tree->setHeaderHidden(true);
    _tree->setRootIsDecorated(false);
    _tree->setIndentation(0);
    _tree->setItemsExpandable(false);
    _tree->setExpandsOnDoubleClick(false);
    // Nothing stays selected (see AuditTree); a screen reader's action on a row selects it, which acts on it.
    _tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // By item: a reader selecting a row of a tree by rows would pick the row of that number among the top rows.
    _tree->setSelectionBehavior(QAbstractItemView::SelectItems);
    _tree->setFrameShape(QFrame::NoFrame);
    _tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _tree->setMouseTracking(true);
    _tree->viewport()->setAutoFillBackground(false);
    _tree->setAttribute(Qt::WA_TranslucentBackground);
    _tree->setModel(_model);
    _delegate = new AuditCardDelegate(
        _model, [this](const QModelIndex& index) { return _tree->isExpanded(index); }, this);
    _tree->setItemDelegate(_delegate);
    _tree->installEventFilter(this);
    connect(_tree, &QTreeView::clicked, this, &AuditTripsView::_activate);
    connect(_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& chosen) {
                if (chosen.isEmpty()) return;
                const QModelIndex index = chosen.indexes().constFirst();
                _tree->selectionModel()->clearSelection();
                _activate(index);
            });
    list->addWidget(_tree, 1);
    _body->addWidget(_listPage);

    if (sectionHandle) sectionHandle->attach(this, [this] { refresh(); });
    _render();
    refresh();
}

AuditTripsView::~AuditTripsView() = default;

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

QHash<QString, User> AuditTripsView::_usersMap() const {
    std::optional<User> signedIn;
    if (_session && _session->hasCurrentUser()) signedIn = _session->currentUser();
    return auditUsersMap(trips, allUsers, signedIn);
}

QList<AuditUserGroup> AuditTripsView::_groupedUsersWithTrips() const {
    return groupAuditTrips(trips, _usersMap(), static_cast<AuditStatusFilter>(statusFilter), searchQuery);
}

bool AuditTripsView::isOpen(const QString& userId) const {
    return expandAll || !searchQuery.isEmpty() || expandedUserIds.contains(userId) ||
           (_model->groups().size() == 1 && expandedUserIds.isEmpty());
}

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

void AuditTripsView::_toggleAll() {
    if (expandAll) {
        expandAll = false;
        expandedUserIds.clear();
    } else {
        expandAll = true;
        for (const auto& group : _model->groups()) expandedUserIds.insert(group.user.id());
    }
    _applyExpansion();
}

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
    _model->setGroups(_groupedUsersWithTrips(), signedInId);
    if (_model->groups().isEmpty()) {
        delete _emptyPage;
        _emptyPage = new EmptyStateView(
            statusFilter != 0 ? QStringLiteral("No se encontraron viajes en la bandeja de auditoría.")
                              : QStringLiteral("No hay colaboradores con viajes activos en este momento."),
            QString(), QStringLiteral("person_search"), {}, {}, _body);
        _body->addWidget(_emptyPage);
        _body->setCurrentWidget(_emptyPage);
        return;
    }
    _groupCount->setText(QStringLiteral("Colaboradores (%1)").arg(_model->groups().size()));
    _body->setCurrentWidget(_listPage);
    _applyExpansion();
}

void AuditTripsView::_applyExpansion() {
    _toggleAllButton->setText(expandAll ? QStringLiteral("Colapsar todos") : QStringLiteral("Expandir todos"));
    QList<bool> open;
    open.reserve(_model->rowCount());
    for (const auto& group : _model->groups()) open << isOpen(group.user.id());
    if (!open.contains(false)) {
        _tree->expandAll();  // one layout, not one per card
    } else {
        bool changed = false;
        for (int row = 0; row < open.size(); ++row) {
            const QModelIndex index = _model->index(row, 0);
            if (_tree->isExpanded(index) == open[row]) continue;
            _tree->setExpanded(index, open[row]);
            changed = true;
        }
        // A card's own height depends on whether it is open: lay the list out again once.
        if (changed) Q_EMIT _delegate->sizeHintChanged(_model->index(0, 0));
    }
}

void AuditTripsView::_activate(const QModelIndex& index) {
    if (const AuditUserGroup* group = _model->groupAt(index)) {
        _toggleUserExpansion(group->user.id());
    } else if (const Trip* trip = _model->tripAt(index)) {
        _openTrip(*trip);
    }
}

QCoro::Task<> AuditTripsView::_openTrip(Trip trip) {
    QPointer self(this);
    if (!_onOpenTrip) co_return;
    co_await _onOpenTrip(std::move(trip));
    if (!self) co_return;
    refresh();
}

bool AuditTripsView::eventFilter(QObject* watched, QEvent* event) {
    // Enter and Space act on the card with the focus, as a click does.
    if (watched == _tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            _tree->currentIndex().isValid()) {
            _activate(_tree->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kovalta
