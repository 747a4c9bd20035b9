/*
 * Drives the accounting package dialog end to end: the preview of what goes into the ZIP, the
 * proposed destination, the save prompt, the result face, errors, cancelling mid-export, and one
 * run against the demo server. The fixture opens the dialog through its static show call and keeps
 * the returned task in `pending` without awaiting it, so the test can click around while the
 * dialog is open. `finish()` then runs that task to get what the dialog hands back. Each test
 * therefore closes the dialog (cancel, Escape or close) before calling `finish()`.
 * `platform.dialogs` feeds queued save answers and records the suggested names and filters it was
 * shown.
 */
#include "accounting_package_test_support.h"
#include "support/zip_reader.h"

#include "core/widgets/snack_bar.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/expenses/presentation/dialogs/accounting_package_dialog.h"
#include "support/accessibility.h"
#include "support/scripted_server.h"
#include "support/server_process.h"
#include "support/screenshots.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;
using ::testing::IsEmpty;

namespace {

class PackageDialogTest : public PackageTest {
protected:
    // The signed-in user's own trip, so that local receipts are packed.
    Trip ownTrip(const QString& nombre = QStringLiteral("Gira  Bajío: Marzo")) {
        // The trip's owner is set to the same user given to the dialog, so its local receipts are
        // packed. The default name has a double space and a colon to exercise name cleaning. The
        // CSV name turns it into "Gira_Bajío__Marzo", while the ZIP name keeps the spaces as "Gira
        // Bajío_ Marzo".
        TripFields f = tripFields();
        f.nombre = nombre;
        f.usuarioId = makeUser().id();
        return makeTrip(f);
    }
    // Opens the dialog as the trip detail screen does; the answer comes from finish().
    AccountingPackageDialog* open(const QList<Expense>& expenses, const Trip& trip) {
        // Any earlier task, already moved out by `finish()`, is replaced here. `waitForDialog`
        // then finds the instance that show put on screen.
        pending.emplace(
            AccountingPackageDialog::show(nullptr, makeUser(), makeUser(), expenses, &files, trip, &service));
        auto* dialog = waitForDialog<AccountingPackageDialog>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }
    // Dereferences `pending`, so it is only valid after `open()`; the task resolves once the
    // dialog closes, and `nullopt` means nothing was exported.
    std::optional<ExportPackageResult> finish() { return runTask(std::move(*pending), 10s); }
    QString textOf(QWidget* root, const QString& name) { return find<QLabel>(root, name)->text(); }
    QStringList labelTexts(QWidget* root, const QString& boxName) {
        QStringList texts;
        // Gathers every QLabel below the named box in `findChildren` order. This is why assertions
        // use Contains or HasSubstr rather than positions.
        for (auto* label : find<QWidget>(root, boxName)->findChildren<QLabel*>()) texts << label->text();
        return texts;
    }
    QString documents() { return platform.folders->documents; }

