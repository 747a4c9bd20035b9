/*
 * Turns the trips part of the signed-in window into section descriptions the host can show. One is
 * an always-visible my trips section whose view and floating buttons call back into this object's
 * trip actions; the other is an audit section shown only while the session allows auditing. The my
 * trips view is built on request, and this object keeps a guarded pointer to it so its trips,
 * loading and error state can be pushed in through _showState. The audit view and openTrip share
 * one section handle, so closing a trip screen can refresh the audit list.
 */
#include "features/trips/presentation/trips_sections.h"

#include "core/theme/app_theme.h"
#include "core/widgets/material_icons.h"
#include "features/trips/presentation/screens/audit_trips_view.h"
#include "features/trips/presentation/screens/my_trips_view.h"
#include "features/trips/presentation/widgets/pending_changes_notice.h"
#include "session/session_service.h"

#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kovalta {

// Parented to the host so it is destroyed with the window; the first load of the user's trips
// starts here, so state is gathered before any view exists.
TripsSections::TripsSections(SectionContext context, Services services)
    : QObject(context.host), _context(std::move(context)), _services(services) {
    refreshMyTrips();
}

TripsSections::~TripsSections() = default;

// Its view and floating buttons come from this object, and refreshing it reloads the user's trips
// rather than rebuilding the view.
AppSection TripsSections::myTripsSection() {
    return AppSection{
        .id = QStringLiteral("my_trips"),
        .title = QStringLiteral("Mis Viajes"),
        .icon = QStringLiteral("flight_takeoff"),
        .visible = [] { return true; },
        .makeView = [this] { return _buildMyTripsView(); },
        .keepsView = true,
        .refresh = [this] { refreshMyTrips(); },
        .makeFloatingButtons = [this] { return _buildMyTripsButtons(); },
    };
}

AppSection TripsSections::auditSection() {
    // The session pointer is captured by value, so each visibility check asks the session again
    // and follows changes in what the user may do.
    SessionService* session = _services.session;
    AppSection section{
        .id = QStringLiteral("audit_trips"),
        .title = QStringLiteral("Auditoría Contable"),
        .icon = QStringLiteral("fact_check"),
        .visible = [session] { return session->canAudit(); },
        .makeView =
            [this] {
                // The audit view gets the shared handle's raw pointer, and a trip it opens goes
                // through openTrip, which reloads the trips and refreshes the audit list once that
                // trip screen closes.
                return new AuditTripsView(
                    _services.trips, _services.users, _services.session,
                    [this](Trip trip) { return openTrip(std::move(trip)); }, _auditHandle.get());
            },
    };
    // Hooks the section's refresh to the shared audit handle, with its own button object name and
    // label.
    refreshThrough(section, _auditHandle, QStringLiteral("refresh_audit_button"),
                   QStringLiteral("Actualizar auditoría"));
    return section;
}

// The notice is created without a parent; clicking it opens the pending changes list through this
// object.
QWidget* TripsSections::makeChangesNotice() {
    auto* notice = new PendingChangesNotice(_services.sync, _services.session);
    connect(notice, &QPushButton::clicked, this, [this] { openPendingChanges(); });
    return notice;
}

// Each build replaces the guarded pointer, so _showState only updates the newest view. The state
// is pushed at once, so a view built after a load already finished shows that load's result.
QWidget* TripsSections::_buildMyTripsView() {
    _myTripsView = new MyTripsView(MyTripsActions{
        .create = [this] { createTrip(); },
        .open = [this](const Trip& t) { openTrip(t); },
        .edit = [this](const Trip& t) { editTrip(t); },
        .close = [this](const Trip& t) { closeTrip(t); },
        .remove = [this](const Trip& t) { deleteTrip(t); },
        .retry = [this] { refreshMyTrips(); },
        .dismissError =
            [this] {
                // Dismissing only clears the message and redraws; the trips are not reloaded.
                _errorMessage.reset();
                _showState();
            },
    });
    _showState();
    return _myTripsView;
}

// A right-aligned column with the refresh button above the new trip button. Both call into this
// object, and the create icon takes the theme's on-primary-container colour.
QWidget* TripsSections::_buildMyTripsButtons() {
    const auto& c = AppTheme::current().scheme();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("my_trips_fab"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(floatingRefreshButton(QStringLiteral("refresh_trips_button"),
                                            QStringLiteral("Actualizar mis viajes"), [this] { refreshMyTrips(); }),
                      0, Qt::AlignRight);
    auto* create = new QPushButton(QStringLiteral("Nuevo viaje"));
    create->setObjectName(QStringLiteral("new_trip_button"));
    create->setProperty("role", QStringLiteral("fab"));
    create->setIcon(MaterialIcons::icon(QStringLiteral("add"), c.onPrimaryContainer));
    create->setIconSize(QSize(22, 22));
    create->setCursor(Qt::PointingHandCursor);
    connect(create, &QPushButton::clicked, this, [this] { createTrip(); });
    column->addWidget(create, 0, Qt::AlignRight);
    return box;
}

}  // namespace kovalta
