/*
 * Tests `HttpApiClient` against `ScriptedServer`, a local server that answers from scripted
 * replies (queued with `enqueue` or produced by a responder) and records every request it
 * receives. A test scripts the answers, drives a client call to completion with `runTask`, then
 * inspects the recorded requests, the decoded value or the exception raised. The fixture points
 * the client at the scripted server before each test. Parameterized suites reuse the fixture with
 * case tables covering headers, body decoding, error statuses, network failures, stalls and
 * uploads.
 */
#include "core/common/errors.h"
#include "core/network/http_api_client.h"
#include "support/scripted_server.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QJsonArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;

namespace {

// Returns the caught `E` so callers can inspect it. Because `E` is caught first, an `E` derived
// from `std::exception` is returned, not reported. Any other exception adds a failure and is
// rethrown to stop the test. If nothing is thrown there is no `E` to return, so it fails and
// throws.
template <typename E>
E expectFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "otro error: " << errorText(other).toStdString();
        throw;
    }
    ADD_FAILURE() << "se esperaba un error";
    throw std::runtime_error("sin error");
}

std::string text(const QByteArray& bytes) { return bytes.toStdString(); }

// The single file part of a multipart/form-data body.
struct FormPart {
    QByteArray disposition;
    QByteArray contentType;
    QByteArray content;
    int partCount = 0;
};

// Parses a multipart body into the fields `expectFilePart` checks, plus how many parts were seen.
// The boundary is whatever follows the last '=' in Content-Type, with surrounding quotes removed.
FormPart onlyPart(const ReceivedRequest& request) {
    QByteArray boundary = request.header("Content-Type").split('=').last();
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    FormPart result;
    QList<QByteArray> pieces;
    // Each piece runs from one delimiter to the next "\r\n--boundary". The closing "--boundary--"
    // has no delimiter after it, so the search ends there. For example,
    // "--B\r\nH\r\n\r\ndata\r\n--B--" yields the single piece "\r\nH\r\n\r\ndata".
    qsizetype from = request.body.indexOf(delimiter);
    while (from >= 0) {
        const qsizetype start = from + delimiter.size();
        const qsizetype next = request.body.indexOf("\r\n" + delimiter, start);
        if (next < 0) break;
        pieces << request.body.mid(start, next - start);
        // Skipping the two CRLF bytes leaves `from` on the next delimiter itself.
        from = next + 2;
    }
    result.partCount = static_cast<int>(pieces.size());
    if (pieces.isEmpty()) return result;
    const QByteArray part = pieces.first().mid(2);  // after the CRLF that ends the delimiter line
    const qsizetype headerEnd = part.indexOf("\r\n\r\n");
    // Lines are split on '\n' and trimmed, which drops each trailing '\r'. The offsets 20 and 13
    // are the lengths of "content-disposition:" and "content-type:".
    for (const QByteArray& line : part.left(headerEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith("content-disposition:")) result.disposition = trimmed.mid(20).trimmed();
        if (trimmed.toLower().startsWith("content-type:")) result.contentType = trimmed.mid(13).trimmed();
    }
    result.content = part.mid(headerEnd + 4);
    return result;
}

class HttpApiClientTest : public ::testing::Test {
protected:
    void SetUp() override { client.updateConfig(server.baseUrl()); }

    // Records a failure unless exactly one request arrived. On none it returns an empty request,
    // so the caller's checks fail instead of crashing.
    ReceivedRequest onlyRequest() {
        const auto all = server.requests();
        EXPECT_EQ(all.size(), 1);
        return all.isEmpty() ? ReceivedRequest{} : all.first();
    }

    ScriptedServer server;
    HttpApiClient client;
};

}  // namespace

// ---- Address and headers ----

