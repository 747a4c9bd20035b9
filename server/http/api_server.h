#pragma once

#include <httplib.h>

#include <memory>

#include "http/router.h"

namespace kovalta::server {

struct ServerContext;

// The HTTP side: thread pool, limits, routes, error bodies and the request log.
class ApiServer {
public:
    explicit ApiServer(ServerContext& context);

    // Binds the configured address; answers the port (useful with port 0).
    // Throws std::runtime_error when the address cannot be taken.
    int bind();
    void run();  // until stop()
    void stop();

private:
    void configure();
    ServerContext& _context;
    int _listenSocket = -1;
    httplib::Server _http;
    Router _router;
};

}  // namespace kovalta::server
