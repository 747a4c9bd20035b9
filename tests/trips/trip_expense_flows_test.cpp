// The trip detail screen's expense actions against the real server: a new
// expense with receipts uploaded at once or queued while the server is down,
// and CFDI imports with their duplicate check and their error dialog.

#include "core/common/debug_log.h"
#include "core/common/money.h"
#include "expenses/cfdi_test_support.h"
#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "core/widgets/snack_bar.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/presentation/dialogs/cfdi_preview_dialog.h"
#include "features/expenses/presentation/dialogs/expense_form_dialog.h"
#include "core/widgets/date_field.h"
#include "features/trips/presentation/screens/trip_expense_flows.h"
#include "trips/trip_detail_harness.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/server_process.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Each pair is a "now" and the date the form should open at. Now 3, 1 and 5 June fall inside the
// trip, counting both end days, so each is returned unchanged. 6 June, 31 May and a date in the
// next year fall outside, so each falls back to 1 June. The evening time of 18:30 shows that the
// time of day does not push a boundary day out of the trip.
TEST(InitialExpenseDate, TodayDuringTheTripElseItsFirstDay) {
    const Trip trip = sampleTrip(QStringLiteral("T1"));  // 2026-06-01 to 2026-06-05
    for (const auto& [now, expected] :
         {std::pair{QDate(2026, 6, 3), QDate(2026, 6, 3)}, std::pair{QDate(2026, 6, 1), QDate(2026, 6, 1)},
          std::pair{QDate(2026, 6, 5), QDate(2026, 6, 5)}, std::pair{QDate(2026, 6, 6), QDate(2026, 6, 1)},
          std::pair{QDate(2026, 5, 31), QDate(2026, 6, 1)}, std::pair{QDate(2027, 1, 10), QDate(2026, 6, 1)}})
        EXPECT_EQ(initialExpenseDate(trip, QDateTime(now, QTime(18, 30))), expected) << now.toString().toStdString();
}

// h, tripId, server, platform and onServer are not declared in this class, so they come from
// SignedInWithATrip. Each test starts on a detail screen that is already open for that trip.
class TripExpenseFlows : public SignedInWithATrip {
protected:
    void SetUp() override {
        SignedInWithATrip::SetUp();
        // The base SetUp must run first, because h and tripId are only usable after it.
        detail = h->openDetail(tripId);
    }

    QString snack() { return snackOf(detail); }
    // Binds the base helper to this fixture's screen, so tests pass only the expected text.
    bool waitForSnack(const QString& text) { return SignedInWithATrip::waitForSnack(detail, text); }

    // Fills the form with a PDF and a photo picked through the file dialogs, saves
    // it and waits for what the screen says of where it went.
    void registerHotelWithReceipts(
        const QString& said = QStringLiteral("Gasto de \"Hotel Sol\" registrado correctamente.")) {
        // Each pick answer is queued before its attach button is clicked, so the fake dialog
        // already has a file to hand back when the form asks.
        click(detail, "add_expense_button");
        auto* form = waitForDialog<ExpenseFormDialog>();
        ASSERT_NE(form, nullptr);
        const QString pdf = writeTestFile(platform.dir.filePath(QStringLiteral("factura hotel.pdf")), "%PDF-1.4 hotel");
        platform.dialogs->pickAnswers.push_back(PickedFile{pdf, QStringLiteral("factura hotel.pdf"), "%PDF-1.4 hotel"});
        click(form, "expense_pdf_attach_button");
        // The path only appears once the form has taken the picked file. The test therefore polls
        // for up to 20 s rather than checking right after the click.
        ASSERT_TRUE(waitFor([&] { return form->path(ReceiptKind::pdf).has_value(); }, std::chrono::seconds(20)));
        // The photo is a real PNG on disk, and its bytes are read back from that file. This makes
        // the bytes handed to the fake dialog match what the saved path points at.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString photo = platform.dir.filePath(QStringLiteral("ticket.png"));
        image.save(photo);
        QFile photoFile(photo);
        ASSERT_TRUE(photoFile.open(QIODevice::ReadOnly));
        platform.dialogs->pickAnswers.push_back(PickedFile{photo, QStringLiteral("ticket.png"), photoFile.readAll()});
        click(form, "expense_photo_take_button");
        ASSERT_TRUE(waitFor([&] { return form->path(ReceiptKind::photo).has_value(); }, std::chrono::seconds(20)));
        // This relies on the fixture trip lying before the test's current date, so the form falls
        // back to the trip's first day.
        EXPECT_EQ(find<DateField>(form, "expense_date_button")->date(), QDate(2026, 6, 1))
            << "a past trip opens the form at its first day";
        typeText(findWidget(form, "expense_supplier_input"), QStringLiteral("Hotel Sol"));
        typeText(findWidget(form, "expense_amount_input"), QStringLiteral("980"));
        click(form, "expense_form_submit_button");
        // By default the helper expects the success message. The server-down test passes the
        // offline message instead, so one helper covers both outcomes.
        ASSERT_TRUE(waitForSnack(said)) << snack().toStdString();
    }

