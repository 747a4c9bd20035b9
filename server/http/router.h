#pragma once

#include <httplib.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>
#include <regex>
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
    // The body as a JSON object; 413 over the JSON limit (a chunked body has no length to refuse early).
    JsonBody json() const;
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
    // A multipart upload: its own size limit, and refused unsigned before its body is read.
    void upload(const std::string& pattern, Handler handler);

    // Runs when the headers are in and the body is not: refuses (true, with the
    // answer written) a JSON body over its limit, a body of unknown length, and
    // an upload from someone not signed in.
    bool refuseBeforeBody(const httplib::Request& request, httplib::Response& response);
    // The largest body an upload may send: the file and its multipart framing.
    static qint64 uploadBodyLimit(qint64 maxFileBytes) { return maxFileBytes + 64 * 1024; }

    // The error answer, also used for failures outside the handlers.
    static void writeError(httplib::Response& response, int status, const QString& message);
    // Outside text for a log line: control characters escaped, cut to a readable length,
    // so a request cannot forge or flood lines of the log.
    static std::string loggable(const std::string& text);

private:
    httplib::Server::Handler wrap(Handler handler);
    bool isUpload(const httplib::Request& request) const;
    httplib::Server& _http;
    ServerContext& _server;
    std::vector<std::regex> _uploads;
    // Few requests run at once, so that on a busy machine each one finishes
    // quickly instead of all of them crawling together.
    FairSemaphore _gate;
};

}  // namespace kovalta::server
