// The expenses repository and the outbox against the real server.

#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "support/fake_platform.h"
#include "support/file_open_watch.h"
#include "support/loopback_proxy.h"
#include "support/sample_records.h"
#include "support/server_process.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Fixture that starts a real server process, creates a company, a "colaborador" user named Ana and
// a trip for her, then points the HTTP client at a loopback proxy in front of the server. The
// proxy records every request, so tests can check which calls went out and in what order. The
// repository and the tests share the same client and SyncService, so anything queued or cached by
// a write shows up in sync.getQueue() and sync.getCachedExpenses().
class ExpensesAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany(QStringLiteral("Comercial Norte"));
        ana = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Ana López"));
        tripId = createServerTrip(server, ana);
        // The proxy is built after server.start() because it needs the server's port. The client
        // is aimed at the proxy and never at the server directly, so every repository request
        // shows up in requests() and requestLines().
        proxy = std::make_unique<LoopbackProxy>(server.port());
        client.updateConfig(proxy->baseUrl());
        client.token = ana.token;
    }

    // From now on the client goes through a proxy that forwards the first
    // expense create and closes the connection before its answer; `creates` counts them.
    LoopbackProxy& dropTheFirstCreatesAnswer() {
        // Replacing the proxy discards the one built in SetUp and everything it recorded, so the
        // returned reference only sees later requests. `creates` goes up only for a POST whose
        // path ends in /expenses. The first such create is dropped, and the second and later ones
        // are relayed.
        proxy = std::make_unique<LoopbackProxy>(server.port(), [this](const ReceivedRequest& r) {
            const bool create = r.method == "POST" && r.path().endsWith("/expenses");
            return create && ++creates == 1 ? LoopbackProxy::Fate::Drop : LoopbackProxy::Fate::Relay;
        });
        client.updateConfig(proxy->baseUrl());
        return *proxy;
    }

    // Reads the trip's expenses straight from the server with Ana's token, bypassing the client,
    // proxy and cache. It therefore shows what was actually stored.
    QJsonArray onServer() {
        return server.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(tripId), ana.token).array();
    }

    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount ana;
    QString tripId;
    // Stays 0 unless dropTheFirstCreatesAnswer installs the counting proxy.
    std::atomic<int> creates{0};
    std::unique_ptr<LoopbackProxy> proxy;
    HttpApiClient client;
    SyncService sync;
    // Declared after client and sync because it keeps pointers to both, and members are
    // constructed in declaration order.
    HttpExpensesRepository expenses{&client, &sync};
};

