#pragma once

#include "support/scripted_server.h"

#include <atomic>
#include <functional>

namespace kovalta::testing {

// A loopback HTTP proxy in front of a local server, for tests about answers
// that never arrive: every request is forwarded and fully answered by the
// server, and then the answer is relayed, dropped (the client's connection is
// closed without a byte) or held until released.
class LoopbackProxy {
public:
    enum class Fate { Relay, Drop, Hold };
    // Runs on the proxy's threads, once per request.
    using Decider = std::function<Fate(const ReceivedRequest&)>;

    explicit LoopbackProxy(quint16 upstreamPort, Decider decider = {});

    QString baseUrl() const { return _front.baseUrl(); }
    // Every request forwarded so far, in order.
    QList<ReceivedRequest> requests() const { return _front.requests(); }
    // "POST /api/v1/trips/{id}/close" for each request forwarded from the `from`-th on.
    QStringList requestLines(qsizetype from = 0) const {
        QStringList lines;
        for (const ReceivedRequest& r : requests().mid(from)) lines << QString::fromLatin1(r.method + ' ' + r.path());
        return lines;
    }
    // Answers held back so far.
    int held() const { return _held.load(); }
    // Closes the held connections without their answers.
    void releaseHeld() { _front.releaseHangs(); }

private:
    quint16 _upstreamPort;
    Decider _decider;
    std::atomic<int> _held{0};
    ScriptedServer _front;
};

}  // namespace kovalta::testing
