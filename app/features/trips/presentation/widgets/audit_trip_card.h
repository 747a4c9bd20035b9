#pragma once

#include "core/widgets/card_button.h"
#include "records/trip.h"

#include <QList>

#include <optional>

namespace kovalta {

struct Pill;

// One trip inside its owner's card in the audit tray: status disc, name,
// code, budget and dates, and its chips (status, cancelled invoices). Clicking
// it (or Enter, Space, a screen reader's press) opens the trip; screen readers
// hear the trip's name and its count of cancelled invoices.
class AuditTripCard : public CardButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 84;

    explicit AuditTripCard(QWidget* parent = nullptr);

    // own: a trip of the signed-in user.
    void setTrip(const Trip& trip, bool own);
    const Trip& trip() const { return *_trip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines beside the status disc, top to bottom, between `left` and `right`.
    void _paintLines(QPainter& painter, int left, int right) const;
    // The chips on the last line, left to right.
    QList<Pill> _chips() const;
    bool _isActive() const;

    std::optional<Trip> _trip;
    bool _own = false;
};

}  // namespace kovalta
