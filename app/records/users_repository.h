#pragma once

#include "records/user.h"

#include <QList>
#include <QCoroTask>

#include <optional>

namespace kovalta {

// People of the signed-in user's company: the interface every part of the
// client reads them through; the server-backed one lives with the users feature.
class UsersRepository {
public:
    virtual ~UsersRepository() = default;
    // None for wrong credentials; other failures are raised.
    virtual QCoro::Task<std::optional<User>> authenticate(QString usernameOrEmail, QString password) = 0;
    virtual QCoro::Task<bool> validatePassword(QString userId, QString password) = 0;
    virtual QCoro::Task<QList<User>> getUsers(bool includeInactive = false) = 0;
    virtual QCoro::Task<std::optional<User>> getUserById(QString userId) = 0;
    virtual QCoro::Task<> createUser(User user) = 0;
    virtual QCoro::Task<> updateUser(User user) = 0;
    virtual QCoro::Task<> deleteUser(QString userId) = 0;
};

}  // namespace kovalta
