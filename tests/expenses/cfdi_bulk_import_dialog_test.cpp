// The bulk CFDI import against the real server: reading a folder, the table,
// saving through the expenses repository, stopping, and importing offline.

#include "core/network/http_api_client.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/cfdi_bulk_import_dialog.h"
#include "features/expenses/presentation/widgets/cfdi_import_rows_model.h"
#include "features/trips/presentation/screens/trip_bulk_import_flow.h"
#include "support/accessibility.h"
#include "support/cfdi_import_files.h"
#include "support/dialog_screenshots.h"
#include "support/fake_platform.h"
#include "support/loopback_proxy.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "support/server_process.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

class BulkImportAgainstServer : public ::testing::Test {
protected:
    // A real server process with one company, one collaborator and a trip of hers. The client goes
    // through a loopback proxy so that tests can count the requests it sends, and the host widget
    // is shown so that dialogs opened on it are on screen.
    void SetUp() override {
        server.start();
        company = server.createCompany(QStringLiteral("Comercial Norte"));
        ana = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Ana López"));
        tripId = createServerTrip(server, ana, QStringLiteral("Visita a cliente"));
        proxy = std::make_unique<LoopbackProxy>(server.port());
        client.updateConfig(proxy->baseUrl());
        client.token = ana.token;
        host.resize(1280, 720);
        host.show();
    }

    // `n` invoices of the trip's dates, each with a PDF that prints its UUID under a shuffled name.
    QStringList writeInvoices(int first, int n) {
        QStringList uuids;
        QList<int> order;
        for (int i = 0; i < n; ++i) order << i;
        // PDF names use a shuffled number, so comprobante_N.pdf usually belongs to another invoice
        // than factura_N.xml; pairing can only come from the UUID printed inside the PDF.
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        for (int i = 0; i < n; ++i) {
            CfdiSample s;
            s.uuid = sampleUuid(first + i);
            // Totals differ per invoice: first 1 and i 0 give 101.50.
            s.total = QString::number(100 + first + i) + QStringLiteral(".50");
            s.emisor = QStringLiteral("Proveedor %1").arg(first + i);
            writeTestFile(folder(QStringLiteral("factura_%1.xml").arg(first + i)), cfdiXml(s));
            writeTestFile(
                folder(QStringLiteral("comprobante_%1.pdf").arg(first + order[i])),
                pdfWithText({QStringLiteral("Factura electrónica"), QStringLiteral("Folio fiscal: ") + *s.uuid}));
            uuids << *s.uuid;
        }
        // The UUIDs come back in XML order, not PDF order.
        return uuids;
    }
    // With no name, this is the facturas folder itself, the input the dialog reads.
    QString folder(const QString& name = {}) const { return platform.dir.filePath(QStringLiteral("facturas/") + name); }

    CfdiBulkImportDialog* openDialog(const QStringList& inputs) {
        CfdiImportContext context;
        context.tripId = tripId;
        context.tripName = QStringLiteral("Visita a cliente");
        context.tripStart = QDate(2026, 6, 1);
        context.tripEnd = QDate(2026, 6, 5);
        context.userName = QStringLiteral("Ana López");
        // lookUp asks the repository which UUIDs are already recorded, save goes through the
        // counting save below, and imported only counts reloads.
        CfdiBulkImportServices services{
            .lookUp = [this](QStringList uuids) { return expenses.lookUpFiscalUuids(std::move(uuids)); },
            .save = [this](Expense expense) { return save(std::move(expense)); },
            .imported = [this]() -> QCoro::Task<> {
                ++reloads;
                co_return;
            },
            .workDir = platform.dir.filePath(QStringLiteral("trabajo"))};
        // The host is the parent, but the tests still delete the dialog themselves.
        auto* dialog = new CfdiBulkImportDialog(inputs, context, services, &host);
        dialog->open();
        // Reading a large folder can take a while, so the helper waits up to 60 seconds for the
        // dialog to leave the reading stage.
        EXPECT_TRUE(
            waitFor([&] { return dialog->stage() != CfdiBulkImportDialog::Stage::reading; }, std::chrono::seconds(60)));
        return dialog;
    }

    QCoro::Task<ChangeResult> save(Expense expense) {
        // Saves with local receipts uploaded, so stored expenses point at /api/v1/files paths.
        const ChangeResult result = co_await expenses.createExpense(std::move(expense), LocalReceipts::upload);
        ++saves;
        // Runs after the count, so a hook that sees saves == 3 runs once the third expense has
        // been created.
        if (afterSave) afterSave();
        co_return result;
    }

