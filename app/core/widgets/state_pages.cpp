/*
 * Builds a screen's stacked pages with no margins and adds the loading page first, a centred
 * progress ring, so it sits at index 0.
 */
#include "core/widgets/state_pages.h"

#include "core/widgets/progress_ring.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace kovalta {

void addLoadingPage(QStackedWidget* pages) {
    auto* loading = new QWidget(pages);
    (new QVBoxLayout(loading))->addWidget(new ProgressRing(40, loading), 0, Qt::AlignCenter);
    pages->addWidget(loading);
}

QStackedWidget* newStatePages(QWidget* screen) {
    auto* root = new QVBoxLayout(screen);
    root->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QStackedWidget(screen);
    root->addWidget(pages);
    addLoadingPage(pages);
    return pages;
}

}  // namespace kovalta
