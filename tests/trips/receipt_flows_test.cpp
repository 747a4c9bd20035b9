// Receipts from the detail screen against the real server: attach, replace
// and unlink (the server's copy goes), the photo viewer, and the local-path rule.

#include "core/widgets/snack_bar.h"
#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/test_files.h"
#include "trips/trip_detail_harness.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

class ReceiptFlowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        server->start();
        company = new TestCompany(server->createCompany(QStringLiteral("Recibos del Centro")));
        employee = new TestAccount(server->createUser(*company, QStringLiteral("colaborador")));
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
        return static_cast<QAbstractButton*>(findWidget(dialog, QStringLiteral("receipt_status_") + kind))->text();
    }
    std::optional<Expense> stored(const QString& tripId, const QString& id) {
        for (const Expense& e : runTask(h.expenses.getExpensesForTrip(tripId)))
            if (e.id() == id) return e;
        return std::nullopt;
    }
    PickedFile pdfFile(const QString& name, const QByteArray& content) {
        return {writeTestFile(platform.dir.filePath(name), content), name, content};
    }

    FakePlatform platform;
    DetailHarness h{server->baseUrl()};
    static ServerProcess* server;
    static TestCompany* company;
    static TestAccount* employee;
    static TestAccount* other;
};
ServerProcess* ReceiptFlowsTest::server = nullptr;
TestCompany* ReceiptFlowsTest::company = nullptr;
TestAccount* ReceiptFlowsTest::employee = nullptr;
TestAccount* ReceiptFlowsTest::other = nullptr;

TEST_F(ReceiptFlowsTest, AttachReplaceAndUnlinkAPdfKeepTheServerStorageTidy) {
    const QString tripId = createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Puebla"));
    const QString id = seedExpense(*server, company->admin.token, tripId, {.monto = 520, .proveedor = "Hotel Colonial"});
    auto* detail = h.openDetail(tripId);
    auto* dialog = openDetails(detail, id);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Comprobantes: Hotel Colonial");
    EXPECT_EQ(statusOf(dialog, "pdf"), "No adjuntado");
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());

    // Nothing linked: the picker opens at once, the file is uploaded and stored as a server path.
    platform.dialogs->pickAnswers.push_back(pdfFile("factura.pdf", "%PDF-1.4 primera"));
    click(dialog, "pick_pdf_button");
    ASSERT_TRUE(waitFor([&] { return dialog->currentExpense().rutaArchivoPdf().has_value() && !dialog->isBusy(); }));
    const QString first = *dialog->currentExpense().rutaArchivoPdf();
    EXPECT_TRUE(first.startsWith("/api/v1/files/")) << first.toStdString();
    EXPECT_EQ(platform.dialogs->filtersShown.last().label, "Comprobante PDF (*.pdf)");
    EXPECT_EQ(statusOf(dialog, "pdf"), "En la nube (Docker)");
    EXPECT_EQ(stored(tripId, id)->rutaArchivoPdf(), first);
    EXPECT_EQ(server->get(first).body, "%PDF-1.4 primera");

    // Replacing asks first; the old copy is gone from the server afterwards.
    platform.dialogs->pickAnswers.push_back(pdfFile("corregida.pdf", "%PDF-1.4 segunda"));
    click(dialog, "pick_pdf_button");
    QWidget* question = waitForWindowWith("confirm_replace_pdf_button");
    ASSERT_NE(question, nullptr);
    click(question, "confirm_replace_pdf_button");
    ASSERT_TRUE(waitFor([&] { return dialog->currentExpense().rutaArchivoPdf() != first && !dialog->isBusy(); }));
    const QString second = *dialog->currentExpense().rutaArchivoPdf();
    EXPECT_EQ(server->get(first).status, 404);
    EXPECT_EQ(server->get(second).status, 200);

    click(dialog, "unlink_pdf_button");
    question = waitForWindowWith("confirm_unlink_pdf_button");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), "¿Desvincular y eliminar comprobante PDF?");
    click(question, "confirm_unlink_pdf_button");
    ASSERT_TRUE(waitFor([&] { return !dialog->currentExpense().rutaArchivoPdf() && !dialog->isBusy(); }));
    EXPECT_EQ(server->get(second).status, 404);
    EXPECT_FALSE(stored(tripId, id)->rutaArchivoPdf());
    click(dialog, "receipt_details_close_button");
}

