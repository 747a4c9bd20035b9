/*
 * Implements a loopback HTTP/1.1 test server that reads one request per connection, records it and
 * answers from a queue of scripted answers or a responder. An acceptor thread polls the listening
 * socket and starts a thread per accepted connection. Each of those reads the request (headers,
 * then a Content-Length or chunked body), picks an answer under the shared mutex, waits out
 * delays, holds and hangs, then writes the bytes, in pieces if asked. Stop, release and held-tag
 * signals reach waiting threads through atomics and the answered-tag list, checked every 20 ms;
 * the destructor shuts down open sockets and joins every thread.
 */
#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace kovalta::testing {

namespace {

using Clock = std::chrono::steady_clock;
// Every wait loop here polls in 20 ms steps, which bounds how late a stop, release or held answer
// is noticed.
constexpr auto kPollStep = std::chrono::milliseconds(20);
// A request that has not arrived whole by then is dropped.
constexpr auto kReadLimit = std::chrono::seconds(10);

// Answers the ready event bits, or 0 on timeout or error; after EINTR the full wait starts again.
int pollOnce(int fd, short events, std::chrono::milliseconds wait) {
    pollfd p{fd, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (rc < 0 && errno == EINTR);
    return rc > 0 ? p.revents : 0;
}

// Reads more bytes into `buffer`; false on end of stream, error, stop or time limit.
bool readMore(int fd, QByteArray& buffer, Clock::time_point deadline, const std::atomic<bool>& stopping) {
    while (!stopping.load() && Clock::now() < deadline) {
        // A poll timeout only rechecks the stop flag and the deadline.
        if (!pollOnce(fd, POLLIN, kPollStep)) continue;
        char chunk[16384];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, static_cast<qsizetype>(n));
            return true;
        }
        // EINTR and EAGAIN retry; n == 0 (the peer closed) or any other error ends reading.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return false;
    }
    return false;
}

// Makes sure `buffer` holds at least `size` bytes.
bool fill(int fd, QByteArray& buffer, qsizetype size, Clock::time_point deadline, const std::atomic<bool>& stopping) {
    while (buffer.size() < size)
        if (!readMore(fd, buffer, deadline, stopping)) return false;
    return true;
}

// Loops because send may write only part of the bytes. MSG_NOSIGNAL turns a closed peer into an
// error return instead of SIGPIPE; any error or zero write answers false.
bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

// Reads "size CRLF data CRLF" chunks up to the last one; `rest` holds what follows the headers.
bool readChunked(int fd, QByteArray& rest, QByteArray& body, Clock::time_point deadline,
                 const std::atomic<bool>& stopping) {
    for (;;) {
        qsizetype lineEnd;
        while ((lineEnd = rest.indexOf("\r\n")) < 0)
            if (!readMore(fd, rest, deadline, stopping)) return false;
        bool ok = false;
        // The size is hexadecimal and extensions after ';' are dropped, so a line "1a;x=y" gives
        // 26 bytes.
        const qsizetype size = rest.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0) return false;
        rest.remove(0, lineEnd + 2);
        if (size == 0) return true;  // trailers are ignored
        // Waits for the data plus its trailing CRLF, e.g. 28 bytes for a size of 26, and removes
        // both below.
        if (!fill(fd, rest, size + 2, deadline, stopping)) return false;
        body.append(rest.left(size));
        rest.remove(0, size + 2);
    }
}

// The 10-second limit covers the whole request, headers and body together, counted from here.
bool readRequest(int fd, ReceivedRequest& request, const std::atomic<bool>& stopping) {
    const auto deadline = Clock::now() + kReadLimit;
    QByteArray buffer;
    qsizetype headerEnd;
    while ((headerEnd = buffer.indexOf("\r\n\r\n")) < 0)
        if (!readMore(fd, buffer, deadline, stopping)) return false;

    // Split on '\n' only; trimming each line drops the '\r'. Lines with no colon, or one in first
    // place, are skipped.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // Without at least a method and a target the request is dropped; the HTTP version is not
    // checked.
    if (requestLine.size() < 2) return false;
    request.method = requestLine[0];
    request.target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) request.headers.emplaceBack(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }

    // Bytes read past the blank line are already the start of the body.
    QByteArray rest = buffer.mid(headerEnd + 4);
    // Chunked encoding wins over Content-Length when both are sent.
    if (request.header("Transfer-Encoding").toLower().contains("chunked"))
        return readChunked(fd, rest, request.body, deadline, stopping);
    // A missing or unparsable Content-Length gives 0, so the body is empty.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (!fill(fd, rest, length, deadline, stopping)) return false;
    request.body = rest.left(length);
    return true;
}

