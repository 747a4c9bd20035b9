#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace kovalta {

// How the main screen's floating refresh button reaches the section view on
// show: the view attaches its refresh operation when it is built; while no
// view is attached, or after it is gone, refresh() does nothing.
class SectionHandle {
public:
    void attach(QObject* view, std::function<void()> refresh) {
        _view = view;
        _refresh = std::move(refresh);
    }
    bool isAttached() const { return !_view.isNull() && _refresh != nullptr; }
    void refresh() const {
        if (isAttached()) _refresh();
    }

private:
    QPointer<QObject> _view;
    std::function<void()> _refresh;
};

}  // namespace kovalta
