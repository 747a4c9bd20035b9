// Receipts from the detail screen against the real server: attach, replace
// and unlink (the server's copy goes), the photo viewer, and the local-path rule.

#include "core/widgets/snack_bar.h"
#include "features/expenses/domain/services/receipt_trust.h"
#include "features/expenses/presentation/dialogs/accounting_package_dialog.h"
#include "features/expenses/presentation/dialogs/expense_form_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/file_open_watch.h"
#include "support/loopback_proxy.h"
#include "support/test_files.h"
#include "support/workbook_reader.h"
#include "support/zip_reader.h"
#include "trips/trip_detail_harness.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <atomic>
#include <thread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

// A plain picture of that size and colour, as PNG bytes.
QByteArray pngOf(QSize size, QColor colour) {
    // Format_RGB32 has no alpha, so the fill gives an opaque picture of one colour.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray png;
    // The QBuffer writes into png, so the saved bytes end up in the returned array.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// One server process, one company and two colaborador accounts are shared by the whole suite. They
// are created once in SetUpTestSuite and deleted in reverse order. Each test gets a new
// FakePlatform and DetailHarness, signed in as employee.
class ReceiptFlowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        server->start();
        company = new TestCompany(server->createCompany(QStringLiteral("Recibos del Centro")));
        employee = new TestAccount(server->createUser(*company, QStringLiteral("colaborador")));
        // A second colaborador, used to own an expense that is not employee's.
        other = new TestAccount(server->createUser(*company, QStringLiteral("colaborador")));
    }
    static void TearDownTestSuite() {
        delete other;
        delete employee;
        delete company;
        delete server;
    }
    void SetUp() override { h.signIn(*employee); }

    ReceiptDetailsDialog* openDetails(TripDetailScreen* detail, const QString& expenseId) {
        click(detail, "expense_receipts_button_" + expenseId);
        return waitForDialog<ReceiptDetailsDialog>();
    }
    static QString statusOf(QWidget* dialog, const char* kind) {
        // A receipt's status is shown as the text of a button named after its kind, such as "pdf".
        return static_cast<QAbstractButton*>(findWidget(dialog, QStringLiteral("receipt_status_") + kind))->text();
    }
    // Reads the expense back through the repository. It returns nullopt when the trip has no
    // expense with that id.
    std::optional<Expense> stored(const QString& tripId, const QString& id) {
        for (const Expense& e : runTask(h.expenses.getExpensesForTrip(tripId)))
            if (e.id() == id) return e;
        return std::nullopt;
    }
    PickedFile pdfFile(const QString& name, const QByteArray& content) {
        // Writes the content into the platform's folder and returns the path, name and content
        // that the fake picker hands over.
        return {writeTestFile(platform.dir.filePath(name), content), name, content};
    }

    FakePlatform platform;
    // Built after platform because of member order. It reads server->baseUrl(), which
    // SetUpTestSuite has set before any fixture is made.
    DetailHarness h{server->baseUrl()};
    static ServerProcess* server;
    static TestCompany* company;
    static TestAccount* employee;
    static TestAccount* other;
};
// The statics start null and are set in SetUpTestSuite.
ServerProcess* ReceiptFlowsTest::server = nullptr;
TestCompany* ReceiptFlowsTest::company = nullptr;
TestAccount* ReceiptFlowsTest::employee = nullptr;
TestAccount* ReceiptFlowsTest::other = nullptr;