    // Starts an import of `path` through the card's button.
    void importFile(const QString& path) {
        // Only the path and name are given and the picked bytes are left empty, so the import has
        // the path alone to read from.
        platform.dialogs->pickAnswers.push_back(PickedFile{path, QFileInfo(path).fileName(), {}});
        click(detail, "import_cfdi_button");
    }

    // Looks for a visible top-level widget with the given object name. The result of waitFor is
    // ignored: after 10 s without a match, found stays nullptr, and callers must assert on that.
    QWidget* waitForNamedDialog(const QString& name) {
        QWidget* found = nullptr;
        waitFor(
            [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == name && w->isVisible()) found = w;
                return found != nullptr;
            },
            std::chrono::seconds(10));
        return found;
    }

    TripDetailScreen* detail = nullptr;
};

// With the server up, both receipts must be uploaded before the expense is stored. The record
// holds server file paths rather than local ones, and the tile shows no pending badge.
TEST_F(TripExpenseFlows, NewExpenseWithTheServerUpIsSavedWithServerPaths) {
    registerHotelWithReceipts();
    ASSERT_EQ(detail->expenses().size(), 1);
    const Expense& shown = detail->expenses()[0];
    EXPECT_FALSE(shown.isPendingSync());
    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 1);
    const QString pdf = stored[0].toObject().value("ruta_archivo_pdf").toString();
    const QString photo = stored[0].toObject().value("ruta_archivo_foto").toString();
    // The /api/v1/files/ prefix shows each path is a server copy. A local path here would mean the
    // upload was skipped.
    ASSERT_TRUE(pdf.startsWith("/api/v1/files/")) << pdf.toStdString();
    ASSERT_TRUE(photo.startsWith("/api/v1/files/")) << photo.toStdString();
    // Fetching the stored PDF back proves the uploaded bytes are the ones picked in the form.
    EXPECT_EQ(server.get(pdf).body, "%PDF-1.4 hotel");
    EXPECT_EQ(shown.rutaArchivoPdf(), pdf);
    EXPECT_EQ(shown.rutaArchivoFoto(), photo);
    QWidget* tile = findWidget(detail, "expense_tile_" + shown.id());
    EXPECT_TRUE(tryFindWidget(tile, "receipt_badge_pdf_" + shown.id()));
    EXPECT_TRUE(tryFindWidget(tile, "expense_photo_badge"));
    EXPECT_FALSE(tryFindWidget(tile, "pending_sync_badge_" + shown.id()));
}

