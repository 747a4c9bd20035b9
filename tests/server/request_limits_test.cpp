// Request bodies: every JSON route takes at most the JSON limit, uploads keep
// theirs, and what is refused is refused before the body is read.

#include "server_fixture.h"
#include "support/raw_http.h"
#include "trip_helpers.h"

namespace kovalta::testing {
namespace {

using namespace std::chrono_literals;

// Speaks raw HTTP to the test server, so the test controls exactly which headers are sent and
// ensures that no body follows them.
class RequestLimitsTest : public EngineTest {
protected:
    // Headers that announce a body which never comes: only an answer given before
    // reading the body arrives within the limit.
    RawAnswer announce(const QByteArray& method, const QByteArray& path, qint64 length, const QString& token = {},
                       const QByteArray& type = "application/json") {
        // The head announces a Content-Length, but nothing is written after the blank line, so a
        // server that tried to read the body would be left waiting.
        QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type +
                          "\r\nContent-Length: " + QByteArray::number(length) + "\r\n";
        // Without a token, no Authorization header is sent at all.
        if (!token.isEmpty()) head += "Authorization: Bearer " + token.toUtf8() + "\r\n";
        // Twenty seconds bounds the whole exchange.
        return rawExchange(static_cast<quint16>(server().port()), head + "\r\n", 20s);
    }
};

TEST_P(RequestLimitsTest, OversizedJsonBodiesAreRefusedUnreadOnEveryRoute) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Límites S.A."));
    // 1048577 is 1024 × 1024 + 1, which is one byte over the 1024 KB named in the error.
    const QByteArray overLimit = "1048577";
    // The routes include a login, a user id that does not exist, and a GET, so a 413 on them
    // cannot come from what each route itself does.
    const std::vector<std::pair<QByteArray, QByteArray>> routes = {{"POST", "/api/v1/auth/login"},
                                                                   {"POST", "/api/v1/trips"},
                                                                   {"PUT", "/api/v1/users/x"},
                                                                   {"POST", "/api/v1/superadmin/companies"},
                                                                   {"GET", "/api/v1/health"}};
    for (const auto& [method, path] : routes) {
        const RawAnswer answer = announce(method, path, overLimit.toLongLong(), company.admin.token);
        EXPECT_EQ(answer.status, 413) << path.toStdString();
        EXPECT_TRUE(answer.isJsonError()) << path.toStdString() << ": " << answer.body.toStdString();
        EXPECT_EQ(answer.object()[QStringLiteral("error")].toString(),
                  QStringLiteral("El cuerpo de la solicitud supera el tamaño máximo permitido (1024 KB)."));
    }
    // Just under the limit is a body like any other.
    QJsonObject trip = tripBody(QStringLiteral("Notas largas"));
    // One million characters plus the other trip fields stays below 1048576 bytes.
    trip[QStringLiteral("notas")] = QString(1000 * 1000, u'n');
    const ApiResponse created = s.post(QStringLiteral("/api/v1/trips"), company.admin.token, trip);
    ASSERT_EQ(created.status, 201) << created.body.left(300).toStdString();
    // The notes must come back whole, not cut short.
    EXPECT_EQ(created.object()[QStringLiteral("notas")].toString().size(), 1000 * 1000);
}

TEST_P(RequestLimitsTest, BodiesWithoutALengthOrWithABadOneAreRefusedUnread) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Trozos S.A."));
    const QByteArray head =
        "POST /api/v1/trips HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Authorization: Bearer " +
        company.admin.token.toUtf8() + "\r\n";
    // A chunked transfer with no chunks sent must be answered with 411.
    const RawAnswer chunked =
        rawExchange(static_cast<quint16>(s.port()), head + "Transfer-Encoding: chunked\r\n\r\n", 20s);
    EXPECT_EQ(chunked.status, 411);
    EXPECT_TRUE(chunked.isJsonError()) << chunked.body.toStdString();
    // A negative Content-Length is malformed and must be answered with 400.
    const RawAnswer negative = rawExchange(static_cast<quint16>(s.port()), head + "Content-Length: -5\r\n\r\n", 20s);
    EXPECT_EQ(negative.status, 400);
    EXPECT_TRUE(negative.isJsonError()) << negative.body.toStdString();
}

TEST_P(RequestLimitsTest, UploadsAreRefusedUnreadWhenNotSignedIn) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Subidas S.A."));
    const QByteArray multipart = "multipart/form-data; boundary=limite";
    struct Case {
        const char* name;
        qint64 length;
        QString token;
        int status;
        QString error;
    };
    // Each case announces 5 MiB, and without a valid session the 401 must arrive before any of
    // that body is sent.
    const std::vector<Case> cases = {
        {"anonymous", 5 * 1024 * 1024, {}, 401, QStringLiteral("Falta el token de acceso. Inicia sesión.")},
        {"unknown token", 5 * 1024 * 1024, QStringLiteral("no-es-un-token"), 401,
         QStringLiteral("La sesión no es válida o expiró. Inicia sesión de nuevo.")},
    };
    for (const Case& c : cases) {
        const RawAnswer answer = announce("POST", "/api/v1/upload", c.length, c.token, multipart);
        EXPECT_EQ(answer.status, c.status) << c.name;
        EXPECT_EQ(answer.object()[QStringLiteral("error")].toString(), c.error) << c.name;
    }
    // A signed-in upload within the limit is stored (one over it: files_test).
    const ApiResponse stored =
        s.upload(company.admin.token, QByteArray(2 * 1024 * 1024, 'p'), QStringLiteral("grande.pdf"));
    EXPECT_EQ(stored.status, 201) << stored.body.toStdString();
}

KOVALTA_ON_BOTH_ENGINES(RequestLimitsTest);

}  // namespace
}  // namespace kovalta::testing