TEST_F(ReceiptFlowsTest, AttachReplaceAndUnlinkAPdfKeepTheServerStorageTidy) {
    const QString tripId = createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Puebla"));
    const QString id =
        seedExpense(*server, company->admin.token, tripId, {.monto = 520, .proveedor = "Hotel Colonial"});
    auto* detail = h.openDetail(tripId);
    auto* dialog = openDetails(detail, id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Comprobantes: Hotel Colonial");
    EXPECT_EQ(statusOf(dialog, "pdf"), "No adjuntado");
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());

    // Nothing linked: the picker opens at once, the file is uploaded and stored as a server path.
    platform.dialogs->pickAnswers.push_back(pdfFile("factura.pdf", "%PDF-1.4 primera"));
    // Nothing is linked yet, so no question comes first. The queued answer is consumed by the
    // picker at once.
    click(dialog, "pick_pdf_button");
    ASSERT_TRUE(waitFor([&] { return dialog->currentExpense().rutaArchivoPdf().has_value() && !dialog->isBusy(); }));
    const QString first = *dialog->currentExpense().rutaArchivoPdf();
    // After upload the expense stores a server path, not the local file's path.
    EXPECT_TRUE(first.startsWith("/api/v1/files/")) << first.toStdString();
    EXPECT_EQ(platform.dialogs->filtersShown.last().label, "Comprobante PDF (*.pdf)");
    EXPECT_EQ(statusOf(dialog, "pdf"), "En la nube (Docker)");
    EXPECT_EQ(stored(tripId, id)->rutaArchivoPdf(), first);
    // The server serves exactly the uploaded bytes from that path.
    EXPECT_EQ(server->get(first).body, "%PDF-1.4 primera");

    // Replacing asks first; the old copy is gone from the server afterwards.
    platform.dialogs->pickAnswers.push_back(pdfFile("corregida.pdf", "%PDF-1.4 segunda"));
    // Now that a PDF is linked, picking again asks for confirmation before replacing it.
    click(dialog, "pick_pdf_button");
    QWidget* question = waitForWindowWith("confirm_replace_pdf_button");
    ASSERT_NE(question, nullptr);
    click(question, "confirm_replace_pdf_button");
    ASSERT_TRUE(waitFor([&] { return dialog->currentExpense().rutaArchivoPdf() != first && !dialog->isBusy(); }));
    const QString second = *dialog->currentExpense().rutaArchivoPdf();
    // The replaced copy is deleted on the server, and the new one is there.
    EXPECT_EQ(server->get(first).status, 404);
    EXPECT_EQ(server->get(second).status, 200);

    click(dialog, "unlink_pdf_button");
    question = waitForWindowWith("confirm_unlink_pdf_button");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), "¿Desvincular y eliminar comprobante PDF?");
    click(question, "confirm_unlink_pdf_button");
    // Unlinking clears the path, deletes the server's copy and stores the cleared expense.
    ASSERT_TRUE(waitFor([&] { return !dialog->currentExpense().rutaArchivoPdf() && !dialog->isBusy(); }));
    EXPECT_EQ(server->get(second).status, 404);
    EXPECT_FALSE(stored(tripId, id)->rutaArchivoPdf());
    click(dialog, "receipt_details_close_button");
}

TEST_F(ReceiptFlowsTest, ThePhotoViewerShowsAPickedPhotoAndZooms) {
    const QString tripId = createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Oaxaca"));
    const QByteArray png = pngOf(QSize(400, 300), Qt::darkCyan);
    const QString local = writeTestFile(platform.dir.filePath("ticket.png"), png);
    // The photo is stored as a local path on this machine, so the viewer reads it from disk.
    const QString id = seedExpense(*server, company->admin.token, tripId,
                                   {.monto = 75, .proveedor = "Mercado 20 de Noviembre", .foto = local});
    auto* detail = h.openDetail(tripId);
    click(detail, "expense_photo_badge");
    auto* viewer = waitForDialog<ReceiptPhotoViewerDialog>();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewer->imageView()->hasImage(); }));
    EXPECT_THAT(unnamedControls(viewer), IsEmpty());
    // The zoom at opening is the fitted one. Plus zooms in and 0 goes back to exactly that value.
    const double fitted = viewer->imageView()->zoom();
    pressKey(viewer->imageView(), Qt::Key_Plus);
    EXPECT_GT(viewer->imageView()->zoom(), fitted);
    pressKey(viewer->imageView(), Qt::Key_0);
    EXPECT_DOUBLE_EQ(viewer->imageView()->zoom(), fitted);
    // Saving a copy: the viewer says where it went.
    const QString copy = platform.dir.filePath(QStringLiteral("copia.png"));
    // The fake save dialog answers with this path when asked.
    platform.dialogs->saveAnswers.push_back(copy);
    click(viewer, "photo_viewer_download_button");
    ASSERT_TRUE(waitFor(
        [&] { return SnackBar::of(viewer)->currentText() == QStringLiteral("Fotografía guardada:\ncopia.png"); }));
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), png);
    viewer->reject();

    // A server copy is fetched from the configured server.
    const QString url = server->upload(employee->token, png, "remota.png").object()["url"].toString();
    const Expense expense = *stored(tripId, id);
    ReceiptOpener opener(&h.files, h.fetchTrip(tripId), &h.session.currentUser());
    // The viewer turns a server-relative URL into an absolute one using this preference, so it is
    // set before the viewer is built.
    platform.prefs().setString(QStringLiteral("kovalta_server_url"), server->baseUrl());
    ReceiptPhotoViewerDialog remote(url, expense, &opener, nullptr);
    remote.QWidget::show();
    ASSERT_TRUE(waitFor([&] { return remote.imageView()->hasImage(); }));
    EXPECT_EQ(remote.resolvedUrl(), server->baseUrl() + url);
}

