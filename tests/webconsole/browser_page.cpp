/*
 * Drives one Chromium tab through the DevTools protocol. The constructor opens a blank target,
 * attaches a flattened session, and routes that session's events to handleEvent; handleEvent
 * collects JavaScript dialogs, dismissing each one, and uncaught exceptions. Every query goes
 * through evaluate, which throws std::runtime_error when the page expression throws, and each wait
 * polls evaluate every 25 ms until a deadline. Clicks and keys are sent as Input events at
 * computed viewport coordinates. Content-Security-Policy violations are collected by a script
 * installed in each new document and read back by violations().
 */
#include "browser_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace kovalta::testing {

namespace {

using namespace std::chrono_literals;

// Every failure path of this file ends here. Because the function is marked noreturn, callers can
// use it where a value would otherwise be needed.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// Installed before any script of the page runs; page CSP does not apply to it.
const QString kRecorder = QStringLiteral(
    "window.__cspViolations = [];"
    "document.addEventListener('securitypolicyviolation', (e) =>"
    " window.__cspViolations.push(e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sourceFile + ':' + "
    "e.lineNumber));");

}  // namespace

// Wraps the text in a one-element JSON array, serialises it compactly and strips the brackets.
// What remains is a quoted, escaped string that JavaScript accepts as a literal: for example, a"b
// becomes ["a\"b"], which becomes "a\"b".
QString jsString(const QString& text) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The order matters. First the target is created, then a session is attached with flatten so that
// later calls can carry its sessionId. The event handler is registered before Page and Runtime are
// enabled, so it sees the events those domains start sending.
BrowserPage::BrowserPage(HeadlessChromium& browser) : _browser(browser) {
    const QString target =
        _browser.call(QStringLiteral("Target.createTarget"), {{QStringLiteral("url"), QStringLiteral("about:blank")}})
            .value(QStringLiteral("targetId"))
            .toString();
    _session = _browser
                   .call(QStringLiteral("Target.attachToTarget"),
                         {{QStringLiteral("targetId"), target}, {QStringLiteral("flatten"), true}})
                   .value(QStringLiteral("sessionId"))
                   .toString();
    _browser.onEvents(_session, [this](const QJsonObject& message) { handleEvent(message); });
    call(QStringLiteral("Page.enable"));
    call(QStringLiteral("Runtime.enable"));
    // The recorder only enters documents created from now on, and the blank tab is already loaded.
    call(QStringLiteral("Page.addScriptToEvaluateOnNewDocument"), {{QStringLiteral("source"), kRecorder}});
    // Sets the default viewport of 1280x800.
    setViewport(1280, 800);
}

// Tags every call with this tab's session, so the command reaches this tab and not the browser.
QJsonObject BrowserPage::call(const QString& method, const QJsonObject& params) {
    return _browser.call(method, params, _session);
}

void BrowserPage::handleEvent(const QJsonObject& message) {
    const QString method = message.value(QStringLiteral("method")).toString();
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    // Dismissing with accept false unblocks the page; a confirm() in the page then reads as
    // cancelled.
    if (method == u"Page.javascriptDialogOpening") {
        _dialogs << params.value(QStringLiteral("message")).toString();
        _browser.post(QStringLiteral("Page.handleJavaScriptDialog"), {{QStringLiteral("accept"), false}}, _session);
    } else if (method == u"Runtime.exceptionThrown") {
        // Prefers the exception's description. When it has none, it falls back to the text of
        // exceptionDetails.
        const QJsonObject details = params.value(QStringLiteral("exceptionDetails")).toObject();
        _exceptions << details.value(QStringLiteral("exception"))
                           .toObject()
                           .value(QStringLiteral("description"))
                           .toString(details.value(QStringLiteral("text")).toString());
    }
}

void BrowserPage::setViewport(int width, int height) {
    // With a scale factor of 1, one CSS pixel is one screenshot pixel, so a 1280x800 viewport
    // gives a 1280x800 PNG.
    call(QStringLiteral("Emulation.setDeviceMetricsOverride"), {{QStringLiteral("width"), width},
                                                                {QStringLiteral("height"), height},
                                                                {QStringLiteral("deviceScaleFactor"), 1},
                                                                {QStringLiteral("mobile"), false}});
}

