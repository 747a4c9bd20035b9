/*
 * Feeds LazyListView the layout of the my trips list. The constructor passes it _arrange, plus row
 * callbacks that create TripCards, fill them from a flat index and key them by trip id. A flat
 * index covers the active trips first and then the closed ones, and _tripAt and _arrange must keep
 * that same order. The two headers and the divider are fixed widgets whose rectangles _arrange
 * fills in the order of the Fixed enum.
 */
#include "features/trips/presentation/widgets/trip_list_view.h"

#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/section_header.h"
#include "features/trips/presentation/widgets/trip_card.h"

#include <QFrame>

namespace kovalta {

namespace {
constexpr int kHeaderHeight = 32;
constexpr int kHeaderGap = 12;
constexpr int kDividerSpace = 16;
constexpr int kGroupGap = 8;
// The fixed widgets, in the order of the arrangement's fixed rectangles.
enum Fixed { ActiveHeader, ClosedHeader, Divider, FixedCount };
}  // namespace

TripListView::TripListView(const MyTripsActions* actions, QWidget* parent)
    : LazyListView([this](int width, int) { return _arrange(width); },
                   Rows{[actions](QWidget* host, int) -> QWidget* { return new TripCard(actions, host); },
                        [this](QWidget* card, int index) { static_cast<TripCard*>(card)->setTrip(_tripAt(index)); },
                        [this](int index) { return _tripAt(index).id(); }},
                   parent) {
    setObjectName(QStringLiteral("my_trips_list"));
    setBottomPadding(kBottomPadding);
    const auto& theme = AppTheme::current();
    _headers[0] = new SectionHeader(QStringLiteral("Viajes Activos / En Curso"), QStringLiteral("flight_takeoff"),
                                    StatusColors::of(theme).success, viewport());
    _headers[0]->setObjectName(QStringLiteral("active_trips_header"));
    _headers[1] = new SectionHeader(QStringLiteral("Viajes Cerrados / Concluidos"), QStringLiteral("lock"),
                                    StatusColors::of(theme).blueGrey, viewport());
    _headers[1]->setObjectName(QStringLiteral("closed_trips_header"));
    auto* divider = new QFrame(viewport());
    divider->setObjectName(QStringLiteral("my_trips_divider"));
    divider->setProperty("role", QStringLiteral("divider"));
    // This order must match the Fixed enum, because _arrange fills rectangles by those indexes.
    setFixedWidgets({_headers[0], _headers[1], divider});
}

void TripListView::setGroups(QList<Trip> active, QList<Trip> closed) {
    _active = std::move(active);
    _closed = std::move(closed);
    _headers[0]->setCount(int(_active.size()));
    _headers[1]->setCount(int(_closed.size()));
    setCount(int(_active.size() + _closed.size()));
}

int TripListView::columnCountAt(int width) {
    if (!isGridAt(width)) return 1;
    // Equal columns, none wider than the maximum.
    return qMax(1, (width + kGridGap + kMaxColumnWidth + kGridGap - 1) / (kMaxColumnWidth + kGridGap));
}

const Trip& TripListView::_tripAt(int index) const {
    // Indexes past the active trips map into the closed ones: with 3 active trips, index 4 is
    // closed[1].
    return index < _active.size() ? _active[index] : _closed[index - _active.size()];
}

LazyListView::Arrangement TripListView::_arrange(int w) const {
    Arrangement arrangement;
    // The rectangle of any fixed widget whose group is empty stays a default QRect.
    arrangement.fixed.resize(FixedCount);
    const bool grid = isGridAt(w);
    const int columns = columnCountAt(w);
    const int columnWidth = grid ? (w - kGridGap * (columns - 1)) / columns : w;
    int y = 4;
    const QList<Trip>* groups[2] = {&_active, &_closed};
    for (int g = 0; g < 2; ++g) {
        const int n = int(groups[g]->size());
        // An empty group gets no header and no space.
        if (n == 0) continue;
        // The divider appears only when both groups have trips, between them.
        if (g == 1 && !_active.isEmpty()) {
            y += kDividerSpace;
            arrangement.fixed[Divider] = QRect(0, y, w, 1);
            y += 1 + kDividerSpace;
        }
        arrangement.fixed[g == 0 ? ActiveHeader : ClosedHeader] = QRect(0, y, w, kHeaderHeight);
        y += kHeaderHeight + kHeaderGap;
        for (int i = 0; i < n; ++i) {
            if (grid) {
                const int row = i / columns, column = i % columns;
                // Tiles fill row by row: with 2 columns, trip 3 goes to row 1, column 1.
                arrangement.items << QRect(column * (columnWidth + kGridGap), y + row * (kTileHeight + kGridGap),
                                           columnWidth, kTileHeight);
            } else {
                arrangement.items << QRect(0, y + i * (kTileHeight + kListGap), w, kTileHeight);
            }
        }
        if (grid) {
            const int rows = (n + columns - 1) / columns;
            // Rows round up, and there is no gap after the last one: 5 trips in 2 columns take 3 *
            // 150 + 2 * 16 = 482.
            y += rows * kTileHeight + (rows - 1) * kGridGap;
        } else {
            // The list gap comes between cards, not after the last one.
            y += n * (kTileHeight + kListGap) - kListGap;
        }
        y += kGroupGap;
    }
    arrangement.height = y;
    return arrangement;
}

// The cast holds because the row factory only ever creates TripCards.
TripCard* TripListView::cardFor(const QString& tripId) const { return static_cast<TripCard*>(rowWidget(tripId)); }

}  // namespace kovalta
