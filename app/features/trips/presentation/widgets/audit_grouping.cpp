/*
 * Builds the audit tray's data: a map with a user for every trip owner, and the owner groups the
 * list shows. groupAuditTrips buckets trips by owner in first-seen order and skips owners missing
 * from the map. It filters each owner's trips by status, cancelled invoices and search, and sorts
 * the groups that remain. Building the map with auditUsersMap first gives every owner an entry, so
 * no owner is skipped for lack of a user.
 */
#include "features/trips/presentation/widgets/audit_grouping.h"

#include "core/platform/platform.h"

#include <algorithm>

namespace kovalta {

namespace {

const QString kPlaceholderEmail = QStringLiteral("usuario.no.disponible@kovalta.local");

User placeholderUser(const QString& id, const std::optional<User>& signedIn) {
    const bool isSignedIn = signedIn && signedIn->id() == id;
    UserFields f;
    f.id = id;
    f.nombre = isSignedIn ? signedIn->nombre() : QStringLiteral("Usuario #") + id.left(8);
    f.email = kPlaceholderEmail;
    f.rol = isSignedIn ? signedIn->rol() : UserRole(UserRole::colaborador);
    f.createdAt = f.updatedAt = platform::now();
    return User::create(f);
}

// Absent text never matches, and the query must already be lower-case.
bool contains(const std::optional<QString>& text, const QString& lowerQuery) {
    return text && text->toLower().contains(lowerQuery);
}

}  // namespace

QString activeTripsText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 activo") : QStringLiteral("%1 activos").arg(count);
}

QHash<QString, User> auditUsersMap(const QList<Trip>& trips, const QList<User>& users,
                                   const std::optional<User>& signedIn) {
    QHash<QString, User> byId;
    byId.reserve(users.size());
    for (const User& u : users) byId.insert(u.id(), u);
    for (const Trip& t : trips)
        if (!byId.contains(t.usuarioId())) byId.insert(t.usuarioId(), placeholderUser(t.usuarioId(), signedIn));
    return byId;
}

QList<AuditUserGroup> groupAuditTrips(const QList<Trip>& trips, const QHash<QString, User>& usersById,
                                      AuditStatusFilter filter, const QString& searchQuery,
                                      bool onlyWithCancelledInvoices) {
    QList<QString> order;
    QHash<QString, QList<const Trip*>> byOwner;
    // The stored pointers point into `trips` and are used only while this call runs.
    for (const Trip& t : trips) {
        auto it = byOwner.find(t.usuarioId());
        if (it == byOwner.end()) {
            order << t.usuarioId();
            it = byOwner.insert(t.usuarioId(), {});
        }
        it->append(&t);
    }

    const QString q = searchQuery.toLower();
    QList<AuditUserGroup> groups;
    for (const QString& ownerId : order) {
        const auto owner = usersById.constFind(ownerId);
        if (owner == usersById.constEnd()) continue;
        const User& user = *owner;
        // An empty query matches everyone. When the owner matches, every trip inside the filters
        // is shown; otherwise only trips whose name, code or notes contain the query.
        const bool userMatches = q.isEmpty() || user.nombre().toLower().contains(q) ||
                                 user.email().toLower().contains(q) || contains(user.departamento(), q);
        QList<Trip> active;
        QList<Trip> shown;
        for (const Trip* t : byOwner.value(ownerId)) {
            const bool isActive = t->estatus() == TripStatus::activo;
            // Active trips are collected before any filtering, so the count and the sort reflect
            // the owner's whole load even when the filters hide those trips.
            if (isActive) active << *t;
            const bool inFilter =
                filter == AuditStatusFilter::all ||
                (filter == AuditStatusFilter::activeOnly ? isActive : t->estatus() == TripStatus::cerrado);
            // With activeOnly, only activo trips pass; with closed, only cerrado; with all, every
            // status passes.
            if (!inFilter || (onlyWithCancelledInvoices && t->cfdiCancelados() == 0)) continue;
            if (userMatches || t->nombre().toLower().contains(q) || contains(t->codigo(), q) || contains(t->notas(), q))
                shown << *t;
        }
        if (shown.isEmpty()) continue;
        groups.append(AuditUserGroup{std::move(active), std::move(shown), user});
    }
    // Stable, and by active count first. Example: owners with 3, 1 and 3 active trips become the
    // two with 3, ordered by name ignoring case and following the locale, then the one with 1.
    std::stable_sort(groups.begin(), groups.end(), [](const AuditUserGroup& a, const AuditUserGroup& b) {
        if (a.activeTrips.size() != b.activeTrips.size()) return a.activeTrips.size() > b.activeTrips.size();
        return QString::localeAwareCompare(a.user.nombre().toLower(), b.user.nombre().toLower()) < 0;
    });
    return groups;
}

}  // namespace kovalta
