#include "web/web_console.h"

#include <QDirIterator>
#include <QFile>
#include <map>
#include <string>

#include "core/api_error.h"
#include "http/router.h"

namespace kovalta::server {

namespace {

constexpr const char* kPrefix = "/superadmin";
constexpr const char* kResourceRoot = ":/superadmin";

struct Asset {
    std::string body;
    std::string contentType;
};

std::string contentTypeOf(const QString& name) {
    if (name.endsWith(u".html")) return "text/html; charset=utf-8";
    if (name.endsWith(u".css")) return "text/css; charset=utf-8";
    if (name.endsWith(u".js")) return "text/javascript; charset=utf-8";
    if (name.endsWith(u".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

// Read once from the program's embedded resources. Only these exact names are
// ever served, so no request path reaches a file lookup.
const std::map<std::string, Asset>& assets() {
    static const std::map<std::string, Asset> files = [] {
        std::map<std::string, Asset> loaded;
        const QString root = QString::fromLatin1(kResourceRoot);
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const std::string name = path.mid(root.size() + 1).toStdString();
            loaded.emplace(name, Asset{file.readAll().toStdString(), contentTypeOf(path)});
        }
        return loaded;
    }();
    return files;
}

Reply serve(const std::string& name) {
    const auto found = assets().find(name);
    if (found == assets().end()) throw notFound(QStringLiteral("Página no encontrada."));
    return Reply{200, found->second.body, found->second.contentType, {}};
}

bool underConsole(const std::string& path) {
    const std::string prefix = kPrefix;
    return path.compare(0, prefix.size(), prefix) == 0 && (path.size() == prefix.size() || path[prefix.size()] == '/');
}

}  // namespace

void registerWebConsoleRoutes(Router& router) {
    // Relative addresses in the pages then resolve below /superadmin/, also
    // behind a proxy that serves the API under a path of its own.
    router.get(R"(/superadmin)", [](RequestContext&) { return Reply{302, {}, {}, {{"Location", "superadmin/"}}}; });
    router.get(R"(/superadmin/)", [](RequestContext&) { return serve("index.html"); });
    router.get(R"(/superadmin/(.+))",
               [](RequestContext& context) { return serve(context.pathParam(1).toStdString()); });
}

void addWebConsoleHeaders(const httplib::Request& request, httplib::Response& response) {
    if (!underConsole(request.path)) return;
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; "
                        "connect-src 'self'; font-src 'self'; object-src 'none'; base-uri 'none'; "
                        "form-action 'self'; frame-ancestors 'none'");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Content-Type-Options", "nosniff");
    // The pages hold company data once signed in; nothing of them is kept.
    response.set_header("Cache-Control", "no-store");
}

}  // namespace kovalta::server
