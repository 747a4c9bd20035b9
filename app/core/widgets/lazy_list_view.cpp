#include "core/widgets/lazy_list_view.h"

#include <QApplication>
#include <QScrollBar>

namespace kovalta {

namespace {
// Rows kept beyond each edge, so Tab reaches the next one and scrolls it in.
constexpr int kOverscan = 120;
}  // namespace

LazyListView::LazyListView(int rowHeight, int gap, Rows rows, QWidget* parent)
    : QAbstractScrollArea(parent), _rowHeight(rowHeight), _gap(gap), _rows(std::move(rows)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->setProperty("role", QStringLiteral("plain"));
    verticalScrollBar()->setSingleStep(40);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { _onFocusChanged(now); });
}

void LazyListView::setCount(int count) {
    _count = count;
    _updateRange();
    _place();
}

void LazyListView::setRowHeight(int rowHeight) {
    if (rowHeight == _rowHeight) return;
    _rowHeight = rowHeight;
    _updateRange();
    _place();
}

void LazyListView::setBottomPadding(int padding) {
    _bottomPadding = padding;
    _updateRange();
}

QRect LazyListView::_rectOf(int index) const {
    return QRect(0, index * (_rowHeight + _gap), viewport()->width(), _rowHeight);
}

void LazyListView::_updateRange() {
    const int content = _count == 0 ? 0 : _count * (_rowHeight + _gap) - _gap + _bottomPadding;
    auto* bar = verticalScrollBar();
    bar->setRange(0, qMax(0, content - viewport()->height()));
    bar->setPageStep(viewport()->height());
}

void LazyListView::_place() {
    const int offset = verticalScrollBar()->value();
    const int stride = _rowHeight + _gap;
    const int first = qMax(0, (offset - kOverscan) / stride);
    const int last = qMin(_count - 1, (offset + viewport()->height() + kOverscan) / stride);

    QHash<QString, int> wanted;
    for (int i = first; i <= last; ++i) wanted.insert(_rows.key(i), i);
    // A row holding the focus stays while its record is listed, wherever it is.
    QWidget* focus = QApplication::focusWidget();
    if (focus && !_shown.isEmpty()) {
        for (auto it = _shown.cbegin(); it != _shown.cend(); ++it) {
            if (wanted.contains(it.key()) || (it.value() != focus && !it.value()->isAncestorOf(focus))) continue;
            for (int i = 0; i < _count; ++i)
                if (_rows.key(i) == it.key()) wanted.insert(it.key(), i);
        }
    }
    QHash<QString, QWidget*> kept;
    for (auto it = _shown.begin(); it != _shown.end(); ++it) {
        if (wanted.contains(it.key())) {
            kept.insert(it.key(), it.value());
        } else {
            it.value()->hide();
            _spare << it.value();
        }
    }
    _shown = std::move(kept);
    _indexOf.clear();
    QList<std::pair<int, QWidget*>> ordered;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        QWidget* row = _shown.value(it.key());
        if (!row) {
            row = _spare.isEmpty() ? _rows.create(viewport()) : _spare.takeLast();
            _shown.insert(it.key(), row);
        }
        _rows.bind(row, it.value());
        row->setGeometry(_rectOf(it.value()).translated(0, -offset));
        row->show();
        _indexOf.insert(row, it.value());
        ordered.append({it.value(), row});
    }
    // Tab follows the order on screen.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QWidget* previous = nullptr;
    for (const auto& [index, row] : ordered) {
        QList<QWidget*> chain{row};
        for (QWidget* child : row->findChildren<QWidget*>())
            if (child->focusPolicy() & Qt::TabFocus) chain << child;
        for (QWidget* w : chain) {
            if (!(w->focusPolicy() & Qt::TabFocus)) continue;
            if (previous) setTabOrder(previous, w);
            previous = w;
        }
    }
}

void LazyListView::ensureIndexVisible(int index) {
    if (index < 0 || index >= _count) return;
    const QRect r = _rectOf(index);
    auto* bar = verticalScrollBar();
    if (r.top() < bar->value())
        bar->setValue(r.top());
    else if (r.bottom() > bar->value() + viewport()->height())
        bar->setValue(r.bottom() - viewport()->height() + 1);
}

void LazyListView::_onFocusChanged(QWidget* now) {
    for (QWidget* w = now; w && w != viewport(); w = w->parentWidget()) {
        if (auto it = _indexOf.constFind(w); it != _indexOf.cend()) {
            ensureIndexVisible(it.value());
            return;
        }
    }
}

void LazyListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    _updateRange();
    _place();
}

void LazyListView::scrollContentsBy(int, int) { _place(); }

}  // namespace kovalta