// Only used in the status line; unknown codes still get a phrase so the line keeps its three
// parts.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

}  // namespace

// Returns the first match in order, so a repeated header shows only its first value.
QByteArray ReceivedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool ReceivedRequest::hasHeader(const QByteArray& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Raw bytes with no delay, no hold and a single piece.
ScriptedAnswer ScriptedAnswer::raw(QByteArray bytes) { return ScriptedAnswer{Kind::Reply, std::move(bytes), {}, {}}; }

ScriptedAnswer ScriptedAnswer::http(int status, QByteArray body, RawHeaders headers) {
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) bytes += name + ": " + value + "\r\n";
    // 204 and 304 get no Content-Length; every other status gets the body's byte count, e.g. body
    // "ok" gives Content-Length: 2.
    if (status != 204 && status != 304) bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Every built answer asks the client to close, matching the one-request-per-connection
    // serve().
    bytes += "Connection: close\r\n\r\n" + body;
    return raw(std::move(bytes));
}

ScriptedAnswer ScriptedAnswer::json(int status, QByteArray body) {
    return http(status, std::move(body), {{"Content-Type", "application/json"}});
}

ScriptedAnswer ScriptedAnswer::hang() { return ScriptedAnswer{Kind::Hang, {}, {}, {}}; }

ScriptedAnswer ScriptedAnswer::close() { return ScriptedAnswer{Kind::Close, {}, {}, {}}; }

ScriptedAnswer ScriptedAnswer::after(std::chrono::milliseconds wait) const {
    ScriptedAnswer copy = *this;
    copy.delay = wait;
    return copy;
}

ScriptedAnswer ScriptedAnswer::heldAs(QByteArray tag) const {
    ScriptedAnswer copy = *this;
    copy.holdTag = std::move(tag);
    return copy;
}

ScriptedAnswer ScriptedAnswer::inPieces(int count, std::chrono::milliseconds wait) const {
    ScriptedAnswer copy = *this;
    // A count below 1 becomes 1, so the step in serve() never divides by zero.
    copy.pieces = std::max(1, count);
    copy.pause = wait;
    return copy;
}

ScriptedServer::ScriptedServer() {
    _listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (_listenFd < 0) throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then reads which one it chose.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(_listenFd, 64) != 0 ||
        ::getsockname(_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(_listenFd);
        throw std::runtime_error("could not listen on 127.0.0.1");
    }
    _port = ntohs(address.sin_port);
    // Started only once the port is known; the thread uses this object, which the destructor joins
    // before its members go away.
    _acceptor = std::thread([this] { acceptLoop(); });
}

// The acceptor is joined first, so no connection thread is added after the list is swapped out;
// shutting down open sockets makes their reads end, so the joins return.
ScriptedServer::~ScriptedServer() {
    _stopping = true;
    if (_acceptor.joinable()) _acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(_mutex);
        // shutdown rather than close: the serving thread still owns and closes its descriptor.
        for (int fd : _openFds) ::shutdown(fd, SHUT_RDWR);
        connections.swap(_connections);
    }
    for (auto& t : connections) t.join();
    ::close(_listenFd);
}

QString ScriptedServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

void ScriptedServer::enqueue(ScriptedAnswer answer) {
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(answer));
}

void ScriptedServer::setResponder(Responder responder) {
    std::lock_guard lock(_mutex);
    _responder = std::move(responder);
}

QList<ReceivedRequest> ScriptedServer::requests() const {
    std::lock_guard lock(_mutex);
    return _requests;
}

int ScriptedServer::requestCount() const {
    std::lock_guard lock(_mutex);
    return static_cast<int>(_requests.size());
}

// Waits that captured an older epoch end with false; requests read after the bump capture the new
// value and are unaffected.
void ScriptedServer::releaseHangs() { ++_releaseEpoch; }

void ScriptedServer::answerHeld(const QByteArray& tag) {
    std::lock_guard lock(_mutex);
    // Tags are never removed, so an answer held under an already answered tag goes at once; a
    // repeated tag just adds an entry.
    _answeredTags.append(tag);
}

bool ScriptedServer::isAnswered(const QByteArray& holdTag) const {
    std::lock_guard lock(_mutex);
    return _answeredTags.contains(holdTag);
}

void ScriptedServer::acceptLoop() {
    while (!_stopping.load()) {
        if (!pollOnce(_listenFd, POLLIN, kPollStep)) continue;
        // A failed accept is skipped and the loop polls again.
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // The fd and its thread are registered under the lock so the destructor sees both
        // together.
        std::lock_guard lock(_mutex);
        _openFds.push_back(fd);
        _connections.emplace_back([this, fd] { serve(fd); });
    }
}

