/*
 * Implements the users repository as calls to the server's /api/v1 auth and users endpoints
 * through a shared HttpApiClient. Sign-in and password checks post the same login body, and a
 * returned token is stored on the client for later calls. The user list is always read whole, and
 * a lookup by id fetches every user, inactive ones included, then searches the list. Create and
 * update build their bodies from the user's field table.
 */
#include "features/auth/data/repositories/http_users_repository.h"

#include "core/common/errors.h"
#include "core/common/field_table.h"
#include "core/common/url_path.h"
#include "core/network/http_api_client.h"
#include "core/network/request_outcome.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kovalta {

namespace {

QJsonObject loginBody(const QString& name, const QString& password) {
    return QJsonObject{{QStringLiteral("username_or_email"), name}, {QStringLiteral("password"), password}};
}

// Wrong credentials are recognised from the lower-cased error text alone, so any message
// containing 401 counts.
bool isWrongCredentials(const std::exception& e) {
    const QString text = errorText(e).toLower();
    return text.contains(QStringLiteral("credenciales incorrectas")) || text.contains(QStringLiteral("401")) ||
           text.contains(QStringLiteral("unauthorized"));
}
}  // namespace

QJsonObject HttpUsersRepository::userBody(const User& u, const std::optional<QString>& password) {
    UserFields fields = u.fields();
    fields.password = password;
    return User::fieldTable().body(fields);
}

QCoro::Task<std::optional<User>> HttpUsersRepository::authenticate(QString usernameOrEmail, QString password) {
    try {
        const QJsonValue answer = co_await _api->postSignIn(
            QStringLiteral("/api/v1/auth/login"), loginBody(usernameOrEmail.trimmed().toLower(), password.trimmed()));
        const QJsonObject object = answer.toObject();
        // An answer lacking either token or user is treated like wrong credentials and stores no
        // token.
        if (!answer.isObject() || !object.contains(QStringLiteral("token")) || !object.contains(QStringLiteral("user")))
            co_return std::nullopt;
        const User user = User::fromJson(object.value(QStringLiteral("user")).toObject());
        _api->token = object.value(QStringLiteral("token")).toString();
        co_return user;
    } catch (const std::exception& e) {
        if (isWrongCredentials(e)) co_return std::nullopt;
        // Other errors, such as network failures, reach the caller unchanged.
        throw;
    }
}

QCoro::Task<bool> HttpUsersRepository::validatePassword(QString userId, QString password) {
    const auto user = co_await getUserById(userId);
    if (!user) co_return false;
    try {
        const QJsonValue answer =
            co_await _api->postSignIn(QStringLiteral("/api/v1/auth/login"), loginBody(user->email(), password));
        if (!answer.isObject() || !answer.toObject().contains(QStringLiteral("token"))) co_return false;
        _api->token = answer.toObject().value(QStringLiteral("token")).toString();
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<QList<User>> HttpUsersRepository::getUsers(bool includeInactive) {
    QJsonObject query;
    query.insert(QStringLiteral("include_inactive"), includeInactive);
    const QJsonValue answer = co_await _api->get(QStringLiteral("/api/v1/users"), query);
    QList<User> users;
    // A non-array answer yields an empty list, but a single non-object element fails the whole
    // read.
    if (!answer.isArray()) co_return users;
    for (const QJsonValue& element : answer.toArray()) {
        if (!element.isObject()) throw FormatError(QString::fromUtf8("Usuario con formato inesperado"));
        users.append(User::fromJson(element.toObject()));
    }
    co_return users;
}

QCoro::Task<std::optional<User>> HttpUsersRepository::getUserById(QString userId) {
    const auto users = co_await getUsers(true);
    for (const User& user : users)
        if (user.id() == userId) co_return user;
    co_return std::nullopt;
}

QCoro::Task<> HttpUsersRepository::createUser(User user) {
    std::optional<QString> password = user.password();
    if (!password) {
        // A record without a password gets the installation's initial one, when set.
        const QString initial = qEnvironmentVariable(kInitialPasswordSetting);
        // An empty environment value counts as unset, so the body's password stays absent.
        if (!initial.isEmpty()) password = initial;
    }
    // A retry of the same form sends the same id: a lost answer does not make a second account.
    co_await _api->post(QStringLiteral("/api/v1/users"), userBody(user, password), idempotencyKey(user.id()));
}

QCoro::Task<> HttpUsersRepository::updateUser(User user) {
    QJsonObject body = userBody(user, user.password());
    // Only updates add the activo flag; the body built by createUser does not carry it.
    body.insert(QStringLiteral("activo"), user.activo());
    co_await _api->put(QStringLiteral("/api/v1/users/") + urlPathSegment(user.id()), body);
}

QCoro::Task<> HttpUsersRepository::deleteUser(QString userId) {
    co_await _api->deleteResource(QStringLiteral("/api/v1/users/") + urlPathSegment(userId));
}

}  // namespace kovalta
