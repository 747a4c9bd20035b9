/*
 * Keeps the signed-in user and notifies listeners whenever it changes. It saves the user id, a
 * JSON copy of the user and the sealed API token in preferences, so a later start can restore the
 * session. Sign-in, user switch, logout, expiry on a rejected token and startup restore all pass
 * through here. _persistSession and restorePersistedSession note _signInEpoch before awaiting, and
 * authenticate, logout and expiry bump it. A slower step that finds the counter changed therefore
 * drops its results rather than overwrite newer state. Restore falls back to the stored copy,
 * marked offline, when the server cannot confirm the user for reasons other than rejection.
 */
#include "session/session_service.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/network/http_api_client.h"
#include "core/platform/token_sealing.h"
#include "records/users_repository.h"
#include "records/trip.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace kovalta {

SessionService::SessionService(UsersRepository* usersRepository, HttpApiClient* apiClient, QObject* parent)
    : ChangeNotifier(parent), _usersRepository(usersRepository), _apiClient(nullptr) {
    // Going through setApiClient, not just assigning the member, is what hooks the rejected-token
    // callback onto the client.
    setApiClient(apiClient);
}

void SessionService::setApiClient(HttpApiClient* client) {
    _apiClient = client;
    if (!client) return;
    // The callback is held by the client and may fire after this service is gone; the QPointer
    // turns that case into a no-op.
    client->onTokenRejected = [self = QPointer<SessionService>(this)](const QString& token) {
        if (self) self->_onTokenRejected(token);
    };
}

void SessionService::_onTokenRejected(const QString& token) {
    // A sign-in since that request went out has its own token.
    if (!_currentUser || !_apiClient || _apiClient->token != token) return;
    // The callback cannot await, so the expiry task is started with an empty continuation.
    QCoro::connect(_expire(), this, [] {});
}

QCoro::Task<> SessionService::_expire() {
    // Bumping the counter makes any pending persist or restore discard its results. Setting the
    // flag is all that tells expiry apart from logout.
    ++_signInEpoch;
    _sessionExpired = true;
    // Listeners see the signed-out state before the slower preference cleanup finishes.
    _setUser(std::nullopt, false);
    co_await _clearPersistedSession();
}

const User& SessionService::currentUser() const {
    // Throws StateError when nobody is signed in. The can… and isOwner checks return false in that
    // case instead.
    if (!_currentUser) throw StateError(QStringLiteral("No hay sesión activa iniciada."));
    return *_currentUser;
}

void SessionService::_setUser(std::optional<User> user, bool offline) {
    // restorePersistedSession assigns these two members directly on its online path, then notifies
    // itself.
    _currentUser = std::move(user);
    _isOfflineSession = offline;
    notifyListeners();
}

QCoro::Task<std::optional<User>> SessionService::authenticate(QString usernameOrEmail, QString password) {
    const QString name = usernameOrEmail.trimmed().toLower();
    // An empty name returns none without calling the repository or bumping the counter.
    if (name.isEmpty()) co_return std::nullopt;
    // Bumped before the await, so a restore that started earlier gives way to this sign-in.
    ++_signInEpoch;
    auto user = co_await _usersRepository->authenticate(name, password);
    if (user) {
        _sessionExpired = false;
        _setUser(user, false);
        // Saves the client's token as it stands once the repository call has returned.
        co_await _persistSession(*user, _apiClient->token);
    }
    co_return user;
}

QCoro::Task<> SessionService::_persistSession(User user, std::optional<QString> token) {
    // Noted before any await, so a sign-in, logout or expiry during sealing makes this save drop
    // out before writing.
    const quint64 epoch = _signInEpoch;
    try {
        auto prefs = co_await _prefs.get();
        if (!prefs) co_return;
        // The explicit token wins, then the client's token. If both are absent, nothing is sealed
        // and the stored token key is left as it was.
        const QString plain = token.value_or(_apiClient->token.value_or(QString()));
        std::optional<QString> sealed;
        bool sealFailed = false;
        if (!plain.isEmpty()) {
            try {
                sealed = co_await platform::sealToken(plain);
            } catch (const std::exception& e) {
                debugLog(QStringLiteral("No se pudo proteger el token: %1").arg(errorText(e)));
                sealFailed = true;
            }
        }
        // Sealing may have waited on the keyring: a sign-in or sign-out meanwhile wins.
        if (epoch != _signInEpoch) co_return;
        prefs->setString(kUserIdKey, user.id());
        prefs->setString(kUserJsonKey, QString::fromUtf8(QJsonDocument(user.toMap()).toJson(QJsonDocument::Compact)));
        // There are three outcomes: a sealed token replaces the stored one, a failed seal removes
        // it, and an empty token leaves it untouched.
        if (sealed && !sealed->isEmpty())
            prefs->setString(kTokenKey, *sealed);
        else if (sealFailed)
            prefs->remove(kTokenKey);  // an older session's token must not stand in for this one
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo guardar la sesión: %1").arg(errorText(e)));
    }
}

QCoro::Task<> SessionService::_clearPersistedSession() {
    // Cleared before touching preferences, so further requests lack the token even if the
    // preferences cannot be reached.
    _apiClient->token.reset();
    try {
        auto prefs = co_await _prefs.get();
        if (!prefs) co_return;
        prefs->remove(kUserIdKey);
        prefs->remove(kUserJsonKey);
        prefs->remove(kTokenKey);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo borrar la sesión guardada: %1").arg(errorText(e)));
    }
}

QCoro::Task<> SessionService::logout() {
    // Same steps as expiry, except that _sessionExpired ends false.
    ++_signInEpoch;
    _sessionExpired = false;
    _setUser(std::nullopt, false);
    co_await _clearPersistedSession();
}

