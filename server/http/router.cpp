#include "http/router.h"

#include <QJsonDocument>
#include <cstdio>

#include "core/api_error.h"
#include "core/clock.h"
#include "core/random_ids.h"
#include "http/server_context.h"
#include "store/database.h"

namespace kovalta::server {

namespace {

constexpr const char* kJsonType = "application/json; charset=utf-8";

std::string compact(const QJsonDocument& doc) { return doc.toJson(QJsonDocument::Compact).toStdString(); }

}  // namespace

Reply Reply::json(const QJsonObject& object, int status) {
    return Reply{status, compact(QJsonDocument(object)), kJsonType, {}};
}

Reply Reply::json(const QJsonArray& array, int status) {
    return Reply{status, compact(QJsonDocument(array)), kJsonType, {}};
}

Reply Reply::jsonText(std::string text, int status) { return Reply{status, std::move(text), kJsonType, {}}; }

Reply Reply::attachment(const QString& fileName, std::string body, std::string contentType, std::string cacheControl) {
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

QString RequestContext::pathParam(size_t n) const {
    return n < request.matches.size() ? QString::fromStdString(request.matches[n].str()) : QString();
}

std::optional<QString> RequestContext::query(const char* name) const {
    if (!request.has_param(name)) return std::nullopt;
    return QString::fromStdString(request.get_param_value(name));
}

std::optional<QString> RequestContext::header(const char* name) const {
    if (!request.has_header(name)) return std::nullopt;
    return QString::fromStdString(request.get_header_value(name));
}

QString RequestContext::clientAddress() const {
    if (server.config.trustForwardedFor) {
        if (const auto forwarded = header("X-Forwarded-For")) {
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
    if (!text.startsWith(QStringLiteral("Bearer "), Qt::CaseInsensitive)) return std::nullopt;
    const QString token = text.mid(7).trimmed();
    if (token.isEmpty()) return std::nullopt;
    return token;
}

const Caller& RequestContext::caller() {
    if (_caller) return *_caller;
    const auto token = bearerToken();
    if (!token) throw unauthorized(QStringLiteral("Falta el token de acceso. Inicia sesión."));
    const auto user = server.sessions.activeUser(hashToken(*token), nowIso());
    if (!user) throw unauthorized(QStringLiteral("La sesión no es válida o expiró. Inicia sesión de nuevo."));
    _caller = Caller{user->id, user->rol, user->empresaId, user->nombre};
    return *_caller;
}

void Router::writeError(httplib::Response& response, int status, const QString& message) {
    response.status = status;
    response.set_content(compact(QJsonDocument(QJsonObject{{QStringLiteral("error"), message}})), kJsonType);
}

httplib::Server::Handler Router::wrap(Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard turn(_gate);
        try {
            RequestContext context(request, _server);
            Reply reply = handler(context);
            response.status = reply.status;
            for (auto& [name, value] : reply.headers) response.set_header(name.c_str(), value);
            if (!reply.body.empty() || !reply.contentType.empty())
                response.set_content(std::move(reply.body), reply.contentType.c_str());
        } catch (const ApiError& error) {
            writeError(response, error.status(), error.message());
            for (const auto& [name, value] : error.headers()) response.set_header(name.c_str(), value);
        } catch (const DatabaseUnavailable& error) {
            std::fprintf(stderr, "base de datos no disponible: %s\n", error.what());
            writeError(response, 503, QStringLiteral("La base de datos no está disponible. Intenta más tarde."));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "error interno en %s %s: %s\n", request.method.c_str(), request.path.c_str(),
                         error.what());
            writeError(response, 500, QStringLiteral("Error interno del servidor."));
        }
    };
}

void Router::get(const std::string& pattern, Handler handler) { _http.Get(pattern, wrap(std::move(handler))); }
void Router::post(const std::string& pattern, Handler handler) { _http.Post(pattern, wrap(std::move(handler))); }
void Router::put(const std::string& pattern, Handler handler) { _http.Put(pattern, wrap(std::move(handler))); }
void Router::del(const std::string& pattern, Handler handler) { _http.Delete(pattern, wrap(std::move(handler))); }

}  // namespace kovalta::server
