/*
 * Reads and writes the usuarios table, joining each user's company on reads. Every read is built
 * by selectUsers plus a WHERE clause passed to query, and converted by fromRow. Only findByEmail
 * and findByUserName also read the password hash. Profile columns come from kUserProfileColumns,
 * and insert, update and fromRow all walk them in that order, so a value's position matches its
 * column. email_clave and nombre_usuario are always derived from the email, and every write except
 * setPasswordHash bumps the users' data version in its transaction.
 */
#include "store/users_store.h"

#include <QStringList>

#include "store/data_versions.h"
#include "store/database.h"

namespace kovalta::server {

namespace {

// A prefix "u." turns columns a, b into "u.a, u.b"; the insert passes an empty prefix to get the
// bare names.
QString profileColumnList(const QString& prefix) {
    QStringList columns;
    for (const char* column : kUserProfileColumns) columns << prefix + QLatin1String(column);
    return columns.join(QStringLiteral(", "));
}

// The password hash is read only where a password is checked.
QString selectUsers(bool withPasswordHash) {
    // Built once. The first arg fills %1 with the profile columns and leaves %2, which the next
    // two lines fill with nothing or with the hash column. The trailing space lets a WHERE clause
    // follow directly.
    static const QString plain =
        QStringLiteral(
            "SELECT u.id, u.empresa_id, u.nombre, u.email, u.rol, u.activo, %1, "
            "u.created_at, u.updated_at, e.nombre AS empresa_nombre, e.rfc AS empresa_rfc, "
            "e.estatus AS empresa_estatus%2 FROM usuarios u LEFT JOIN empresas e ON e.id = u.empresa_id ")
            .arg(profileColumnList(QStringLiteral("u.")));
    static const QString without = plain.arg(QString());
    static const QString with = plain.arg(QStringLiteral(", u.password_hash"));
    return withPasswordHash ? with : without;
}

UserRecord fromRow(const Row& row) {
    UserRecord u;
    u.id = row.text("id");
    u.empresaId = row.optionalText("empresa_id");
    u.nombre = row.text("nombre");
    u.email = row.text("email");
    u.rol = roleFromName(row.text("rol")).value_or(Role::Colaborador);
    u.activo = row.integer("activo") != 0;
    // passwordHash keeps its default value unless the row yields a password_hash value.
    if (const auto hash = row.optionalText("password_hash")) u.passwordHash = *hash;
    // Entry i of profile pairs with column i of kUserProfileColumns.
    for (size_t i = 0; i < kUserProfileColumns.size(); ++i) u.profile[i] = row.optionalText(kUserProfileColumns[i]);
    u.createdAt = row.text("created_at");
    u.updatedAt = row.text("updated_at");
    u.empresaNombre = row.optionalText("empresa_nombre");
    u.empresaRfc = row.optionalText("empresa_rfc");
    u.empresaEstatus = row.optionalText("empresa_estatus");
    return u;
}

QVariant companyOrNull(const std::optional<QString>& id) { return textOrNull(id); }

}  // namespace

QString emailKey(const QString& email) { return email.trimmed().toLower(); }

QString userNameKey(const QString& email) {
    const QString key = emailKey(email);
    const qsizetype at = key.indexOf(u'@');
    return at < 0 ? key : key.left(at);
}

std::vector<UserRecord> UsersStore::query(const QString& where, const QVariantList& params, bool withPasswordHash) {
    std::vector<UserRecord> users;
    for (const Row& row : _db.select(selectUsers(withPasswordHash) + where, params)) users.push_back(fromRow(row));
    return users;
}

std::optional<UserRecord> UsersStore::findById(const QString& id) {
    auto users = query(QStringLiteral("WHERE u.id = ?"), {id});
    if (users.empty()) return std::nullopt;
    return users.front();
}

std::optional<UserRecord> UsersStore::findByEmail(const QString& email) {
    auto users = query(QStringLiteral("WHERE u.email_clave = ?"), {emailKey(email)}, true);
    if (users.empty()) return std::nullopt;
    return users.front();
}

// nombre_usuario is not unique, so several users can match. The input is trimmed and lowercased so
// it matches how the stored key is made.
std::vector<UserRecord> UsersStore::findByUserName(const QString& name) {
    return query(QStringLiteral("WHERE u.nombre_usuario = ?"), {name.trimmed().toLower()}, true);
}

std::vector<UserRecord> UsersStore::list(const UserScope& scope) {
    // One statement per shape of filter, so each stays prepared.
    QStringList conditions;
    QVariantList params;
    if (scope.empresaId) {
        conditions << QStringLiteral("u.empresa_id = ?");
        params << *scope.empresaId;
    }
    if (scope.userId) {
        conditions << QStringLiteral("u.id = ?");
        params << *scope.userId;
    }
    // Inactive users are left out unless includeInactive is set.
    if (!scope.includeInactive) conditions << QStringLiteral("u.activo = 1");
    const QString where =
        conditions.isEmpty() ? QString() : QStringLiteral("WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Sorting by id after name keeps a fixed order among users with the same name.
    return query(where + QStringLiteral(" ORDER BY u.nombre, u.id"), params);
}

// True when a user holds the email's key. With exceptUserId, that user's own row does not count,
// so an update can keep its email.
bool UsersStore::emailTaken(const QString& email, const std::optional<QString>& exceptUserId) {
    const auto row = _db.selectOne(QStringLiteral("SELECT id FROM usuarios WHERE email_clave = ?"), {emailKey(email)});
    return row && (!exceptUserId || row->text("id") != *exceptUserId);
}

void UsersStore::insert(const UserRecord& u) {
    _db.inTransaction([&] {
        QVariantList params{u.id,
                            companyOrNull(u.empresaId),
                            u.nombre,
                            u.email,
                            emailKey(u.email),
                            userNameKey(u.email),
                            roleName(u.rol),
                            u.activo ? 1 : 0,
                            u.passwordHash};
        for (const auto& value : u.profile) params << textOrNull(value);
        params << u.createdAt << u.updatedAt;
        // One placeholder per bound value: three values give "?, ?, ?, ", and chop removes the
        // trailing comma and space.
        QString placeholders = QStringLiteral("?, ").repeated(static_cast<qsizetype>(params.size()));
        placeholders.chop(2);
        _db.execute(
            QStringLiteral("INSERT INTO usuarios (id, empresa_id, nombre, email, email_clave, nombre_usuario, rol, "
                           "activo, password_hash, %1, created_at, updated_at) VALUES (%2)")
                .arg(profileColumnList(QString()), placeholders),
            params);
        DataVersions(_db).bump(DataVersions::users());
    });
}

// params follow the SET order, with profile values in kUserProfileColumns order and the id last
// for the WHERE.
void UsersStore::update(const UserRecord& u) {
    _db.inTransaction([&] {
        QStringList assignments;
        for (const char* column : kUserProfileColumns) assignments << QLatin1String(column) + QStringLiteral(" = ?");
        QVariantList params{companyOrNull(u.empresaId), u.nombre,        u.email,         emailKey(u.email),
                            userNameKey(u.email),       roleName(u.rol), u.activo ? 1 : 0};
        for (const auto& value : u.profile) params << textOrNull(value);
        params << u.updatedAt << u.id;
        _db.execute(QStringLiteral("UPDATE usuarios SET empresa_id = ?, nombre = ?, email = ?, email_clave = ?, "
                                   "nombre_usuario = ?, rol = ?, activo = ?, %1, updated_at = ? "
                                   "WHERE id = ?")
                        .arg(assignments.join(QStringLiteral(", "))),
                    params);
        DataVersions(_db).bump(DataVersions::users());
    });
}

// Runs outside a transaction and bumps no data version; the list queries never select the hash.
void UsersStore::setPasswordHash(const QString& id, const QString& hash) {
    _db.execute(QStringLiteral("UPDATE usuarios SET password_hash = ? WHERE id = ?"), {hash, id});
}

void UsersStore::remove(const QString& id) {
    _db.inTransaction([&] {
        _db.execute(QStringLiteral("DELETE FROM usuarios WHERE id = ?"), {id});
        DataVersions(_db).bump(DataVersions::users());
    });
}

// An existence check only: LIMIT 1 stops at the first trip the user owns.
bool UsersStore::ownsTrips(const QString& id) {
    return _db.selectOne(QStringLiteral("SELECT 1 AS x FROM viajes WHERE usuario_id = ? LIMIT 1"), {id}).has_value();
}

}  // namespace kovalta::server
