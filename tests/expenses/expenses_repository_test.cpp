/*
 * Exercises HttpExpensesRepository against a ScriptedServer that answers with replies enqueued in
 * advance and records the requests it receives. Going offline is simulated by pointing the client
 * at an unused loopback port, and going back online by pointing it at the scripted server again.
 * The tests inspect the cached expenses and the outbox through the shared SyncService, covering
 * uploads, pending creates, merged listings, queued edits and deletes, and uuid lookups.
 */
#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/scripted_server.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

class ExpensesRepositoryTest : public ::testing::Test {
protected:
    ExpensesRepositoryTest() { client.updateConfig(server.baseUrl()); }

    // Nothing listens on that port, so connections fail as if the network were down. serverUp
    // restores the scripted server, whose answer queue and request log carry over.
    void serverDown() { client.updateConfig(QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort())); }
    void serverUp() { client.updateConfig(server.baseUrl()); }
    // One "METHOD target" line per request, with any query string included in the target.
    QStringList sent() const {
        QStringList lines;
        for (const ReceivedRequest& r : server.requests()) lines << QString::fromLatin1(r.method + ' ' + r.target);
        return lines;
    }
    QString writeFile(const QString& name) { return writeTestFile(platform.dir.filePath(name), "recibo"); }
    // Defaults to T1, the trip the sample records use.
    QList<Expense> cached(const QString& tripId = QStringLiteral("T1")) {
        return runTask(sync.getCachedExpenses(tripId));
    }
    QList<SyncQueueItem> queue() { return runTask(sync.getQueue()); }

    FakePlatform platform;
    ScriptedServer server;
    HttpApiClient client;
    SyncService sync;
    HttpExpensesRepository repository{&client, &sync};
};

// Three enqueued upload answers hand out URLs in PDF, XML, photo order, followed by a 201 for the
// create.
TEST_F(ExpensesRepositoryTest, CreateUploadsPdfXmlPhotoThenPostsWithItsIdAsKey) {
    ExpenseFields f = sampleExpenseFields("local-1", 350.5);
    f.rutaArchivoPdf = writeFile("factura.pdf");
    f.rutaArchivoXml = writeFile("factura.xml");
    f.rutaArchivoFoto = writeFile("ticket.jpg");
    f.uuidFactura = QStringLiteral("ABC-123");
    f.subcategoria = QStringLiteral("Hotel");
    for (const char* url : {"/api/v1/files/p", "/api/v1/files/x", "/api/v1/files/f"})
        server.enqueue(ScriptedAnswer::json(200, QByteArray(R"({"url":")") + url + "\"}"));
    server.enqueue(ScriptedAnswer::json(201, serverExpenseJson("srv-1", 350.5)));

    runTask(repository.createExpense(Expense::create(f), LocalReceipts::upload));
    const auto requests = server.requests();
    // Three uploads and one POST, with the uploads in PDF, XML, photo order.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_TRUE(requests[0].body.contains("filename=\"factura.pdf\""));
    EXPECT_TRUE(requests[1].body.contains("filename=\"factura.xml\""));
    EXPECT_TRUE(requests[2].body.contains("filename=\"ticket.jpg\""));
    EXPECT_EQ(requests[3].target, "/api/v1/trips/T1/expenses");
    EXPECT_EQ(requests[3].header("Idempotency-Key"), "local-1");
    // Local paths are replaced by the uploaded URLs, an unset descripcion goes as null and
    // forma_pago defaults to "sin_especificar". The expense id is not in the body.
    EXPECT_EQ(QJsonDocument::fromJson(requests[3].body).object(), (QJsonObject{{"monto", 350.5},
                                                                               {"fecha", "2026-06-02"},
                                                                               {"proveedor", "Hotel Sol"},
                                                                               {"categoria", "Hospedaje"},
                                                                               {"subcategoria", "Hotel"},
                                                                               {"descripcion", QJsonValue::Null},
                                                                               {"ruta_archivo_pdf", "/api/v1/files/p"},
                                                                               {"ruta_archivo_xml", "/api/v1/files/x"},
                                                                               {"ruta_archivo_foto", "/api/v1/files/f"},
                                                                               {"uuid_cfdi", "ABC-123"},
                                                                               {"forma_pago", "sin_especificar"}}));
    const auto list = cached();
    ASSERT_EQ(list.size(), 1);
    // Cached under its local id even though the server answered with srv-1.
    EXPECT_EQ(list[0].id(), "local-1");
    EXPECT_FALSE(list[0].isPendingSync());
    EXPECT_EQ(list[0].rutaArchivoFoto(), "/api/v1/files/f");
    EXPECT_TRUE(queue().isEmpty());
}

