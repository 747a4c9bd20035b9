#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kovalta::testing {

using RawHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One request as the server read it off the wire.
struct ReceivedRequest {
    QByteArray method;
    QByteArray target;   // path and query exactly as sent
    RawHeaders headers;  // names as sent, in order
    QByteArray body;     // de-chunked

    QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
    // Case-insensitive; empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// What the server does with one request.
struct ScriptedAnswer {
    enum class Kind { Reply, Hang, Close };
    Kind kind = Kind::Reply;
    QByteArray bytes;                    // written exactly as given
    std::chrono::milliseconds delay{0};  // waited before anything is written
    QByteArray holdTag;                  // not empty: waited until the test answers this tag
    int pieces = 1;                      // the bytes written in this many pieces...
    std::chrono::milliseconds pause{0};  // ...with this wait between them

    // Exact bytes: status line, headers and body as the test writes them.
    static ScriptedAnswer raw(QByteArray bytes);
    // Status line, the headers, Content-Length and "Connection: close", then the body.
    static ScriptedAnswer http(int status, QByteArray body = {}, RawHeaders headers = {});
    static ScriptedAnswer json(int status, QByteArray body);
    // Keeps the connection open without answering until released, the client
    // gives up or the server stops.
    static ScriptedAnswer hang();
    // Closes the connection without a byte.
    static ScriptedAnswer close();

    ScriptedAnswer after(std::chrono::milliseconds wait) const;
    // Waits, however long it takes, until the test calls answerHeld(tag): a test
    // that acts while a request is out does not depend on how fast the machine is.
    ScriptedAnswer heldAs(QByteArray tag) const;
    // A slow answer that keeps moving: the bytes in `count` pieces, `wait` apart.
    ScriptedAnswer inPieces(int count, std::chrono::milliseconds wait) const;
};

// A small HTTP server on 127.0.0.1 (a free port) for client tests: it answers
// scripted bytes and records what it received. It runs on its own threads,
// one per connection, so code on the main thread can await the client while
// several requests are in flight. Each connection carries one request and is
// closed after its answer.
class ScriptedServer {
public:
    using Responder = std::function<ScriptedAnswer(const ReceivedRequest&)>;

    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    quint16 port() const { return _port; }
    // "http://127.0.0.1:{port}"
    QString baseUrl() const;

    // Answers are used in order, one per request.
    void enqueue(ScriptedAnswer answer);
    // Used when the queue is empty (a 500 otherwise). Runs on the server's threads.
    void setResponder(Responder responder);

    QList<ReceivedRequest> requests() const;
    int requestCount() const;
    // Requests read whose answer has not started its last byte yet (delays and
    // hangs included): what the client still waits for.
    int inFlight() const { return _inFlight.load(); }
    int maxInFlight() const { return _maxInFlight.load(); }
    // Answers sent whole and read by the client up to its hang-up.
    int answered() const { return _answered.load(); }

    // Ends every hang and pending delay now running: their connections are
    // closed without an answer.
    void releaseHangs();
    // Lets the answers held under `tag` go (now, or as soon as they are reached).
    void answerHeld(const QByteArray& tag);

private:
    void acceptLoop();
    void serve(int fd);
    ScriptedAnswer nextAnswer(const ReceivedRequest& request);
    // Waits until the deadline; false when the server stops, the hang is
    // released or the client hangs up first.
    bool waitOnConnection(int fd, std::chrono::steady_clock::time_point deadline, unsigned releaseEpoch,
                          const QByteArray& holdTag = {});
    bool isAnswered(const QByteArray& holdTag) const;

    int _listenFd = -1;
    quint16 _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<unsigned> _releaseEpoch{0};
    std::atomic<int> _inFlight{0};
    std::atomic<int> _maxInFlight{0};
    std::atomic<int> _answered{0};

    mutable std::mutex _mutex;
    std::deque<ScriptedAnswer> _queue;
    Responder _responder;
    QList<ReceivedRequest> _requests;
    QList<QByteArray> _answeredTags;
    std::vector<std::thread> _connections;
    std::vector<int> _openFds;
    std::thread _acceptor;
};

// A loopback port nothing listens on (bound, then released): connecting to it is refused.
quint16 unusedLoopbackPort();

}  // namespace kovalta::testing
