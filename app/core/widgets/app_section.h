#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class QToolButton;
class QWidget;

namespace kovalta {

class SectionHandle;
class StackPage;

// What the signed-in window lends the sections it shows.
struct SectionContext {
    // The window: dialogs and messages open over it.
    QWidget* host = nullptr;
    // Shows a screen over the window; done once the user has left it.
    std::function<QCoro::Task<>(StackPage*)> openPage;
};

// A section of the signed-in window, as its feature declares it. The window
// lists the sections in the drawer in the order they were registered.
struct AppSection {
    QString id;  // the drawer entry is named "nav_" + id
    QString title = {};
    QString icon = {};    // Material Icons ligature
    bool accent = false;  // the system administrator's sections, in their own tone
    // Whether whoever is signed in may open it; asked again on every session change.
    std::function<bool()> visible = nullptr;
    // Its view; the window takes it.
    std::function<QWidget*()> makeView = nullptr;
    // Built once and kept across section switches (what is typed stays), and
    // reloaded on every session change instead of being built again.
    bool keepsView = false;
    // Reloads the view's data; may be empty.
    std::function<void()> refresh = nullptr;
    // The buttons floating over the view's bottom right corner, or null.
    std::function<QWidget*()> makeFloatingButtons = nullptr;
};

// The small round refresh button sections float over their view.
QToolButton* floatingRefreshButton(const QString& name, const QString& tooltip, std::function<void()> action);

// The section reloads through the handle its view attaches to, and floats a
// refresh button while a view is attached.
void refreshThrough(AppSection& section, std::shared_ptr<SectionHandle> handle, const QString& buttonName,
                    const QString& tooltip);

}  // namespace kovalta
