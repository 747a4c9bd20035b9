// The user's trips: loading, the trip actions and opening a trip.
#include "features/trips/presentation/trips_sections.h"

#include "core/common/errors.h"
#include "core/network/http_api_client.h"
#include "core/platform/platform.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/snack_bar.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/presentation/dialogs/pending_changes_dialog.h"
#include "features/trips/presentation/dialogs/trip_change_questions.h"
#include "features/trips/presentation/dialogs/trip_form_dialog.h"
#include "features/trips/presentation/screens/my_trips_view.h"
#include "features/trips/presentation/screens/trip_detail_screen.h"
#include "records/users_repository.h"
#include "session/session_service.h"

namespace kovalta {

// Does nothing before the view is built or after it is gone. The saved-copy notice is hidden while
// loading, so it never describes a list that is being replaced.
void TripsSections::_showState() {
    if (!_myTripsView) return;
    _myTripsView->setState(_trips, _isLoading, _errorMessage);
    _myTripsView->setShowsSavedCopy(_showsSavedCopy && !_isLoading);
}

void TripsSections::_showMessage(const QString& text) { SnackBar::show(_context.host, text); }

// Marks the list as loading and clears any old error before asking the repository. With nobody
// signed in, the pending load is dropped and the view stays in its loading state. _loads answers
// nothing when this object is gone or a newer load has started, so only the latest answer reaches
// _trips.
QCoro::Task<> TripsSections::refreshMyTrips() {
    _isLoading = true;
    _errorMessage.reset();
    _showState();
    if (!_services.session->hasCurrentUser()) {
        _loads.drop();  // an answer for whoever was signed in no longer counts
        co_return;
    }
    const QString userId = _services.session->currentUser().id();
    auto answer = co_await _loads.run(_services.trips->getTrips(userId));
    if (!answer) co_return;  // gone, or a newer load started
    if (answer->value) {
        // On failure the previous trips stay in _trips and only the error is set, so the view gets
        // both.
        _trips = std::move(*answer->value);
        // The repository answers its saved copy when the server gave no answer.
        _showsSavedCopy = _services.session->apiClient()->reachability()->isReachable() == false;
    } else {
        _errorMessage = QStringLiteral("Error al cargar los viajes desde la base de datos: ") + answer->failure;
    }
    _isLoading = false;
    _showState();
}

// self is checked after each wait because the window, and this object with it, may be gone by the
// time the trip screen closes or the reload ends. The reload comes first, then the audit refresh.
QCoro::Task<> TripsSections::openTrip(Trip trip) {
    QPointer self(this);
    co_await _context.openPage(
        new TripDetailScreen(trip, _services.trips, _services.session, _services.expenses, _services.files));
    if (!self) co_return;
    co_await refreshMyTrips();
    if (!self) co_return;
    // The tray, when it is the section shown.
    _auditHandle->refresh();
}

QCoro::Task<> TripsSections::createTrip() {
    QPointer self(this);
    if (!_services.session->hasCurrentUser()) co_return;
    const User me = _services.session->currentUser();
    const UserRole rol = me.rol();
    // Only these two roles may assign a trip to someone else, so only they need the user list.
    const bool allowAssignment = rol == UserRole::contador || rol == UserRole::administrador;
    QList<User> assignable;
    if (allowAssignment) {
        std::optional<QString> failure;
        try {
            const auto users = co_await _services.users->getUsers();
            if (!self) co_return;
            // Offers active colaboradores, plus the signed-in user, who is added once when not
            // already among them; for example, an administrador is filtered out by role and then
            // added back here.
            for (const User& u : users)
                if (u.activo() && u.rol() == UserRole::colaborador) assignable << u;
            if (!assignable.contains(me)) assignable << me;
        } catch (const std::exception& e) {
            failure = errorText(e);
        }
        if (!self) co_return;
        // A failure to load the users stops the flow before the form opens, with only the message
        // shown.
        if (failure) {
            _showMessage(QStringLiteral("Error al cargar colaboradores: ") + *failure);
            co_return;
        }
    }
    TripFormOptions options;
    options.usuarioId = me.id();
    options.allowAssignment = allowAssignment;
    options.assignableUsers = assignable;
    // The form saves through the repository and gets back the created trip, which carries the code
    // the snack bar shows.
    options.save = [repository = _services.trips](Trip trip) {
        return repository->createTripAndReturn(std::move(trip));
    };
    const auto created = co_await TripFormDialog::show(_context.host, options);
    if (!self || !created) co_return;
    co_await refreshMyTrips();
    if (!self) co_return;
    // Copied so the snack bar action can open it later; the action checks self because it may be
    // pressed after the window is gone. A trip with no code yet is shown as pendiente.
    const Trip shown = *created;
    SnackBar::show(_context.host,
                   QStringLiteral("Viaje creado: %1 • Código: %2")
                       .arg(shown.nombre(), shown.codigo().value_or(QStringLiteral("pendiente"))),
                   {.action = SnackBarAction{QStringLiteral("Ver detalle"), [self, shown] {
                                                 if (self) self->openTrip(shown);
                                             }}});
}

QCoro::Task<> TripsSections::editTrip(Trip trip) {
    QPointer self(this);
    TripFormOptions options;
    options.tripToEdit = trip;
    // answerAfter pairs the update with the edited trip, so the dialog answers that trip once the
    // update is done and its name feeds the message.
    options.save = [repository = _services.trips](Trip changed) {
        return answerAfter(repository->updateTrip(changed), changed);
    };
    const auto edited = co_await TripFormDialog::show(_context.host, options);
    if (!self || !edited) co_return;
    co_await refreshMyTrips();
    if (self) _showMessage(QStringLiteral("Viaje \"%1\" actualizado.").arg(edited->nombre()));
}

QCoro::Task<> TripsSections::closeTrip(Trip trip) {
    QPointer self(this);
    std::optional<QString> failure;
    try {
        // One clock reading is passed for both times given to copyWith, so they match.
        const QDateTime now = platform::now();
        // The list does not hold the trip's expenses: the server names the invoices to acknowledge.
        const TripCloseOutcome outcome = co_await askAndCloseTrip(
            _context.host, _services.trips, trip.copyWith(TripStatus::cerrado, now, std::nullopt, now), {});
        // Declining closes nothing and shows no message. A failure while asking, closing or
        // reloading is reported instead of the success text.
        if (!self || !outcome.closed) co_return;
        co_await refreshMyTrips();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    _showMessage(failure ? QStringLiteral("Error al cerrar el viaje: ") + *failure
                         : QStringLiteral("El viaje \"%1\" ha sido cerrado exitosamente.").arg(trip.nombre()));
}

QCoro::Task<> TripsSections::deleteTrip(Trip trip) {
    // A request made while another deletion is under way returns at once without asking.
    const auto running = _deleteTripFlow.tryStart();
    if (!running) co_return;
    QPointer self(this);
    std::optional<QString> failure;
    bool deleted = false;
    try {
        const bool confirmed = co_await askToDeleteTrip(_context.host, _services.trips, trip);
        if (!self || !confirmed) co_return;
        co_await _services.trips->deleteTrip(trip.id());
        if (!self) co_return;
        // Set only once the server call returns. Cancelling leaves both deleted and failure unset,
        // so nothing is shown; a reload failure after deleting shows the error rather than the
        // success text.
        deleted = true;
        co_await refreshMyTrips();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    if (failure)
        _showMessage(QStringLiteral("Error al eliminar el viaje: ") + *failure);
    else if (deleted)
        _showMessage(QStringLiteral("Viaje \"%1\" eliminado.").arg(trip.nombre()));
}

QCoro::Task<> TripsSections::openPendingChanges() {
    QPointer self(this);
    // The dialog receives the trips currently loaded as knownTrips. A trip chosen there is opened
    // like any other, with the same reload afterwards.
    PendingChangesDialogContext context{.sync = _services.sync,
                                        .expenses = _services.expenses,
                                        .trips = _services.trips,
                                        .api = _services.session->apiClient(),
                                        .knownTrips = _trips,
                                        .messageHost = _context.host};
    const std::optional<Trip> chosen = co_await PendingChangesDialog::show(_context.host, std::move(context));
    if (!self || !chosen) co_return;
    co_await openTrip(*chosen);
}

}  // namespace kovalta
