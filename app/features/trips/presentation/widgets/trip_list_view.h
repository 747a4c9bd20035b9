#pragma once

#include "core/widgets/lazy_list_view.h"
#include "features/trips/presentation/widgets/trip_actions.h"

namespace kovalta {

class SectionHeader;
class TripCard;

// The active and closed trips under their headers, as a grid when the width
// available is over 800 logical pixels and as one column otherwise.
class TripListView : public LazyListView {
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
    bool isGrid() const { return isGridAt(viewport()->width()); }
    int columnCount() const { return columnCountAt(viewport()->width()); }
    // The card of a trip, when it is in sight.
    TripCard* cardFor(const QString& tripId) const;

private:
    static bool isGridAt(int width) { return width > kGridBreakpoint; }
    static int columnCountAt(int width);
    Arrangement _arrange(int width) const;
    const Trip& _tripAt(int index) const;

    QList<Trip> _active, _closed;
    SectionHeader* _headers[2];
};

}  // namespace kovalta