// The PDF upload gets a URL and the next request gets a 500. The photo therefore keeps its local
// path, and the expense is kept pending.
TEST_F(ExpensesRepositoryTest, FailedCreateIsPendingWithWhatWasUploadedAndQueued) {
    ExpenseFields f = sampleExpenseFields("local-1");
    f.rutaArchivoPdf = writeFile("factura.pdf");
    f.rutaArchivoFoto = writeFile("ticket.jpg");
    server.enqueue(ScriptedAnswer::json(200, R"({"url":"/api/v1/files/p"})"));
    server.enqueue(ScriptedAnswer::json(500, R"({"error":"sin espacio"})"));

    runTask(repository.createExpense(Expense::create(f), LocalReceipts::upload));  // never raises
    const auto list = cached();
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].isPendingSync());
    EXPECT_EQ(list[0].rutaArchivoPdf(), "/api/v1/files/p");
    EXPECT_EQ(list[0].rutaArchivoFoto(), f.rutaArchivoFoto);
    const auto items = queue();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].action, SyncAction::create);
    // The queued body carries the PDF's URL, so it will not be uploaded again when the outbox
    // runs.
    EXPECT_EQ(Expense::fromMap(items[0].body).rutaArchivoPdf(), "/api/v1/files/p");
}

TEST_F(ExpensesRepositoryTest, PendingExpensesComeFirstAndTheServersListReplacesTheRest) {
    serverDown();
    runTask(repository.createExpense(sampleExpense("nuevo", 80), LocalReceipts::upload));
    // An edit of a server expense that could not be sent either.
    const Expense edited = runTask(repository.updateExpense(sampleExpense("G2", 999), LocalReceipts::upload)).expense;
    EXPECT_TRUE(edited.isPendingSync());
    EXPECT_EQ(cached().size(), 2);
    // While the server is unreachable, the listing comes from the cache.
    EXPECT_EQ(runTask(repository.getExpensesForTrip("T1")).size(), 2);  // still down: the cache

    serverUp();
    server.enqueue(ScriptedAnswer::json(500, ""));  // the outbox stops at its first item
    server.enqueue(ScriptedAnswer::json(
        200, "[" + serverExpenseJson("G1") + "," + serverExpenseJson("G2", 100) + "," + serverExpenseJson("G3") + "]"));
    const auto list = runTask(repository.getExpensesForTrip("T1"));
    QStringList ids;
    for (const Expense& e : list) ids << e.id();
    // Cached order of the pending ones (the newest first), then the server's; the pending edit stands for G2.
    EXPECT_EQ(ids, (QStringList{"G2", "nuevo", "G1", "G3"}));
    EXPECT_EQ(list[0].monto(), 999);
    // The merged listing is written back as the trip's cache.
    EXPECT_EQ(cached(), list);

    // Answers, in order, for the queued create, the queued update and the listing.
    server.enqueue(ScriptedAnswer::json(201, "{}"));
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    server.enqueue(
        ScriptedAnswer::json(200, "[" + serverExpenseJson("G1") + "," + serverExpenseJson("srv-nuevo", 80) + "]"));
    const auto after = runTask(repository.getExpensesForTrip("T1"));
    // Dropping the first two requests skips the failed outbox attempt and the earlier listing. The
    // create goes before the update because the outbox keeps the order items were queued.
    EXPECT_EQ(sent().mid(2), (QStringList{"POST /api/v1/trips/T1/expenses", "PUT /api/v1/expenses/G2",
                                          "GET /api/v1/trips/T1/expenses"}));
    EXPECT_EQ(after.size(), 2);
    for (const Expense& e : after) EXPECT_FALSE(e.isPendingSync());
    EXPECT_TRUE(queue().isEmpty());
}

// What the server answered is told as it is; the cache stands in only when no answer came.
TEST_F(ExpensesRepositoryTest, AnAnswerTheServerGaveIsShownInsteadOfTheCache) {
    runTask(sync.saveCachedExpenses("T1", {sampleExpense("A")}));
    // Two malformed lists (an entry with only an id, and an object instead of an array), a server
    // error and a refusal. Each one throws AppError instead of falling back to the cache.
    const QList<std::pair<int, QByteArray>> answers = {
        {200, "[" + serverExpenseJson("G1") + R"(,{"id":"G2"}])"},
        {200, R"({"gastos":[]})"},
        {500, R"({"error":"falla"})"},
        {403, R"({"error":"Sin permiso"})"},
    };
    for (const auto& [status, body] : answers) {
        server.enqueue(ScriptedAnswer::json(status, body));
        EXPECT_THROW(runTask(repository.getExpensesForTrip("T1")), AppError) << status << " " << body.toStdString();
    }
    serverDown();
    // Only when no answer arrives at all is the cached expense returned.
    EXPECT_EQ(runTask(repository.getExpensesForTrip("T1")), QList<Expense>{sampleExpense("A")});
}

