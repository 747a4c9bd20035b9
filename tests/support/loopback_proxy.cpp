/*
 * Puts a ScriptedServer in front of a local server. For each request the responder rewrites it as
 * a closing HTTP/1.1 request, sends it over a fresh loopback connection and reads the whole
 * answer; only then does it ask the decider whether to relay, drop or hold. The upstream exchange
 * comes first, so the server has handled every request, even those whose answer is dropped or
 * held.
 */
#include "support/loopback_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kovalta::testing {

namespace {

// Upper bound on waiting for one upstream answer.
constexpr auto kAnswerLimit = std::chrono::seconds(60);

// The request as it came, on a connection the server closes after answering.
QByteArray wireForm(const ReceivedRequest& request) {
    QByteArray bytes = request.method + ' ' + request.target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : request.headers) {
        const QByteArray lower = name.toLower();
        // These framing headers are rewritten, since the body goes whole with its own length and
        // the close marks the end of the answer.
        if (lower == "connection" || lower == "transfer-encoding" || lower == "content-length") continue;
        bytes += name + ": " + value + "\r\n";
    }
    bytes += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\nConnection: close\r\n\r\n";
    return bytes + request.body;
}

// The server's whole answer (up to its closing the connection); empty when it could not be had.
QByteArray exchange(quint16 port, const QByteArray& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        qsizetype sent = 0;
        while (sent < request.size()) {
            const ssize_t n =
                ::send(fd, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += n;
        }
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        // Reads only when the whole request went out, and stops at close, error or kAnswerLimit;
        // the 50 ms poll keeps the deadline checked.
        while (sent == request.size() && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char chunk[16384];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            answer.append(chunk, static_cast<qsizetype>(n));
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace

LoopbackProxy::LoopbackProxy(quint16 upstreamPort, Decider decider)
    : _upstreamPort(upstreamPort), _decider(std::move(decider)) {
    _front.setResponder([this](const ReceivedRequest& request) {
        const QByteArray answer = exchange(_upstreamPort, wireForm(request));
        const Fate fate = _decider ? _decider(request) : Fate::Relay;
        // An empty answer (no connection, or nothing came back) is closed whatever the decider
        // said; without a decider every answer is relayed.
        if (answer.isEmpty() || fate == Fate::Drop) return ScriptedAnswer::close();
        if (fate == Fate::Hold) {
            // Atomic, since the responder runs on the proxy's threads.
            ++_held;
            return ScriptedAnswer::hang();
        }
        return ScriptedAnswer::raw(answer);
    });
}

}  // namespace kovalta::testing
