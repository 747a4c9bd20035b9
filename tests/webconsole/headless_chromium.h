#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace kovalta::testing {

// Debian's Chromium, headless, driven over its DevTools protocol on a pair of
// pipes (--remote-debugging-pipe): no port, nothing but loopback traffic, a
// fresh profile per instance. Every wait is bounded; failures throw
// std::runtime_error. The browser goes away with the object (or with the test
// process, should that die first).
class HeadlessChromium {
public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kDefaultTimeout{30000};

    // KOVALTA_CHROMIUM, else /usr/bin/chromium.
    static QString executable();

    HeadlessChromium();
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // Sends a command and answers its result; throws on a protocol error.
    QJsonObject call(const QString& method, const QJsonObject& params = {}, const QString& sessionId = {},
                     Duration timeout = kDefaultTimeout);
    // Sends a command without waiting for its answer (from inside event handlers).
    void post(const QString& method, const QJsonObject& params, const QString& sessionId);
    // Events of one attached session are handed to its handler as they arrive.
    void onEvents(const QString& sessionId, std::function<void(const QJsonObject&)> handler);

    QString log() const;  // what the browser wrote to stderr

private:
    int send(const QString& method, const QJsonObject& params, const QString& sessionId);
    std::optional<QJsonObject> nextMessage(std::chrono::steady_clock::time_point deadline);
    void dispatch(const QJsonObject& message);
    void shutDown();

    QTemporaryDir _profile;
    pid_t _pid = -1;
    int _toBrowser = -1;
    int _fromBrowser = -1;
    int _nextId = 1;
    QByteArray _pending;
    std::map<QString, std::function<void(const QJsonObject&)>> _handlers;
};

}  // namespace kovalta::testing
