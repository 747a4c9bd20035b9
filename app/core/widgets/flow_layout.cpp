/*
 * Places items left to right and starts a new line when the next item would pass the right edge.
 * arrange does the same walk for setGeometry, where it places items, and for heightForWidth, where
 * it only measures, so the height reported for a width matches what is laid out. The layout owns
 * its items and deletes them when it is destroyed.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

namespace kovalta {

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), _hSpacing(hSpacing), _vSpacing(vSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    // The minimum is the largest single item's minimum, since any item may end up on a line of its
    // own.
    for (const QLayoutItem* item : _items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        // The hint is every visible item on one line, with spacing added only between items.
        width += item->sizeHint().width() + (width > 0 ? _hSpacing : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        // An item wraps only when it is not first on its line, so an item wider than the area
        // stays on its own line instead of wrapping forever.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _vSpacing;
            lineHeight = 0;
        }
        // An item wider than the area is narrowed to the area's width.
        if (apply) item->setGeometry(QRect(QPoint(x, y), QSize(std::min(hint.width(), area.width()), hint.height())));
        x += hint.width() + _hSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // The height is measured from the rect's top. For example, two lines of 30 px with a vertical
    // spacing of 8 and no margins give y = 38, plus 30, so 68.
    return y + lineHeight - rect.y() + m.bottom();
}

}  // namespace kovalta
