#pragma once

#include "core/common/change_notifier.h"
#include "core/platform/platform.h"
#include "records/user.h"

#include <QCoroTask>

#include <optional>

namespace kovalta {

class HttpApiClient;
class Trip;
class UsersRepository;

// Who is signed in: signs in, keeps the user and token (the token sealed) in
// the preferences store, restores them at start-up, signs out, and answers
// the permission questions. Listeners hear of every change of the user.
class SessionService : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString kUserIdKey = QStringLiteral("kovalta_session_user_id");
    static inline const QString kUserJsonKey = QStringLiteral("kovalta_session_user_json");
    static inline const QString kTokenKey = QStringLiteral("kovalta_session_jwt_token");

    SessionService(UsersRepository* usersRepository, HttpApiClient* apiClient, QObject* parent = nullptr);

    // Throws StateError when nobody is signed in.
    const User& currentUser() const;
    bool hasCurrentUser() const { return _currentUser.has_value(); }
    bool isOfflineSession() const { return _isOfflineSession; }
    // True from the moment the server rejected the signed-in user's token until the next sign-in.
    bool sessionExpired() const { return _sessionExpired; }
    HttpApiClient* apiClient() const { return _apiClient; }
    UsersRepository* usersRepository() const { return _usersRepository; }
    void setApiClient(HttpApiClient* client);

    QCoro::Task<std::optional<User>> authenticate(QString usernameOrEmail, QString password);
    QCoro::Task<bool> restorePersistedSession(HttpApiClient* client);
    QCoro::Task<> logout();
    QCoro::Task<> refreshCurrentUser();
    QCoro::Task<bool> switchUser(User user);

    bool canManageUsers() const;
    bool canAudit() const;
    bool canReopenTrips() const;
    bool isOwner(const Trip& trip) const;

private:
    QCoro::Task<> _persistSession(User user, std::optional<QString> token);
    QCoro::Task<> _clearPersistedSession();
    void _setUser(std::optional<User> user, bool offline);
    // Ends a session the server rejected: storage and token cleared, nobody signed in.
    QCoro::Task<bool> _rejectStoredSession();
    std::optional<User> _userFromStoredCopy(const QString& json) const;
    // A request of the signed-in user answered 401: signed out, the user's caches and outbox kept.
    void _onTokenRejected(const QString& token);
    QCoro::Task<> _expire();

    UsersRepository* _usersRepository;
    HttpApiClient* _apiClient;
    platform::PreferencesHandle _prefs;
    std::optional<User> _currentUser;
    bool _isOfflineSession = false;
    bool _sessionExpired = false;
    // Bumped by every sign-in and sign-out by hand.
    quint64 _signInEpoch = 0;
};

}  // namespace kovalta
