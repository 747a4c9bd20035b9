#include "core/widgets/focus_chain.h"

#include <QHash>
#include <QWidget>

#include <algorithm>

namespace kovalta {

void orderFocusChain(const QList<QWidget*>& regions) {
    if (regions.isEmpty()) return;
    QHash<const QWidget*, qsizetype> regionIndex;
    for (qsizetype i = 0; i < regions.size(); ++i) regionIndex.insert(regions[i], i);
    // Each focusable widget of the window with the region holding it, in today's chain order;
    // one walk up the parents per widget keeps long lists (hundreds of tiles) cheap.
    QList<std::pair<qsizetype, QWidget*>> ordered;
    QWidget* window = regions.first()->window();
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        for (const QWidget* up = w; up && up != window; up = up->parentWidget())
            if (const auto found = regionIndex.constFind(up); found != regionIndex.cend()) {
                ordered.append({*found, w});
                break;
            }
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1].second, ordered[i].second);
}

}  // namespace kovalta