TEST(HttpApiClientConfig, StartsAtTheDefaultServerAndTrimsNewAddresses) {
    HttpApiClient client;
    EXPECT_EQ(client.baseUrl, "http://localhost:8080");
    EXPECT_EQ(client.token, std::nullopt);
    // Surrounding spaces and every trailing slash are trimmed, a path without a trailing slash is
    // kept, and a blank address becomes empty; the `emptyAddress` network case shows such an
    // address failing later.
    client.updateConfig("  https://viaticos.example.com:8443//  ");
    EXPECT_EQ(client.baseUrl, "https://viaticos.example.com:8443");
    client.updateConfig("http://10.0.0.5:8080/base");
    EXPECT_EQ(client.baseUrl, "http://10.0.0.5:8080/base");
    client.updateConfig("   ");
    EXPECT_EQ(client.baseUrl, "");
}

TEST_F(HttpApiClientTest, AddsTheMissingSlashAndWritesQueryValuesAsText) {
    server.enqueue(ScriptedAnswer::json(200, "[]"));
    server.enqueue(ScriptedAnswer::json(200, "[]"));
    // A path missing its leading slash gets one, and a boolean value is written as the text
    // "false".
    runTask(client.get("api/v1/users", {{"include_inactive", false}}));
    // The expected target below shows the "?old=1" already in the path gone. Parameters come out
    // ordered by key (monto, page, q), with reserved characters, spaces and UTF-8 bytes
    // percent-encoded.
    runTask(client.get("/api/v1/trips?old=1", {{"page", 2}, {"monto", 12.5}, {"q", "a&b=c d/ñ"}}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(text(requests[0].method), "GET");
    EXPECT_EQ(text(requests[0].target), "/api/v1/users?include_inactive=false");
    EXPECT_EQ(text(requests[1].target), "/api/v1/trips?monto=12.5&page=2&q=a%26b%3Dc%20d%2F%C3%B1");
}

TEST_F(HttpApiClientTest, KeepsAPathInTheBaseAddress) {
    // The base path's trailing slash is trimmed and the request path appended after it, so the
    // prefix survives.
    client.updateConfig(server.baseUrl() + "/kovalta/");
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    runTask(client.get("/api/v1/health"));
    EXPECT_EQ(text(onlyRequest().target), "/kovalta/api/v1/health");
}

struct TokenCase {
    const char* name;
    std::optional<QString> token;
    const char* authorization;  // nullptr: no header
};

class HttpApiClientHeaders : public HttpApiClientTest, public ::testing::WithParamInterface<TokenCase> {};

// The empty-token row shows an empty string sent like no token at all, with no Authorization
// header. JSON Content-Type and Accept go out even on a GET.
TEST_P(HttpApiClientHeaders, SendJsonHeadersAndTheTokenOnlyWhenSet) {
    client.token = GetParam().token;
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    runTask(client.get("/api/v1/trips"));
    const ReceivedRequest request = onlyRequest();
    EXPECT_EQ(text(request.header("Content-Type")), "application/json");
    EXPECT_EQ(text(request.header("Accept")), "application/json");
    EXPECT_EQ(request.hasHeader("Authorization"), GetParam().authorization != nullptr);
    if (GetParam().authorization) {
        EXPECT_EQ(text(request.header("Authorization")), GetParam().authorization);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpApiClientHeaders,
                         ::testing::Values(TokenCase{"noToken", std::nullopt, nullptr},
                                           TokenCase{"emptyToken", QString(), nullptr},
                                           TokenCase{"token", QStringLiteral("tok-123"), "Bearer tok-123"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(HttpApiClientTest, SendsEachVerbWithItsBody) {
    for (int i = 0; i < 4; ++i) server.enqueue(ScriptedAnswer::json(200, "{}"));
    // The explicit JSON null is kept, so the object compared below must match exactly, null member
    // included.
    const QJsonObject body{{"nombre", "Visita Mérida"}, {"presupuesto_asignado", 1500.5}, {"notas", QJsonValue::Null}};
    runTask(client.post("/api/v1/trips", body));
    // A POST with no body sends an empty body, not "{}" or "null".
    runTask(client.post("/api/v1/trips/t-1/close"));
    runTask(client.put("/api/v1/trips/t-1", body));
    runTask(client.deleteResource("/api/v1/trips/t-1"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(text(requests[0].method), "POST");
    EXPECT_EQ(QJsonDocument::fromJson(requests[0].body).object(), body);
    EXPECT_EQ(text(requests[1].method), "POST");
    EXPECT_EQ(text(requests[1].target), "/api/v1/trips/t-1/close");
    EXPECT_TRUE(requests[1].body.isEmpty());
    EXPECT_EQ(text(requests[2].method), "PUT");
    EXPECT_EQ(QJsonDocument::fromJson(requests[2].body).object(), body);
    EXPECT_EQ(text(requests[3].method), "DELETE");
    EXPECT_TRUE(requests[3].body.isEmpty());
    for (const auto& r : requests) EXPECT_EQ(text(r.header("Content-Type")), "application/json");
}

// Request headers must come from the client's state when each call starts, not when it ends. The
// first request is held by the server while the token changes, and the second completes before the
// first is released.
TEST_F(HttpApiClientTest, ReadsAddressAndTokenWhenEachRequestIsBuilt) {
    server.enqueue(ScriptedAnswer::json(200, "1").heldAs("first"));
    server.enqueue(ScriptedAnswer::json(200, "2"));
    client.token = "viejo";
    auto first = client.get("/api/v1/a");  // already on its way
    // Waiting until the server has the first request fixes its headers before the token changes.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    client.token = "nuevo";
    auto second = client.get("/api/v1/b");
    EXPECT_EQ(runTask(std::move(second)), QJsonValue(2));
    server.answerHeld("first");
    EXPECT_EQ(runTask(std::move(first)), QJsonValue(1));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(text(requests[0].header("Authorization")), "Bearer viejo");
    EXPECT_EQ(text(requests[1].header("Authorization")), "Bearer nuevo");
    // Both connections were open at once, so held requests do not block later ones.
    EXPECT_EQ(server.maxInFlight(), 2);
}

// A 307 to a relative path is followed with the token still attached. A 302 to another server's
// absolute address ends in `NetworkError`, and that server never receives a request.
TEST_F(HttpApiClientTest, FollowsRedirectsOnlyWithinTheServer) {
    ScriptedServer elsewhere;
    client.token = "secreto";
    server.enqueue(ScriptedAnswer::http(307, {}, {{"Location", "/api/v1/trips/nuevo"}}));
    server.enqueue(ScriptedAnswer::json(200, R"({"id":"nuevo"})"));
    server.enqueue(ScriptedAnswer::http(302, {}, {{"Location", elsewhere.baseUrl().toUtf8() + "/robar"}}));
    EXPECT_EQ(runTask(client.get("/api/v1/trips/viejo")), QJsonValue(QJsonObject{{"id", "nuevo"}}));
    expectFailure<NetworkError>([&] { runTask(client.get("/api/v1/trips/otro")); });
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(text(requests[1].target), "/api/v1/trips/nuevo");
    EXPECT_EQ(text(requests[1].header("Authorization")), "Bearer secreto");
    EXPECT_EQ(elsewhere.requestCount(), 0);
}

// ---- Answers ----

struct AnswerCase {
    const char* name;
    QByteArray response;
    QJsonValue expected;
};

class HttpApiClientAnswers : public HttpApiClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(HttpApiClientAnswers, DecodeTheBody) {
    server.enqueue(ScriptedAnswer::raw(GetParam().response));
    EXPECT_EQ(runTask(client.get("/api/v1/x")), GetParam().expected);
}

// Builds a raw HTTP/1.1 reply with an exact Content-Length and Connection: close, omitting
// Content-Type when it is empty.
QByteArray response(const QByteArray& status, const QByteArray& contentType, const QByteArray& body) {
    QByteArray bytes = "HTTP/1.1 " + status + "\r\n";
    if (!contentType.isEmpty()) bytes += "Content-Type: " + contentType + "\r\n";
    return bytes + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

const QJsonValue kNone(QJsonValue::Null);

// Empty, blank, 204 and JSON null bodies all give `Null`. A body that parses as one JSON value
// gives that value, surrounding spaces allowed. Anything else comes back as a string. JSON without
// a charset is UTF-8. Other types, missing or unknown charsets fall back to Latin-1. Quoted
// charset names work, and windows-1252 maps byte 0x80 to "€".
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpApiClientAnswers,
    ::testing::Values(
        AnswerCase{"noContent", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n", kNone},
        AnswerCase{"emptyBody", response("200 OK", "application/json", ""), kNone},
        AnswerCase{"blankBody", response("200 OK", "application/json", "  \r\n\t "), kNone},
        AnswerCase{"plainOk", response("200 OK", "text/plain", "OK"), QJsonValue("OK")},
        AnswerCase{"emptyList", response("200 OK", "application/json", "[]"), QJsonArray{}},
        AnswerCase{"object", response("201 Created", "application/json", R"({"id":"t-1","n":[1,true]})"),
                   QJsonObject{{"id", "t-1"}, {"n", QJsonArray{1, true}}}},
        AnswerCase{"number", response("200 OK", "application/json", " 42 "), QJsonValue(42)},
        AnswerCase{"boolean", response("200 OK", "application/json", "true"), QJsonValue(true)},
        AnswerCase{"jsonText", response("200 OK", "application/json", "\"hola\""), QJsonValue("hola")},
        AnswerCase{"jsonNull", response("200 OK", "application/json", "null"), kNone},
        AnswerCase{"twoValuesIsText", response("200 OK", "application/json", "1,2"), QJsonValue("1,2")},
        AnswerCase{"brokenJsonIsText", response("200 OK", "application/json", "{\"a\":"), QJsonValue("{\"a\":")},
        // Charsets
        AnswerCase{"jsonWithoutCharsetIsUtf8", response("200 OK", "application/json", "\"a\xc3\xb1o\""),
                   QJsonValue("año")},
        AnswerCase{"namedLatin1", response("200 OK", "application/json; charset=ISO-8859-1", "{\"n\":\"Se\xf1or\"}"),
                   QJsonObject{{"n", "Señor"}}},
        AnswerCase{"quotedUtf8", response("200 OK", "text/plain; charset=\"UTF-8\"", "a\xc3\xb1o"), QJsonValue("año")},
        AnswerCase{"windows1252", response("200 OK", "text/plain; charset=windows-1252", "\x80 5"), QJsonValue("€ 5")},
        AnswerCase{"textWithoutCharsetIsLatin1", response("200 OK", "text/plain", "a\xf1o"), QJsonValue("año")},
        AnswerCase{"noContentTypeIsLatin1", response("200 OK", "", "a\xf1o"), QJsonValue("año")},
        AnswerCase{"unknownCharsetIsLatin1", response("200 OK", "text/plain; charset=x-desconocido", "a\xf1o"),
                   QJsonValue("año")}),
    [](const auto& i) { return std::string(i.param.name); });

struct InvalidTextCase {
    const char* name;
    QByteArray response;
};

class HttpApiClientInvalidText : public HttpApiClientTest, public ::testing::WithParamInterface<InvalidTextCase> {};

// Bytes invalid for the declared or default charset raise `FormatError` instead of being replaced.
// The 500 row shows a decoding failure winning over the HTTP error status.
TEST_P(HttpApiClientInvalidText, RaisesADecodingError) {
    server.enqueue(ScriptedAnswer::raw(GetParam().response));
    const auto error = expectFailure<FormatError>([&] { runTask(client.get("/api/v1/x")); });
    EXPECT_TRUE(error.toString().startsWith("FormatException: ")) << error.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpApiClientInvalidText,
    ::testing::Values(InvalidTextCase{"badUtf8Json", response("200 OK", "application/json", "{\"a\":\"\xff\"}")},
                      InvalidTextCase{"truncatedUtf8", response("200 OK", "text/plain; charset=utf-8", "a\xc3")},
                      InvalidTextCase{"highByteInAscii", response("200 OK", "text/plain; charset=us-ascii", "caf\xe9")},
                      InvalidTextCase{"oddUtf16",
                                      response("200 OK", "text/plain; charset=utf-16le", QByteArray("a\0b", 3))},
                      InvalidTextCase{"errorStatusWithBadBytes", response("500 Internal Server Error",
                                                                          "application/json", "{\"error\":\"\xc0\"}")}),
    [](const auto& i) { return std::string(i.param.name); });

struct FailureCase {
    const char* name;
    QByteArray response;
    int status;
    QString message;
};

class HttpApiClientFailures : public HttpApiClientTest, public ::testing::WithParamInterface<FailureCase> {};

// `HttpApiException` is a `StateError`, hence the "Bad state: " prefix. The message is taken in
// this order: the body's "error" field when it is a non-null scalar (12 gives "12"); a non-JSON
// text body as is; otherwise "Error HTTP <status>".
TEST_P(HttpApiClientFailures, RaiseHttpApiException) {
    server.enqueue(ScriptedAnswer::raw(GetParam().response));
    const auto error = expectFailure<HttpApiException>([&] { runTask(client.post("/api/v1/auth/login")); });
    EXPECT_EQ(error.statusCode(), GetParam().status);
    EXPECT_EQ(error.message(), GetParam().message);
    EXPECT_EQ(error.toString(), "Bad state: " + GetParam().message);
    EXPECT_NE(dynamic_cast<const StateError*>(&error), nullptr);
}

// The page has no charset and is `text/html`, so the expected message is the whole page read as
// Latin-1.
const QByteArray kGatewayPage =
    "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad Gateway</h1></center>\r\n"
    "<hr><center>nginx/1.22.1</center>\r\n</body>\r\n</html>\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpApiClientFailures,
    ::testing::Values(
        FailureCase{"unauthorizedWithError",
                    response("401 Unauthorized", "application/json", R"({"error":"Credenciales incorrectas"})"), 401,
                    "Credenciales incorrectas"},
        FailureCase{"unauthorizedWithChallenge",
                    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Bearer\r\nContent-Type: application/json\r\n"
                    "Content-Length: 23\r\nConnection: close\r\n\r\n{\"error\":\"Sin sesión\"}",
                    401, "Sin sesión"},
        FailureCase{"serverErrorEmptyBody", response("500 Internal Server Error", "", ""), 500, "Error HTTP 500"},
        FailureCase{"gatewayHtmlPage", response("502 Bad Gateway", "text/html", kGatewayPage), 502,
                    QString::fromLatin1(kGatewayPage)},
        FailureCase{"objectWithoutError", response("404 Not Found", "application/json", R"({"message":"x"})"), 404,
                    "Error HTTP 404"},
        FailureCase{"jsonList", response("422 Unprocessable Entity", "application/json", R"(["error"])"), 422,
                    "Error HTTP 422"},
        FailureCase{"numericError", response("400 Bad Request", "application/json", R"({"error":12})"), 400, "12"},
        FailureCase{"nullError", response("409 Conflict", "application/json", R"({"error":null})"), 409,
                    "Error HTTP 409"},
        FailureCase{"plainText", response("403 Forbidden", "text/plain; charset=utf-8", "Acceso denegado \xc3\xa1"),
                    403, "Acceso denegado á"},
        FailureCase{"blankBody", response("503 Service Unavailable", "text/plain", " \r\n"), 503, "Error HTTP 503"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Network failures ----

struct NetworkCase {
    const char* name;
    std::function<void(ScriptedServer&, HttpApiClient&)> arrange;
    const char* message;
};

class HttpApiClientNetwork : public HttpApiClientTest, public ::testing::WithParamInterface<NetworkCase> {};

// A `NetworkError` prints its message bare, with no prefix.
TEST_P(HttpApiClientNetwork, RaisesASpanishDescription) {
    GetParam().arrange(server, client);
    const auto error = expectFailure<NetworkError>([&] { runTask(client.get("/api/v1/trips")); });
    EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(error.toString(), error.message());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpApiClientNetwork,
    ::testing::Values(NetworkCase{"connectionRefused",
                                  [](ScriptedServer&, HttpApiClient& c) {
                                      // Points the client at a loopback port with no listener, so
                                      // the connection is refused.
                                      c.updateConfig(QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort()));
                                  },
                                  "El servidor rechazó la conexión."},
                      // Qt sends a request once more when its connection closes before any answer.
                      NetworkCase{"closedWithoutAnswer",
                                  [](ScriptedServer& s, HttpApiClient&) {
                                      // The responder closes every connection, including the
                                      // resent one, so the client never gets an answer.
                                      s.setResponder([](const ReceivedRequest&) { return ScriptedAnswer::close(); });
                                  },
                                  "El servidor cerró la conexión sin responder."},
                      NetworkCase{"droppedMidBody",
                                  [](ScriptedServer& s, HttpApiClient&) {
                                      // The header promises 100 bytes but only four arrive before
                                      // the close, which reads as the same failure as no answer at
                                      // all.
                                      s.enqueue(
                                          ScriptedAnswer::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\""));
                                  },
                                  "El servidor cerró la conexión sin responder."},
                      NetworkCase{"emptyAddress", [](ScriptedServer&, HttpApiClient& c) { c.updateConfig(""); },
                                  "La dirección del servidor no es válida."}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(HttpApiClientTest, OtherRequestsGoOnWhileOneWaits) {
    server.enqueue(ScriptedAnswer::hang());
    server.enqueue(ScriptedAnswer::json(200, R"({"ok":true})"));
    // The responder covers requests beyond the two queued answers, so if the released request is
    // sent again it is closed too and `waiting` still ends in `NetworkError`.
    server.setResponder([](const ReceivedRequest&) { return ScriptedAnswer::close(); });
    auto waiting = client.get("/api/v1/slow");
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    EXPECT_EQ(runTask(client.get("/api/v1/fast")), QJsonValue(QJsonObject{{"ok", true}}));
    // The hanging request is still open after the fast one finished, so one waiting request does
    // not hold up others.
    EXPECT_EQ(server.inFlight(), 1);
    server.releaseHangs();
    expectFailure<NetworkError>([&] { runTask(std::move(waiting)); });
    // Polled, because the server may see the connection close only after the client gives up.
    EXPECT_TRUE(waitFor([&] { return server.inFlight() == 0; }));
}

// ---- Requests that stop moving ----

struct StalledCase {
    const char* name;
    std::function<QCoro::Task<>(HttpApiClient&)> request;
};

class HttpApiClientStalled : public HttpApiClientTest, public ::testing::WithParamInterface<StalledCase> {};

// The timeout counts time without progress. At 500 ms the message reads "0.5 s". The rows cover a
// GET, the sign-in call and an upload.
TEST_P(HttpApiClientStalled, GivesUpAfterTheLimitWithoutProgress) {
    client.requestTimeout = 500ms;
    server.setResponder([](const ReceivedRequest&) { return ScriptedAnswer::hang(); });
    QElapsedTimer clock;
    clock.start();
    const auto error = expectFailure<NetworkError>([&] { runTask(GetParam().request(client)); });
    EXPECT_EQ(error.message(), "El servidor no respondió en 0.5 s.");
    // Generous: only a wait that never ends is the fault here.
    EXPECT_LT(clock.elapsed(), 500 + 3000);
    // Releasing the held answers keeps the hung connections from outliving the test.
    server.releaseHangs();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HttpApiClientStalled,
    ::testing::Values(StalledCase{"get", [](HttpApiClient& c) -> QCoro::Task<> { co_await c.get("/api/v1/trips"); }},
                      StalledCase{"signIn",
                                  [](HttpApiClient& c) -> QCoro::Task<> {
                                      co_await c.postSignIn("/api/v1/auth/login", QJsonObject{});
                                  }},
                      StalledCase{"upload",
                                  [](HttpApiClient& c) -> QCoro::Task<> {
                                      co_await c.uploadFileBytes(QByteArray(300000, 'x'), "f.pdf");
                                  }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(HttpApiClientTest, ASlowAnswerThatKeepsMovingIsNotCutShort) {
    // The limit is shorter than the whole answer takes, so success shows the clock restarts
    // whenever bytes arrive.
    client.requestTimeout = 1500ms;
    // About 2.8 s in all, never more than 0.4 s without a byte; the headers come with the first piece.
    const QByteArray padding(8000, 'x');
    server.enqueue(ScriptedAnswer::json(200, R"({"relleno":")" + padding + R"("})").inPieces(8, 400ms));
    EXPECT_EQ(runTask(client.get("/api/v1/trips")).toObject().value("relleno").toString().size(), 8000);
}

// `onTokenRejected` gets the token only for a 401 on a request that carried one and was not
// `postSignIn`. The first GET has no token, and sign-in is excluded. The PUT and the upload both
// carry "t1", giving two entries.
TEST_F(HttpApiClientTest, ReportsA401OnlyForTokenRequestsOtherThanSignIn) {
    QStringList rejected;
    client.onTokenRejected = [&](const QString& token) { rejected << token; };
    server.setResponder(
        [](const ReceivedRequest&) { return ScriptedAnswer::json(401, R"({"error":"Sesión no válida"})"); });
    expectFailure<HttpApiException>([&] { runTask(client.get("/api/v1/trips")); });
    client.token = QStringLiteral("t1");
    expectFailure<HttpApiException>([&] { runTask(client.postSignIn("/api/v1/auth/login", QJsonObject{})); });
    expectFailure<HttpApiException>([&] { runTask(client.put("/api/v1/expenses/A", QJsonObject{})); });
    expectFailure<HttpApiException>([&] { runTask(client.uploadFileBytes("x", "f.pdf")); });
    EXPECT_EQ(rejected, (QStringList{"t1", "t1"}));
}

// ---- Uploads ----

class HttpApiClientUpload : public HttpApiClientTest {
protected:
    QString writeFile(const QString& name, const QByteArray& content) {
        return writeTestFile(dir.filePath(name), content);
    }

    // An upload is a POST to /api/v1/upload carrying exactly one part named "file" with type
    // `application/octet-stream`. Unlike JSON requests, it sends no Accept header.
    void expectFilePart(const ReceivedRequest& request, const QByteArray& fileName, const QByteArray& content) {
        EXPECT_EQ(text(request.method), "POST");
        EXPECT_EQ(text(request.target), "/api/v1/upload");
        EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
        EXPECT_FALSE(request.hasHeader("Accept"));
        const FormPart part = onlyPart(request);
        EXPECT_EQ(part.partCount, 1);
        EXPECT_EQ(text(part.disposition), text("form-data; name=\"file\"; filename=\"" + fileName + "\""));
        EXPECT_EQ(text(part.contentType), "application/octet-stream");
        EXPECT_EQ(part.content, content);
    }

    QTemporaryDir dir;
    // CR/LF pairs, NUL, 0xff and a trailing "--" would trip any text conversion or boundary
    // confusion; the 200000-byte tail makes the body large. The 26 leading bytes plus the tail
    // match the "size" in the scripted answer.
    const QByteArray binary = QByteArray("%PDF-1.4\r\n\0\x01\xff binario\r\n--", 26) + QByteArray(200000, 'x');
};

// A file on disk is streamed with a Content-Length instead of chunked. Its name is kept with its
// space and "ñ", and the answer's "url" string is returned.
TEST_F(HttpApiClientUpload, StreamsALocalFileAndAnswersTheServerPath) {
    client.token = "tok";
    const QString path = writeFile("factura año.pdf", binary);
    server.enqueue(ScriptedAnswer::json(201, R"({"url":"/api/v1/files/4f2a9c/factura.pdf","size":200026})"));
    EXPECT_EQ(runTask(client.uploadFile(path)), "/api/v1/files/4f2a9c/factura.pdf");
    const ReceivedRequest request = onlyRequest();
    expectFilePart(request, "factura año.pdf", binary);
    EXPECT_EQ(text(request.header("Authorization")), "Bearer tok");
    EXPECT_FALSE(request.header("Transfer-Encoding").contains("chunked"));
    EXPECT_EQ(request.header("Content-Length").toLongLong(), request.body.size());
}

TEST_F(HttpApiClientUpload, SendsBytesAndPickedFilesUnderTheirNames) {
    server.enqueue(ScriptedAnswer::json(200, R"({"url":"http://cdn.example.com/a.jpg"})"));
    server.enqueue(ScriptedAnswer::json(200, R"({"url":"/api/v1/files/b/ticket.png"})"));
    server.enqueue(ScriptedAnswer::json(200, R"({"url":"/api/v1/files/c/copia.pdf"})"));
    server.enqueue(ScriptedAnswer::json(200, R"({"url":"/api/v1/files/d/x.xml"})"));
    // Quotes in a file name are sent as %22, and an absolute url in the answer is returned
    // unchanged. With no token, no Authorization header is sent.
    EXPECT_EQ(runTask(client.uploadFileBytes("foto", "foto \"1\".jpg")), "http://cdn.example.com/a.jpg");
    // `uploadPickedFile` sends the given bytes even when the path does not exist. An empty name
    // falls back to the path's file name. With no bytes it reads the file at the path under the
    // given name, and with no path it uses the name and bytes alone.
    EXPECT_EQ(runTask(client.uploadPickedFile({"/no/existe/ticket.png", "", "png-bytes"})),
              "/api/v1/files/b/ticket.png");
    const QString onDisk = writeFile("original.pdf", binary);
    EXPECT_EQ(runTask(client.uploadPickedFile({onDisk, "copia.pdf", {}})), "/api/v1/files/c/copia.pdf");
    EXPECT_EQ(runTask(client.uploadPickedFile({"", "x.xml", "<cfdi/>"})), "/api/v1/files/d/x.xml");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    expectFilePart(requests[0], "foto %221%22.jpg", "foto");
    expectFilePart(requests[1], "ticket.png", "png-bytes");
    expectFilePart(requests[2], "copia.pdf", binary);
    expectFilePart(requests[3], "x.xml", "<cfdi/>");
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
}

struct UnexpectedUploadCase {
    const char* name;
    QByteArray body;
    const char* shown;
};

class HttpApiClientUnexpectedUpload : public HttpApiClientUpload,
                                      public ::testing::WithParamInterface<UnexpectedUploadCase> {};

// An answer without a string "url" raises `GenericException` showing the decoded body as JSON
// text. An empty body shows as "null".
TEST_P(HttpApiClientUnexpectedUpload, RaisesTheUnexpectedResponseError) {
    server.enqueue(ScriptedAnswer::json(200, GetParam().body));
    const auto error = expectFailure<GenericException>([&] { runTask(client.uploadFileBytes("x", "x.pdf")); });
    EXPECT_EQ(error.toString(), QStringLiteral("Exception: Respuesta inesperada al subir archivo: ") +
                                    QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpApiClientUnexpectedUpload,
                         ::testing::Values(UnexpectedUploadCase{"objectWithoutUrl", R"({"ok":true})", R"({"ok":true})"},
                                           UnexpectedUploadCase{"emptyBody", "", "null"},
                                           UnexpectedUploadCase{"plainText", "subido", "subido"},
                                           UnexpectedUploadCase{"nullUrl", R"({"url":null})", R"({"url":null})"},
                                           UnexpectedUploadCase{"listOfUrls", R"([{"url":"/a"}])",
                                                                R"([{"url":"/a"}])"}),
                         [](const auto& i) { return std::string(i.param.name); });

// A missing local file raises `FileSystemError` carrying that path before anything is sent.
TEST_F(HttpApiClientUpload, FailsBeforeSendingWhenTheLocalFileIsMissing) {
    const QString missing = dir.filePath("no-existe.pdf");
    const auto error = expectFailure<FileSystemError>([&] { runTask(client.uploadFile(missing)); });
    EXPECT_EQ(error.path(), missing);
    EXPECT_TRUE(error.toString().startsWith("FileSystemException: ")) << error.toString().toStdString();
    EXPECT_EQ(server.requestCount(), 0);
}

// A rejected upload goes through the same error path as JSON requests, so the server's "error"
// text becomes the message.
TEST_F(HttpApiClientUpload, ARejectedUploadIsAnHttpApiException) {
    server.enqueue(ScriptedAnswer::json(413, R"({"error":"El archivo excede el tamaño permitido"})"));
    const auto error = expectFailure<HttpApiException>([&] { runTask(client.uploadFileBytes(binary, "big.pdf")); });
    EXPECT_EQ(error.statusCode(), 413);
    EXPECT_EQ(error.message(), "El archivo excede el tamaño permitido");
}
