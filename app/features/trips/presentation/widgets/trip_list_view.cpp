#include "features/trips/presentation/widgets/trip_list_view.h"

#include "core/theme/status_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/section_header.h"
#include "features/trips/presentation/widgets/trip_card.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace kovalta {

namespace {
constexpr int kHeaderHeight = 32;
constexpr int kHeaderGap = 12;
constexpr int kDividerSpace = 16;
constexpr int kGroupGap = 8;
// Cards kept beyond each edge, so Tab reaches the next one and scrolls it in.
constexpr int kOverscan = 120;
}  // namespace

TripListView::TripListView(const MyTripsActions* actions, QWidget* parent) : QAbstractScrollArea(parent), _actions(actions) {
    setObjectName(QStringLiteral("my_trips_list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setProperty("role", QStringLiteral("plain"));
    verticalScrollBar()->setSingleStep(40);
    const auto& theme = AppTheme::current();
    _headers[0] = new SectionHeader(QStringLiteral("Viajes Activos / En Curso"), QStringLiteral("flight_takeoff"),
                                    StatusColors::of(theme).success, viewport());
    _headers[0]->setObjectName(QStringLiteral("active_trips_header"));
    _headers[1] = new SectionHeader(QStringLiteral("Viajes Cerrados / Concluidos"), QStringLiteral("lock"),
                                    StatusColors::of(theme).blueGrey, viewport());
    _headers[1]->setObjectName(QStringLiteral("closed_trips_header"));
    _divider = new QFrame(viewport());
    _divider->setObjectName(QStringLiteral("my_trips_divider"));
    _divider->setProperty("role", QStringLiteral("divider"));
    for (QWidget* w : {static_cast<QWidget*>(_headers[0]), static_cast<QWidget*>(_headers[1]), _divider}) w->hide();
}

void TripListView::setGroups(QList<Trip> active, QList<Trip> closed) {
    _active = std::move(active);
    _closed = std::move(closed);
    _headers[0]->setCount(int(_active.size()));
    _headers[1]->setCount(int(_closed.size()));
    _layoutWidth = -1;
    _layout();
    _place();
}

bool TripListView::isGrid() const { return viewport()->width() > kGridBreakpoint; }

int TripListView::columnCount() const {
    if (!isGrid()) return 1;
    // Equal columns, none wider than the maximum.
    const int w = viewport()->width();
    return qMax(1, (w + kGridGap + kMaxColumnWidth + kGridGap - 1) / (kMaxColumnWidth + kGridGap));
}

void TripListView::_layout() {
    const int w = viewport()->width();
    _layoutWidth = w;
    _slots.clear();
    _headerRects[0] = _headerRects[1] = _dividerRect = QRect();
    const bool grid = isGrid();
    const int columns = columnCount();
    const int columnWidth = grid ? (w - kGridGap * (columns - 1)) / columns : w;
    int y = 4;
    const QList<Trip>* groups[2] = {&_active, &_closed};
    for (int g = 0; g < 2; ++g) {
        const int n = int(groups[g]->size());
        if (n == 0) continue;
        if (g == 1 && !_active.isEmpty()) {
            y += kDividerSpace;
            _dividerRect = QRect(0, y, w, 1);
            y += 1 + kDividerSpace;
        }
        _headerRects[g] = QRect(0, y, w, kHeaderHeight);
        y += kHeaderHeight + kHeaderGap;
        for (int i = 0; i < n; ++i) {
            QRect r;
            if (grid) {
                const int row = i / columns, column = i % columns;
                r = QRect(column * (columnWidth + kGridGap), y + row * (kTileHeight + kGridGap), columnWidth, kTileHeight);
            } else {
                r = QRect(0, y + i * (kTileHeight + kListGap), w, kTileHeight);
            }
            _slots.append({g, i, r});
        }
        if (grid) {
            const int rows = (n + columns - 1) / columns;
            y += rows * kTileHeight + (rows - 1) * kGridGap;
        } else {
            y += n * (kTileHeight + kListGap) - kListGap;
        }
        y += kGroupGap;
    }
    _contentHeight = y + kBottomPadding;
    auto* bar = verticalScrollBar();
    bar->setRange(0, qMax(0, _contentHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
}

void TripListView::_place() {
    const int offset = verticalScrollBar()->value();
    const QRect sight(0, offset - kOverscan, viewport()->width(), viewport()->height() + 2 * kOverscan);
    for (int g = 0; g < 2; ++g) {
        _headers[g]->setVisible(!_headerRects[g].isNull());
        if (!_headerRects[g].isNull()) _headers[g]->setGeometry(_headerRects[g].translated(0, -offset));
    }
    _divider->setVisible(!_dividerRect.isNull());
    if (!_dividerRect.isNull()) _divider->setGeometry(_dividerRect.translated(0, -offset));

    QList<const Slot*> wanted;
    for (const Slot& slot : _slots)
        if (slot.rect.intersects(sight)) wanted << &slot;
    QHash<QString, TripCard*> keep;
    for (const Slot* slot : wanted) {
        const QString& id = _tripOf(*slot).id();
        if (auto* card = _shown.take(id)) keep.insert(id, card);
    }
    // A card that holds the focus stays while its trip is listed, wherever it is.
    for (auto it = _shown.begin(); it != _shown.end();) {
        TripCard* card = it.value();
        const bool focused = card->hasFocus() || card->isAncestorOf(QApplication::focusWidget());
        if (focused && std::any_of(_slots.cbegin(), _slots.cend(),
                                   [&](const Slot& s) { return _tripOf(s).id() == it.key(); })) {
            keep.insert(it.key(), card);
        } else {
            card->hide();
            _spare << card;
        }
        it = _shown.erase(it);
    }
    for (const Slot& slot : _slots) {
        const Trip& trip = _tripOf(slot);
        const bool inSight = slot.rect.intersects(sight);
        TripCard* card = keep.value(trip.id());
        if (!card && !inSight) continue;
        if (!card) {
            if (!_spare.isEmpty()) {
                card = _spare.takeLast();
            } else {
                card = new TripCard(_actions, viewport());
                card->onFocused = [this](TripCard* c) { _onCardFocused(c); };
            }
        }
        card->setTrip(trip);
        card->setGeometry(slot.rect.translated(0, -offset));
        card->show();
        _shown.insert(trip.id(), card);
    }
    // Tab follows the order on screen: each card, then its buttons.
    QWidget* previous = nullptr;
    for (const Slot& slot : _slots) {
        TripCard* card = _shown.value(_tripOf(slot).id());
        if (!card) continue;
        if (previous) setTabOrder(previous, card);
        previous = card;
        for (auto* button : card->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            setTabOrder(previous, button);
            previous = button;
        }
    }
}

TripCard* TripListView::cardFor(const QString& tripId) const { return _shown.value(tripId); }

void TripListView::ensureTripVisible(const QString& tripId) {
    for (const Slot& slot : _slots) {
        if (_tripOf(slot).id() != tripId) continue;
        auto* bar = verticalScrollBar();
        const int top = slot.rect.top(), bottom = slot.rect.bottom();
        if (top < bar->value())
            bar->setValue(top);
        else if (bottom > bar->value() + viewport()->height())
            bar->setValue(bottom - viewport()->height() + 1);
        return;
    }
}

void TripListView::_onCardFocused(TripCard* card) { ensureTripVisible(card->trip().id()); }

void TripListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    _layout();
    _place();
}

bool TripListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize && viewport()->width() != _layoutWidth) {
        _layout();
        _place();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void TripListView::scrollContentsBy(int, int) { _place(); }

}  // namespace kovalta
