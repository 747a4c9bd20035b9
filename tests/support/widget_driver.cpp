/*
 * Helpers that drive Qt widgets from GoogleTest tests: finding controls by objectName, typing,
 * clicking, and spinning the event loop until a condition holds or a coroutine finishes. waitFor
 * underlies the window wait and runTask. A failed lookup marks the test failed but still returns
 * null, so callers must check before using the result.
 */
#include "support/widget_driver.h"

#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace kovalta::testing {

QWidget* tryFindWidget(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    // findChild only searches descendants, so the root is compared first.
    if (root->objectName() == name) return root;
    return root->findChild<QWidget*>(name);
}

QWidget* findWidget(QWidget* root, const QString& name) {
    QWidget* w = tryFindWidget(root, name);
    EXPECT_NE(w, nullptr) << "no widget named " << name.toStdString();
    return w;
}

QWidget* windowWith(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        // A control counts only when it is visible and its nearest window is w. A control inside a
        // nested dialog has that dialog as its window, so it selects the dialog and not the window
        // beneath it.
        for (QWidget* control : w->findChildren<QWidget*>(name))
            if (control->window() == w && control->isVisible()) return w;
    }
    return nullptr;
}

QWidget* waitForWindowWith(const QString& name) {
    QWidget* found = nullptr;
    waitFor([&] { return (found = windowWith(name)) != nullptr; });
    return found;
}

void answerDialog(const QString& buttonName) {
    QWidget* window = waitForWindowWith(buttonName);
    // ASSERT_NE returns from this void function on failure, so the click is skipped.
    ASSERT_NE(window, nullptr) << "no dialog with " << buttonName.toStdString();
    click(window, buttonName);
}

void typeText(QWidget* target, const QString& text) {
    for (const QChar ch : text) {
        // ASCII goes through keyClicks, which maps it to key codes. Other characters such as "á"
        // are sent as Key_unknown events carrying the text, so they still arrive as typed input.
        if (ch.unicode() < 128)
            QTest::keyClicks(target, QString(ch));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void pressKey(QWidget* target, Qt::Key key) { QTest::keyClick(target, key); }

void click(QWidget* root, const QString& name) {
    QWidget* w = findWidget(root, name);
    if (w) QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The limit is checked only after the condition fails, so a condition that already holds
        // returns true even with a zero limit.
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents does not run deferred deletes, so objects passed to deleteLater are
        // flushed on every round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void runTask(QCoro::Task<> task, std::chrono::milliseconds limit) {
    std::exception_ptr error;
    bool done = false;
    auto wrapper = [](QCoro::Task<> t, std::exception_ptr* e, bool* d) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (...) {
            *e = std::current_exception();
        }
        *d = true;
    };
    // The wrapper records the outcome in these locals, and completion is observed only through
    // done.
    wrapper(std::move(task), &error, &done);
    if (!waitFor([&] { return done; }, limit)) throw std::runtime_error("la tarea no terminó a tiempo");
    if (error) std::rethrow_exception(error);
}

}  // namespace kovalta::testing
