#include "auth/access_rules.h"

namespace kovalta::server {

namespace {

bool companyWide(const Caller& caller) {
    return caller.role == Role::Administrador || caller.role == Role::Contador;
}

}  // namespace

bool canSeeUser(const Caller& caller, const UserRecord& user) {
    if (caller.isSuperadmin() || caller.userId == user.id) return true;
    return companyWide(caller) && caller.belongsTo(user.empresaId);
}

bool canManageUser(const Caller& caller, const UserRecord& user) {
    if (caller.isSuperadmin()) return true;
    return caller.role == Role::Administrador && caller.belongsTo(user.empresaId) && user.rol != Role::Superadmin;
}

bool canManageUsers(const Caller& caller) {
    return caller.isSuperadmin() || (caller.role == Role::Administrador && caller.empresaId.has_value());
}

bool canManageCompanies(const Caller& caller) { return caller.isSuperadmin(); }

bool canAccessTrip(const Caller& caller, const QString& ownerId, const std::optional<QString>& tripCompany) {
    if (caller.isSuperadmin() || caller.userId == ownerId) return true;
    return companyWide(caller) && caller.belongsTo(tripCompany);
}

bool canReopenTrips(const Caller& caller) {
    return caller.isSuperadmin() || caller.role == Role::Administrador;
}

bool canAssignTrips(const Caller& caller) { return companyWide(caller) && caller.empresaId.has_value(); }

}  // namespace kovalta::server
