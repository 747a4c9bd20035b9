#pragma once

#include "core/widgets/lazy_list_view.h"
#include "features/trips/presentation/widgets/audit_grouping.h"

namespace kovalta {

// The audit tray's owners, each a card whose head opens it onto the owner's
// trips. Heads and trip cards are items of the list, built only in sight; the
// list draws the open cards' outline behind them.
class AuditListView : public LazyListView {
    Q_OBJECT
public:
    explicit AuditListView(QWidget* parent = nullptr);

    // open: whether each group shows its trips, in the groups' order.
    void setGroups(QList<AuditUserGroup> groups, QString signedInUserId, QList<bool> open);
    void setOpen(QList<bool> open);
    const QList<AuditUserGroup>& groups() const { return _groups; }
    // The index of the item named `name` ("audit_user_header_{id}" or
    // "audit_trip_card_{id}"); -1 when it is not listed.
    int indexOf(const QString& name) const;

Q_SIGNALS:
    void ownerClicked(const QString& userId);
    void tripClicked(const Trip& trip);

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // An item: a group's head (trip < 0) or one of its trips.
    struct Entry {
        int group;
        int trip;
    };
    void _list();
    Arrangement _arrange(int width);
    QString _name(int index) const;

    QList<AuditUserGroup> _groups;
    QString _signedInUserId;
    QList<bool> _open;
    QList<Entry> _entries;
    // Where each open card is drawn, in the content.
    QList<QRect> _openCards;
};

}  // namespace kovalta
