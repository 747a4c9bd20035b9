#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include "headless_chromium.h"

namespace kovalta::testing {

// One tab of a HeadlessChromium, used the way a person would: real mouse
// clicks at an element's centre (failing when something covers it), typed
// text, waits for what the page shows. It records every JavaScript dialog the
// page opens (and dismisses it), every uncaught exception and every
// Content-Security-Policy violation.
class BrowserPage {
public:
    explicit BrowserPage(HeadlessChromium& browser);

    void setViewport(int width, int height);
    void setColorScheme(const QString& scheme);  // "light" or "dark"
    void navigate(const QString& url);

    // Runs an expression (promises awaited) and answers its value; throws when it throws.
    QJsonValue evaluate(const QString& expression);
    // Polls an expression until it is true; throws, naming `what`, when it never is.
    void waitUntil(const QString& condition, const QString& what,
                   HeadlessChromium::Duration timeout = HeadlessChromium::kDefaultTimeout);
    void waitForVisible(const QString& selector);
    void waitForHidden(const QString& selector);

    bool isVisible(const QString& selector);
    QString text(const QString& selector);
    QString value(const QString& selector);
    int count(const QString& selector);

    void click(const QString& selector);
    // Replaces a field's text as if typed.
    void type(const QString& selector, const QString& text);
    void pressEnter();

    void screenshot(const QString& path);

    const QStringList& dialogs() const { return _dialogs; }
    const QStringList& exceptions() const { return _exceptions; }
    QStringList violations();

private:
    void handleEvent(const QJsonObject& message);
    QJsonObject call(const QString& method, const QJsonObject& params = {});

    HeadlessChromium& _browser;
    QString _session;
    QStringList _dialogs;
    QStringList _exceptions;
};

// A selector as a JavaScript string literal.
QString jsString(const QString& text);

}  // namespace kovalta::testing
