/*
 * Connects request handlers to cpp-httplib. Reply builds JSON and attachment answers,
 * RequestContext gives handlers the body, path groups, query, headers and the signed-in caller
 * with NUL and size checks, and wrap() runs each handler under one shared mutex and turns
 * ApiError, database and other exceptions into JSON error replies. refuseBeforeBody judges
 * Content-Length before the body is read: ordinary bodies are bounded by maxJsonBytes, and posts
 * to paths registered through upload() need a valid session first. Handlers reach httplib only
 * through get, post, put, del or upload, which all wrap them.
 */
#include "http/router.h"

#include <QJsonDocument>
#include <algorithm>
#include <cstdio>

#include "core/api_error.h"
#include "core/clock.h"
#include "core/random_ids.h"
#include "context/server_context.h"
#include "store/database.h"

namespace kovalta::server {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

// Compact form carries no indentation or newlines.
std::string compact(const QJsonDocument& doc) { return doc.toJson(QJsonDocument::Compact).toStdString(); }

}  // namespace

Reply Reply::json(const QJsonObject& object, int status) { return jsonText(compact(QJsonDocument(object)), status); }

Reply Reply::json(const QJsonArray& array, int status) { return jsonText(compact(QJsonDocument(array)), status); }

// Answers hold personal and fiscal data: a browser must not keep them on disk.
Reply Reply::jsonText(std::string text, int status) {
    // Every JSON answer starts with this one header; callers append their own, as replayed answers
    // do.
    return Reply{status, std::move(text), kJsonType, {{"Cache-Control", "no-store"}}};
}

Reply Reply::attachment(const QString& fileName, std::string body, std::string contentType, std::string cacheControl) {
    // Status is fixed at 200, and the attachment disposition makes a browser save the file rather
    // than show it.
    return Reply{200,
                 std::move(body),
                 std::move(contentType),
                 {
                     {"Content-Disposition", "attachment; filename=\"" + fileName.toStdString() + "\""},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Content-Security-Policy", "sandbox"},
                     {"Cache-Control", std::move(cacheControl)},
                 }};
}

namespace {

ApiError tooLargeForJson(qint64 limit) {
    // The limit is shown in whole KB by integer division: 1048576 bytes reads 1024 KB, 1500 bytes
    // reads 1 KB.
    return ApiError(
        413, QStringLiteral("El cuerpo de la solicitud supera el tamaño máximo permitido (%1 KB).").arg(limit / 1024));
}

}  // namespace

JsonBody RequestContext::json() const {
    // Checked again on the body actually received, which covers requests that sent no
    // Content-Length.
    if (static_cast<qint64>(request.body.size()) > server.config.maxJsonBytes)
        throw tooLargeForJson(server.config.maxJsonBytes);
    return JsonBody::parse(request.body);
}

// NUL names nothing and ends text in PostgreSQL: it never reaches a query.
QString RequestContext::pathParam(size_t n) const {
    // A group index past the matches gives an empty string rather than throwing.
    const QString value = n < request.matches.size() ? QString::fromStdString(request.matches[n].str()) : QString();
    // Answered 404, as an unknown path would be.
    if (value.contains(QChar(0))) throw notFound(QStringLiteral("Ruta no encontrada."));
    return value;
}

std::optional<QString> RequestContext::query(const char* name) const {
    if (!request.has_param(name)) return std::nullopt;
    const QString value = QString::fromStdString(request.get_param_value(name));
    if (value.contains(QChar(0)))
        throw badRequest(QStringLiteral("El parámetro %1 contiene caracteres no válidos.").arg(QLatin1String(name)));
    return value;
}

std::optional<QString> RequestContext::header(const char* name) const {
    if (!request.has_header(name)) return std::nullopt;
    const QString value = QString::fromStdString(request.get_header_value(name));
    if (value.contains(QChar(0)))
        throw badRequest(QStringLiteral("El encabezado %1 contiene caracteres no válidos.").arg(QLatin1String(name)));
    return value;
}

QString RequestContext::clientAddress() const {
    if (server.config.trustForwardedFor) {
        if (const auto forwarded = header("X-Forwarded-For")) {
            // Only the last entry of the list is used: for "a, b" the address is "b". A blank last
            // entry falls back to the socket's address.
            const QString last = forwarded->split(u',').last().trimmed();
            if (!last.isEmpty()) return last;
        }
    }
    return QString::fromStdString(request.remote_addr);
}

std::optional<QString> RequestContext::bearerToken() const {
    const auto value = header("Authorization");
    if (!value) return std::nullopt;
    const QString text = value->trimmed();
    // The scheme matches in any case, so "bearer x" works too; 7 is the length of "Bearer ".
    if (!text.startsWith(QStringLiteral("Bearer "), Qt::CaseInsensitive)) return std::nullopt;
    const QString token = text.mid(7).trimmed();
    // "Bearer" followed by nothing counts as no token, so caller() reports a missing token.
    if (token.isEmpty()) return std::nullopt;
    return token;
}

const Caller& RequestContext::caller() {
    // Looked up once per context; later calls in the same request reuse _caller without another
    // session query.
    if (_caller) return *_caller;
    const auto token = bearerToken();
    if (!token) throw unauthorized(QStringLiteral("Falta el token de acceso. Inicia sesión."));
    // The session store is asked with the token's hash and the current time, never the raw token.
    const auto user = server.sessions.activeUser(hashToken(*token), nowIso());
    if (!user) throw unauthorized(QStringLiteral("La sesión no es válida o expiró. Inicia sesión de nuevo."));
    _caller = Caller{user->id, user->rol, user->empresaId, user->nombre};
    return *_caller;
}

