// The API client notes whether the server answered the last request: any
// status counts as reached, no answer does not.
#include "core/network/http_api_client.h"
#include "support/scripted_server.h"
#include "support/widget_driver.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;

namespace {

// arrange prepares the server or client before the request runs; reached is the state expected
// once it has run.
struct ReachabilityCase {
    const char* name;
    std::function<void(ScriptedServer&, HttpApiClient&)> arrange;
    std::function<QCoro::Task<>(HttpApiClient&)> request;
    bool reached;
};

// The request most cases send; its result is dropped, since only the outcome matters.
QCoro::Task<> getTrips(HttpApiClient& c) { co_await c.get("/api/v1/trips"); }

class ServerReachabilityOfRequests : public ::testing::TestWithParam<ReachabilityCase> {
protected:
    // Points the client at the scripted server; cases that need a refused connection repoint it in
    // arrange.
    void SetUp() override { client.updateConfig(server.baseUrl()); }
    // Runs the request, whatever it raises.
    void send(const std::function<QCoro::Task<>(HttpApiClient&)>& request) {
        try {
            // Any std::exception the request raises, as a failed or refused request may, is
            // swallowed: the test reads only the reachability it leaves behind.
            runTask(request(client));
        } catch (const std::exception&) {}
    }

    ScriptedServer server;
    HttpApiClient client;
};

TEST_P(ServerReachabilityOfRequests, FollowTheLastOutcomeAndTellOnlyChanges) {
    EXPECT_EQ(client.reachability()->isReachable(), std::nullopt) << "nothing known before a request";
    // Counts changed signals from here on, so the first known outcome must signal exactly once.
    QSignalSpy notified(client.reachability(), &ServerReachability::changed);
    GetParam().arrange(server, client);
    send(GetParam().request);
    EXPECT_EQ(client.reachability()->isReachable(), GetParam().reached);
    EXPECT_EQ(notified.size(), 1);

    // The same outcome again says nothing new.
    send(GetParam().request);
    EXPECT_EQ(notified.size(), 1);

    // The opposite outcome turns it over.
    server.releaseHangs();
    // Drops the always-answer responder, so the answer queued below is the one used.
    server.setResponder({});
    if (GetParam().reached) {
        // A loopback port nothing listens on refuses the connection, turning a reached state into
        // not reached.
        client.updateConfig(QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort()));
    } else {
        client.updateConfig(server.baseUrl());
        // One plain 200 turns a not-reached state into reached.
        server.enqueue(ScriptedAnswer::json(200, "[]"));
    }
    send(getTrips);
    EXPECT_EQ(client.reachability()->isReachable(), !GetParam().reached);
    // One more signal: the turn from one outcome to the other.
    EXPECT_EQ(notified.size(), 2);
}

// The answer is copied into the responder, so every request gets the same reply.
void answerAlways(ScriptedServer& s, ScriptedAnswer answer) {
    s.setResponder([answer](const ReceivedRequest&) { return answer; });
}

// 500 and 401 still count as reached, since any status means the server answered; a refused
// connection, a close without an answer or a timeout does not; uploads and sign-in report in the
// same way as a GET.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerReachabilityOfRequests,
    ::testing::Values(
        ReachabilityCase{"answeredOk",
                         [](ScriptedServer& s, HttpApiClient&) { answerAlways(s, ScriptedAnswer::json(200, "[]")); },
                         getTrips, true},
        ReachabilityCase{"answeredServerError",
                         [](ScriptedServer& s, HttpApiClient&) {
                             answerAlways(s, ScriptedAnswer::json(500, R"({"error":"Falla interna"})"));
                         },
                         getTrips, true},
        ReachabilityCase{"answeredUnauthorized",
                         [](ScriptedServer& s, HttpApiClient&) {
                             answerAlways(s, ScriptedAnswer::json(401, R"({"error":"Sin sesión"})"));
                         },
                         getTrips, true},
        ReachabilityCase{"uploadAnswered",
                         [](ScriptedServer& s, HttpApiClient&) {
                             answerAlways(s, ScriptedAnswer::json(201, R"({"url":"/api/v1/files/a.pdf"})"));
                         },
                         [](HttpApiClient& c) -> QCoro::Task<> { co_await c.uploadFileBytes("x", "a.pdf"); }, true},
        ReachabilityCase{"connectionRefused",
                         [](ScriptedServer&, HttpApiClient& c) {
                             c.updateConfig(QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort()));
                         },
                         getTrips, false},
        ReachabilityCase{"closedWithoutAnswer",
                         [](ScriptedServer& s, HttpApiClient&) { answerAlways(s, ScriptedAnswer::close()); }, getTrips,
                         false},
        ReachabilityCase{"noAnswerInTime",
                         [](ScriptedServer& s, HttpApiClient& c) {
                             // A short timeout, so a hanging server fails the request quickly.
                             c.requestTimeout = 300ms;
                             answerAlways(s, ScriptedAnswer::hang());
                         },
                         getTrips, false},
        ReachabilityCase{
            "signInRefusedByTheNetwork",
            [](ScriptedServer&, HttpApiClient& c) {
                c.updateConfig(QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort()));
            },
            [](HttpApiClient& c) -> QCoro::Task<> { co_await c.postSignIn("/api/v1/auth/login", QJsonObject{}); },
            false}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
