#include "auth/sign_in.h"

#include <QDateTime>
#include <cmath>

#include "auth/accounts.h"
#include "auth/passwords.h"
#include "core/api_error.h"
#include "core/clock.h"
#include "core/random_ids.h"
#include "context/server_context.h"

namespace kovalta::server {

namespace {

constexpr int kAddressFailureFactor = 10;  // one address may mistype for many people

std::optional<UserRecord> findAccount(UsersStore& users, const QString& name) {
    if (name.contains(u'@')) return users.findByEmail(name);
    auto matches = users.findByUserName(name);
    if (matches.size() == 1) return matches.front();
    return std::nullopt;
}

void refuseWhileLocked(LoginAttemptsStore& attempts, const QStringList& keys) {
    const QString now = nowIso();
    for (const QString& key : keys) {
        const auto until = attempts.lockedUntil(key, now);
        if (!until) continue;
        const qint64 seconds = std::max<qint64>(
            1, QDateTime::currentDateTimeUtc().secsTo(QDateTime::fromString(*until, Qt::ISODateWithMs)));
        const qint64 minutes = (seconds + 59) / 60;
        throw ApiError(429, QStringLiteral("Demasiados intentos fallidos. Intenta de nuevo en %1 minuto%2.")
                                .arg(minutes)
                                .arg(minutes == 1 ? QString() : QStringLiteral("s")))
            .withHeader("Retry-After", std::to_string(seconds));
    }
}

}  // namespace

SignInResult signIn(ServerContext& server, const QString& rawName, const QString& rawPassword,
                    const QString& clientAddress) {
    const QString name = rawName.trimmed().toLower();
    if (name.isEmpty()) throw badRequest(QStringLiteral("Indica tu correo electrónico o nombre de usuario."));
    const QString password = Accounts::normalisePassword(rawPassword);

    const auto account = findAccount(server.users, name);
    const QString accountKey = QStringLiteral("cuenta:") + (account ? emailKey(account->email) : name);
    const QString addressKey = QStringLiteral("ip:") + clientAddress;
    refuseWhileLocked(server.loginAttempts, {accountKey, addressKey});

    const bool valid = account ? server.passwords.verify(account->passwordHash, password)
                               : (server.passwords.verifyNothing(password), false);
    if (!valid) {
        const qint64 window = server.config.loginLockMinutes * 60LL;
        server.loginAttempts.recordFailure(accountKey, server.config.loginMaxFailures, window, window);
        server.loginAttempts.recordFailure(addressKey, server.config.loginMaxFailures * kAddressFailureFactor, window,
                                           window);
        throw unauthorized(QStringLiteral("Credenciales incorrectas"));
    }
    server.loginAttempts.clear(accountKey);

    const UserRecord& user = *account;
    if (!user.activo)
        throw forbidden(QStringLiteral("Tu usuario está desactivado. Contacta al administrador de tu empresa."));
    if (user.empresaEstatus && *user.empresaEstatus != QLatin1String(kCompanyActive))
        throw forbidden(QStringLiteral("La empresa %1 está suspendida. Contacta al administrador del servicio.")
                            .arg(user.empresaNombre.value_or(QString())));

    if (server.passwords.needsRehash(user.passwordHash))
        server.users.setPasswordHash(user.id, server.passwords.hash(password));

    SignInResult result{newSessionToken(), isoAfterSeconds(server.config.sessionHours * 3600LL), user};
    const QString now = nowIso();
    server.sessions.purgeExpired(now);
    server.sessions.create(hashToken(result.token), user.id, now, result.expiresAt);
    return result;
}

}  // namespace kovalta::server