TEST_F(TripExpenseFlows, EditingAnExpenseFromItsTileSavesTheChangeAndKeepsItsReceipts) {
    registerHotelWithReceipts();
    ASSERT_EQ(detail->expenses().size(), 1);
    const Expense before = detail->expenses()[0];
    click(detail, "edit_expense_button_" + before.id());
    auto* form = waitForDialog<ExpenseFormDialog>();
    ASSERT_NE(form, nullptr);
    auto* supplier = find<QLineEdit>(form, "expense_supplier_input");
    supplier->clear();
    typeText(supplier, QStringLiteral("Hotel Sol Centro"));
    click(form, "expense_form_submit_button");
    ASSERT_TRUE(waitForSnack(QStringLiteral("Gasto de \"Hotel Sol Centro\" actualizado correctamente.")));
    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject().value("proveedor").toString(), QStringLiteral("Hotel Sol Centro"));
    // The edit leaves the stored PDF path as it was, so changing the supplier does not drop or
    // re-upload the receipt.
    EXPECT_EQ(stored[0].toObject().value("ruta_archivo_pdf").toString(), before.rutaArchivoPdf());
    EXPECT_EQ(detail->expenses()[0].proveedor(), QStringLiteral("Hotel Sol Centro"));
}

// The server is stopped before the form opens, so both immediate uploads fail. The expense is
// still shown, marked pending and pointing at the local files, and it waits as the single entry in
// the sync queue.
TEST_F(TripExpenseFlows, NewExpenseWithTheServerDownIsQueuedAndSentOnceLater) {
    server.stop();
    DebugLogCapture log;
    registerHotelWithReceipts(QStringLiteral("Gasto guardado en este equipo. Se enviará cuando haya conexión."));
    EXPECT_TRUE(log.contains("Aviso: no se pudo subir PDF inmediatamente:"));
    EXPECT_TRUE(log.contains("Aviso: no se pudo subir foto de evidencia inmediatamente:"));
    ASSERT_EQ(detail->expenses().size(), 1);
    const Expense pending = detail->expenses()[0];
    EXPECT_TRUE(pending.isPendingSync());
    EXPECT_EQ(pending.rutaArchivoPdf(), platform.dir.filePath(QStringLiteral("factura hotel.pdf")));
    EXPECT_EQ(pending.rutaArchivoFoto(), platform.dir.filePath(QStringLiteral("ticket.png")));
    EXPECT_TRUE(tryFindWidget(detail, "pending_sync_badge_" + pending.id()));
    // Exactly one queued entry covers both receipts and the expense.
    EXPECT_EQ(runTask(h->sync.getQueue()).size(), 1);

    server.restart();
    // The test relies on this refresh, made after the restart, to send the queued expense. The
    // wait allows 30 s for the uploads and the save.
    click(detail, "refresh_trip_expenses_appbar_button");
    ASSERT_TRUE(waitFor([&] { return detail->expenses().size() == 1 && !detail->expenses()[0].isPendingSync(); },
                        std::chrono::seconds(30)));
    const Expense sent = detail->expenses()[0];
    ASSERT_TRUE(sent.rutaArchivoPdf()->startsWith("/api/v1/files/"));
    ASSERT_TRUE(sent.rutaArchivoFoto()->startsWith("/api/v1/files/"));
    EXPECT_EQ(server.get(*sent.rutaArchivoPdf()).body, "%PDF-1.4 hotel");
    EXPECT_FALSE(tryFindWidget(detail, "pending_sync_badge_" + sent.id()));
    // A second refresh must not send the expense again: the server keeps one record and the queue
    // stays empty.
    runTask(detail->refresh());
    EXPECT_EQ(onServer().size(), 1) << "sent once";
    EXPECT_TRUE(runTask(h->sync.getQueue()).isEmpty());
}

