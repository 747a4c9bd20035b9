/*
 * Tests how receipt references turn into addresses and how ReceiptFetcher downloads them from the
 * configured server. ReceiptAddresses resolves a reference against a base URL and says whether it
 * shares the server's origin. ReceiptFetcher reads the server address from ServerConfigService and
 * refuses other origins. It enforces a time limit and a byte limit, and reports progress through a
 * ReceiptFetchControl that can also cancel it. It writes either into the returned body or into a
 * caller's sink. In each fixture, the answers queued on a ScriptedServer decide what the fetcher
 * sees.
 */
#include "core/services/server_config_service.h"
#include "features/expenses/data/receipts/receipt_fetcher.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"
#include "support/scripted_server.h"
#include "support/widget_driver.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <memory>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;

namespace {

// The refusal text a cancelled fetch carries, whether it was cancelled before or during the
// request.
const QString kCancelled = QStringLiteral("La descarga se canceló.");

class ReceiptFetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stored address ends in a slash; the fixture's fetches of /api/v1/files/... still
        // succeed against it.
        platform.prefs().values.insert(ServerConfigService::kPreferenceKey, scripted.baseUrl() + "/");
    }

    ReceiptFetch fetch(const ReceiptFetcher& fetcher, const QString& reference, ReceiptFetchControl* control = nullptr,
                       QIODevice* sink = nullptr) {
        // Drives the coroutine to its end with a 20 s cap, so a hung fetch fails the test rather
        // than blocking it.
        return runTask(fetcher.fetch(reference, control, sink), 20s);
    }

    FakePlatform platform;
    ServerConfigService config;
    ScriptedServer scripted;
};

