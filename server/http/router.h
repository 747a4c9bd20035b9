#pragma once

#include <httplib.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "auth/roles.h"
#include "core/fair_semaphore.h"
#include "core/json_body.h"

namespace kovalta::server {

struct ServerContext;

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;

    static Reply json(const QJsonObject& object, int status = 200);
    static Reply json(const QJsonArray& array, int status = 200);
    // JSON text already written (JsonWriter, a stored answer).
    static Reply jsonText(std::string text, int status = 200);
    static Reply jsonText(const std::shared_ptr<const std::string>& text) { return jsonText(*text); }
    static Reply noContent() { return Reply{204, {}, {}, {}}; }
    // A file the browser saves and never renders or sniffs.
    static Reply attachment(const QString& fileName, std::string body, std::string contentType,
                            std::string cacheControl);
};

class RequestContext {
public:
    RequestContext(const httplib::Request& request, ServerContext& server) : server(server), request(request) {}

    ServerContext& server;
    const httplib::Request& request;

    // The n-th capture of the route pattern, counting from 1.
    QString pathParam(size_t n) const;
    std::optional<QString> query(const char* name) const;
    std::optional<QString> header(const char* name) const;
    JsonBody json() const { return JsonBody::parse(request.body); }
    // The peer, or behind a trusted proxy the last address it forwarded.
    QString clientAddress() const;

    // The signed-in user of the bearer token; 401 without a live session.
    const Caller& caller();
    std::optional<QString> bearerToken() const;

private:
    std::optional<Caller> _caller;
};

using Handler = std::function<Reply(RequestContext&)>;

// Registers handlers; every failure becomes {"error": "..."} with its status.
class Router {
public:
    Router(httplib::Server& http, ServerContext& server, int activeRequests)
        : _http(http), _server(server), _gate(activeRequests) {}

    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);
    void put(const std::string& pattern, Handler handler);
    void del(const std::string& pattern, Handler handler);

    // The error answer, also used for failures outside the handlers.
    static void writeError(httplib::Response& response, int status, const QString& message);

private:
    httplib::Server::Handler wrap(Handler handler);
    httplib::Server& _http;
    ServerContext& _server;
    // Few requests run at once, so that on a busy machine each one finishes
    // quickly instead of all of them crawling together.
    FairSemaphore _gate;
};

}  // namespace kovalta::server