TEST_F(ExpensesRepositoryTest, OnlineUpdateReturnsTheSentCopy) {
    ExpenseFields f = sampleExpenseFields("G1", 120);
    f.rutaArchivoXml = QStringLiteral("https://archivos.example/x.xml");
    // Names a file that does not exist, so it is sent as the path it is. The https URL is sent
    // unchanged too.
    f.rutaArchivoFoto = platform.dir.filePath("ya-no-existe.jpg");
    // Passed in as pending, yet a successful update returns the copy with the flag cleared.
    f.isPendingSync = true;
    server.enqueue(ScriptedAnswer::json(200, "{}"));
    const Expense stored = runTask(repository.updateExpense(Expense::create(f), LocalReceipts::upload)).expense;
    EXPECT_FALSE(stored.isPendingSync());
    EXPECT_EQ(sent(), QStringList{"PUT /api/v1/expenses/G1"});  // nothing to upload
    const QJsonObject body = QJsonDocument::fromJson(server.requests()[0].body).object();
    EXPECT_EQ(body.value("ruta_archivo_xml").toString(), "https://archivos.example/x.xml");
    EXPECT_EQ(body.value("ruta_archivo_foto").toString(), f.rutaArchivoFoto);
    // The cache now holds the returned copy.
    EXPECT_EQ(cached(), QList<Expense>{stored});
}

TEST_F(ExpensesRepositoryTest, EditsAndDeletesOfAnUnsentExpenseNeverReachTheServerUnderItsLocalId) {
    serverDown();
    runTask(repository.createExpense(sampleExpense("local-1", 100), LocalReceipts::upload));
    // An edit of a still-queued create rewrites that create's body instead of adding an update
    // under the local id.
    runTask(repository.updateExpense(sampleExpense("local-1", 150), LocalReceipts::upload));
    ASSERT_EQ(queue().size(), 1);
    EXPECT_EQ(queue()[0].action, SyncAction::create);
    EXPECT_EQ(queue()[0].body.value("monto").toDouble(), 150);

    runTask(repository.createExpense(sampleExpense("local-2"), LocalReceipts::upload));
    // Deleting an unsent expense removes its queued create and its cache entry, leaving only
    // local-1.
    runTask(repository.deleteExpense("local-2"));
    EXPECT_EQ(queue().size(), 1);
    EXPECT_EQ(cached().size(), 1);
}

TEST_F(ExpensesRepositoryTest, FailedDeleteIsQueuedAndCachesStayButTheListingLeavesItOut) {
    runTask(sync.saveCachedExpenses("T1", {sampleExpense("G1"), sampleExpense("G2")}));
    // A 502 with an HTML body still counts as a failed delete: it is queued, and both cache
    // entries stay.
    server.enqueue(ScriptedAnswer::json(502, "<html>Bad gateway</html>"));
    runTask(repository.deleteExpense("G1"));
    ASSERT_EQ(queue().size(), 1);
    EXPECT_EQ(queue()[0].action, SyncAction::delete_);
    EXPECT_EQ(cached().size(), 2);

    // Offline, and online while the server still lists it (the deletion waits behind a failure).
    serverDown();
    // The listing hides G1 while its delete waits in the outbox.
    auto listed = runTask(repository.getExpensesForTrip("T1"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id(), "G2");
    // The 503 answers the outbox's retry of the delete. The server's list that follows still
    // includes G1, which stays hidden.
    server.enqueue(ScriptedAnswer::json(503, "{}"));
    server.enqueue(ScriptedAnswer::json(
        200, "[" + serverExpenseJson("G1", 100, "T1") + "," + serverExpenseJson("G2", 100, "T1") + "]"));
    serverUp();
    listed = runTask(repository.getExpensesForTrip("T1"));
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].id(), "G2");
    EXPECT_EQ(queue().size(), 1);
    EXPECT_EQ(cached().size(), 2);

    // A 204 means the delete of G7 went through, so no new item is queued.
    server.enqueue(ScriptedAnswer::json(204, ""));
    runTask(repository.deleteExpense("G7"));
    EXPECT_EQ(queue().size(), 1);
}