TEST(ReceiptAddresses, ServerPathsGoUnderTheServerAndOnlyItsOriginCounts) {
    const ReceiptAddresses server(QStringLiteral(" http://srv.local:9000// "));
    struct Case {
        QString reference;
        QString address;
        bool onServer;
    };
    // Relative references are trimmed, backslashes become slashes and leading slashes collapse to
    // one. Absolute http(s) addresses resolve to themselves and count as on the server only when
    // scheme, host and port all match. Dropping the port or switching to https therefore puts an
    // address off the server.
    const Case cases[] = {
        {"/api/v1/files/ab/f.pdf", "http://srv.local:9000/api/v1/files/ab/f.pdf", true},
        {" api\\v1\\files\\ab\\f.jpg ", "http://srv.local:9000/api/v1/files/ab/f.jpg", true},
        {"//api/v1/files/ab/f.xml", "http://srv.local:9000/api/v1/files/ab/f.xml", true},
        {"http://srv.local:9000/api/v1/files/ab/f.pdf", "http://srv.local:9000/api/v1/files/ab/f.pdf", true},
        {"http://srv.local/api/v1/files/ab/f.pdf", "http://srv.local/api/v1/files/ab/f.pdf", false},
        {"https://srv.local:9000/api/v1/files/ab/f.pdf", "https://srv.local:9000/api/v1/files/ab/f.pdf", false},
        {"http://otro.local:9000/api/v1/files/ab/f.pdf", "http://otro.local:9000/api/v1/files/ab/f.pdf", false},
        // Never handed on under a scheme of its own: it stays a path on the server.
        {"file:///etc/api/v1/files/ab/f.pdf", "http://srv.local:9000/file:///etc/api/v1/files/ab/f.pdf", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(server.resolve(c.reference), c.address) << c.reference.toStdString();
        EXPECT_EQ(server.isOnServer(c.reference), c.onServer) << c.reference.toStdString();
    }
}

// Each answer against what the fetch makes of it, within small limits.
TEST_F(ReceiptFetcherTest, EndsWithinItsLimitsAndSaysWhy) {
    ScriptedServer elsewhere;
    elsewhere.setResponder([](const ReceivedRequest&) { return ScriptedAnswer::http(200, "ajeno"); });
    // Limits of 400 ms and 1000 bytes let each case hit them quickly; exactly 1000 bytes is
    // allowed and 1001 is not.
    const ReceiptFetcher fetcher(config, ReceiptFetchLimits{.time = 400ms, .bytes = 1000});
    const QByteArray full(1000, 'x');
    const QByteArray over(1001, 'x');
    struct Case {
        const char* what;
        QString reference;
        ScriptedAnswer answer;
        std::optional<QString> refusal;
        std::optional<int> status;
        QByteArray body;
    };
    // The time text gives the limit in seconds, so 400 ms is written as 0.4 s.
    const QString tooSlow = QStringLiteral("Tiempo de espera agotado (0.4 s).");
    const QString tooLarge = fetcher.sizeLimitText();
    const QList<Case> cases{
        {"a whole answer at the size limit", "/api/v1/files/a/f.pdf", ScriptedAnswer::http(200, full), {}, 200, full},
        {"an error status", "/api/v1/files/a/f.pdf", ScriptedAnswer::http(404, "no"), {}, 404, {}},
        {"silence", "/api/v1/files/a/f.pdf", ScriptedAnswer::hang(), tooSlow, {}, {}},
        {"an answer that keeps moving past the limit",
         "/api/v1/files/a/f.pdf",
         ScriptedAnswer::http(200, full).inPieces(10, 150ms),
         tooSlow,
         200,
         {}},
        {"a length over the limit", "/api/v1/files/a/f.pdf", ScriptedAnswer::http(200, over), tooLarge, 200, {}},
        {"bytes over the limit with no length said",
         "/api/v1/files/a/f.pdf",
         ScriptedAnswer::raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + over),
         tooLarge,
         200,
         {}},
        {"another origin",
         elsewhere.baseUrl() + "/api/v1/files/a/f.pdf",
         ScriptedAnswer::http(200, "x"),
         ReceiptFetcher::kOffServer,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server;
        // The fetcher was built once above, yet each case points the preference at a fresh server,
        // so the address is read at each fetch.
        platform.prefs().values.insert(ServerConfigService::kPreferenceKey, server.baseUrl());
        server.enqueue(c.answer);
        const ReceiptFetch fetched = fetch(fetcher, c.reference);
        // Releases a hung answer after the fetch has given up, so the server can close.
        server.releaseHangs();
        EXPECT_EQ(fetched.refusal, c.refusal);
        // With a refusal the status is not compared, since it may or may not be known (it is 200
        // for the size cases).
        if (!c.refusal) {
            EXPECT_EQ(fetched.status, c.status);
        }
        // Success needs a 200 and no refusal. A 404 is a failed fetch with no refusal text and is
        // flagged as a network error.
        EXPECT_EQ(fetched.succeeded(), c.status == 200 && !c.refusal);
        if (fetched.succeeded()) {
            EXPECT_EQ(fetched.body, c.body);
        }
        // An off-server reference is refused before any request, so neither the fresh server nor
        // the other host is asked.
        EXPECT_EQ(server.requestCount(), c.refusal == ReceiptFetcher::kOffServer ? 0 : 1);
        if (c.status == 404) {
            EXPECT_TRUE(fetched.networkError);
        }
    }
    EXPECT_EQ(elsewhere.requestCount(), 0) << "a host other than the server was asked";
}

TEST_F(ReceiptFetcherTest, TheLimitsAreWordedForPeople) {
    const ReceiptFetcher fetcher(config);
    // The default limits are 30 seconds and 50 MB.
    EXPECT_EQ(fetcher.timeLimitText(), "Tiempo de espera agotado (30 s).");
    EXPECT_EQ(fetcher.sizeLimitText(), "El archivo supera el límite de 50 MB.");
}

TEST_F(ReceiptFetcherTest, ReportsProgressUpToTheWholeSize) {
    const QByteArray body(30000, 'p');
    scripted.enqueue(ScriptedAnswer::http(200, body).inPieces(3, 50ms));
    const ReceiptFetcher fetcher(config);
    ReceiptFetchControl control;
    QList<std::pair<qint64, qint64>> reports;
    // Each report is recorded as a (received, total) pair.
    QObject::connect(&control, &ReceiptFetchControl::progressed, [&reports](qint64 received, qint64 total) {
        reports.append({received, total});
    });
    const ReceiptFetch fetched = fetch(fetcher, "/api/v1/files/a/f.pdf", &control);
    ASSERT_TRUE(fetched.succeeded());
    EXPECT_EQ(fetched.size, body.size());
    ASSERT_FALSE(reports.isEmpty());
    // Every report gives the whole body as its total, received never goes down, and the last
    // report reaches all 30000 bytes.
    for (qsizetype i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, body.size());
        if (i > 0) {
            EXPECT_GE(reports[i].first, reports[i - 1].first);
        }
    }
    EXPECT_EQ(reports.last().first, body.size());
}

