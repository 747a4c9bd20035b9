/*
 * Keeps live widgets only for items near the visible part of a scroll area, so widget count
 * follows the screen rather than the list. _arrange asks the layout for every item's rectangle at
 * the viewport width and sets the scroll range from the total height. _place then finds the keys
 * inside the visible band plus kOverscan, pools widgets whose keys left by kind, reuses or creates
 * widgets for keys that came in, binds and positions each one, and rebuilds the tab chain.
 * setCount and resizeEvent run both steps in that order; scrolling runs only _place, and focus
 * changes scroll the focused item into view through _indexOf.
 */
#include "core/widgets/lazy_list_view.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>

namespace kovalta {

namespace {
// Items kept beyond each edge, so Tab reaches the next one and scrolls it in.
constexpr int kOverscan = 120;
}  // namespace

LazyListView::Layout LazyListView::rowsLayout(int rowHeight, int gap) {
    return [rowHeight, gap](int width, int count) {
        Arrangement arrangement;
        arrangement.items.reserve(count);
        // Row i sits at y = i * (rowHeight + gap); with rowHeight 40 and gap 8, row 2 starts at y
        // 96.
        for (int i = 0; i < count; ++i) arrangement.items << QRect(0, i * (rowHeight + gap), width, rowHeight);
        // The last gap is dropped: 3 rows of 40 with gap 8 give 3 * 48 - 8 = 136, and no rows give
        // 0.
        arrangement.height = count == 0 ? 0 : count * (rowHeight + gap) - gap;
        return arrangement;
    };
}

LazyListView::LazyListView(int rowHeight, int gap, Rows rows, QWidget* parent)
    : LazyListView(rowsLayout(rowHeight, gap), std::move(rows), parent) {}

LazyListView::LazyListView(Layout layout, Rows rows, QWidget* parent)
    : QAbstractScrollArea(parent), _layout(std::move(layout)), _rows(std::move(rows)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setProperty("role", QStringLiteral("plain"));
    verticalScrollBar()->setSingleStep(40);
    // The application-wide signal is used, so focus moving onto a row's child widget is seen as
    // well as focus on the view itself.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { _onFocusChanged(now); });
}

void LazyListView::setCount(int count) {
    _count = count;
    // Arranging must come first, since _place reads _arrangement and the scroll range it leaves.
    _arrange();
    _place();
}

void LazyListView::setBottomPadding(int padding) {
    _bottomPadding = padding;
    _updateRange();
}

void LazyListView::setFixedWidgets(const QList<QWidget*>& widgets) {
    _fixed = widgets;
    for (QWidget* w : _fixed) {
        // Reparented to the viewport and hidden until _place finds a non-null rectangle for them.
        w->setParent(viewport());
        w->hide();
    }
    _place();
}

void LazyListView::_arrange() {
    _arrangement = _layout(viewport()->width(), _count);
    // _place indexes items by item index, so the layout has to give exactly one rectangle per
    // item.
    Q_ASSERT(_arrangement.items.size() == _count);
    _updateRange();
}

void LazyListView::_updateRange() {
    // Padding counts only when there is content, so an empty list cannot scroll; height 1000,
    // padding 80 and viewport 600 give a range of 0..480.
    const int content = _arrangement.height == 0 ? 0 : _arrangement.height + _bottomPadding;
    auto* bar = verticalScrollBar();
    bar->setRange(0, qMax(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
}

void LazyListView::_place() {
    const int offset = verticalScrollBar()->value();
    // The band is in content coordinates; offset 500 with a 600-pixel viewport gives 380..1220.
    const int sightTop = offset - kOverscan, sightBottom = offset + viewport()->height() + kOverscan;
    for (int i = 0; i < _fixed.size(); ++i) {
        // value(i) answers a null rectangle when the layout gave fewer fixed rectangles than
        // widgets, so the extra widgets are hidden.
        const QRect rect = _arrangement.fixed.value(i);
        _fixed[i]->setVisible(!rect.isNull());
        // Subtracting the offset turns content coordinates into viewport coordinates; the same is
        // done for items below.
        if (!rect.isNull()) _fixed[i]->setGeometry(rect.translated(0, -offset));
    }

    const QList<QRect>& items = _arrangement.items;
    QHash<QString, int> wanted;
    // Items come in reading order, so the first one in sight is found by halving.
    auto it = std::partition_point(items.cbegin(), items.cend(), [&](const QRect& r) { return r.bottom() < sightTop; });
    // The walk stops at the first item whose top lies below the band.
    for (; it != items.cend() && it->top() <= sightBottom; ++it) {
        const int index = int(it - items.cbegin());
        // Keyed by record key with its current index, so a record that moved in the list keeps its
        // widget and gets the new index.
        wanted.insert(_rows.key(index), index);
    }
    // An item holding the focus stays while its record is listed, wherever it is.
    QWidget* focus = QApplication::focusWidget();
    if (focus && !_shown.isEmpty()) {
        for (auto shown = _shown.cbegin(); shown != _shown.cend(); ++shown) {
            // Only shown widgets that hold the focus, or contain it, and are not already wanted go
            // on to the search below.
            if (wanted.contains(shown.key()) || (shown.value() != focus && !shown.value()->isAncestorOf(focus)))
                continue;
            // A linear search for the record's current index; when the key is no longer listed
            // nothing is inserted and the widget is recycled below.
            for (int i = 0; i < _count; ++i)
                if (_rows.key(i) == shown.key()) wanted.insert(shown.key(), i);
        }
    }
    QHash<QString, QWidget*> kept;
    for (auto shown = _shown.begin(); shown != _shown.end(); ++shown) {
        if (wanted.contains(shown.key())) {
            kept.insert(shown.key(), shown.value());
        } else {
            shown.value()->hide();
            // The kind recorded when the widget was created decides its pool, so it is only
            // rebound to items of that kind.
            _spare[_kindOf.value(shown.value())] << shown.value();
        }
    }
    _shown = std::move(kept);
    _indexOf.clear();
    QList<std::pair<int, QWidget*>> ordered;
    for (auto want = wanted.cbegin(); want != wanted.cend(); ++want) {
        // Non-null only for keys kept from the previous pass.
        QWidget* row = _shown.value(want.key());
        if (!row) {
            const int kind = _kindAt(want.value());
            QList<QWidget*>& spare = _spare[kind];
            // A widget is created only when the pool for that kind is empty.
            if (spare.isEmpty()) {
                row = _rows.create(viewport(), kind);
                _kindOf.insert(row, kind);
            } else {
                row = spare.takeLast();
            }
            _shown.insert(want.key(), row);
        }
        // Kept rows are bound again too, since their index or record may have changed.
        _rows.bind(row, want.value());
        row->setGeometry(items[want.value()].translated(0, -offset));
        row->show();
        // _indexOf is rebuilt on each pass, so it names only widgets shown now.
        _indexOf.insert(row, want.value());
        ordered.append({want.value(), row});
    }
    // Tab follows the order on screen: each item, then what it holds.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QWidget* previous = nullptr;
    for (const auto& [index, row] : ordered) {
        QList<QWidget*> chain{row};
        chain << row->findChildren<QWidget*>();
        // Each row comes before its descendants, and only widgets that accept Tab focus are
        // linked, each after the previous one.
        for (QWidget* w : chain) {
            if (!(w->focusPolicy() & Qt::TabFocus)) continue;
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
    }
}

void LazyListView::ensureIndexVisible(int index) {
    // Indices outside 0.._count-1 are ignored.
    if (index < 0 || index >= _count) return;
    const QRect r = _arrangement.items[index];
    auto* bar = verticalScrollBar();
    // An item above the view is aligned to the top; one below to the bottom: top 660 and height 40
    // give bottom 699, so with a 600-pixel viewport the value becomes 100.
    if (r.top() < bar->value())
        bar->setValue(r.top());
    else if (r.bottom() > bar->value() + viewport()->height())
        bar->setValue(r.bottom() - viewport()->height() + 1);
}

void LazyListView::_onFocusChanged(QWidget* now) {
    // Walks up from the new focus widget until the viewport; the first ancestor that is a shown
    // row decides the index.
    for (QWidget* w = now; w && w != viewport(); w = w->parentWidget()) {
        if (auto it = _indexOf.constFind(w); it != _indexOf.cend()) {
            ensureIndexVisible(it.value());
            return;
        }
    }
}

void LazyListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Layout depends on the width and the scroll range on the height, so both steps run again.
    _arrange();
    _place();
}

// The deltas are ignored: _place sets each widget's geometry from the scroll bar value instead of
// moving the viewport's contents.
void LazyListView::scrollContentsBy(int, int) { _place(); }

}  // namespace kovalta