    // Built from the fixture config and passed to the dialog by pointer, so it lives as long as
    // the fixture.
    ReceiptFileService files{config};
    std::optional<QCoro::Task<std::optional<ExportPackageResult>>> pending;
};

TEST_F(PackageDialogTest, PreviewShowsWhatGoesInAndProposesTheDocumentsFolder) {
    // Worked numbers: 1500 + 250.5 gives "$1,750.50". Receipts are h.pdf and h.xml plus the server
    // XML path, which is counted without being checked: 3 in all, 1 PDF and 2 XML. The missing
    // local no-esta.pdf and foto-perdida.jpg are the 2 listed in the warning.
    const QList<Expense> expenses{
        expense("g-1", "Hotel Centro", QDate(2024, 3, 1), receipt("h.pdf", "pdf"), receipt("h.xml", "<x/>"), {}, 1500),
        expense("g-2", "Taxis/Uber", QDate(2024, 3, 2), dir.filePath("no-esta.pdf"), "/api/v1/files/abc/t.xml",
                dir.filePath("foto-perdida.jpg"), 250.5),
    };
    auto* dialog = open(expenses, ownTrip());
    EXPECT_EQ(dialog->windowTitle(), "Generar Paquete Contable (ZIP)");
    const std::string summary = labelTexts(dialog, "package_summary_box").join(u'|').toStdString();
    EXPECT_THAT(summary, ::testing::HasSubstr("2 gastos ($1,750.50 MXN)"));
    EXPECT_THAT(summary, ::testing::HasSubstr("3 (1 PDF • 2 XML)"));
    // The range ends on 2024-03-03 although the last expense is on 2024-03-02, so it does not come
    // from the expense dates.
    EXPECT_THAT(summary, ::testing::HasSubstr("reporte_Gira_Bajío__Marzo_2024-03-01_al_2024-03-03.csv\n"));

    const QStringList warningTexts = labelTexts(dialog, "omitted_receipts_warning_box");
    EXPECT_THAT(warningTexts, ::testing::Contains("2 comprobante(s) no encontrado(s) en disco"));
    EXPECT_THAT(warningTexts,
                ::testing::Contains("• [PDF] Taxis/Uber (no-esta.pdf)\n• [FOTO] Taxis/Uber (foto-perdida.jpg)"));

    // The tooltip carries the full proposed path: the documents folder joined with
    // "Viaje_<name>_Contabilidad.zip".
    EXPECT_EQ(find<QWidget>(dialog, "zip_target_path_text")->toolTip(),
              QDir(documents()).filePath("Viaje_Gira  Bajío_ Marzo_Contabilidad.zip"));
    // Every control in the dialog must carry an accessible name.
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    click(dialog, "cancel_package_button");
    EXPECT_EQ(finish(), std::nullopt);

    // Nothing missing: no warning. No documents folder: the bare name.
    platform.folders->fail = true;
    // With the documents folder failing, the proposal falls back to the bare file name. The single
    // receipt exists, so the warning box is not created at all rather than merely hidden.
    auto* second = open({expense("g-3", "Oxxo", QDate(2024, 3, 1), receipt("o.pdf", "pdf"))}, ownTrip("Visita"));
    EXPECT_EQ(tryFindWidget(second, "omitted_receipts_warning_box"), nullptr);
    EXPECT_EQ(find<QWidget>(second, "zip_target_path_text")->toolTip(), "Viaje_Visita_Contabilidad.zip");
    pressKey(second, Qt::Key_Escape);
    EXPECT_EQ(finish(), std::nullopt);
}

// No save answer is queued, so the save prompt comes back without a path.
TEST_F(PackageDialogTest, ExportAsksWhereFirstAndWritesNothingWhenThatIsCancelled) {
    auto* dialog = open({expense("g-1", "Oxxo", QDate(2024, 3, 1), receipt("o.pdf", "pdf"))}, ownTrip("Visita"));
    click(dialog, "export_zip_submit_button");
    // The prompt is reached asynchronously after the click, hence the wait before inspecting what
    // it was shown.
    ASSERT_TRUE(waitFor([&] { return platform.dialogs->suggestedNames.size() == 1; }));
    EXPECT_EQ(platform.dialogs->suggestedNames.last(), QDir(documents()).filePath("Viaje_Visita_Contabilidad.zip"));
    EXPECT_EQ(platform.dialogs->filtersShown.last().label, "Archivo comprimido ZIP (*.zip)");
    // After a declined prompt: no error message, no snack bar, no file in the documents folder,
    // and the export button still usable.
    EXPECT_FALSE(find<QLabel>(dialog, "package_message_text")->isVisible());
    EXPECT_FALSE(SnackBar::of(dialog)->isShowing());
    EXPECT_EQ(QDir(documents()).entryList(QDir::Files), QStringList{});
    EXPECT_TRUE(find<QPushButton>(dialog, "export_zip_submit_button")->isEnabled());
    click(dialog, "cancel_package_button");
    EXPECT_EQ(finish(), std::nullopt);
}

// `name` becomes the test suffix, `picked` is what the save prompt returns relative to `dir`, and
// `written` is the file the export must produce.
struct ChosenPathCase {
    const char* name;
    const char* picked;
    const char* written;
};
// Parameterised over the chosen path; the rest of the run is the same for every case.
class PackageDialogDestination : public PackageDialogTest, public ::testing::WithParamInterface<ChosenPathCase> {};

TEST_P(PackageDialogDestination, WritesWhereChosenShowsTheResultAndHandsItBack) {
    platform.dialogs->saveAnswers.push_back(dir.filePath(GetParam().picked));
    const QList<Expense> expenses{
        expense("g-1", "Hotel Centro", QDate(2024, 3, 1), receipt("h.pdf", "pdf"), receipt("h.xml", "<x/>")),
        expense("g-2", "Caseta", QDate(2024, 3, 2), dir.filePath("perdido.pdf")),
    };
    auto* dialog = open(expenses, ownTrip("Visita"));
    click(dialog, "export_zip_submit_button");
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(dialog, "package_result_face") != nullptr; }, 30s));
    const QString written = dir.filePath(GetParam().written);
    EXPECT_TRUE(QFileInfo(written).isFile());
    EXPECT_EQ(textOf(dialog, "package_result_path"), written);
    EXPECT_EQ(textOf(dialog, "package_result_text"),
              "El archivo ZIP para contabilidad se generó exitosamente con "
              "reporte_Visita_2024-03-01_al_2024-03-03.csv, " +
                  ExcelExportService::generateExcelFileName(ownTrip("Visita")) + " y comprobantes anexados.");
    const QStringList boxTexts = labelTexts(dialog, "package_result_box");
    EXPECT_THAT(boxTexts, ::testing::Contains("Archivos en el ZIP: 6"));
    EXPECT_THAT(boxTexts,
                ::testing::Contains(
                    QStringLiteral("Tamaño: %1 KB").arg(QString::number(QFileInfo(written).size() / 1024.0, 'f', 1))));
    // The missing local receipt is logged inside the package.
    EXPECT_THAT(labelTexts(dialog, "package_omitted_note").join(u' ').toStdString(),
                ::testing::HasSubstr("detallando 1 archivo(s)"));
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());

    click(dialog, "open_zip_folder_button");
    ASSERT_TRUE(waitFor([&] { return !platform.fileManager->revealed.isEmpty(); }));
    // Compared as QFileInfo so that different spellings of the same path still match.
    EXPECT_EQ(QFileInfo(platform.fileManager->revealed.last()), QFileInfo(written));
    // Revealing the file in the file manager leaves the dialog open; only the close button ends
    // it.
    EXPECT_TRUE(dialog->isVisible());
    click(dialog, "close_package_success_button");
    const auto result = finish();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->zipPath, written);
    // Included are h.pdf and h.xml (2); perdido.pdf is the 1 omitted.
    EXPECT_EQ(result->includedReceipts, 2);
    EXPECT_EQ(result->omittedCount, 1);
}