    void importAndWait(CfdiBulkImportDialog* dialog) {
        click(dialog, QStringLiteral("cfdi_bulk_import_button"));
        // Waits up to 120 seconds, since each saved expense uploads a PDF and an XML.
        ASSERT_TRUE(waitFor([&] { return dialog->stage() == CfdiBulkImportDialog::Stage::finished; },
                            std::chrono::seconds(120)));
    }

    QString resultText(CfdiBulkImportDialog* dialog) {
        return find<QLabel>(dialog, QStringLiteral("cfdi_bulk_result"))->text();
    }

    // Reads what the server holds for the trip with the collaborator's token, apart from the
    // client under test.
    QJsonArray onServer() {
        return server.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(tripId), ana.token).array();
    }

    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount ana;
    QString tripId;
    std::unique_ptr<LoopbackProxy> proxy;
    HttpApiClient client;
    SyncService sync;
    HttpExpensesRepository expenses{&client, &sync};
    QWidget host;
    int saves = 0;
    int reloads = 0;
    std::function<void()> afterSave;
};

TEST_F(BulkImportAgainstServer, AFolderOf53InvoicesBecomesTheNewExpensesWithTheirOwnPdfs) {
    const QStringList fresh = writeInvoices(1, 50);
    // Another user records these two below on another trip, so they show up as duplicates.
    const QStringList colleagues = writeInvoices(51, 2);
    // A truncated XML is the one error row and makes 53 files in all.
    writeTestFile(folder(QStringLiteral("factura_53.xml")), "<cfdi:Comprobante Version=\"4.0\" Total=");
    const TestAccount bea = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Beatriz Ruiz"));
    const QString beasTrip = createServerTrip(server, bea, QStringLiteral("Congreso Monterrey"));
    for (const QString& uuid : colleagues) {
        QJsonObject body{{"monto", 10},
                         {"fecha", "2026-06-02"},
                         {"proveedor", "Hotel"},
                         {"categoria", "Hospedaje"},
                         {"uuid_cfdi", uuid}};
        // Status 201 confirms each duplicate was stored before the dialog looks them up.
        ASSERT_EQ(server.post(QStringLiteral("/api/v1/trips/%1/expenses").arg(beasTrip), bea.token, body).status, 201);
    }

    CfdiBulkImportDialog* dialog = openDialog({folder()});
    ASSERT_EQ(dialog->stage(), CfdiBulkImportDialog::Stage::table);
    EXPECT_EQ(find<QLabel>(dialog, QStringLiteral("cfdi_bulk_summary"))->text(),
              QStringLiteral("50 listos • 2 duplicados • 1 error"));
    const CfdiImportRowsModel* model = dialog->rowsModel();
    // Only the 50 ready rows start ticked.
    EXPECT_EQ(model->tickedCount(), 50);
    for (const CfdiImportRow& row : model->rows()) {
        const QString uuid = row.invoice ? row.invoice->uuid().value_or(QString()) : QString();
        if (colleagues.contains(uuid)) {
            EXPECT_FALSE(row.checked);
            // A duplicate's status names the other trip and ends with the person who recorded it.
            EXPECT_TRUE(row.statusText.startsWith(QStringLiteral("Duplicado: ya registrado en Congreso Monterrey (")))
                << row.statusText.toStdString();
            EXPECT_TRUE(row.statusText.endsWith(QStringLiteral(") por Beatriz Ruiz"))) << row.statusText.toStdString();
        }
    }
    // Every PDF, the duplicates' included, was paired with its XML through the UUID it prints.
    EXPECT_TRUE(find<QLabel>(dialog, QStringLiteral("cfdi_bulk_unpaired_pdfs"))->isHidden());
    // Lists the controls that lack an accessible name; the joined list must be empty.
    EXPECT_EQ(unnamedControls(dialog).join(u','), QString());

    // Space ticks the row in focus and ticks it back; Enter imports.
    QTableView* table = dialog->table();
    table->setFocus();
    // Space unticks the focused ready row, and the second press ticks it back.
    pressKey(table, Qt::Key_Space);
    EXPECT_EQ(model->tickedCount(), 49);
    pressKey(table, Qt::Key_Space);
    EXPECT_EQ(model->tickedCount(), 50);
    EXPECT_EQ(find<QPushButton>(dialog, QStringLiteral("cfdi_bulk_import_button"))->text(),
              QStringLiteral("Importar 50 gastos"));
    pressKey(table, Qt::Key_Return);
    ASSERT_TRUE(
        waitFor([&] { return dialog->stage() == CfdiBulkImportDialog::Stage::finished; }, std::chrono::seconds(120)));
    EXPECT_EQ(resultText(dialog), QStringLiteral("50 gastos importados"));
    // The imported callback ran exactly once for the whole import.
    EXPECT_EQ(reloads, 1);

    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 50);
    QStringList storedUuids;
    for (const QJsonValue& value : stored) {
        const QJsonObject e = value.toObject();
        const QString uuid = e.value("uuid_cfdi").toString();
        storedUuids << uuid;
        const QString pdf = e.value("ruta_archivo_pdf").toString();
        const QString xml = e.value("ruta_archivo_xml").toString();
        ASSERT_TRUE(pdf.startsWith("/api/v1/files/") && xml.startsWith("/api/v1/files/")) << uuid.toStdString();
        // The stored PDF must print its expense's own UUID, which would fail if the shuffled files
        // had been paired by their number.
        EXPECT_TRUE(server.get(pdf).body.contains(uuid.toUtf8())) << "the PDF that prints " << uuid.toStdString();
        EXPECT_TRUE(server.get(xml).body.contains(uuid.toUtf8())) << uuid.toStdString();
    }
    storedUuids.sort();
    QStringList expected = fresh;
    expected.sort();
    // Exactly the fresh UUIDs are stored; the duplicates and the broken file are left out.
    EXPECT_EQ(storedUuids, expected);
    delete dialog;
}

