#pragma once

#include "features/trips/presentation/widgets/trip_actions.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QRect>

namespace kovalta {

class SectionHeader;
class TripCard;

// The active and closed trips under their headers, as a grid when the width
// available is over 800 logical pixels and as one column otherwise. Only the
// cards in sight (and one row around them) exist as widgets, so long lists
// cost what the screen shows.
class TripListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kGridBreakpoint = 800;
    static constexpr int kMaxColumnWidth = 460;
    static constexpr int kGridGap = 16;
    static constexpr int kTileHeight = 150;
    static constexpr int kListGap = 12;
    // Room under the last card for the floating buttons.
    static constexpr int kBottomPadding = 140;

    TripListView(const MyTripsActions* actions, QWidget* parent = nullptr);

    void setGroups(QList<Trip> active, QList<Trip> closed);
    bool isGrid() const;
    int columnCount() const;
    // The card of a trip, when it is in sight.
    TripCard* cardFor(const QString& tripId) const;
    // Scrolls until the trip's card is in sight.
    void ensureTripVisible(const QString& tripId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Slot {
        int group;  // 0 active, 1 closed
        int index;  // in its group
        QRect rect; // in content coordinates
    };
    void _layout();
    void _place();
    void _onCardFocused(TripCard* card);
    const Trip& _tripOf(const Slot& slot) const { return slot.group == 0 ? _active[slot.index] : _closed[slot.index]; }

    const MyTripsActions* _actions;
    QList<Trip> _active, _closed;
    QList<Slot> _slots;
    QRect _headerRects[2];
    QRect _dividerRect;
    int _contentHeight = 0;
    int _layoutWidth = -1;

    SectionHeader* _headers[2];
    QWidget* _divider;
    QHash<QString, TripCard*> _shown;  // by trip id
    QList<TripCard*> _spare;
};

}  // namespace kovalta