// The server copy is still downloading when the viewer is deleted. The save must still finish and
// write the same bytes.
TEST_F(ReceiptFlowsTest, ClosingThePhotoViewerWhileItSavesAServerCopyStillSavesIt) {
    const QString tripId = createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Puebla"));
    const QByteArray png = pngOf(QSize(40, 30), Qt::darkYellow);
    const QString url = server->upload(employee->token, png, "remota.png").object()["url"].toString();
    const QString id =
        seedExpense(*server, company->admin.token, tripId, {.monto = 50, .proveedor = "Mercado", .foto = url});
    ReceiptOpener opener(&h.files, h.fetchTrip(tripId), &h.session.currentUser());
    platform.prefs().setString(QStringLiteral("kovalta_server_url"), server->baseUrl());
    const QString copy = platform.dir.filePath(QStringLiteral("copia_remota.png"));
    platform.dialogs->saveAnswers.push_back(copy);
    auto* viewer = new ReceiptPhotoViewerDialog(url, *stored(tripId, id), &opener, nullptr);
    viewer->QWidget::show();
    // Waiting for the image shows that the remote fetch has worked before the download is asked
    // for.
    ASSERT_TRUE(waitFor([&] { return viewer->imageView()->hasImage(); }));
    click(viewer, "photo_viewer_download_button");
    delete viewer;  // the copy is still on its way from the server
    // Polls until the copy exists, since it is written after the viewer is gone.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(copy); }));
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), png);
}