// Offline create with three kinds of receipt path: the photo is a local file, the PDF is already a
// server URL, and the XML names a file that was never written.
TEST_F(ExpensesAgainstServer, AddedWhileTheServerIsStoppedIsPendingThenSentWithItsReceiptFirst) {
    // Uploading directly yields a server file URL, which the repository must pass through without
    // uploading it again.
    const QString uploadedPdf =
        server.upload(ana.token, "%PDF-1.4 factura", QStringLiteral("factura.pdf")).object().value("url").toString();
    ASSERT_TRUE(uploadedPdf.startsWith("/api/v1/files/"));
    const QString photo = writeTestFile(platform.dir.filePath(QStringLiteral("ticket.jpg")), "foto del ticket");
    ExpenseFields fields = sampleExpenseFields(QStringLiteral("b6f3c9a2-1111-4a5b-9c1d-000000000001"), 480.75, tripId);
    fields.rutaArchivoFoto = photo;
    fields.rutaArchivoPdf = uploadedPdf;
    const QString goneXml = platform.dir.filePath(QStringLiteral("borrada.xml"));
    fields.rutaArchivoXml = goneXml;

    // With the server stopped, the create cannot be delivered, so it is kept pending in the cache
    // with its local photo path.
    server.stop();
    runTask(expenses.createExpense(Expense::create(fields), LocalReceipts::upload));
    const auto offline = runTask(expenses.getExpensesForTrip(tripId));
    ASSERT_EQ(offline.size(), 1);
    EXPECT_TRUE(offline[0].isPendingSync());
    EXPECT_EQ(offline[0].rutaArchivoFoto(), photo);

    server.restart();
    // `mark` skips the requests recorded before the restart, so the expected lines cover only what
    // the next listing triggers.
    const qsizetype mark = proxy->requests().size();
    const auto online = runTask(expenses.getExpensesForTrip(tripId));
    // Only the photo is uploaded, because the PDF is already a URL and the XML is not on disk. The
    // queued create is posted after that, and the listing's GET comes last.
    EXPECT_EQ(proxy->requestLines(mark),
              (QStringList{"POST /api/v1/upload", "POST /api/v1/trips/" + tripId + "/expenses",
                           "GET /api/v1/trips/" + tripId + "/expenses"}));
    ASSERT_EQ(online.size(), 1);
    EXPECT_FALSE(online[0].isPendingSync());
    EXPECT_EQ(online[0].id(), fields.id) << "the server keeps the id the expense was queued under";
    EXPECT_EQ(online[0].monto(), 480.75);
    EXPECT_EQ(online[0].rutaArchivoPdf(), uploadedPdf);
    EXPECT_EQ(online[0].rutaArchivoXml(), goneXml) << "a receipt no longer on the disk goes as it was";
    ASSERT_TRUE(online[0].rutaArchivoFoto() && online[0].rutaArchivoFoto()->startsWith("/api/v1/files/"));
    EXPECT_EQ(server.get(*online[0].rutaArchivoFoto()).body, "foto del ticket");
    // After the sync the outbox is empty and the cache holds exactly what the listing returned.
    EXPECT_TRUE(runTask(sync.getQueue()).isEmpty());
    EXPECT_EQ(runTask(sync.getCachedExpenses(tripId)), online);

    // Edited offline again, the change reaches that same expense.
    server.stop();
    // Starting from the synced copy means the queued update carries the server's file URLs.
    ExpenseFields edited = online[0].fields();
    edited.monto = 500;
    EXPECT_TRUE(
        runTask(expenses.updateExpense(Expense::create(edited), LocalReceipts::upload)).expense.isPendingSync());
    server.restart();
    // With the server back, the listing drains the queued update before fetching.
    runTask(expenses.getExpensesForTrip(tripId));
    EXPECT_TRUE(runTask(sync.getQueue()).isEmpty());
    // Still one expense on the server: the queued change was applied to it, not posted as a new
    // one.
    ASSERT_EQ(onServer().size(), 1);
    EXPECT_EQ(onServer()[0].toObject().value("monto").toDouble(), 500);
}

// Online path: a create, then a fiscal-uuid lookup from a repository with an empty cache. An
// update and a delete follow, each reaching the server with nothing left in the outbox.
TEST_F(ExpensesAgainstServer, OnlineWritesAndTheUuidLookUp) {
    ExpenseFields fields = sampleExpenseFields(QStringLiteral("c0ffee00-0000-4000-8000-000000000002"), 120, tripId);
    fields.uuidFactura = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    runTask(expenses.createExpense(Expense::create(fields), LocalReceipts::upload));
    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 1);
    const QString serverId = stored[0].toObject().value("id").toString();

    // Another computer, with nothing cached, finds it on the server.
    FakePlatform elsewhere;
    SyncService freshSync;
    // Shares the client, and with it Ana's token, but not the sync service, so nothing is cached
    // for this repository.
    HttpExpensesRepository freshExpenses{&client, &freshSync};
    // The query is lowercase with spaces around it, while the stored uuid is uppercase, so the
    // match needs trimming and a case-insensitive comparison.
    const auto found =
        runTask(freshExpenses.getExpenseByUuid(QStringLiteral("  5fb2822e-396d-4725-8521-cdc4bdd20ccf ")));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id(), serverId);
    // A uuid the server does not know gives an empty optional rather than an error.
    EXPECT_FALSE(runTask(freshExpenses.getExpenseByUuid(QStringLiteral("00000000-0000-4000-8000-000000000000"))));

    // Built from the server's JSON so the update targets the server's id.
    ExpenseFields changed = Expense::fromJson(stored[0].toObject()).fields();
    changed.monto = 135.5;
    EXPECT_FALSE(
        runTask(expenses.updateExpense(Expense::create(changed), LocalReceipts::upload)).expense.isPendingSync());
    EXPECT_EQ(onServer()[0].toObject().value("monto").toDouble(), 135.5);
    runTask(expenses.deleteExpense(serverId));
    EXPECT_TRUE(onServer().isEmpty());
    EXPECT_TRUE(runTask(sync.getQueue()).isEmpty());
}