void BrowserPage::setColorScheme(const QString& scheme) {
    const QJsonObject feature{{QStringLiteral("name"), QStringLiteral("prefers-color-scheme")},
                              {QStringLiteral("value"), scheme}};
    // Overrides only the prefers-color-scheme media feature; other media features keep their
    // current values.
    call(QStringLiteral("Emulation.setEmulatedMedia"), {{QStringLiteral("features"), QJsonArray{feature}}});
}

// An errorText in the answer means the navigation itself failed, so this throws at once.
void BrowserPage::navigate(const QString& url) {
    const QJsonObject answer = call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
    if (answer.contains(QStringLiteral("errorText")))
        fail(QStringLiteral("navigation to %1 failed: %2")
                 .arg(url, answer.value(QStringLiteral("errorText")).toString()));
    // readyState alone is not enough, because the blank tab is already "complete" before the new
    // document commits. Checking that the location has left about:blank keeps the wait from
    // passing at once.
    waitUntil(QStringLiteral("document.readyState === 'complete' && location.href !== 'about:blank'"),
              QStringLiteral("the page to load"));
}

QJsonValue BrowserPage::evaluate(const QString& expression) {
    // awaitPromise makes a promise expression yield its settled value. returnByValue brings the
    // result back as JSON. A missing value comes back as an undefined QJsonValue.
    const QJsonObject answer = call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                                         {QStringLiteral("awaitPromise"), true},
                                                                         {QStringLiteral("returnByValue"), true}});
    if (answer.contains(QStringLiteral("exceptionDetails"))) {
        const QJsonObject details = answer.value(QStringLiteral("exceptionDetails")).toObject();
        fail(QStringLiteral("%1 threw: %2")
                 .arg(expression, details.value(QStringLiteral("exception"))
                                      .toObject()
                                      .value(QStringLiteral("description"))
                                      .toString(details.value(QStringLiteral("text")).toString())));
    }
    return answer.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

// The condition is wrapped in Boolean(...), so any truthy value ends the wait. A condition that
// throws stops the wait at once through evaluate and is not retried. The condition is always
// evaluated at least once, even when the timeout is zero.
void BrowserPage::waitUntil(const QString& condition, const QString& what, HeadlessChromium::Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (evaluate(QStringLiteral("Boolean(%1)").arg(condition)).toBool()) return;
        if (std::chrono::steady_clock::now() > deadline) {
            // Adds up to the first 800 characters of the page's visible text to the failure
            // message, to show what was on screen instead.
            const QString shown =
                evaluate(QStringLiteral("document.body ? document.body.innerText.slice(0, 800) : ''")).toString();
            fail(QStringLiteral("waited %1 ms for %2; the page shows:\n%3").arg(timeout.count()).arg(what, shown));
        }
        std::this_thread::sleep_for(25ms);
    }
}

namespace {

// Checks only the first match of the selector. The element is visible when it exists, has at least
// one client rect, and is not computed as visibility hidden. display:none or a detached element
// gives no rects. Opacity is not checked.
QString visibleExpression(const QString& selector) {
    return QStringLiteral(
               "(() => { const e = document.querySelector(%1);"
               " return !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden'; })()")
        .arg(jsString(selector));
}

}  // namespace

void BrowserPage::waitForVisible(const QString& selector) {
    waitUntil(visibleExpression(selector), selector + QStringLiteral(" to show"));
}

// Also ends the wait when no element matches at all.
void BrowserPage::waitForHidden(const QString& selector) {
    waitUntil(QStringLiteral("!") + visibleExpression(selector), selector + QStringLiteral(" to go away"));
}

bool BrowserPage::isVisible(const QString& selector) { return evaluate(visibleExpression(selector)).toBool(); }

// An empty element answers an empty string. Only a missing element, which gives null, makes this
// throw.
QString BrowserPage::text(const QString& selector) {
    const QJsonValue value =
        evaluate(QStringLiteral("(() => { const e = document.querySelector(%1); return e ? e.textContent : null; })()")
                     .arg(jsString(selector)));
    if (value.isNull() || value.isUndefined()) fail(QStringLiteral("no element %1").arg(selector));
    return value.toString();
}

QString BrowserPage::value(const QString& selector) {
    // With no match, querySelector yields null, so reading .value throws in the page and evaluate
    // reports that error.
    return evaluate(QStringLiteral("document.querySelector(%1).value").arg(jsString(selector))).toString();
}

