#pragma once

#include <QStackedWidget>
#include <QCoroTask>

namespace kovalta {

// A screen pushed over another one. It calls finish() when the user leaves it.
class StackPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void finish() { Q_EMIT finished(); }

Q_SIGNALS:
    void finished();
};

// Screens stacked over a base page: the top one is shown; push() waits until
// the pushed page finishes (or the stack goes away), then removes it.
class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* base, QWidget* parent = nullptr);

    // Takes the page; it is deleted once it has finished.
    QCoro::Task<> push(StackPage* page);
    int depth() const { return count(); }
    QWidget* top() const { return currentWidget(); }
};

}  // namespace kovalta
