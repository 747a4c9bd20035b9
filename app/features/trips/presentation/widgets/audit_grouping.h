#pragma once

#include "records/user.h"
#include "records/trip.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace kovalta {

// One owner of trips in the audit tray.
struct AuditUserGroup {
    QList<Trip> activeTrips;  // the owner's active trips, whatever is shown
    QList<Trip> allTrips;     // the ones shown: within the status filter and the search
    User user;
};

// Which trips the audit tray shows.
enum class AuditStatusFilter { activeOnly = 0, all = 1, closed = 2 };

// Every loaded user by id, plus a stand-in for each trip owner that is not
// among them (the signed-in user's own name and role when it is them).
QHash<QString, User> auditUsersMap(const QList<Trip>& trips, const QList<User>& users,
                                   const std::optional<User>& signedIn);

// Trips grouped by owner (groups in the order of their first trip), filtered
// by status, by the search text and, when asked, to those with cancelled
// invoices; owners with more active trips first, then by name regardless of
// case. Owners with nothing to show are left out.
QList<AuditUserGroup> groupAuditTrips(const QList<Trip>& trips, const QHash<QString, User>& usersById,
                                      AuditStatusFilter filter, const QString& searchQuery,
                                      bool onlyWithCancelledInvoices = false);

// "1 activo", "3 activos".
QString activeTripsText(qsizetype count);

}  // namespace kovalta