std::string Router::loggable(const std::string& text) {
    constexpr size_t kMaxLogged = 300;
    std::string out;
    // Only the first 300 bytes are kept; longer text gets "..." appended after the escaped part.
    for (const unsigned char c : text.substr(0, kMaxLogged)) {
        // Control bytes, DEL and backslash become \xNN so a request cannot break a log line;
        // escaping the backslash keeps a literal "\x0a" distinct from a real newline, which is
        // written as \x0a.
        if (c < 0x20 || c == 0x7f || c == '\\') {
            // Four characters plus the terminating NUL.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > kMaxLogged) out += "...";
    return out;
}

void Router::writeError(httplib::Response& response, int status, const QString& message) {
    response.status = status;
    response.set_content(compact(QJsonDocument(QJsonObject{{QStringLiteral("error"), message}})), kJsonType);
}

httplib::Server::Handler Router::wrap(Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        // One mutex for every wrapped route, so requests are handled one at a time.
        std::lock_guard turn(_gate);
        try {
            RequestContext context(request, _server);
            Reply reply = handler(context);
            response.status = reply.status;
            for (auto& [name, value] : reply.headers) response.set_header(name.c_str(), value);
            // A reply with an empty body and an empty content type leaves the response content
            // unset.
            if (!reply.body.empty() || !reply.contentType.empty())
                response.set_content(std::move(reply.body), reply.contentType.c_str());
        } catch (const ApiError& error) {
            writeError(response, error.status(), error.message());
            // Headers carried by the error, if any, are added after its JSON body.
            for (const auto& [name, value] : error.headers()) response.set_header(name.c_str(), value);
        } catch (const DatabaseError& error) {
            // A unique violation is answered 409 and not logged; any other database error is
            // logged and answered 500.
            if (!error.isUniqueViolation()) {
                std::fprintf(stderr, "error interno en %s %s: %s\n", loggable(request.method).c_str(),
                             loggable(request.path).c_str(), error.what());
                writeError(response, 500, QStringLiteral("Error interno del servidor."));
            } else {
                // Two requests wrote the same unique value at once; the first one won.
                writeError(response, 409, QStringLiteral("Ya existe un registro con esos datos."));
            }
        } catch (const DatabaseUnavailable& error) {
            std::fprintf(stderr, "base de datos no disponible: %s\n", error.what());
            writeError(response, 503, QStringLiteral("La base de datos no está disponible. Intenta más tarde."));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "error interno en %s %s: %s\n", loggable(request.method).c_str(),
                         loggable(request.path).c_str(), error.what());
            writeError(response, 500, QStringLiteral("Error interno del servidor."));
        }
    };
}

// Only POST requests whose whole path matches a pattern kept by upload().
bool Router::isUpload(const httplib::Request& request) const {
    if (request.method != "POST") return false;
    return std::any_of(_uploads.begin(), _uploads.end(),
                       [&](const std::regex& pattern) { return std::regex_match(request.path, pattern); });
}

bool Router::refuseBeforeBody(const httplib::Request& request, httplib::Response& response) {
    const ServerConfig& config = _server.config;
    // A body without a length could only be limited by reading it; no client of ours sends one.
    if (request.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos) {
        writeError(response, 411,
                   QStringLiteral("La solicitud debe indicar la longitud de su cuerpo (Content-Length)."));
        return true;
    }
    const std::string declared = request.get_header_value("Content-Length");
    // No Content-Length means nothing to judge yet; the body checks in json() and upload() still
    // apply.
    if (declared.empty()) return false;
    bool number = false;
    const qint64 length = QByteArray::fromStdString(declared).toLongLong(&number);
    // A value with non-digits such as "12abc" fails to convert, and "-5" is negative; both get
    // 400.
    if (!number || length < 0) {
        writeError(response, 400, QStringLiteral("El encabezado Content-Length no es válido."));
        return true;
    }
    if (!isUpload(request)) {
        // A body of exactly maxJsonBytes is allowed.
        if (length <= config.maxJsonBytes) return false;
        const ApiError refusal = tooLargeForJson(config.maxJsonBytes);
        writeError(response, refusal.status(), refusal.message());
        return true;
    }
    // An upload's size is checked as it is read (and over the limit skipped, not kept);
    // only someone signed in gets that far.
    if (length == 0) return false;
    try {
        // A throwaway context only to check the session; its cached caller is dropped, so the
        // handler's context queries the session again.
        RequestContext(request, _server).caller();
        return false;
    } catch (const ApiError& error) {
        writeError(response, error.status(), error.message());
    } catch (const DatabaseUnavailable&) {
        writeError(response, 503, QStringLiteral("La base de datos no está disponible. Intenta más tarde."));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "error interno en %s %s: %s\n", request.method.c_str(), loggable(request.path).c_str(),
                     error.what());
        writeError(response, 500, QStringLiteral("Error interno del servidor."));
    }
    // Reached only after one of the catch blocks has written its error.
    return true;
}

void Router::upload(const std::string& pattern, Handler handler) {
    // The pattern is kept for isUpload and then registered as an ordinary POST, so upload handlers
    // also go through wrap.
    _uploads.emplace_back(pattern);
    post(pattern, std::move(handler));
}

void Router::get(const std::string& pattern, Handler handler) { _http.Get(pattern, wrap(std::move(handler))); }
void Router::post(const std::string& pattern, Handler handler) { _http.Post(pattern, wrap(std::move(handler))); }
void Router::put(const std::string& pattern, Handler handler) { _http.Put(pattern, wrap(std::move(handler))); }
void Router::del(const std::string& pattern, Handler handler) { _http.Delete(pattern, wrap(std::move(handler))); }

}  // namespace kovalta::server
