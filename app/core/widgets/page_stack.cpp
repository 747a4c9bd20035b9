/*
 * Stacks pages over a base page and awaits each one's end. push makes the page current and
 * focused, waits on a notifier that fires on finish or on destruction, then removes the page and
 * gives the focus back to the widget below.
 */
#include "core/widgets/page_stack.h"

#include "core/common/change_notifier.h"

#include <QPointer>
#include <QCoroSignal>

#include <memory>

namespace kovalta {

PageStack::PageStack(QWidget* base, QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("page_stack"));
    addWidget(base);
}

QCoro::Task<> PageStack::push(StackPage* page) {
    QPointer self(this);
    QPointer guard(page);
    QWidget* below = currentWidget();
    // Held weakly, so the focus is not handed back to a widget deleted meanwhile.
    QPointer<QWidget> previousFocus = below ? below->focusWidget() : nullptr;
    // Outlives the page, so the wait also ends when the page is deleted with the stack.
    auto done = std::make_unique<ChangeNotifier>();
    connect(page, &StackPage::finished, done.get(), &ChangeNotifier::notifyListeners);
    connect(page, &QObject::destroyed, done.get(), &ChangeNotifier::notifyListeners);
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus();
    co_await qCoro(done.get(), &ChangeNotifier::changed);
    // When the stack or the page was destroyed during the wait, nothing is left to remove.
    if (!self || !guard) co_return;
    removeWidget(page);
    // Deletion is deferred to the event loop instead of done here.
    page->deleteLater();
    if (previousFocus) previousFocus->setFocus();
}

}  // namespace kovalta
