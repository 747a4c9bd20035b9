/*
 * Wraps an httplib::Server. The constructor sets its thread pool, body limit, socket options,
 * timeouts, error, exception and log hooks, and registers every route group on the Router. bind()
 * then takes the address and run() serves until stop(). The pre-routing hook lets the Router
 * refuse a request before its body is read, and it stamps a thread-local start time that the
 * logger reads and clears, giving each log line its request's duration. Error responses left
 * without a body get one from Router::writeError with a Spanish default message per status.
 */
#include "http/api_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "core/api_error.h"
#include "http/routes.h"
#include "context/server_context.h"
#include "web/web_console.h"

namespace kovalta::server {

namespace {

using Clock = std::chrono::steady_clock;
// One per worker thread. The pre-routing hook sets it and the logger reads and resets it. The
// default value means no stamp, and the log then shows 0.0 ms.
thread_local Clock::time_point requestStart{};

QString defaultErrorMessage(int status, qint64 uploadLimit) {
    switch (status) {
    case 404: return QStringLiteral("Ruta no encontrada.");
    case 405: return QStringLiteral("Método no permitido.");
    // The 413 text carries the configured upload limit.
    case 413: return fileTooLarge(uploadLimit).message();
    case 414: return QStringLiteral("La dirección de la solicitud es demasiado larga.");
    case 400: return QStringLiteral("Solicitud no válida.");
    default: return QStringLiteral("Error HTTP %1").arg(status);
    }
}

}  // namespace

ApiServer::ApiServer(ServerContext& context)
    : _context(context), _router(_http, context, std::clamp(context.config.activeRequests, 1, 1024)) {
    configure();
}

void ApiServer::configure() {
    const ServerConfig& config = _context.config;
    const size_t threads = static_cast<size_t>(config.threads);
    _http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Bodies over their route's own limit are refused before they are read (refuseBeforeBody).
    _http.set_payload_max_length(
        static_cast<size_t>(std::max(Router::uploadBodyLimit(config.maxUploadBytes), config.maxJsonBytes)));
    // Only SO_REUSEADDR: a second server on a busy port must fail, not share it (SO_REUSEPORT).
    _http.set_socket_options([this](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Kept so bind() can call listen again on this socket with a larger backlog.
        _listenSocket = socket;
    });
    // Small answers on kept-alive connections would otherwise wait for delayed ACKs.
    _http.set_tcp_nodelay(true);
    // A connection serves at most 1000 requests and closes after 5 s idle; reads and writes time
    // out after 30 s.
    _http.set_keep_alive_max_count(1000);
    _http.set_keep_alive_timeout(5);
    _http.set_read_timeout(30);
    _http.set_write_timeout(30);

    const qint64 uploadLimit = config.maxUploadBytes;
    httplib::Server::HandlerWithResponse errorBody = [uploadLimit](const httplib::Request&,
                                                                   httplib::Response& response) {
        // A body a route already wrote is kept; only bodiless errors, such as an unmatched path's
        // 404, get the default text.
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Router::writeError(response, response.status, defaultErrorMessage(response.status, uploadLimit));
        return httplib::Server::HandlerResponse::Handled;
    };
    _http.set_error_handler(std::move(errorBody));
    // Any exception escaping a handler becomes a 500 with a generic message; the exception itself
    // is not reported.
    _http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Router::writeError(response, 500, QStringLiteral("Error interno del servidor."));
    });
    _http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Stamped before refuseBeforeBody runs, so refused requests are timed too.
        requestStart = Clock::now();
        return _router.refuseBeforeBody(request, response) ? httplib::Server::HandlerResponse::Handled
                                                           : httplib::Server::HandlerResponse::Unhandled;
    });
    if (!config.quiet) {
        // Method, path, status and time only: never headers, queries or bodies.
        _http.set_logger([](const httplib::Request& request, const httplib::Response& response) {
            const bool timed = requestStart != Clock::time_point{};
            const double ms =
                timed ? std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count() : 0.0;
            // Reset so a later log line on this thread without a fresh stamp does not reuse this
            // start.
            requestStart = {};
            std::fprintf(stderr, "%s %s %d %.1f ms\n", Router::loggable(request.method).c_str(),
                         Router::loggable(request.path).c_str(), response.status, ms);
        });
    }

    registerSystemRoutes(_router);
    registerAuthRoutes(_router);
    registerUserRoutes(_router);
    registerCompanyRoutes(_router);
    registerFileRoutes(_router);
    registerTripRoutes(_router);
    registerExpenseRoutes(_router);
    registerSatRoutes(_router);
    registerWebConsoleRoutes(_router);
    // Runs after every routed request to add the web console's headers.
    _http.set_post_routing_handler(addWebConsoleHeaders);
}

int ApiServer::bind() {
    const std::string host = _context.config.listenHost.toStdString();
    int port = _context.config.listenPort;
    // Port 0 lets the system choose. bind_to_any_port answers the chosen port, or a value ≤ 0 on
    // failure.
    if (port == 0) {
        port = _http.bind_to_any_port(host);
        if (port <= 0) throw std::runtime_error("no se pudo abrir un puerto en " + host);
    } else if (!_http.bind_to_port(host, port)) {
        throw std::runtime_error("no se pudo escuchar en " + host + ":" + std::to_string(port) +
                                 " (¿el puerto está ocupado?)");
    }
    // The library listens with a backlog of 5; bursts of new connections would
    // then wait a full SYN retry (1 s). Listening again only raises the backlog.
    if (_listenSocket >= 0) ::listen(_listenSocket, SOMAXCONN);
    return port;
}

// Blocks this thread until stop() is called.
void ApiServer::run() { _http.listen_after_bind(); }

void ApiServer::stop() { _http.stop(); }

}  // namespace kovalta::server