TEST_F(BulkImportAgainstServer, CancellingWhileSavingKeepsWhatWasSavedAndStopsThere) {
    writeInvoices(1, 8);
    CfdiBulkImportDialog* dialog = openDialog({folder()});
    // Clicks cancel from inside the third save's return; the dialog must not start a fourth save.
    afterSave = [&] {
        if (saves == 3) click(dialog, QStringLiteral("cfdi_bulk_cancel_button"));
    };
    importAndWait(dialog);
    EXPECT_EQ(saves, 3);
    // The message reports saved against ticked: 3 of 8.
    EXPECT_EQ(resultText(dialog), QStringLiteral("Importación detenida: se guardaron 3 gastos de 8."));
    EXPECT_EQ(onServer().size(), 3);
    delete dialog;
}

TEST_F(BulkImportAgainstServer, AnOfflineImportWaitsInTheOutboxAndIsSentOnce) {
    const QStringList uuids = writeInvoices(1, 4);
    // Stopped before the dialog opens, so reading, lookup and saving all run without a server.
    server.stop();
    CfdiBulkImportDialog* dialog = openDialog({folder()});
    // The duplicate lookup cannot reach the server, yet all four rows stay ticked.
    EXPECT_EQ(dialog->rowsModel()->tickedCount(), 4);
    importAndWait(dialog);
    EXPECT_EQ(resultText(dialog), QStringLiteral("4 gastos importados"));
    delete dialog;
    // Each expense waits in the sync outbox instead of failing.
    EXPECT_EQ(runTask(sync.getQueue()).size(), 4);

    server.restart();
    // Requests made before this point are left out of the count of creates.
    const qsizetype mark = proxy->requests().size();
    // Fetching twice checks that the outbox is not sent again on a later fetch.
    for (int run = 0; run < 2; ++run) runTask(expenses.getExpensesForTrip(tripId));
    int creates = 0;
    for (qsizetype i = mark; i < proxy->requests().size(); ++i)
        if (proxy->requests()[i].method == "POST" && proxy->requests()[i].path().endsWith("/expenses")) ++creates;
    // One POST per expense across both fetches, so none was sent twice.
    EXPECT_EQ(creates, 4);
    EXPECT_TRUE(runTask(sync.getQueue()).isEmpty());
    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 4);
    for (const QJsonValue& value : stored)
        EXPECT_TRUE(server.get(value.toObject().value("ruta_archivo_pdf").toString())
                        .body.contains(value.toObject().value("uuid_cfdi").toString().toUtf8()));
}

