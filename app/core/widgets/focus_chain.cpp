#include "core/widgets/focus_chain.h"

#include <QWidget>

namespace kovalta {

void orderFocusChain(const QList<QWidget*>& regions) {
    if (regions.isEmpty()) return;
    QWidget* window = regions.first()->window();
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) chain << w;
    QList<QWidget*> ordered;
    for (QWidget* region : regions)
        for (QWidget* w : chain)
            if (w == region || region->isAncestorOf(w)) ordered << w;
    for (qsizetype i = 1; i < ordered.size(); ++i) QWidget::setTabOrder(ordered[i - 1], ordered[i]);
}

}  // namespace kovalta
