#pragma once

#include "records/user_role.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kovalta {

namespace fields {
template <class Record>
class FieldTable;
}

struct UserFields {
    QString id{};
    QString nombre{};
    QString email{};
    UserRole rol{};
    // A new password typed in a user form; never present in records read from the server.
    std::optional<QString> password{};
    bool activo = true;
    std::optional<QString> rfc{};
    std::optional<QString> curp{};
    std::optional<QString> telefono{};
    std::optional<QString> whatsapp{};
    std::optional<QString> domicilio{};
    std::optional<QString> puesto{};
    std::optional<QString> departamento{};
    std::optional<QString> sucursal{};
    std::optional<QString> contactoEmergenciaNombre{};
    std::optional<QString> contactoEmergenciaTelefono{};
    std::optional<QString> empresaId{};
    std::optional<QString> empresaNombre{};
    std::optional<QString> empresaRfc{};
    std::optional<QString> empresaEstatus{};
    QDateTime createdAt{};
    QDateTime updatedAt{};

    bool operator==(const UserFields&) const = default;
};

// A person who signs in. Immutable; copies go through the construction checks again.
class User {
public:
    // Throws ArgumentError when id, nombre or email is blank.
    static User create(UserFields fields);
    // Server JSON (snake-case keys); throws FormatError on a bad shape.
    static User fromJson(const QJsonObject& json);
    // The session's stored copy (camel-case keys, snake-case company keys accepted).
    static User fromMap(const QJsonObject& map);
    // The stored copy; never carries a password.
    QJsonObject toMap() const;
    // Every field's keys in server JSON, the stored copy and writes to the server.
    static const fields::FieldTable<UserFields>& fieldTable();

    User copyWith(std::optional<bool> activo, std::optional<QDateTime> updatedAt = std::nullopt) const;

    const UserFields& fields() const { return _f; }
    const QString& id() const { return _f.id; }
    const QString& nombre() const { return _f.nombre; }
    const QString& email() const { return _f.email; }
    UserRole rol() const { return _f.rol; }
    const std::optional<QString>& password() const { return _f.password; }
    bool activo() const { return _f.activo; }
    const std::optional<QString>& rfc() const { return _f.rfc; }
    const std::optional<QString>& curp() const { return _f.curp; }
    const std::optional<QString>& telefono() const { return _f.telefono; }
    const std::optional<QString>& whatsapp() const { return _f.whatsapp; }
    const std::optional<QString>& domicilio() const { return _f.domicilio; }
    const std::optional<QString>& puesto() const { return _f.puesto; }
    const std::optional<QString>& departamento() const { return _f.departamento; }
    const std::optional<QString>& sucursal() const { return _f.sucursal; }
    const std::optional<QString>& contactoEmergenciaNombre() const { return _f.contactoEmergenciaNombre; }
    const std::optional<QString>& contactoEmergenciaTelefono() const { return _f.contactoEmergenciaTelefono; }
    const std::optional<QString>& empresaId() const { return _f.empresaId; }
    const std::optional<QString>& empresaNombre() const { return _f.empresaNombre; }
    const std::optional<QString>& empresaRfc() const { return _f.empresaRfc; }
    const std::optional<QString>& empresaEstatus() const { return _f.empresaEstatus; }
    const QDateTime& createdAt() const { return _f.createdAt; }
    const QDateTime& updatedAt() const { return _f.updatedAt; }

    bool canManageUsers() const { return _f.rol.canManageUsers(); }
    bool canAudit() const { return _f.rol.canAudit(); }
    bool hasPassword() const { return _f.password && !_f.password->isEmpty(); }

    // For logs.
    QString toString() const;

    friend bool operator==(const User& a, const User& b) { return a._f.id == b._f.id; }

private:
    explicit User(UserFields fields) : _f(std::move(fields)) {}
    UserFields _f;
};

inline size_t qHash(const User& user, size_t seed = 0) { return qHash(user.id(), seed); }

}  // namespace kovalta