// One lookUpFiscalUuids call answers several uuids together. For each match it names the expense,
// its trip and the user who recorded it.
TEST_F(ExpensesAgainstServer, ManyUuidsAreLookedUpInOneRequestNamingWhereEachIsRecorded) {
    const TestAccount bea = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Beatriz Ruiz"));
    const QString beasTrip = createServerTrip(server, bea, QStringLiteral("Congreso Monterrey"));
    // Recorded from Bea's computer: Ana's has no copy of it.
    const QString beasUuid = QStringLiteral("AAAA2822-396D-4725-8521-CDC4BDD20CCF");
    // Posted with Bea's token straight to the server, so Ana's cache never holds it.
    const ApiResponse beasExpense = server.post(QStringLiteral("/api/v1/trips/%1/expenses").arg(beasTrip), bea.token,
                                                QJsonObject{{"monto", 300},
                                                            {"fecha", "2026-06-02"},
                                                            {"proveedor", "Hotel Sol"},
                                                            {"categoria", "Hospedaje"},
                                                            {"uuid_cfdi", beasUuid}});
    ASSERT_EQ(beasExpense.status, 201);
    // Ana's own expense waits in her outbox: only her computer knows it.
    ExpenseFields pending = sampleExpenseFields(QStringLiteral("c0ffee00-0000-4000-8000-000000000011"), 90, tripId);
    pending.uuidFactura = QStringLiteral("BBBB2822-396D-4725-8521-CDC4BDD20CCF");
    server.stop();
    runTask(expenses.createExpense(Expense::create(pending), LocalReceipts::upload));
    // The asked uuids differ in case and spacing from the recorded ones, and the last one is
    // recorded nowhere.
    const QStringList asked{QStringLiteral(" aaaa2822-396d-4725-8521-cdc4bdd20ccf"),
                            QStringLiteral("bbbb2822-396d-4725-8521-cdc4bdd20ccf"),
                            QStringLiteral("00000000-0000-4000-8000-000000000000")};
    // With the server stopped, only local data answers. serverAnswered is false, and the one hit
    // is the queued expense, keyed by its uppercase uuid.
    const RecordedInvoices offline = runTask(expenses.lookUpFiscalUuids(asked));
    EXPECT_FALSE(offline.serverAnswered);
    EXPECT_EQ(offline.byUuid.keys(), QList<QString>{*pending.uuidFactura});

    server.restart();
    const qsizetype mark = proxy->requests().size();
    const RecordedInvoices online = runTask(expenses.lookUpFiscalUuids(asked));
    // A single POST covers all three uuids, and Ana's queued create is not flushed by the lookup.
    EXPECT_EQ(proxy->requestLines(mark), QStringList{"POST /api/v1/expenses/uuid-lookup"});
    EXPECT_TRUE(online.serverAnswered);
    // Two entries, Bea's from the server and Ana's pending one; the unknown uuid gets none.
    ASSERT_EQ(online.byUuid.size(), 2);
    const RecordedInvoice colleagues = online.byUuid.value(beasUuid);
    EXPECT_EQ(colleagues.expenseId, beasExpense.object().value("id").toString());
    EXPECT_EQ(colleagues.viajeId, beasTrip);
    EXPECT_EQ(colleagues.viajeNombre, QStringLiteral("Congreso Monterrey"));
    EXPECT_TRUE(colleagues.viajeCodigo && !colleagues.viajeCodigo->isEmpty());
    EXPECT_EQ(colleagues.usuarioNombre, QStringLiteral("Beatriz Ruiz"));
    // Ana's unsent expense is reported under its local id.
    EXPECT_EQ(online.byUuid.value(*pending.uuidFactura).expenseId, pending.id);
}

// Online create whose response is lost after the server received it.
TEST_F(ExpensesAgainstServer, ACreateWhoseAnswerWasLostIsStoredOnce) {
    LoopbackProxy& dropping = dropTheFirstCreatesAnswer();

    runTask(expenses.createExpense(sampleExpense(QStringLiteral("d1e2f3a4-0000-4000-8000-000000000003"), 99, tripId),
                                   LocalReceipts::upload));
    // Each listing retries the outbox. The cap of three runs makes a queue that never drains fail
    // the test instead of looping.
    for (int run = 0; run < 3 && !runTask(sync.getQueue()).isEmpty(); ++run)
        runTask(expenses.getExpensesForTrip(tripId));

    EXPECT_TRUE(runTask(sync.getQueue()).isEmpty());
    // The dropped create plus one retry.
    EXPECT_EQ(creates.load(), 2) << "the create went twice";
    // Every POST through the dropping proxy, the original and the retry, carries the expense's id
    // as Idempotency-Key. That is how the server can tell them apart from two separate creates.
    for (const ReceivedRequest& r : dropping.requests()) {
        if (r.method != "POST") continue;
        EXPECT_EQ(r.header("Idempotency-Key"), "d1e2f3a4-0000-4000-8000-000000000003");
    }
    // The retry did not store a second copy.
    EXPECT_EQ(onServer().size(), 1);
}

