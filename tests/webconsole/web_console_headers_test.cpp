/*
 * Sends a set of GET, HEAD, POST and DELETE requests under /superadmin to a plain server,
 * including successes, the redirect and failures. It checks that each answer has the expected
 * status and carries the same security headers, and that an API answer outside /superadmin has no
 * Content-Security-Policy.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include "support/server_process.h"

namespace kovalta::testing {
namespace {

// One request with its expected status.
struct ConsoleRequest {
    const char* method;
    const char* path;
    int status;
    const char* contentType;  // prefix; empty when not checked
};

// Pages, assets, the redirect and the failures alike: a browser gets the same
// protections whatever it asked for under /superadmin.
TEST(WebConsoleHeaders, EveryAnswerUnderSuperadminCarriesTheSecurityHeaders) {
    ServerProcess server;
    // The path with "../.." must get 404 instead of reaching the health endpoint; HEAD gets the
    // page's content type, while POST and DELETE are refused.
    const ConsoleRequest requests[] = {
        {"GET", "/superadmin", 302, ""},
        {"GET", "/superadmin/", 200, "text/html"},
        {"GET", "/superadmin/app.css", 200, "text/css"},
        {"GET", "/superadmin/js/main.js", 200, "text/javascript"},
        {"GET", "/superadmin/js/api.js", 200, "text/javascript"},
        {"GET", "/superadmin/icon.svg", 200, "image/svg+xml"},
        {"GET", "/superadmin/no-such-page.html", 404, ""},
        {"GET", "/superadmin/js/../../api/v1/health", 404, ""},
        {"HEAD", "/superadmin/", 200, "text/html"},
        {"POST", "/superadmin/", 404, ""},
        {"DELETE", "/superadmin/app.css", 404, ""},
    };
    for (const ConsoleRequest& r : requests) {
        SCOPED_TRACE(std::string(r.method) + " " + r.path);
        // POST sends an empty JSON object as its body; the other methods pass Undefined.
        const QJsonValue body =
            qstrcmp(r.method, "POST") == 0 ? QJsonValue(QJsonObject{}) : QJsonValue(QJsonValue::Undefined);
        const ApiResponse response = server.request(r.method, QString::fromLatin1(r.path), {}, body);
        EXPECT_EQ(response.status, r.status);
        const QByteArray csp = response.header("Content-Security-Policy");
        EXPECT_TRUE(csp.contains("default-src 'self'")) << csp.toStdString();
        EXPECT_TRUE(csp.contains("script-src 'self';")) << csp.toStdString();
        EXPECT_TRUE(csp.contains("frame-ancestors 'none'")) << csp.toStdString();
        // No "unsafe-" source keyword and no http or https origin may appear anywhere in the
        // policy.
        EXPECT_FALSE(csp.contains("unsafe")) << csp.toStdString();
        EXPECT_FALSE(csp.contains("http")) << csp.toStdString();
        EXPECT_EQ(response.header("X-Frame-Options"), "DENY");
        EXPECT_EQ(response.header("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(response.header("Cache-Control"), "no-store");
        EXPECT_EQ(response.header("X-Content-Type-Options"), "nosniff");
        // An empty prefix means the content type is not checked.
        if (*r.contentType) {
            EXPECT_TRUE(response.header("Content-Type").startsWith(r.contentType));
        }
    }
    // The redirect target is relative, so it resolves under whatever prefix the console is served
    // from.
    EXPECT_EQ(server.get(QStringLiteral("/superadmin")).header("Location"), "superadmin/");
    // The API keeps its own answers.
    EXPECT_TRUE(server.get(QStringLiteral("/api/v1/health")).header("Content-Security-Policy").isEmpty());
}

}  // namespace
}  // namespace kovalta::testing
