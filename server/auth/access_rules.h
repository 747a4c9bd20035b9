#pragma once

#include "auth/roles.h"
#include "store/records.h"

namespace kovalta::server {

// Who may see and change what. Every route asks here, with the caller taken
// from the request's token.

// superadmin: everyone; administrador and contador: their company; colaborador: themselves.
bool canSeeUser(const Caller& caller, const UserRecord& user);
// superadmin: everyone; administrador: the non-superadmin users of their company.
bool canManageUser(const Caller& caller, const UserRecord& user);
bool canManageUsers(const Caller& caller);
bool canManageCompanies(const Caller& caller);

// A trip's owner, a contador or administrador of its company, a superadmin.
bool canAccessTrip(const Caller& caller, const QString& ownerId, const std::optional<QString>& tripCompany);
bool canReopenTrips(const Caller& caller);
// contador and administrador, for users of their own company.
bool canAssignTrips(const Caller& caller);

}  // namespace kovalta::server