// Same lost answer, but for creates queued straight into the outbox with no online attempt first.
TEST_F(ExpensesAgainstServer, AQueuedCreateWhoseAnswerWasLostIsStoredOnce) {
    dropTheFirstCreatesAnswer();
    ASSERT_TRUE(runTask(sync.enqueueExpense(SyncAction::create, sampleExpense(QStringLiteral("e-1"), 10, tripId),
                                            LocalReceipts::upload)));
    ASSERT_TRUE(runTask(sync.enqueueExpense(SyncAction::create, sampleExpense(QStringLiteral("e-2"), 20, tripId),
                                            LocalReceipts::upload)));

    int sent = 0;
    // processQueue returns how many items it delivered, so summing over the runs counts each
    // expense once.
    for (int run = 0; run < 3 && !runTask(sync.getQueue()).isEmpty(); ++run)
        sent += runTask(sync.processQueue(&client));

    EXPECT_EQ(sent, 2);
    // One create whose answer was dropped plus two that were answered.
    EXPECT_EQ(creates.load(), 3);
    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 2);
    // The amounts are 10 and 20, so a sum of 30 across two rows means each expense was stored
    // once.
    EXPECT_EQ(stored[0].toObject().value("monto").toDouble() + stored[1].toObject().value("monto").toDouble(), 30);
}

// An accountant edits a colleague's expense and links paths that name files of
// this computer: saved with LocalReceipts::keepAsText they go to the server as
// the text they are, sent at once or later from the outbox, and the files are
// never opened.
class ColleaguesLocalPaths : public ExpensesAgainstServer, public ::testing::WithParamInterface<bool> {};

TEST_P(ColleaguesLocalPaths, GoAsTextAndNoFileIsRead) {
    const bool throughOutbox = GetParam();
    const TestAccount contador = server.createUser(company, QStringLiteral("contador"), QStringLiteral("Carlos Ruiz"));
    // Seeded as Ana, so the accountant later edits a colleague's expense.
    const auto seeded = server.post(
        QStringLiteral("/api/v1/trips/%1/expenses").arg(tripId), ana.token,
        QJsonObject{{"monto", 250}, {"fecha", "2026-06-02"}, {"proveedor", "Hotel Sol"}, {"categoria", "Hospedaje"}});
    ASSERT_EQ(seeded.status, 201);
    // From here every repository call is made as the accountant.
    client.token = contador.token;
    const QString secret = writeTestFile(platform.dir.filePath(QStringLiteral("nomina.pdf")), "%PDF-1.4 nómina");
    // Created before any repository call, so it catches any later opening of the file.
    FileOpenWatch watch(secret);
    ExpenseFields edited = Expense::fromJson(seeded.object()).fields();
    edited.monto = 260;
    edited.rutaArchivoPdf = secret;
    edited.rutaArchivoFoto = secret;

    // In the outbox case the server is stopped so the update is queued, and the listing after the
    // restart sends it.
    if (throughOutbox) server.stop();
    const Expense kept = runTask(expenses.updateExpense(Expense::create(edited), LocalReceipts::keepAsText)).expense;
    EXPECT_EQ(kept.isPendingSync(), throughOutbox);
    if (throughOutbox) {
        server.restart();
        runTask(expenses.getExpensesForTrip(tripId));
    }

    EXPECT_TRUE(runTask(sync.getQueue()).isEmpty());
    // No upload in either case. On failure, every recorded request line is printed.
    EXPECT_FALSE(proxy->requestLines().contains(QStringLiteral("POST /api/v1/upload")))
        << proxy->requestLines().join(u'\n').toStdString();
    const QJsonObject stored = onServer()[0].toObject();
    EXPECT_EQ(stored.value("monto").toDouble(), 260);
    // Both paths are stored exactly as the local text that was sent.
    EXPECT_EQ(stored.value("ruta_archivo_pdf").toString(), secret);
    EXPECT_EQ(stored.value("ruta_archivo_foto").toString(), secret);
    EXPECT_FALSE(watch.opened()) << "the file was read";
}

// false runs the immediate send, named AtOnce; true runs the queued send, named FromTheOutbox.
INSTANTIATE_TEST_SUITE_P(SentAtOnceOrLater, ColleaguesLocalPaths, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? std::string("FromTheOutbox") : std::string("AtOnce");
});

}  // namespace