// Each request is recorded before its answer is chosen. The queue wins over the responder, and the
// responder is called only after the lock is released.
ScriptedAnswer ScriptedServer::nextAnswer(const ReceivedRequest& request) {
    Responder responder;
    {
        std::lock_guard lock(_mutex);
        _requests.append(request);
        if (!_queue.empty()) {
            ScriptedAnswer answer = std::move(_queue.front());
            _queue.pop_front();
            return answer;
        }
        responder = _responder;
    }
    if (responder) return responder(request);
    // With neither a queued answer nor a responder, the client gets a plain-text 500.
    return ScriptedAnswer::http(500, "no scripted answer", {{"Content-Type", "text/plain"}});
}

bool ScriptedServer::waitOnConnection(int fd, Clock::time_point deadline, unsigned releaseEpoch,
                                      const QByteArray& holdTag) {
    while (Clock::now() < deadline) {
        // A stop, or a release since this request was read, ends the wait with false.
        if (_stopping.load() || _releaseEpoch.load() != releaseEpoch) return false;
        if (!holdTag.isEmpty() && isAnswered(holdTag)) return true;
        if (pollOnce(fd, POLLIN, kPollStep)) {
            char probe;
            const ssize_t n = ::recv(fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;  // the client hung up
            if (n > 0) std::this_thread::sleep_for(kPollStep);  // more bytes than one request; leave them
        }
    }
    // Reaching the deadline counts as success; a deadline already past, as with a zero delay,
    // returns true at once.
    return true;
}

void ScriptedServer::serve(int fd) {
    ReceivedRequest request;
    if (readRequest(fd, request, _stopping)) {
        // The epoch is captured before the answer is chosen, so releaseHangs affects only requests
        // already read.
        const unsigned epoch = _releaseEpoch.load();
        const int now = ++_inFlight;
        int seen = _maxInFlight.load();
        // Raises the maximum only when this count is above it; a failed exchange reloads seen and
        // compares again.
        while (now > seen && !_maxInFlight.compare_exchange_weak(seen, now)) {}

        const ScriptedAnswer answer = nextAnswer(request);
        bool waited = waitOnConnection(fd, Clock::now() + answer.delay, epoch);
        // A held answer then waits with no deadline, until answerHeld, a release, a stop or a
        // client hang-up.
        if (waited && !answer.holdTag.isEmpty())
            waited = waitOnConnection(fd, Clock::time_point::max(), epoch, answer.holdTag);
        // The client may start its next request as soon as it holds the last
        // byte, before this thread runs again: the answer leaves the count just
        // before that byte is written, or the count would see one request too many.
        bool counted = true;
        const auto leaveCount = [&] {
            if (std::exchange(counted, false)) --_inFlight;
        };
        bool sent = waited && answer.kind == ScriptedAnswer::Kind::Reply;
        // Ceiling division: 10 bytes in 3 pieces gives step 4, sent as 4, 4 and 2 bytes.
        const qsizetype step = (answer.bytes.size() + answer.pieces - 1) / answer.pieces;
        for (qsizetype at = 0; sent && at < answer.bytes.size(); at += step) {
            if (at > 0) sent = waitOnConnection(fd, Clock::now() + answer.pause, epoch);
            // The count drops just before the last piece is sent.
            if (sent && at + step >= answer.bytes.size()) leaveCount();
            sent = sent && sendAll(fd, answer.bytes.mid(at, step));
        }
        // A hang waits with no deadline; Close falls straight through, so neither writes a byte.
        if (waited && answer.kind == ScriptedAnswer::Kind::Hang) waitOnConnection(fd, Clock::time_point::max(), epoch);
        // Covers hangs, closes and failed writes; the exchange makes a second call do nothing.
        leaveCount();
        if (sent) {
            // Let the client read everything before the socket goes away, so
            // closing with unread input does not reset the connection.
            ::shutdown(fd, SHUT_WR);
            // Reads until the client closes or 2 seconds pass without an end, discarding what
            // arrives.
            QByteArray drain;
            while (readMore(fd, drain, Clock::now() + std::chrono::seconds(2), _stopping)) drain.clear();
            // Only answers written whole are counted.
            ++_answered;
        }
    }
    // Reached whether or not the request was read; the fd leaves the list under the lock before it
    // is closed, so the destructor does not shut it down afterwards.
    std::lock_guard lock(_mutex);
    _openFds.erase(std::remove(_openFds.begin(), _openFds.end(), fd), _openFds.end());
    ::close(fd);
}

// Binds port 0 to learn a free loopback port, then closes the socket so nothing listens on it.
quint16 unusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

}  // namespace kovalta::testing
