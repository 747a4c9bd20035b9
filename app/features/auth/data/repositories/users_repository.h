/*
 * Defines the abstract users interface, where every operation is a coroutine task the caller
 * awaits, together with a server-backed implementation that forwards to an HttpApiClient. getUsers
 * leaves out inactive people unless asked to include them. authenticate separates wrong
 * credentials, returned as none, from other failures, which are raised.
 */
#pragma once

#include "features/auth/domain/models/user.h"

#include <QList>
#include <QCoroTask>

#include <optional>

namespace kovalta {

class HttpApiClient;

// People of the signed-in user's company, over the server.
class UsersRepository {
public:
    // The destructor is virtual so that deleting a repository through this base also runs the
    // derived destructor.
    virtual ~UsersRepository() = default;
    // None for wrong credentials; other failures are raised.
    virtual QCoro::Task<std::optional<User>> authenticate(QString usernameOrEmail, QString password) = 0;
    // True when the password signs the given user in. In the server version every failure,
    // including network errors, becomes false.
    virtual QCoro::Task<bool> validatePassword(QString userId, QString password) = 0;
    // By default only active people are returned.
    virtual QCoro::Task<QList<User>> getUsers(bool includeInactive = false) = 0;
    virtual QCoro::Task<std::optional<User>> getUserById(QString userId) = 0;
    virtual QCoro::Task<> createUser(User user) = 0;
    virtual QCoro::Task<> updateUser(User user) = 0;
    virtual QCoro::Task<> deleteUser(QString userId) = 0;
};

class HttpUsersRepository : public UsersRepository {
public:
    static constexpr const char* kInitialPasswordSetting = "KOVALTA_INITIAL_USER_PASSWORD";

    explicit HttpUsersRepository(HttpApiClient* apiClient) : _api(apiClient) {}

    QCoro::Task<std::optional<User>> authenticate(QString usernameOrEmail, QString password) override;
    QCoro::Task<bool> validatePassword(QString userId, QString password) override;
    QCoro::Task<QList<User>> getUsers(bool includeInactive = false) override;
    QCoro::Task<std::optional<User>> getUserById(QString userId) override;
    QCoro::Task<> createUser(User user) override;
    QCoro::Task<> updateUser(User user) override;
    QCoro::Task<> deleteUser(QString userId) override;

    // The user body in the server's key order; "password" as given.
    static QJsonObject userBody(const User& user, const std::optional<QString>& password);

private:
    HttpApiClient* _api;
};

}  // namespace kovalta