// However the caller lets go, the request under way ends with the cancel text.
TEST_F(ReceiptFetcherTest, CancelStopsTheFetchUnderWay) {
    const ReceiptFetcher fetcher(config);
    // Two ways to let go: calling cancel, or destroying the control while the task runs.
    const std::function<void(std::unique_ptr<ReceiptFetchControl>&)> ways[] = {
        [](std::unique_ptr<ReceiptFetchControl>& control) { control->cancel(); },
        [](std::unique_ptr<ReceiptFetchControl>& control) { control.reset(); },
    };
    for (const auto& letGo : ways) {
        // The tag includes the current request count, so each held answer in the loop is distinct.
        const QByteArray tag = "retenida-" + QByteArray::number(scripted.requestCount());
        scripted.enqueue(ScriptedAnswer::http(200, "tarde").heldAs(tag));
        auto control = std::make_unique<ReceiptFetchControl>();
        auto task = fetcher.fetch(QStringLiteral("/api/v1/files/a/f.pdf"), control.get());
        // The test waits until the request is with the server, so letting go hits a fetch that is
        // under way.
        ASSERT_TRUE(waitFor([&] { return scripted.inFlight() == 1; }));
        letGo(control);
        const ReceiptFetch fetched = runTask(std::move(task), 5s);
        EXPECT_EQ(fetched.refusal, kCancelled);
        EXPECT_FALSE(fetched.succeeded());
        // The held answer is released and the loop waits for the server to be idle, so the next
        // round starts with nothing in flight.
        scripted.answerHeld(tag);
        ASSERT_TRUE(waitFor([&] { return scripted.inFlight() == 0; }));
    }

    // Cancelled before it starts: nothing is asked.
    ReceiptFetchControl cancelled;
    cancelled.cancel();
    EXPECT_EQ(fetch(fetcher, "/api/v1/files/a/f.pdf", &cancelled).refusal, kCancelled);
    // Two requests come from the loop and none from the fetch cancelled in advance.
    EXPECT_EQ(scripted.requestCount(), 2);
}

TEST_F(ReceiptFetcherTest, WritesIntoASinkAndSaysWhenItRefusesTheBytes) {
    const ReceiptFetcher fetcher(config);
    scripted.enqueue(ScriptedAnswer::http(200, "comprobante"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const ReceiptFetch written = fetch(fetcher, "/api/v1/files/a/f.pdf", nullptr, &buffer);
    EXPECT_TRUE(written.succeeded());
    EXPECT_EQ(buffer.data(), "comprobante");
    // With a sink the bytes go there and the returned body stays empty.
    EXPECT_TRUE(written.body.isEmpty());

    scripted.enqueue(ScriptedAnswer::http(200, "comprobante"));
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QFile readOnly(file.fileName());
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    // A device open only for reading refuses writes. The fetch reports this as a sink failure and
    // not as a success.
    const ReceiptFetch refused = fetch(fetcher, "/api/v1/files/a/f.pdf", nullptr, &readOnly);
    EXPECT_TRUE(refused.sinkFailed);
    EXPECT_FALSE(refused.succeeded());
}

}  // namespace