TEST_F(ReceiptFlowsTest, ThePhotoViewerShowsAPickedPhotoAndZooms) {
    const QString tripId = createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Oaxaca"));
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QString local = writeTestFile(platform.dir.filePath("ticket.png"), png);
    const QString id = seedExpense(*server, company->admin.token, tripId, {.monto = 75, .proveedor = "Mercado 20 de Noviembre",
                                                                           .foto = local});
    auto* detail = h.openDetail(tripId);
    click(detail, "expense_photo_badge");
    auto* viewer = waitForDialog<ReceiptPhotoViewerDialog>();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(waitFor([&] { return viewer->imageView()->hasImage(); }));
    EXPECT_THAT(unnamedControls(viewer), IsEmpty());
    const double fitted = viewer->imageView()->zoom();
    pressKey(viewer->imageView(), Qt::Key_Plus);
    EXPECT_GT(viewer->imageView()->zoom(), fitted);
    pressKey(viewer->imageView(), Qt::Key_0);
    EXPECT_DOUBLE_EQ(viewer->imageView()->zoom(), fitted);
    viewer->reject();

    // A server copy is fetched from the configured server.
    const QString url = server->upload(employee->token, png, "remota.png").object()["url"].toString();
    const Expense expense = *stored(tripId, id);
    ReceiptOpener opener(&h.files, h.fetchTrip(tripId), &h.session.currentUser());
    platform.prefs().setString(QStringLiteral("kovalta_server_url"), server->baseUrl());
    ReceiptPhotoViewerDialog remote(url, expense, &opener, nullptr);
    remote.QWidget::show();
    ASSERT_TRUE(waitFor([&] { return remote.imageView()->hasImage(); }));
    EXPECT_EQ(remote.resolvedUrl(), server->baseUrl() + url);
}

TEST_F(ReceiptFlowsTest, HostileLocalPathsAreRefusedWithAMessageAndNothingOpens) {
    const QString tripId = createTripOnServer(*server, *employee, company->admin.token, QStringLiteral("Gira Tlaxcala"));
    const QString script = writeTestFile(platform.dir.filePath("factura.pdf.sh"), "#!/bin/sh\necho hola\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeUser);
    const QString folder = platform.dir.filePath("carpeta.pdf");
    QDir().mkpath(folder);
    const QString genuine = writeTestFile(platform.dir.filePath("genuina.pdf"), "%PDF-1.4");
    const QString exeId = seedExpense(*server, company->admin.token, tripId, {.proveedor = "Ejecutable", .pdf = script});
    const QString folderId = seedExpense(*server, company->admin.token, tripId, {.proveedor = "Carpeta", .pdf = folder});
    const QString goodId = seedExpense(*server, company->admin.token, tripId, {.proveedor = "Genuina", .pdf = genuine});
    auto* detail = h.openDetail(tripId);

    auto openFromDetails = [&](const QString& expenseId) {
        auto* dialog = openDetails(detail, expenseId);
        EXPECT_NE(dialog, nullptr);
        return dialog;
    };
    // The executable's wrong extension already keeps it from opening.
    auto* dialog = openFromDetails(exeId);
    EXPECT_EQ(tryFindWidget(dialog, "open_pdf_button"), nullptr);
    dialog->reject();
    // The opener refuses it outright when asked directly.
    ReceiptOpener opener(&h.files, h.fetchTrip(tripId), &h.session.currentUser());
    EXPECT_TRUE(opener.refusal(script)->startsWith("Solo se abren comprobantes PDF, XML o imágenes"));
    EXPECT_EQ(*opener.refusal(folder), "La ruta del comprobante no corresponde a un archivo existente; no se abrirá.");
    click(detail, "receipt_badge_pdf_" + folderId);
    ASSERT_TRUE(waitFor([&] { return waitForDialog<ReceiptDetailsDialog>(std::chrono::milliseconds(50)) != nullptr; }))
        << "a folder is not found as a file: the details open instead";
    waitForDialog<ReceiptDetailsDialog>()->reject();

    dialog = openFromDetails(goodId);
    click(dialog, "open_pdf_button");
    ASSERT_TRUE(waitFor([&] { return platform.urls->launched.size() == 1; }));
    click(dialog, "show_in_folder_pdf_button");
    ASSERT_TRUE(waitFor([&] { return platform.fileManager->revealed.size() == 1; }));
    dialog->reject();

    // The same genuine file on another employee's expense, opened by an auditor.
    const QString foreignTrip = createTripOnServer(*server, *other, company->admin.token, QStringLiteral("Ajeno"));
    const QString foreignId = seedExpense(*server, company->admin.token, foreignTrip, {.proveedor = "Ajeno", .pdf = genuine});
    DetailHarness admin(server->baseUrl());
    admin.signIn(company->admin);
    auto* foreign = admin.openDetail(foreignTrip);
    click(foreign, "receipt_badge_pdf_" + foreignId);
    ASSERT_TRUE(waitFor([&] { return SnackBar::of(foreign)->isShowing(); }));
    EXPECT_EQ(SnackBar::of(foreign)->currentText(),
              "Este comprobante es un archivo local registrado en otro equipo; por seguridad no se abre en este.");
    click(foreign, "expense_receipts_button_" + foreignId);
    auto* foreignDetails = waitForDialog<ReceiptDetailsDialog>();
    ASSERT_NE(foreignDetails, nullptr);
    click(foreignDetails, "show_in_folder_pdf_button");
    ASSERT_TRUE(waitFor([&] { return SnackBar::of(foreignDetails)->isShowing(); }));
    EXPECT_TRUE(SnackBar::of(foreignDetails)->currentText().contains("registrado en otro equipo"));
    foreignDetails->reject();
    EXPECT_EQ(platform.urls->launched.size(), 1);
    EXPECT_EQ(platform.fileManager->revealed.size(), 1);
}

}  // namespace
