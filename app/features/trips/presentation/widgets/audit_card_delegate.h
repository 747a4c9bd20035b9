#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace kovalta {

class AuditTripsModel;

// Paints the audit tray's rows as cards: an owner card (avatar, name, role,
// active trips, chevron) and, while it is open, its trip cards inside it.
class AuditCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCardGap = 10;
    static constexpr int kOwnerHeight = 72;
    static constexpr int kTripHeight = 84;
    static constexpr int kTripGap = 8;

    AuditCardDelegate(const AuditTripsModel* model, std::function<bool(const QModelIndex&)> isOpen,
                      QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintOwner(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintTrip(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    const AuditTripsModel* _model;
    std::function<bool(const QModelIndex&)> _isOpen;
};

}  // namespace kovalta
