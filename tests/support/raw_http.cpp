/*
 * Speaks HTTP over bare sockets, to send bytes an ordinary client wouldn't and see exactly what
 * comes back. rawExchange writes and reads on one non-blocking socket under a single deadline,
 * stopping as soon as complete() finds a head plus the announced body, and otherwise keeping
 * whatever arrived. RawAnswer then offers header lookup and JSON views of the body.
 */
#include "support/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>

namespace kovalta::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to 0 so poll is never handed a negative, endless timeout once the deadline has passed.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Whether `received` holds a whole response: the head and as much body as it announces.
bool complete(const QByteArray& received, RawAnswer& answer) {
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) return false;
    answer.head = received.left(end);
    const QByteArray length = answer.header("Content-Length");
    if (length.isEmpty()) return false;  // read until the server closes
    const qsizetype size = length.toLongLong();
    if (received.size() < end + 4 + size) return false;
    answer.body = received.mid(end + 4, size);
    return true;
}

}  // namespace

QByteArray RawAnswer::header(const QByteArray& name) const {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Lines still end in \r after the split on \n; trimmed() removes it, and colon > 0 skips
        // lines that start with a colon.
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QJsonObject RawAnswer::object() const { return QJsonDocument::fromJson(body).object(); }

// True only for an object whose "error" is a non-empty string.
bool RawAnswer::isJsonError() const {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() && doc.object().value(QStringLiteral("error")).isString() &&
           !doc.object().value(QStringLiteral("error")).toString().isEmpty();
}

RawAnswer rawExchange(quint16 port, const QByteArray& bytes, std::chrono::milliseconds limit) {
    RawAnswer answer;
    const auto deadline = Clock::now() + limit;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return answer;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // The non-blocking connect reports EINPROGRESS; its completion shows up as POLLOUT in the
    // loop.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 && errno != EINPROGRESS) {
        ::close(fd);
        return answer;
    }
    QByteArray received;
    qsizetype sent = 0;
    bool done = false;
    while (!done && remainingMs(deadline) > 0) {
        // POLLOUT is asked for only while bytes remain unsent.
        pollfd p{fd, static_cast<short>(POLLIN | (sent < bytes.size() ? POLLOUT : 0)), 0};
        if (::poll(&p, 1, remainingMs(deadline)) <= 0) continue;
        if (p.revents & POLLOUT) {
            const ssize_t n =
                ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += n;
            else if (errno != EAGAIN && errno != EINTR)
                sent = bytes.size();  // the server stopped reading: listen only
        }
        // POLLHUP and POLLERR are handled too, so recv reports the close or error and the loop
        // ends.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[16384];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                received.append(chunk, static_cast<qsizetype>(n));
                done = complete(received, answer);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                break;
            }
        }
    }
    ::close(fd);
    // After a close or timeout, what arrived is split at the first blank line; without one, all of
    // it is head.
    if (!done) {
        const qsizetype end = received.indexOf("\r\n\r\n");
        answer.head = end < 0 ? received : received.left(end);
        answer.body = end < 0 ? QByteArray() : received.mid(end + 4);
    }
    // "HTTP/1.1 404 Not Found" gives 404; anything else leaves status at 0.
    const QList<QByteArray> statusLine = answer.head.left(answer.head.indexOf('\r')).split(' ');
    if (statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/")) answer.status = statusLine[1].toInt();
    return answer;
}

// Sends with a blocking socket, then closes without reading; a failed connect just closes.
void sendAndHangUp(quint16 port, const QByteArray& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
    }
    ::close(fd);
}

}  // namespace kovalta::testing