// Each fixture is first parsed directly, so the expected category, supplier, total and UUID come
// from the parser rather than being written into the test.
TEST_F(TripExpenseFlows, ImportedInvoicesKeepTheirUuidAndXmlPath) {
    for (const char* fixture : {"hotel_cfdi33_prefixed.xml", "gasolina_cfdi40.xml"}) {
        SCOPED_TRACE(fixture);
        const QString xml = cfdiFixture(QString::fromUtf8(fixture));
        const CfdiInvoiceData read = CfdiParserService::instance().parseLocalFile(xml);
        importFile(xml);
        auto* preview = waitForDialog<CfdiPreviewDialog>();
        ASSERT_NE(preview, nullptr);
        // Neither invoice is on the server beforehand, so no duplicate warning may appear.
        EXPECT_FALSE(tryFindWidget(preview, "cfdi_duplicate_warning_box"));
        EXPECT_EQ(find<QComboBox>(preview, "expense_category_dropdown")->currentText(), read.categoriaSugerida());
        click(preview, "cfdi_submit_button");
        ASSERT_TRUE(waitForSnack(QStringLiteral("Factura de \"%1\" importada exitosamente (%2 MXN).")
                                     .arg(read.proveedorDisplay(), formatMoney(*read.total()))));
        const QList<Expense> shown = detail->expenses();
        // The expense is looked up by UUID, because on the second pass the list also holds the
        // first import.
        const auto saved =
            std::find_if(shown.begin(), shown.end(), [&](const Expense& e) { return e.uuidFactura() == read.uuid(); });
        ASSERT_NE(saved, shown.end());
        EXPECT_TRUE(tryFindWidget(detail, "expense_tile_" + saved->id()));
        // The preview answered the picked path; saving uploaded the file it names.
        ASSERT_TRUE(saved->rutaArchivoXml() && saved->rutaArchivoXml()->startsWith("/api/v1/files/"));
        QFile picked(xml);
        ASSERT_TRUE(picked.open(QIODevice::ReadOnly));
        EXPECT_EQ(server.get(*saved->rutaArchivoXml()).body, picked.readAll());
        EXPECT_EQ(saved->categoria(), read.categoriaSugerida());
        EXPECT_EQ(saved->proveedor(), read.proveedorDisplay());
        EXPECT_EQ(saved->monto(), *read.total());
    }
    // The count is two, one expense per fixture, so neither import was saved twice.
    EXPECT_EQ(onServer().size(), 2);
}

// Another user on another trip first registers an expense with the same UUID through the API. The
// preview must still flag it and keep saving disabled until the duplicate is explicitly allowed.
TEST_F(TripExpenseFlows, AnInvoiceRegisteredByAnotherUserOnAnotherTripNeedsConfirmation) {
    const QString xml = cfdiFixture(QStringLiteral("gasolina_cfdi40.xml"));
    const CfdiInvoiceData read = CfdiParserService::instance().parseLocalFile(xml);
    const TestAccount beto = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Beto Ruiz"));
    const QString betoTrip = createServerTrip(server, beto, QStringLiteral("Ruta norte"));
    const ApiResponse registered = server.post(QStringLiteral("/api/v1/trips/%1/expenses").arg(betoTrip), beto.token,
                                               QJsonObject{{"monto", 1000},
                                                           {"fecha", "2026-06-02"},
                                                           {"proveedor", "Gasolinera Ruta Norte"},
                                                           {"categoria", "Combustible"},
                                                           {"uuid_cfdi", *read.uuid()}});
    ASSERT_EQ(registered.status, 201) << registered.body.toStdString();

    importFile(xml);
    auto* preview = waitForDialog<CfdiPreviewDialog>();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(tryFindWidget(preview, "cfdi_duplicate_warning_box"));
    // The message quotes the other record's supplier, amount and date. The monto of 1000 is shown
    // as $1000.00 with two decimals.
    EXPECT_TRUE(find<QLabel>(preview, "cfdi_duplicate_message")
                    ->text()
                    .contains("\"Gasolinera Ruta Norte\" ($1000.00 MXN, fecha: 2026-06-02)"));
    auto* submit = find<QPushButton>(preview, "cfdi_submit_button");
    EXPECT_FALSE(submit->isEnabled());
    find<QCheckBox>(preview, "cfdi_allow_duplicate_checkbox")->click();
    ASSERT_TRUE(submit->isEnabled());
    submit->click();
    ASSERT_TRUE(waitFor([&] { return detail->expenses().size() == 1; }, std::chrono::seconds(30)));
    const QJsonArray mine = onServer();
    ASSERT_EQ(mine.size(), 1);
    // Both sides are upper-cased, so a difference in letter case between the parsed UUID and the
    // stored one does not fail the check.
    EXPECT_EQ(mine[0].toObject().value("uuid_cfdi").toString().toUpper(), read.uuid()->toUpper());
}

