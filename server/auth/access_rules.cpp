/*
 * Implements the permission checks on one tenancy rule: reachOf turns a caller into a bound on
 * records, and reaches applies that bound to one record's owner and company. The can* functions
 * either wrap reaches or test role and company directly.
 */
#include "auth/access_rules.h"

namespace kovalta::server {

namespace {

bool companyWide(const Caller& caller) { return caller.role == Role::Administrador || caller.role == Role::Contador; }

}  // namespace

Reach reachOf(const Caller& caller) {
    if (caller.isSuperadmin()) return {};
    // An administrador or contador without a company falls through to the own-records bound.
    if (companyWide(caller) && caller.empresaId) return {caller.empresaId, std::nullopt};
    return {std::nullopt, caller.userId};
}

bool reaches(const Caller& caller, const QString& ownerId, const std::optional<QString>& company) {
    if (ownerId == caller.userId) return true;
    const Reach reach = reachOf(caller);
    // Ownership passes first. Otherwise, for example, a contador of company A reaches another
    // user's record in A, but not one in B or one with no company.
    return !reach.usuarioId && (!reach.empresaId || reach.empresaId == company);
}

bool canSeeUser(const Caller& caller, const UserRecord& user) { return reaches(caller, user.id, user.empresaId); }

bool canManageUser(const Caller& caller, const UserRecord& user) {
    if (caller.isSuperadmin()) return true;
    return caller.role == Role::Administrador && caller.belongsTo(user.empresaId) && user.rol != Role::Superadmin;
}

bool canManageUsers(const Caller& caller) {
    return caller.isSuperadmin() || (caller.role == Role::Administrador && caller.empresaId.has_value());
}

bool canManageCompanies(const Caller& caller) { return caller.isSuperadmin(); }

bool canAccessTrip(const Caller& caller, const QString& ownerId, const std::optional<QString>& tripCompany) {
    return reaches(caller, ownerId, tripCompany);
}

bool canReopenTrips(const Caller& caller) { return caller.isSuperadmin() || caller.role == Role::Administrador; }

bool canAssignTrips(const Caller& caller) { return companyWide(caller) && caller.empresaId.has_value(); }

}  // namespace kovalta::server
