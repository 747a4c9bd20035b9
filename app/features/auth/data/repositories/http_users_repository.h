/*
 * Declares the server-backed users repository. It holds the API client pointer it is given, never
 * deletes it, and exposes userBody so the same request body can be built elsewhere.
 */
#pragma once

#include "records/users_repository.h"

#include <QList>
#include <QCoroTask>

#include <optional>

namespace kovalta {

class HttpApiClient;

// The users repository over the server.
class HttpUsersRepository : public UsersRepository {
public:
    // This names the environment variable that createUser reads for a password when the user has
    // none.
    static constexpr const char* kInitialPasswordSetting = "KOVALTA_INITIAL_USER_PASSWORD";

    // The client must outlive the repository, and sign-in writes its token field.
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