TEST_F(ReceiptFlowsTest, HostileLocalPathsAreRefusedWithAMessageAndNothingOpens) {
    const QString tripId =
        createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Tlaxcala"));
    // A runnable script whose name contains ".pdf" but does not end with it.
    const QString script = writeTestFile(platform.dir.filePath("factura.pdf.sh"), "#!/bin/sh\necho hola\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeUser);
    // A folder whose name ends in ".pdf".
    const QString folder = platform.dir.filePath("carpeta.pdf");
    QDir().mkpath(folder);
    const QString genuine = writeTestFile(platform.dir.filePath("genuina.pdf"), "%PDF-1.4");
    const QString exeId =
        seedExpense(*server, company->admin.token, tripId, {.proveedor = "Ejecutable", .pdf = script});
    const QString folderId =
        seedExpense(*server, company->admin.token, tripId, {.proveedor = "Carpeta", .pdf = folder});
    const QString goodId = seedExpense(*server, company->admin.token, tripId, {.proveedor = "Genuina", .pdf = genuine});
    auto* detail = h.openDetail(tripId);

    auto openFromDetails = [&](const QString& expenseId) {
        auto* dialog = openDetails(detail, expenseId);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    };
    // The executable's wrong extension already keeps it from opening.
    auto* dialog = openFromDetails(exeId);
    // Its extension is not ".pdf", so no open button is offered for the script's expense.
    EXPECT_EQ(tryFindWidget(dialog, "open_pdf_button"), nullptr);
    dialog->reject();
    // The opener refuses it outright when asked directly.
    ReceiptOpener opener(&h.files, h.fetchTrip(tripId), &h.session.currentUser());
    // The refusals are checked directly: a wrong type of file, and a path that is not an existing
    // file.
    EXPECT_TRUE(opener.refusal(script)->startsWith("Solo se abren comprobantes PDF, XML o imágenes"));
    EXPECT_EQ(*opener.refusal(folder), "La ruta del comprobante no corresponde a un archivo existente; no se abrirá.");
    click(detail, "receipt_badge_pdf_" + folderId);
    // Each poll waits up to 50 ms for the dialog, and the outer waitFor repeats the poll.
    ASSERT_TRUE(waitFor([&] { return waitForDialog<ReceiptDetailsDialog>(std::chrono::milliseconds(50)) != nullptr; }))
        << "a folder is not found as a file: the details open instead";
    waitForDialog<ReceiptDetailsDialog>()->reject();

    // The genuine PDF opens once and is shown in its folder once, which sets the counts checked at
    // the end.
    dialog = openFromDetails(goodId);
    click(dialog, "open_pdf_button");
    ASSERT_TRUE(waitFor([&] { return platform.urls->launched.size() == 1; }));
    click(dialog, "show_in_folder_pdf_button");
    ASSERT_TRUE(waitFor([&] { return platform.fileManager->revealed.size() == 1; }));
    dialog->reject();

    // The same genuine file on another employee's expense, opened by an auditor.
    const QString foreignTrip = createTripOnServer(*server, *other, company->admin.token, QStringLiteral("Ajeno"));
    const QString foreignId =
        seedExpense(*server, company->admin.token, foreignTrip, {.proveedor = "Ajeno", .pdf = genuine});
    // A second harness signed in as the company admin, who views another employee's trip.
    DetailHarness admin(server->baseUrl());
    admin.signIn(company->admin);
    auto* foreign = admin.openDetail(foreignTrip);
    click(foreign, "receipt_badge_pdf_" + foreignId);
    // Clicking the badge of a local file registered by someone else shows a refusal instead of
    // opening it.
    ASSERT_TRUE(waitFor([&] { return SnackBar::of(foreign)->isShowing(); }));
    EXPECT_EQ(SnackBar::of(foreign)->currentText(),
              "Este comprobante es un archivo local registrado en otro equipo; por seguridad no se abre en este.");
    click(foreign, "expense_receipts_button_" + foreignId);
    auto* foreignDetails = waitForDialog<ReceiptDetailsDialog>();
    ASSERT_NE(foreignDetails, nullptr);
    EXPECT_EQ(statusOf(foreignDetails, "pdf"), "Archivo en el equipo de quien lo registró");
    EXPECT_EQ(tryFindWidget(foreignDetails, "open_pdf_button"), nullptr);
    EXPECT_EQ(tryFindWidget(foreignDetails, "show_in_folder_pdf_button"), nullptr);
    foreignDetails->reject();
    // The counts are unchanged, so nothing was opened or shown for the foreign expense.
    EXPECT_EQ(platform.urls->launched.size(), 1);
    EXPECT_EQ(platform.fileManager->revealed.size(), 1);
}

TEST_F(ReceiptFlowsTest, AReceiptPickedBeforeTheDialogWasClosedIsLinkedWhenItsUploadEnds) {
    // Uploads wait at the proxy until the test lets them through.
    std::atomic<bool> letUploadsThrough{false};
    // The proxy thread sleeps in 10 ms steps while an upload request waits for the flag. Every
    // other request is relayed at once.
    LoopbackProxy proxy(server->port(), [&](const ReceivedRequest& r) {
        while (r.path().endsWith("/upload") && !letUploadsThrough) std::this_thread::sleep_for(10ms);
        return LoopbackProxy::Fate::Relay;
    });
    // Whatever happens below, the proxy is not left waiting when it goes.
    struct LetThrough {
        std::atomic<bool>& flag;
        ~LetThrough() { flag = true; }
    } letThroughAtTheEnd{letUploadsThrough};
    DetailHarness slow(proxy.baseUrl());
    slow.signIn(*employee);
    const QString tripId = createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Colima"));
    const QString id =
        seedExpense(*server, company->admin.token, tripId, {.monto = 310, .proveedor = "Hotel Ceballos"});
    auto* detail = slow.openDetail(tripId);
    QPointer<ReceiptDetailsDialog> dialog = openDetails(detail, id);
    ASSERT_NE(dialog, nullptr);
    platform.dialogs->pickAnswers.push_back(pdfFile("tardia.pdf", "%PDF-1.4 tardía"));
    click(dialog, "pick_pdf_button");
    // Busy means the upload has started and is held at the proxy.
    ASSERT_TRUE(waitFor([&] { return dialog->isBusy(); }));
    dialog->reject();  // as a click outside it does, while "Sincronizando…" shows
    // The QPointer turns null once the closed dialog has been deleted, so the upload is released
    // only after the dialog is gone.
    ASSERT_TRUE(waitFor([&] { return dialog.isNull(); }));
    letUploadsThrough = true;

    auto storedPdf = [&] {
        // Reads the server directly, bypassing the app. It gives an empty string when the trip has
        // no expenses yet.
        const QJsonArray list = server->get("/api/v1/trips/" + tripId + "/expenses", employee->token).array();
        return list.isEmpty() ? QString() : list[0].toObject().value("ruta_archivo_pdf").toString();
    };
    // The late upload ends after its dialog is gone, yet the expense still gets the server path,
    // with the content that was picked.
    ASSERT_TRUE(waitFor([&] { return storedPdf().startsWith("/api/v1/files/"); }, 20s)) << storedPdf().toStdString();
    EXPECT_EQ(server->get(storedPdf()).body, "%PDF-1.4 tardía");
}

// A colaborador stores, through the API, a receipt path that names a file of the
// accountant's computer. The accountant opens the trip, edits the expense and
// exports the package: the file is never opened, nothing is uploaded, the
// package lists it as omitted, and the report names the traveller.
TEST_F(ReceiptFlowsTest, AColleaguesPathToAFileOfTheAccountantsComputerIsNeverReadUploadedOrPacked) {
    // The traveller owns the trip. The accountant, whose machine holds the file, edits the expense
    // and exports its package.
    const TestAccount traveller =
        server->createUser(*company, QStringLiteral("colaborador"), QStringLiteral("Lucía Herrera Campos"));
    const TestAccount contador =
        server->createUser(*company, QStringLiteral("contador"), QStringLiteral("Carlos Méndez"));
    const QString secret = writeTestFile(platform.dir.filePath("estado_de_cuenta.pdf"), "%PDF-1.4 del contador");
    // Watches the accountant's file, so any opening of it by the app is detected.
    FileOpenWatch watch(secret);
    const QString tripId = createTripOnServer(*server, traveller, company->admin.token, QStringLiteral("Gira Mérida"));
    // The expense is stored through the API with a PDF path that names the accountant's file.
    const QString id =
        seedExpense(*server, traveller.token, tripId, {.monto = 880, .proveedor = "Hotel Montejo", .pdf = secret});

    // Every request goes through this proxy, so the uploads can be checked from its request lines.
    LoopbackProxy proxy(server->port());
    DetailHarness accountant(proxy.baseUrl());
    accountant.signIn(contador);
    auto* detail = accountant.openDetail(tripId);
    ASSERT_EQ(detail->expenses().size(), 1);

    click(detail, "edit_expense_button_" + id);
    auto* form = waitForDialog<ExpenseFormDialog>();
    ASSERT_NE(form, nullptr);
    auto* supplier = find<QLineEdit>(form, "expense_supplier_input");
    supplier->clear();
    typeText(supplier, QStringLiteral("Hotel Montejo Centro"));
    click(form, "expense_form_submit_button");
    auto storedExpense = [&] {
        return server->get("/api/v1/trips/" + tripId + "/expenses", traveller.token).array()[0].toObject();
    };
    ASSERT_TRUE(waitFor([&] { return storedExpense().value("proveedor").toString() == "Hotel Montejo Centro"; }, 20s));
    // Editing sends the stored path back unchanged, as text, without reading or uploading the
    // file.
    EXPECT_EQ(storedExpense().value("ruta_archivo_pdf").toString(), secret) << "sent as the text it was";
    ASSERT_TRUE(
        waitFor([&] { return !detail->isLoading() && detail->expenses()[0].proveedor() == "Hotel Montejo Centro"; }));

    // The fake save dialog answers with this path for the package.
    platform.dialogs->saveAnswers.push_back(platform.dir.filePath("entrega/paquete-merida"));
    click(detail, "export_accounting_package_button");
    auto* package = waitForDialog<AccountingPackageDialog>();
    ASSERT_NE(package, nullptr);
    click(package, "export_zip_submit_button");
    ASSERT_TRUE(waitFor([&] { return package->exportResult().has_value(); }, 60s));
    const QList<ZipEntry> entries = readZip(package->exportResult()->zipPath);
    click(package, "close_package_success_button");

    // The omitted list gives both the stored path and the cause for a local receipt from another
    // machine.
    const QString omitted = QString::fromUtf8(entryContent(entries, "comprobantes_omitidos.txt"));
    EXPECT_TRUE(omitted.contains("  Ruta registrada: " + secret)) << omitted.toStdString();
    EXPECT_TRUE(omitted.contains("  Causa: " + kForeignLocalReceiptCause)) << omitted.toStdString();
    // No entry lies under "comprobantes/", so nothing was packed.
    EXPECT_FALSE(entryNames(entries).join(u',').contains("comprobantes/")) << "no receipt was packed";
    QString workbook;
    // The workbook is written out to a file because WorkbookContents reads it from a path.
    for (const QString& name : entryNames(entries))
        if (name.endsWith(".xlsx"))
            workbook = writeTestFile(platform.dir.filePath("reporte.xlsx"), entryContent(entries, name));
    ASSERT_FALSE(workbook.isEmpty());
    const WorkbookContents book = WorkbookContents::read(workbook);
    // Cell B6 of the first sheet holds the traveller's name, not the accountant's.
    EXPECT_EQ(book.text(book.sheetNames().value(0), "B6"), "Lucía Herrera Campos")
        << "the traveller, not the accountant";

    // No upload request passed through the proxy during the edit or the export.
    EXPECT_FALSE(proxy.requestLines().contains("POST /api/v1/upload"))
        << proxy.requestLines().join(u'\n').toStdString();
    EXPECT_FALSE(watch.opened()) << "the accountant's file was opened";
}

}  // namespace
