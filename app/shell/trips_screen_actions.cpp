// The my trips view's loading and trip actions, and the frame's actions that
// leave the screen (sign-out, web console).
#include "shell/trips_screen.h"

#include "core/common/errors.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"
#include "core/platform/platform.h"
#include "core/services/server_config_service.h"
#include "core/widgets/form_dialog.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/snack_bar.h"
#include "records/users_repository.h"
#include "session/session_service.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "features/auth/presentation/dialogs/logout_confirmation_dialog.h"
#include "features/trips/presentation/dialogs/trip_change_questions.h"
#include "features/trips/presentation/dialogs/trip_form_dialog.h"
#include "features/trips/presentation/screens/my_trips_view.h"

#include <QUrl>

namespace kovalta {

void TripsScreen::_refreshMyTripsView() {
    // Nothing to update until the my trips view exists.
    if (!_myTripsView) return;
    _myTripsView->setState(_trips, _isLoading, _errorMessage);
    // The saved-copy notice is hidden while a load is running.
    _myTripsView->setShowsSavedCopy(_showsSavedCopy && !_isLoading);
}

void TripsScreen::_showMessage(const QString& text) { SnackBar::show(this, text); }

QCoro::Task<> TripsScreen::_loadTrips() {
    // The loading state and the cleared error are shown before any await, so the view shows
    // progress at once.
    _isLoading = true;
    _errorMessage.reset();
    _refreshMyTripsView();
    if (!_sessionService->hasCurrentUser()) {
        _loads.drop();  // an answer for whoever was signed in no longer counts
        co_return;
    }
    const QString userId = _sessionService->currentUser().id();
    // The user id is read before awaiting, so the trips requested belong to whoever was signed in
    // when the load began.
    auto answer = co_await _loads.run(_repository->getTrips(userId));
    if (!answer) co_return;  // gone, or a newer load started
    if (answer->value) {
        _trips = std::move(*answer->value);
        // The repository answers its saved copy when the server gave no answer.
        _showsSavedCopy = _sessionService->apiClient()->reachability()->isReachable() == false;
    } else {
        // On failure the previous _trips are kept; only the error message is set.
        _errorMessage = QStringLiteral("Error al cargar los viajes desde la base de datos: ") + answer->failure;
    }
    _isLoading = false;
    _refreshMyTripsView();
}

QCoro::Task<> TripsScreen::_navigateToDetail(Trip trip) {
    // The screen may be destroyed while the detail page is open, so every resumption checks self
    // before touching members.
    QPointer self(this);
    co_await _pages->push(_buildDetailScreen(trip));
    if (!self) co_return;
    co_await _loadTrips();
    if (!self) co_return;
    // In the audit section the audit view is refreshed too, since the detail page may have changed
    // the trips it lists.
    if (_currentSection == AppSection::audit) _auditHandle.refresh();
}

QCoro::Task<> TripsScreen::_createTrip() {
    QPointer self(this);
    if (!_sessionService->hasCurrentUser()) co_return;
    const User me = _sessionService->currentUser();
    const UserRole rol = me.rol();
    // Only contador and administrador may assign the new trip to someone; for other roles no user
    // list is loaded.
    const bool allowAssignment = rol == UserRole::contador || rol == UserRole::administrador;
    QList<User> assignable;
    if (allowAssignment) {
        std::optional<QString> failure;
        try {
            const auto users = co_await _usersRepository->getUsers();
            if (!self) co_return;
            for (const User& u : users)
                if (u.activo() && u.rol() == UserRole::colaborador) assignable << u;
            if (!assignable.contains(me)) assignable << me;
        } catch (const std::exception& e) {
            // Only recorded here; the message is shown after the try block, once self has been
            // checked again.
            failure = errorText(e);
        }
        if (!self) co_return;
        if (failure) {
            _showMessage(QStringLiteral("Error al cargar colaboradores: ") + *failure);
            co_return;
        }
    }
    TripFormOptions options;
    options.usuarioId = me.id();
    options.allowAssignment = allowAssignment;
    options.assignableUsers = assignable;
    // The repository pointer is captured by value, so the save callback does not capture this
    // screen.
    options.save = [repository = _repository](Trip trip) { return repository->createTripAndReturn(std::move(trip)); };
    const auto created = co_await TripFormDialog::show(this, options);
    // A cancelled dialog gives an empty result, and nothing more happens.
    if (!self || !created) co_return;
    co_await _loadTrips();
    if (!self) co_return;
    // A trip with no code yet is shown as "pendiente" in the message.
    const Trip shown = *created;
    SnackBar::show(this,
                   QStringLiteral("Viaje creado: %1 • Código: %2")
                       .arg(shown.nombre(), shown.codigo().value_or(QStringLiteral("pendiente"))),
                   {.action = SnackBarAction{QStringLiteral("Ver detalle"), [self, shown] {
                                                 // The action holds the guard and a copy of the trip,
                                                 // so pressing it after the screen is gone does
                                                 // nothing.
                                                 if (self) self->_navigateToDetail(shown);
                                             }}});
}

QCoro::Task<> TripsScreen::_editTrip(Trip trip) {
    QPointer self(this);
    TripFormOptions options;
    options.tripToEdit = trip;
    options.save = [repository = _repository](Trip changed) {
        return answerAfter(repository->updateTrip(changed), changed);
    };
    const auto edited = co_await TripFormDialog::show(this, options);
    if (!self || !edited) co_return;
    co_await _loadTrips();
    if (self) _showMessage(QStringLiteral("Viaje \"%1\" actualizado.").arg(edited->nombre()));
}

QCoro::Task<> TripsScreen::_closeTrip(Trip trip) {
    QPointer self(this);
    std::optional<QString> failure;
    try {
        // An exception from the question, the update or the reload ends up as the failure message
        // below.
        const bool confirmed = co_await askToCloseTrip(this, _repository, trip);
        if (!self || !confirmed) co_return;
        const QDateTime now = platform::now();
        // The same instant is passed for both timestamps given to copyWith.
        co_await _repository->updateTrip(trip.copyWith(TripStatus::cerrado, now, std::nullopt, now));
        if (!self) co_return;
        co_await _loadTrips();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    _showMessage(failure ? QStringLiteral("Error al cerrar el viaje: ") + *failure
                         : QStringLiteral("El viaje \"%1\" ha sido cerrado exitosamente.").arg(trip.nombre()));
}

QCoro::Task<> TripsScreen::_deleteTrip(Trip trip) {
    // An empty result from tryStart ends this call before any question is asked.
    const auto running = _deleteTripFlow.tryStart();
    if (!running) co_return;
    QPointer self(this);
    std::optional<QString> failure;
    // Separates a declined confirmation, which shows no message, from a completed deletion.
    bool deleted = false;
    try {
        const bool confirmed = co_await askToDeleteTrip(this, _repository, trip);
        if (!self || !confirmed) co_return;
        co_await _repository->deleteTrip(trip.id());
        if (!self) co_return;
        deleted = true;
        co_await _loadTrips();
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    if (failure)
        _showMessage(QStringLiteral("Error al eliminar el viaje: ") + *failure);
    else if (deleted)
        _showMessage(QStringLiteral("Viaje \"%1\" eliminado.").arg(trip.nombre()));
}

QCoro::Task<> TripsScreen::_confirmLogout() {
    QPointer self(this);
    std::optional<QString> name;
    if (_sessionService->hasCurrentUser()) name = _sessionService->currentUser().nombre();
    // The name is passed only when someone is signed in; otherwise the dialog gets an empty
    // optional.
    const bool confirmed = co_await LogoutConfirmationDialog::show(this, name);
    if (!self || !confirmed) co_return;
    // The resulting session change reaches _onSessionChanged, which returns early because nobody
    // is signed in any more.
    co_await _sessionService->logout();
}

QCoro::Task<> TripsScreen::_openSuperAdminPanel() {
    QPointer self(this);
    std::optional<QString> failure;
    try {
        ServerConfigService config;
        const QString address = co_await config.getServerUrl();
        if (!self) co_return;
        const QUrl url(withoutTrailingSlashes(address) + QStringLiteral("/superadmin"), QUrl::StrictMode);
        // An invalid address is thrown so it leads to the same error message as a failed read of
        // the configured address.
        if (!url.isValid()) throw FormatError(QStringLiteral("Dirección no válida: ") + url.toString());
        auto& launcher = *platform::Platform::current().urlLauncher;
        // Only a web address goes to the browser; anything else is not opened.
        const bool web = url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https");
        // The conditions short-circuit, so canLaunch and launch are tried only for http and https
        // addresses.
        if (!web || !launcher.canLaunch(url) || !launcher.launch(url))
            _showMessage(QStringLiteral("No se pudo abrir el navegador para: ") + url.toString());
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // A failure is reported only while the screen still exists.
    if (self && failure) _showMessage(QStringLiteral("Error al abrir Panel SuperAdmin: ") + *failure);
}

}  // namespace kovalta
