/*
 * Stores login sessions by token hash and resolves a hash to its user. create adds a row.
 * activeUser answers only while the session, the user and the user's company are all valid. The
 * remaining methods delete rows by token, by user, by company or by expiry.
 */
#include "store/sessions_store.h"

#include "store/database.h"

namespace kovalta::server {

void SessionsStore::create(const QString& tokenHash, const QString& userId, const QString& createdAt,
                           const QString& expiresAt) {
    _db.execute(
        QStringLiteral("INSERT INTO sesiones (token_hash, usuario_id, created_at, expires_at) VALUES (?, ?, ?, ?)"),
        {tokenHash, userId, createdAt, expiresAt});
}

// Expiry is a text comparison, so now must use the same format as expires_at. The LEFT JOIN lets
// users without a company pass through e.id IS NULL.
std::optional<UserRecord> SessionsStore::activeUser(const QString& tokenHash, const QString& now) {
    const auto row = _db.selectOne(
        QStringLiteral("SELECT u.id, u.empresa_id, u.nombre, u.rol FROM sesiones s "
                       "JOIN usuarios u ON u.id = s.usuario_id LEFT JOIN empresas e ON e.id = u.empresa_id "
                       "WHERE s.token_hash = ? AND s.expires_at > ? AND u.activo = 1 "
                       "AND (e.id IS NULL OR e.estatus = 'activo')"),
        {tokenHash, now});
    if (!row) return std::nullopt;
    UserRecord user;
    user.id = row->text("id");
    user.empresaId = row->optionalText("empresa_id");
    user.nombre = row->text("nombre");
    // An unrecognized role name falls back to Colaborador.
    user.rol = roleFromName(row->text("rol")).value_or(Role::Colaborador);
    return user;
}

void SessionsStore::endToken(const QString& tokenHash) {
    _db.execute(QStringLiteral("DELETE FROM sesiones WHERE token_hash = ?"), {tokenHash});
}

void SessionsStore::endForUser(const QString& userId) {
    _db.execute(QStringLiteral("DELETE FROM sesiones WHERE usuario_id = ?"), {userId});
}

void SessionsStore::endForCompany(const QString& empresaId) {
    _db.execute(
        QStringLiteral("DELETE FROM sesiones WHERE usuario_id IN (SELECT id FROM usuarios WHERE empresa_id = ?)"),
        {empresaId});
}

// Uses <= where activeUser uses >, so a session expiring exactly at now is both rejected and
// purged.
void SessionsStore::purgeExpired(const QString& now) {
    _db.execute(QStringLiteral("DELETE FROM sesiones WHERE expires_at <= ?"), {now});
}

}  // namespace kovalta::server