int BrowserPage::count(const QString& selector) {
    // Answers 0, without failing, when nothing matches.
    return evaluate(QStringLiteral("document.querySelectorAll(%1).length").arg(jsString(selector))).toInt();
}

void BrowserPage::click(const QString& selector) {
    waitForVisible(selector);
    // Scrolls the element to the centre and takes its centre in viewport coordinates, the same
    // space that elementFromPoint and Input.dispatchMouseEvent use. The hit test counts the
    // element itself or any of its descendants as reachable.
    const QJsonObject point =
        evaluate(QStringLiteral("(() => { const e = document.querySelector(%1);"
                                " e.scrollIntoView({block: 'center', inline: 'center'});"
                                " const r = e.getBoundingClientRect();"
                                " const x = r.left + r.width / 2, y = r.top + r.height / 2;"
                                " const hit = document.elementFromPoint(x, y);"
                                " return {x, y, reachable: !!hit && (hit === e || e.contains(hit)),"
                                " covered: hit ? hit.outerHTML.slice(0, 120) : ''}; })()")
                     .arg(jsString(selector)))
            .toObject();
    // When something else is on top, the failure names up to 120 characters of that element's
    // HTML.
    if (!point.value(QStringLiteral("reachable")).toBool())
        fail(QStringLiteral("%1 is covered by %2").arg(selector, point.value(QStringLiteral("covered")).toString()));
    // Sends a move, press and release at the same point with clickCount 1, so page listeners
    // receive a full click sequence.
    for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
        call(QStringLiteral("Input.dispatchMouseEvent"), {{QStringLiteral("type"), QString::fromLatin1(type)},
                                                          {QStringLiteral("x"), point.value(QStringLiteral("x"))},
                                                          {QStringLiteral("y"), point.value(QStringLiteral("y"))},
                                                          {QStringLiteral("button"), QStringLiteral("left")},
                                                          {QStringLiteral("clickCount"), 1}});
    }
}

void BrowserPage::type(const QString& selector, const QString& text) {
    // Clicking first gives the field focus, which Input.insertText needs because it types into the
    // focused element.
    click(selector);
    // Clears the field by script and fires a bubbling input event, so listeners see the cleared
    // value before any new text arrives.
    evaluate(QStringLiteral("(() => { const e = document.querySelector(%1); e.value = '';"
                            " e.dispatchEvent(new Event('input', {bubbles: true})); })()")
                 .arg(jsString(selector)));
    // Empty text leaves the field cleared.
    if (!text.isEmpty()) call(QStringLiteral("Input.insertText"), {{QStringLiteral("text"), text}});
}

void BrowserPage::pressEnter() {
    for (const char* type : {"keyDown", "keyUp"}) {
        QJsonObject key{{QStringLiteral("type"), QString::fromLatin1(type)},
                        {QStringLiteral("key"), QStringLiteral("Enter")},
                        {QStringLiteral("code"), QStringLiteral("Enter")},
                        {QStringLiteral("windowsVirtualKeyCode"), 13}};
        // Only keyDown carries the text "\r", so the key produces a character once; keyUp only
        // releases it.
        if (qstrcmp(type, "keyDown") == 0) key.insert(QStringLiteral("text"), QStringLiteral("\r"));
        call(QStringLiteral("Input.dispatchKeyEvent"), key);
    }
}

// Captures the viewport as base64 PNG data. The parent folders are created first, an existing file
// is overwritten, and the decoded bytes are written.
void BrowserPage::screenshot(const QString& path) {
    const QJsonObject answer =
        call(QStringLiteral("Page.captureScreenshot"), {{QStringLiteral("format"), QStringLiteral("png")}});
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Failing to open the file throws and names the path.
    if (!file.open(QIODevice::WriteOnly)) fail(QStringLiteral("cannot write %1").arg(path));
    file.write(QByteArray::fromBase64(answer.value(QStringLiteral("data")).toString().toLatin1()));
}

QStringList BrowserPage::violations() {
    QStringList list;
    // `|| []` covers a document where the recorder never ran, such as the first blank tab. Each
    // entry reads as the directive, the blocked URI, then source file:line.
    for (const QJsonValue& v : evaluate(QStringLiteral("window.__cspViolations || []")).toArray()) list << v.toString();
    return list;
}

}  // namespace kovalta::testing
