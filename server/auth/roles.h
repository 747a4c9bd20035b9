#pragma once

#include <QString>
#include <optional>

namespace kovalta::server {

enum class Role { Colaborador, Contador, Administrador, Superadmin };

QString roleName(Role role);
// Stored names only; anything else is nothing.
std::optional<Role> roleFromName(const QString& name);

// The signed-in user a request acts for, read from its token.
struct Caller {
    QString userId;
    Role role = Role::Colaborador;
    std::optional<QString> empresaId;
    QString nombre;

    bool isSuperadmin() const { return role == Role::Superadmin; }
    bool belongsTo(const std::optional<QString>& company) const {
        return empresaId.has_value() && company.has_value() && *empresaId == *company;
    }
};

}  // namespace kovalta::server
