#pragma once

#include "features/trips/presentation/widgets/audit_grouping.h"

#include <QAbstractItemModel>

namespace kovalta {

// The audit tray as a two-level tree: one row per owner, their shown trips below.
class AuditTripsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The identifier of a row: "audit_user_header_{id}" or "audit_trip_card_{id}".
    static constexpr int IdentifierRole = Qt::UserRole + 1;

    using QAbstractItemModel::QAbstractItemModel;

    void setGroups(QList<AuditUserGroup> groups, QString signedInUserId);
    const QList<AuditUserGroup>& groups() const { return _groups; }
    const QString& signedInUserId() const { return _signedInUserId; }

    // Null for a trip row / an owner row.
    const AuditUserGroup* groupAt(const QModelIndex& index) const;
    const Trip* tripAt(const QModelIndex& index) const;
    bool isLastTrip(const QModelIndex& index) const;
    // The row whose identifier is `identifier`; invalid when none.
    QModelIndex indexOf(const QString& identifier) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<AuditUserGroup> _groups;
    QString _signedInUserId;
};

// "1 activo", "3 activos".
QString activeTripsText(qsizetype count);

}  // namespace kovalta