// From the trip's button: files picked, a ZIP's entries extracted, and its
// folder gone once every expense reached the server; kept while one waits.
TEST_F(BulkImportAgainstServer, ImportedZipsLeaveNoFilesBehindOnceTheServerHasTheirExpenses) {
    // The online round comes first, because the offline round stops the server for the rest of the
    // test.
    for (const bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        if (!online) server.stop();
        CfdiSample s;
        s.uuid = sampleUuid(online ? 1 : 2);
        const QString zip = platform.dir.filePath(QStringLiteral("lote_%1.zip").arg(online));
        writeZip(zip, {{QStringLiteral("f.xml"), cfdiXml(s)}});
        // The fake file dialog answers the next files request with this ZIP.
        platform.dialogs->filesAnswers.push_back({zip});

        // This local User shadows the account member, which is reached as this->ana.
        const User ana = User::create({.id = this->ana.id,
                                       .nombre = QStringLiteral("Ana López"),
                                       .email = this->ana.email,
                                       .createdAt = QDateTime::currentDateTime(),
                                       .updatedAt = QDateTime::currentDateTime()});
        const Trip trip = sampleTrip(tripId, this->ana.id);
        ReceiptFileService files;
        ReceiptOpener opener(&files, trip, &ana);
        TripExpenseFlowContext context{.screen = &host,
                                       .expenses = &expenses,
                                       .opener = &opener,
                                       .upload = {},
                                       .trip = trip,
                                       .reloadExpenses = []() -> QCoro::Task<> { co_return; }};
        bool done = false;
        // The coroutine lambda has no captures, so its frame, which outlives this statement, holds
        // only its parameters; done is set once the whole flow, dialog included, has returned.
        auto flow = [](TripExpenseFlowContext c, bool* done) -> QCoro::Task<> {
            co_await importManyCfdi(std::move(c), BulkImportPerson{.name = QStringLiteral("Ana López")}, {});
            *done = true;
        };
        // Started without awaiting; it runs until it waits on the chooser, and the test drives it
        // from here on.
        flow(context, &done);
        // Picks files in the chooser, which takes the ZIP queued above.
        answerDialog(QStringLiteral("cfdi_bulk_pick_files_button"));
        auto* dialog =
            qobject_cast<CfdiBulkImportDialog*>(waitForWindowWith(QStringLiteral("cfdi_bulk_import_button")));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(waitFor([&] { return dialog->stage() == CfdiBulkImportDialog::Stage::table; }));
        importAndWait(dialog);
        click(dialog, QStringLiteral("cfdi_bulk_close_button"));
        ASSERT_TRUE(waitFor([&] { return done; }));

        const QDir imports(platform.folders->documents + QStringLiteral("/kovalta_importaciones"));
        if (online) {
            EXPECT_EQ(onServer().size(), 1);
            EXPECT_FALSE(imports.exists()) << "nothing of the import is left on this computer";
        } else {
            EXPECT_EQ(runTask(sync.getQueue()).size(), 1);
            EXPECT_EQ(imports.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1)
                << "the waiting expense still needs its extracted XML";
        }
    }
}

TEST_F(BulkImportAgainstServer, Screenshots) {
    writeInvoices(1, 12);
    CfdiSample credit;
    credit.uuid = sampleUuid(99);
    credit.tipo = QStringLiteral("E");
    writeTestFile(folder(QStringLiteral("nota.xml")), cfdiXml(credit));
    writeTestFile(folder(QStringLiteral("roto.xml")), "<cfdi:Comprobante");
    writeTestFile(folder(QStringLiteral("menu.pdf")), pdfWithText({QStringLiteral("Menú")}));
    saveScreenshots(QStringLiteral("cfdi-bulk-import"), [&] {
        CfdiImportContext context;
        context.tripId = tripId;
        context.tripStart = QDate(2026, 6, 1);
        context.tripEnd = QDate(2026, 6, 5);
        // Stubbed services: no UUID is recorded, and saving succeeds without a server.
        CfdiBulkImportServices services{
            .lookUp = [](QStringList) -> QCoro::Task<RecordedInvoices> { co_return RecordedInvoices{}; },
            .save = [](Expense) -> QCoro::Task<ChangeResult> { co_return ChangeResult{}; },
            .imported = []() -> QCoro::Task<> { co_return; },
            .workDir = platform.dir.filePath(QStringLiteral("trabajo"))};
        // Has no parent; dialogOverWindow places it over a window for the shots.
        auto* dialog = new CfdiBulkImportDialog({folder()}, context, services, nullptr);
        dialog->resize(1180, 640);
        QWidget* window = dialogOverWindow(dialog);
        // The wait's result is not checked, so the shots are taken either way.
        waitFor([&] { return dialog->stage() == CfdiBulkImportDialog::Stage::table; }, std::chrono::seconds(30));
        return window;
    });
}

}  // namespace