struct UnreadableCase {
    const char* name;
    QByteArray content;
};

TEST_F(TripExpenseFlows, UnreadableFilesShowTheReadersMessageAndSaveNothing) {
    QFile whole(cfdiFixture(QStringLiteral("gasolina_cfdi40.xml")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray invoice = whole.readAll();
    // There are four cases: PDF bytes under an .xml name, well-formed XML with a different root
    // element, an empty file, and the first half of a real invoice, which is cut mid-document.
    for (const auto& [name, content] :
         {UnreadableCase{"not_xml.xml", "%PDF-1.4 esto no es un XML"},
          UnreadableCase{"not_comprobante.xml", "<?xml version=\"1.0\"?><Factura Total=\"10\"/>"},
          UnreadableCase{"empty.xml", ""}, UnreadableCase{"truncated.xml", invoice.left(invoice.size() / 2)}}) {
        SCOPED_TRACE(name);
        const QString path = writeTestFile(platform.dir.filePath(QString::fromUtf8(name)), content);
        QString readersMessage;
        // The expected text is the parser's own exception message, so the dialog must show it
        // verbatim. The ASSERT fails the case if the parser does not throw for it.
        try {
            CfdiParserService::instance().parseLocalFile(path);
        } catch (const CfdiParserException& e) {
            readersMessage = e.toString();
        }
        ASSERT_FALSE(readersMessage.isEmpty());
        importFile(path);
        QWidget* error = waitForNamedDialog(QStringLiteral("error_dialog"));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->windowTitle(), "Error al procesar CFDI XML");
        EXPECT_EQ(find<QLabel>(error, "error_dialog_message")->text(), readersMessage);
        EXPECT_THAT(unnamedControls(error), IsEmpty());
        click(error, "error_dialog_ok_button");
        // The test waits for the dialog to close before the next case, so the next
        // waitForNamedDialog cannot find the previous dialog still on screen.
        ASSERT_TRUE(waitFor([&] { return !error->isVisible(); }));
    }
    EXPECT_EQ(onServer().size(), 0);
    EXPECT_TRUE(detail->expenses().isEmpty());
}

// With no answers queued, the picker is asked twice, and the first and second questions record
// different filter data. After both come back empty, neither a snack nor a preview may show up
// within 300 ms.
TEST_F(TripExpenseFlows, CancellingThePickerAsksOnceMoreThenEndsQuietly) {
    click(detail, "import_cfdi_button");
    ASSERT_TRUE(waitFor([&] { return platform.dialogs->filtersShown.size() == 2; }));
    EXPECT_EQ(platform.dialogs->filtersShown[0].label, "Factura CFDI XML (*.xml)");
    EXPECT_EQ(platform.dialogs->filtersShown[1].extensions, QStringList{"xml"});
    // The inner waitForDialog gets only 1 ms, so each poll stays short. A false result means
    // nothing appeared in the whole 300 ms window.
    EXPECT_FALSE(
        waitFor([&] { return !snack().isEmpty() || waitForDialog<CfdiPreviewDialog>(std::chrono::milliseconds(1)); },
                std::chrono::milliseconds(300)));

    // The second question's answer is used when the first gave nothing.
    platform.dialogs->pickAnswers = {std::nullopt,
                                     PickedFile{cfdiFixture(QStringLiteral("with_bom.xml")), "with_bom.xml", {}}};
    // The first answer is a cancel, so the preview can only come from the second question's file.
    click(detail, "import_cfdi_button");
    auto* preview = waitForDialog<CfdiPreviewDialog>();
    ASSERT_NE(preview, nullptr);
    // Cancelling the preview must leave the server without any expense.
    click(preview, "cfdi_cancel_button");
    ASSERT_TRUE(waitFor([&] { return !preview->isVisible(); }));
    EXPECT_EQ(onServer().size(), 0);
}

}  // namespace
