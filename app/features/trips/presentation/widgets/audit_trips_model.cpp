/*
 * Exposes the audit tray's owner groups as a two-level Qt item model that tells the levels apart
 * by each index's internal id: 0 for an owner row, and the owner's row plus one for a trip row.
 * index() and parent() build and decode that id. groupAt and tripAt use it to find the record
 * behind an index, and rowCount, data, isLastTrip and indexOf all rely on that lookup. setGroups
 * replaces the whole list inside a model reset, so views drop every index taken before it.
 */
#include "features/trips/presentation/widgets/audit_trips_model.h"

namespace kovalta {

namespace {
// Owner rows carry 0; trip rows their owner's row + 1.
constexpr quintptr kOwnerRow = 0;
}  // namespace

// Only a count of exactly 1 takes the singular; 0 gives "0 activos".
QString activeTripsText(qsizetype count) {
    return count == 1 ? QStringLiteral("1 activo") : QStringLiteral("%1 activos").arg(count);
}

void AuditTripsModel::setGroups(QList<AuditUserGroup> groups, QString signedInUserId) {
    beginResetModel();
    _groups = std::move(groups);
    _signedInUserId = std::move(signedInUserId);
    endResetModel();
}

const AuditUserGroup* AuditTripsModel::groupAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() != kOwnerRow) return nullptr;
    return &_groups[index.row()];
}

const Trip* AuditTripsModel::tripAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kOwnerRow) return nullptr;
    // The id names the group and the row names the trip within it: id 3 with row 1 is allTrips[1]
    // of group 2.
    return &_groups[static_cast<qsizetype>(index.internalId() - 1)].allTrips[index.row()];
}

bool AuditTripsModel::isLastTrip(const QModelIndex& index) const {
    // False for owner rows and invalid indexes because tripAt returns null first; otherwise the
    // row must be the final position in its group's allTrips.
    return tripAt(index) && index.row() == _groups[static_cast<qsizetype>(index.internalId() - 1)].allTrips.size() - 1;
}

// Walks owners in order and checks each owner before its trips, returning the first match; the
// cost grows with the total number of rows.
QModelIndex AuditTripsModel::indexOf(const QString& identifier) const {
    for (int g = 0; g < _groups.size(); ++g) {
        const QModelIndex owner = index(g, 0);
        if (data(owner, IdentifierRole).toString() == identifier) return owner;
        for (int t = 0; t < _groups[g].allTrips.size(); ++t) {
            const QModelIndex trip = index(t, 0, owner);
            if (data(trip, IdentifierRole).toString() == identifier) return trip;
        }
    }
    return {};
}

QModelIndex AuditTripsModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // Top-level rows are owners, tagged with id 0; a row past the last group is invalid.
    if (!parent.isValid()) return row < _groups.size() ? createIndex(row, 0, kOwnerRow) : QModelIndex();
    // Only owner rows have children, so a trip index as parent, or a row past the group's trips,
    // yields an invalid index.
    if (parent.internalId() != kOwnerRow || row >= _groups[parent.row()].allTrips.size()) return {};
    // A trip under owner row 2 carries id 3, which keeps 0 free for owners.
    return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex AuditTripsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kOwnerRow) return {};
    // Decodes the owner from the id: id 3 gives owner row 2.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kOwnerRow);
}

int AuditTripsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(_groups.size());
    // Trip rows are leaves.
    if (parent.internalId() != kOwnerRow) return 0;
    return static_cast<int>(_groups[parent.row()].allTrips.size());
}

int AuditTripsModel::columnCount(const QModelIndex&) const { return 1; }

QVariant AuditTripsModel::data(const QModelIndex& index, int role) const {
    if (const AuditUserGroup* group = groupAt(index)) {
        switch (role) {
        case Qt::DisplayRole: return group->user.nombre();
        case Qt::AccessibleTextRole:
            // The spoken count uses activeTrips while the children listed are allTrips, so the two
            // numbers can differ; for example "{name}, 2 activos".
            return QStringLiteral("%1, %2").arg(group->user.nombre(), activeTripsText(group->activeTrips.size()));
        case IdentifierRole: return QStringLiteral("audit_user_header_") + group->user.id();
        default: return {};
        }
    }
    if (const Trip* trip = tripAt(index)) {
        switch (role) {
        case Qt::DisplayRole:
        // A trip is shown and spoken by its name alone.
        case Qt::AccessibleTextRole: return trip->nombre();
        case IdentifierRole: return QStringLiteral("audit_trip_card_") + trip->id();
        default: return {};
        }
    }
    return {};
}

}  // namespace kovalta
