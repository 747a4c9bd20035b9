#pragma once

#include <QApplication>
#include <QDialog>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace kovalta::testing {

// Finds a descendant by objectName (or the root itself); fails the test when absent.
QWidget* findWidget(QWidget* root, const QString& name);

template <typename T>
T* find(QWidget* root, const QString& name) {
    return qobject_cast<T*>(findWidget(root, name));
}

// Null when there is no such widget (for "is not shown" checks).
QWidget* tryFindWidget(QWidget* root, const QString& name);

// Types each character as a key event; accented characters included.
void typeText(QWidget* target, const QString& text);
void pressKey(QWidget* target, Qt::Key key);
void click(QWidget* root, const QString& name);

// Spins the event loop until the condition holds; false on timeout.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5));

// The visible top-level dialog of the given type that a flow opened, waiting for it to appear.
template <typename T = QDialog>
T* waitForDialog(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    T* found = nullptr;
    waitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) found = d;
            return found != nullptr;
        },
        limit);
    return found;
}

// The visible window holding a visible control of that name, if any: finds a
// question opened over another dialog, whatever the order of the windows.
QWidget* windowWith(const QString& name);
QWidget* waitForWindowWith(const QString& name);
// Clicks a control of a dialog that a flow opened.
void answerDialog(const QString& buttonName);

// Runs a task on the event loop until it finishes and returns its value.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [](QCoro::Task<T> t, std::optional<T>* r, std::exception_ptr* e, bool* d) -> QCoro::Task<> {
        try {
            r->emplace(co_await std::move(t));
        } catch (...) {
            *e = std::current_exception();
        }
        *d = true;
    };
    wrapper(std::move(task), &result, &error, &done);
    if (!waitFor([&] { return done; }, limit)) throw std::runtime_error("la tarea no terminó a tiempo");
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

void runTask(QCoro::Task<> task, std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace kovalta::testing