TEST_F(ExpensesRepositoryTest, AChangeOfAnExpenseWithOlderChangesWaitingGoesBehindThemNotToTheServer) {
    // Sent straight away, the newer edit would be overwritten when the older one goes.
    serverDown();
    runTask(repository.updateExpense(sampleExpense("G1", 200), LocalReceipts::upload));
    serverUp();
    EXPECT_TRUE(
        runTask(repository.updateExpense(sampleExpense("G1", 300), LocalReceipts::upload)).expense.isPendingSync());
    // No request at all: the newer edit merged into the waiting item.
    EXPECT_TRUE(sent().isEmpty());
    ASSERT_EQ(queue().size(), 1);
    EXPECT_EQ(queue()[0].body.value("monto").toDouble(), 300);

    // Refused and waiting for the user: later changes join it rather than overtake it.
    server.enqueue(ScriptedAnswer::json(409, R"({"error":"El viaje está cerrado"})"));
    // A 409 delivers nothing, and the item moves to the refused list for the user to deal with.
    EXPECT_EQ(runTask(sync.processQueue(&client)), 0);
    ASSERT_EQ(runTask(sync.getRefused()).size(), 1);
    runTask(repository.updateExpense(sampleExpense("G1", 400), LocalReceipts::upload));
    runTask(repository.deleteExpense("G1"));
    // Only the refused PUT ever went out; the later edit and the delete were merged into the
    // waiting item, which is now a delete.
    EXPECT_EQ(sent(), QStringList{"PUT /api/v1/expenses/G1"});
    EXPECT_TRUE(queue().size() == 1 && queue()[0].action == SyncAction::delete_);
}

TEST_F(ExpensesRepositoryTest, WhatCanBeNeitherSentNorKeptIsReported) {
    // Failing preferences storage means nothing can be kept locally, and with the server down
    // nothing can be sent either, so each write throws StateError.
    platform.preferences->fail = true;
    serverDown();
    EXPECT_THROW(runTask(repository.createExpense(sampleExpense("A"), LocalReceipts::upload)), StateError);
    EXPECT_THROW(runTask(repository.updateExpense(sampleExpense("A"), LocalReceipts::upload)), StateError);
    EXPECT_THROW(runTask(repository.deleteExpense("A")), StateError);
}

TEST_F(ExpensesRepositoryTest, ExpenseByUuidFromTheCachesThenTheServer) {
    ExpenseFields cachedFields = sampleExpenseFields("G1", 100, "T9");
    // Stored lowercase with a trailing space, while the query is uppercase with leading spaces, so
    // the cache match trims and ignores case.
    cachedFields.uuidFactura = QStringLiteral("aaaa-1111 ");
    runTask(sync.saveCachedExpenses("T9", {sampleExpense("G0", 1, "T9"), Expense::create(cachedFields)}));

    const auto fromCache = runTask(repository.getExpenseByUuid(QStringLiteral("  AAAA-1111")));
    ASSERT_TRUE(fromCache);
    EXPECT_EQ(fromCache->id(), "G1");
    // A cache hit sends no request.
    EXPECT_EQ(server.requestCount(), 0);

    server.enqueue(ScriptedAnswer::json(200, "[" + serverExpenseJson("S1", 100, "T2", "BBBB-2222") + "]"));
    const auto fromServer = runTask(repository.getExpenseByUuid(QStringLiteral("bbbb-2222")));
    ASSERT_TRUE(fromServer);
    EXPECT_EQ(fromServer->id(), "S1");
    // The server is asked with the trimmed uuid in uppercase.
    EXPECT_EQ(sent().last(), "GET /api/v1/expenses?uuid_cfdi=BBBB-2222");

    // An empty list, a 404, a result with a different uuid and no connection each give no match
    // rather than throwing.
    server.enqueue(ScriptedAnswer::json(200, "[]"));
    EXPECT_FALSE(runTask(repository.getExpenseByUuid(QStringLiteral("CCCC"))));
    server.enqueue(ScriptedAnswer::json(404, R"({"error":"Ruta no encontrada"})"));
    EXPECT_FALSE(runTask(repository.getExpenseByUuid(QStringLiteral("CCCC"))));
    server.enqueue(ScriptedAnswer::json(200, "[" + serverExpenseJson("S2", 100, "T2", "OTRO") + "]"));
    EXPECT_FALSE(runTask(repository.getExpenseByUuid(QStringLiteral("CCCC"))));
    serverDown();
    EXPECT_FALSE(runTask(repository.getExpenseByUuid(QStringLiteral("CCCC"))));
    // A blank uuid also yields no match.
    EXPECT_FALSE(runTask(repository.getExpenseByUuid(QStringLiteral("   "))));
}

}  // namespace