// "salida/paquete" gets ".zip" appended. "PAQUETE.ZIP" is kept as written, so the extension test
// ignores case.
INSTANTIATE_TEST_SUITE_P(Paths, PackageDialogDestination,
                         ::testing::Values(ChosenPathCase{"without_extension", "salida/paquete", "salida/paquete.zip"},
                                           ChosenPathCase{"upper_case_extension", "PAQUETE.ZIP", "PAQUETE.ZIP"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackageDialogTest, UnwritableDestinationIsReportedInSpanishAndTheDialogStays) {
    // /proc cannot take new files, so the write fails and the message names its parent folder.
    platform.dialogs->saveAnswers.push_back(QStringLiteral("/proc/paquete.zip"));
    auto* dialog = open({expense("g-1", "Oxxo", QDate(2024, 3, 1), receipt("o.pdf", "pdf"))}, ownTrip("Visita"));
    click(dialog, "export_zip_submit_button");
    ASSERT_TRUE(waitFor([&] { return find<QLabel>(dialog, "package_message_text")->isVisible(); }));
    EXPECT_EQ(textOf(dialog, "package_message_text"),
              "Error al exportar paquete contable: FileSystemException: No se puede escribir en la carpeta de "
              "destino, path = '/proc'");
    EXPECT_EQ(tryFindWidget(dialog, "package_result_face"), nullptr);
    // After a failure every action is enabled again, so the user can retry or pick another
    // destination.
    for (const char* name : {"export_zip_submit_button", "export_only_excel_button", "change_zip_destination_button",
                             "cancel_package_button"})
        EXPECT_TRUE(find<QPushButton>(dialog, name)->isEnabled()) << name;
    click(dialog, "cancel_package_button");
    EXPECT_EQ(finish(), std::nullopt);
}

TEST_F(PackageDialogTest, WorkbookAloneIsSavedWhereChosenAndTheDialogStaysOnItsPreview) {
    const QString path = dir.filePath("libros/reporte");
    // Two answers are queued: the first for a save that succeeds, the second for one that fails on
    // the next click.
    platform.dialogs->saveAnswers.push_back(path);
    platform.dialogs->saveAnswers.push_back(QStringLiteral("/proc/reporte.xlsx"));
    auto* dialog = open({expense("g-1", "Oxxo", QDate(2024, 3, 1))}, ownTrip("Visita"));
    click(dialog, "export_only_excel_button");
    ASSERT_TRUE(waitFor([&] { return SnackBar::of(dialog)->isShowing(); }));
    EXPECT_EQ(platform.dialogs->filtersShown.last().label, "Libro de Microsoft Excel (*.xlsx)");
    EXPECT_TRUE(
        platform.dialogs->suggestedNames.last().endsWith(ExcelExportService::generateExcelFileName(ownTrip("Visita"))));
    // The snack bar shows the base name exactly as picked.
    EXPECT_EQ(SnackBar::of(dialog)->currentText(), "Excel exportado: reporte");
    EXPECT_TRUE(QFileInfo(path).size() > 0);  // used as given, no extension added
    EXPECT_EQ(tryFindWidget(dialog, "package_result_face"), nullptr);

    // This click takes the /proc answer, and the error is shown in the message label instead of
    // the snack bar.
    click(dialog, "export_only_excel_button");
    ASSERT_TRUE(waitFor([&] { return find<QLabel>(dialog, "package_message_text")->isVisible(); }));
    EXPECT_THAT(textOf(dialog, "package_message_text").toStdString(),
                ::testing::StartsWith("Error al exportar libro de Excel: "));
    click(dialog, "cancel_package_button");
    EXPECT_EQ(finish(), std::nullopt);
}

TEST_F(PackageDialogTest, PreviewAndResultScreenshots) {
    const QList<Expense> expenses{
        expense("g-1", "Hotel Centro", QDate(2024, 3, 1), receipt("h.pdf", "pdf"), receipt("h.xml", "<x/>"), {}, 1500),
        expense("g-2", "Taxis Aeropuerto", QDate(2024, 3, 2), dir.filePath("no-esta.pdf"), {},
                dir.filePath("foto-perdida.jpg"), 250.5),
    };
    // Builds the dialog directly instead of through show, so no task is pending and `finish()` is
    // never needed. The exported variant queues a destination and waits up to 30 s for the result
    // face.
    auto build = [&](bool exported) -> QWidget* {
        auto* dialog = new AccountingPackageDialog(makeUser(), makeUser(), expenses, &files,
                                                   ownTrip("Gira comercial Bajío"), &service);
        dialog->show();
        if (exported) {
            platform.dialogs->saveAnswers.push_back(dir.filePath("salida/paquete.zip"));
            click(dialog, "export_zip_submit_button");
            waitFor([&] { return tryFindWidget(dialog, "package_result_face") != nullptr; }, std::chrono::seconds(30));
        }
        return dialog;
    };
    saveScreenshots("accounting-package-dialog-preview", [&] { return build(false); }, {QSize(640, 600)});
    saveScreenshots("accounting-package-dialog-result", [&] { return build(true); }, {QSize(640, 480)});
}

// --- A package of server receipts that come slowly ---------------------------

class PackageDialogMidExport : public PackageDialogTest {
protected:
    // Only r1.pdf is answered; every other request hangs until TearDown, keeping the export in
    // progress for as long as the test needs.
    void SetUp() override {
        useServer(scripted.baseUrl());
        // The first receipt comes at once; the others wait until the test is done with the dialog.
        scripted.setResponder([](const ReceivedRequest& r) {
            if (r.path().endsWith("r1.pdf")) return ScriptedAnswer::http(200, "uno");
            return ScriptedAnswer::hang();
        });
        // Six server receipts with amounts 120 × i, so each one must be downloaded.
        for (int i = 1; i <= 6; ++i)
            expenses << expense(QStringLiteral("g-%1").arg(i), "Proveedor", QDate(2024, 3, 1),
                                QStringLiteral("/api/v1/files/x/r%1.pdf").arg(i), {}, {}, 120.0 * i);
    }
    // A dialog whose export has taken in the first receipt and waits on the others.
    AccountingPackageDialog* exporting(AccountingPackageDialog* dialog) {
        click(dialog, "export_zip_submit_button");
        // "1 de 6" proves the first receipt was taken in while the other five hang.
        const bool started = waitFor([&] { return textOf(dialog, "package_progress_text") == "Comprobantes: 1 de 6"; });
        EXPECT_TRUE(started) << textOf(dialog, "package_progress_text").toStdString();
        return dialog;
    }
    // Lets go of the held requests so the server and the export can wind down after each test.
    void TearDown() override { scripted.releaseHangs(); }

    ScriptedServer scripted;
    QList<Expense> expenses;
};

TEST_F(PackageDialogMidExport, ShowsProgressAndCancelStopsTheExportLeavingNoFile) {
    platform.dialogs->saveAnswers.push_back(dir.filePath("salida/paquete.zip"));
    auto* dialog = exporting(open(expenses, ownTrip("Visita")));
    auto* bar = find<QProgressBar>(dialog, "package_export_progress");
    EXPECT_EQ(bar->value(), 1);
    // The bar counts more steps than the six receipts, so its maximum is above 6 while its value
    // is 1 after one receipt.
    EXPECT_GT(bar->maximum(), 6);
    EXPECT_EQ(find<QPushButton>(dialog, "export_zip_submit_button")->text(), "Empaquetando...");
    // While packing, everything except cancel is disabled, so a second export or a destination
    // change cannot start.
    for (const char* name : {"export_zip_submit_button", "export_only_excel_button", "change_zip_destination_button"})
        EXPECT_FALSE(find<QPushButton>(dialog, name)->isEnabled()) << name;
    EXPECT_TRUE(find<QPushButton>(dialog, "cancel_package_button")->isEnabled());
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());

    // Escape stops the export like "Cancelar" and does not close the dialog.
    pressKey(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return find<QLabel>(dialog, "package_message_text")->isVisible(); }));
    EXPECT_EQ(textOf(dialog, "package_message_text"), "Exportación cancelada. No se guardó ningún archivo.");
    EXPECT_TRUE(dialog->isVisible());
    // After cancelling, the progress row is hidden and the export button is usable again.
    EXPECT_FALSE(find<QWidget>(dialog, "package_progress_row")->isVisible());
    EXPECT_TRUE(find<QPushButton>(dialog, "export_zip_submit_button")->isEnabled());
    // Hidden entries are listed too, so no partial or temporary file may remain in the destination
    // folder.
    EXPECT_EQ(QDir(dir.filePath("salida")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    click(dialog, "cancel_package_button");
    EXPECT_EQ(finish(), std::nullopt);
}

TEST_F(PackageDialogMidExport, Screenshots) {
    saveScreenshots("accounting-package-dialog-exporting",
                    [this]() -> QWidget* {
                        platform.dialogs->saveAnswers.push_back(dir.filePath("salida/paquete.zip"));
                        auto* dialog = new AccountingPackageDialog(makeUser(), makeUser(), expenses, &files,
                                                                   ownTrip("Gira comercial Bajío"), &service);
                        dialog->show();
                        return exporting(dialog);
                    },
                    {QSize(640, 500)});
}

// --- The demo company of the real server -------------------------------------

class PackageDialogOnDemoServer : public PackageDialogTest {
protected:
    // One demo server serves the whole suite. The process is released into a static raw pointer
    // and deleted in TearDownTestSuite.
    static void SetUpTestSuite() {
        server = startDemoServer().release();
        accountant = server->demoAccounts().value(QStringLiteral("contador"));
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static ServerProcess* server;
    static TestAccount accountant;
};
ServerProcess* PackageDialogOnDemoServer::server = nullptr;
TestAccount PackageDialogOnDemoServer::accountant;

TEST_F(PackageDialogOnDemoServer, PacksTheServerReceiptsOfADemoTripWithALocalOneAndLogsWhatIsMissing) {
    useServer(server->baseUrl());
    std::optional<Trip> trip;
    // The loop keeps overwriting `trip`, so the last trip owned by the accountant wins.
    for (const QJsonValue& t : server->get("/api/v1/trips", accountant.token).array())
        if (t.toObject().value("usuario_id").toString() == accountant.id) trip = Trip::fromDatabaseMap(t.toObject());
    ASSERT_TRUE(trip.has_value());
    QList<Expense> expenses;
    int serverReceipts = 0;
    for (const QJsonValue& e : server->get("/api/v1/trips/" + trip->id() + "/expenses", accountant.token).array()) {
        expenses << Expense::fromJson(e.toObject());
        // Counts each set PDF, XML and photo path as one server receipt to download.
        for (const auto& path :
             {expenses.last().rutaArchivoPdf(), expenses.last().rutaArchivoXml(), expenses.last().rutaArchivoFoto()})
            if (path) ++serverReceipts;
    }
    ASSERT_GT(serverReceipts, 0);
    // A local expense with a present PDF and a missing photo. This adds one included receipt and
    // one omitted entry to the server totals.
    expenses << expense("local-1", "Papelería Local", QDate(2024, 3, 4), receipt("nota.pdf", "%PDF local"), {},
                        dir.filePath("movida.jpg"));
    // The dialog user mirrors the demo account, so its id matches the owner of the trip.
    UserFields who;
    who.id = accountant.id;
    who.nombre = QStringLiteral("Carlos Méndez Villalobos");
    who.email = accountant.email;
    who.rol = UserRole::fromString(accountant.rol);
    // Picked without extension, so the package lands at "entrega/paquete.zip".
    platform.dialogs->saveAnswers.push_back(dir.filePath("entrega/paquete"));

    pending.emplace(AccountingPackageDialog::show(nullptr, User::create(who), User::create(who), expenses, &files,
                                                  *trip, &service));
    auto* dialog = waitForDialog<AccountingPackageDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_THAT(labelTexts(dialog, "omitted_receipts_warning_box"),
                ::testing::Contains("• [FOTO] Papelería Local (movida.jpg)"));
    click(dialog, "export_zip_submit_button");
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(dialog, "package_result_face") != nullptr; }, 60s));
    click(dialog, "close_package_success_button");
    const auto result = finish();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->includedReceipts, serverReceipts + 1);
    EXPECT_EQ(result->omittedCount, 1);

    const auto entries = readZip(dir.filePath("entrega/paquete.zip"));
    const QStringList names = entryNames(entries);
    EXPECT_TRUE(names.contains(result->csvFileName));
    EXPECT_TRUE(names.contains(result->excelFileName));
    EXPECT_EQ(names.filter(QRegularExpression("^comprobantes/")).size(), serverReceipts + 1);
    // Entry names are date_concept_index, and the index here equals `expenses.size()` because the
    // local expense was appended last.
    EXPECT_EQ(
        entryContent(entries, "comprobantes/2024-03-04_Papelería Local_" + QString::number(expenses.size()) + ".pdf"),
        "%PDF local");
    const QString log = QString::fromUtf8(entryContent(entries, "comprobantes_omitidos.txt"));
    // The log records the path as given, followed by its cause on the next line.
    EXPECT_THAT(log.toStdString(),
                ::testing::HasSubstr("  Ruta registrada: " + dir.filePath("movida.jpg").toStdString() +
                                     "\n  Causa: No se pudo leer o descargar el comprobante: "));
    // The reported total matches the entries actually in the archive.
    EXPECT_EQ(names.size(), result->totalFiles);
}

}  // namespace
