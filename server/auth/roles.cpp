#include "auth/roles.h"

namespace kovalta::server {

QString roleName(Role role) {
    switch (role) {
    case Role::Colaborador: return QStringLiteral("colaborador");
    case Role::Contador: return QStringLiteral("contador");
    case Role::Administrador: return QStringLiteral("administrador");
    case Role::Superadmin: return QStringLiteral("superadmin");
    }
    return QStringLiteral("colaborador");
}

std::optional<Role> roleFromName(const QString& name) {
    for (Role role : {Role::Colaborador, Role::Contador, Role::Administrador, Role::Superadmin})
        if (name == roleName(role)) return role;
    return std::nullopt;
}

}  // namespace kovalta::server