QCoro::Task<bool> SessionService::_rejectStoredSession() {
    // Preferences are cleared before the user is reset. The false result lets restore return it
    // directly.
    co_await _clearPersistedSession();
    _setUser(std::nullopt, false);
    co_return false;
}

std::optional<User> SessionService::_userFromStoredCopy(const QString& json) const {
    // Empty text, text that is not a JSON object, a copy that fails create and an inactive user
    // all yield none.
    if (json.isEmpty()) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    if (!doc.isObject()) return std::nullopt;
    try {
        User user = User::fromMap(doc.object());
        if (user.activo()) return user;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Copia de sesión dañada: %1").arg(errorText(e)));
    }
    return std::nullopt;
}

QCoro::Task<bool> SessionService::restorePersistedSession(HttpApiClient* client) {
    // A sign-in or sign-out by hand while this restore waits wins over it.
    const quint64 epoch = _signInEpoch;
    try {
        // Installed before any await, so a token rejected during the restore already reaches
        // _onTokenRejected.
        setApiClient(client);
        auto prefs = co_await _prefs.get();
        // Without preferences there is nothing to restore.
        if (!prefs || epoch != _signInEpoch) co_return false;

        const QString userId = prefs->getString(kUserIdKey).value_or(QString());
        const QString userJson = prefs->getString(kUserJsonKey).value_or(QString());
        const QString sealed = prefs->getString(kTokenKey).value_or(QString());
        // A sealed value that cannot be opened (another user's, tampered, a key the keyring lost) counts as no token.
        std::optional<QString> unsealed;
        if (!sealed.isEmpty()) {
            try {
                unsealed = co_await platform::unsealToken(sealed);
            } catch (const std::exception& e) {
                debugLog(QStringLiteral("No se pudo abrir el token guardado: %1").arg(errorText(e)));
            }
        }
        // Unsealing may wait on the keyring, so the counter is checked again afterwards.
        if (epoch != _signInEpoch) co_return false;
        const QString token = unsealed.value_or(QString());
        if (userId.isEmpty()) {
            // A token without a user id is leftover state and is cleared. With neither present,
            // nothing is touched.
            if (!sealed.isEmpty()) co_await _clearPersistedSession();
            co_return false;
        }
        if (token.isEmpty()) {
            // Nothing could reach the server for this user: they sign in again, as after a
            // rejected token, and find their caches and outbox as they left them.
            co_await _expire();
            co_return false;
        }
        // Set before the lookup, so the lookup request carries it.
        _apiClient->token = token;

        std::optional<User> user;
        bool lookupFailed = false;
        int failedStatus = 0;
        try {
            // An HttpApiException keeps its status. Any other failure leaves the status at 0,
            // which counts as not rejected.
            user = co_await _usersRepository->getUserById(userId);
        } catch (const HttpApiException& e) {
            lookupFailed = true;
            failedStatus = e.statusCode();
        } catch (const std::exception&) {
            lookupFailed = true;
        }
        if (epoch != _signInEpoch) co_return false;

        if (!lookupFailed) {
            // The server's user replaces the stored copy; the user id and token keys already hold
            // the right values.
            if (user && user->activo()) {
                _currentUser = user;
                _isOfflineSession = false;
                prefs->setString(kUserJsonKey,
                                 QString::fromUtf8(QJsonDocument(user->toMap()).toJson(QJsonDocument::Compact)));
                notifyListeners();
                co_return true;
            }
            // The server answered but returned no user or an inactive one, so everything stored is
            // dropped.
            co_return co_await _rejectStoredSession();
        }
        // The server could not confirm the user: the stored copy stands, offline, unless it rejected the token.
        const bool rejected = failedStatus == 401 || failedStatus == 403 || failedStatus == 404;
        if (auto stored = _userFromStoredCopy(userJson); stored && !rejected) {
            _setUser(stored, true);
            co_return true;
        }
        co_return co_await _rejectStoredSession();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("No se pudo restaurar la sesión: %1").arg(errorText(e)));
        // A failure outside the handled cases returns false and leaves preferences as they were.
        co_return false;
    }
}

QCoro::Task<> SessionService::refreshCurrentUser() {
    // Does nothing without a user. Lookup failures propagate to the caller.
    if (!_currentUser) co_return;
    const auto user = co_await _usersRepository->getUserById(_currentUser->id());
    // A none result keeps the current user. The offline flag is carried over unchanged.
    if (user) _setUser(user, _isOfflineSession);
}

QCoro::Task<bool> SessionService::switchUser(User user) {
    // An inactive user is an error and throws, rather than returning false like a refused
    // password.
    if (!user.activo()) throw StateError(QStringLiteral("El usuario seleccionado se encuentra inactivo."));
    if (user.hasPassword()) {
        const bool valid = co_await _usersRepository->validatePassword(user.id(), QString());
        // A refused check returns before anything changes, leaving the current user in place.
        if (!valid) co_return false;
    }
    _setUser(user, _isOfflineSession);
    // Passing none seals the client's current token under the newly selected user.
    co_await _persistSession(user, std::nullopt);
    co_return true;
}

bool SessionService::canManageUsers() const { return _currentUser && _currentUser->canManageUsers(); }
bool SessionService::canAudit() const { return _currentUser && _currentUser->canAudit(); }
// Reopening trips uses the user-management test, so only administrador and superadmin qualify.
bool SessionService::canReopenTrips() const { return _currentUser && _currentUser->canManageUsers(); }
// Compares ids only. A trip whose usuarioId fell back to the default owner matches only a user
// with that id.
bool SessionService::isOwner(const Trip& trip) const { return _currentUser && trip.usuarioId() == _currentUser->id(); }

}  // namespace kovalta
