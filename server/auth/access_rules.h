#pragma once

#include "auth/roles.h"
#include "store/records.h"

namespace kovalta::server {

// Who may see and change what. Every route asks here, with the caller taken
// from the request's token.

// Tenancy, the one rule for which records a caller reaches: a superadmin
// everyone's; an administrador or contador of a company that company's;
// anyone else only their own. Lists are bounded by it, single records checked with it.
struct Reach {
    std::optional<QString> empresaId;  // only this company's records
    std::optional<QString> usuarioId;  // only this user's records
};
Reach reachOf(const Caller& caller);
// A record owned by `ownerId` (users own themselves) in `company`.
bool reaches(const Caller& caller, const QString& ownerId, const std::optional<QString>& company);

bool canSeeUser(const Caller& caller, const UserRecord& user);
// superadmin: everyone; administrador: the non-superadmin users of their company.
bool canManageUser(const Caller& caller, const UserRecord& user);
bool canManageUsers(const Caller& caller);
bool canManageCompanies(const Caller& caller);

bool canAccessTrip(const Caller& caller, const QString& ownerId, const std::optional<QString>& tripCompany);
bool canReopenTrips(const Caller& caller);
// contador and administrador, for users of their own company.
bool canAssignTrips(const Caller& caller);

}  // namespace kovalta::server
