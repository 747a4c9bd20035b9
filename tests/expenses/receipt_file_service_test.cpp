/*
 * Tests ReceiptFileService, which tells server ("cloud") receipt paths from local ones and
 * inspects them into a ReceiptFileInfo with status, normalised path, message and size. It also
 * picks, opens, reveals and saves photos through the platform's dialogs, URL launcher and file
 * manager. FakePlatform replaces those facilities and records what they were asked, so the tests
 * check both the results and what the user would have seen. Server paths resolve against the
 * address stored in preferences, which ReceiptActions sets before each of its tests.
 */
#include "report_test_support.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "core/services/server_config_service.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "support/fake_platform.h"
#include "support/scripted_server.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Returns empty when the file cannot be opened, so a missing target never matches expected
// non-empty content.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- Paths -----------------------------------------------------------------

struct CloudCase {
    const char* name;
    const char* path;  // nullptr: absent
    bool cloud;
};

class CloudPaths : public ::testing::TestWithParam<CloudCase> {};

TEST_P(CloudPaths, AreToldFromLocalOnes) {
    const auto& c = GetParam();
    // A null path in the case becomes an absent optional, which is never cloud.
    const auto path = c.path ? std::optional<QString>(QString::fromUtf8(c.path)) : std::nullopt;
    EXPECT_EQ(ReceiptFileService::isCloudPath(path), c.cloud);
}

INSTANTIATE_TEST_SUITE_P(Cases, CloudPaths,
                         ::testing::Values(CloudCase{"absent", nullptr, false}, CloudCase{"blank", "  \t", false},
                                           CloudCase{"server_path", "/api/v1/files/ab12/factura.pdf", true},
                                           CloudCase{"server_path_backslashes_no_leading",
                                                     "api\\v1\\files\\ab12\\factura.pdf", true},
                                           CloudCase{"server_path_upper_case", "/API/V1/Files/x.pdf", true},
                                           CloudCase{"server_path_with_blanks", "  /api/v1/files/x.pdf ", true},
                                           CloudCase{"inside_a_longer_text", "C:\\copia\\api\\v1\\files\\x.pdf", true},
                                           CloudCase{"http_address", "http://files.example.com/a.pdf", true},
                                           CloudCase{"https_address", "https://example.com/x", true},
                                           CloudCase{"scheme_in_capitals", "HTTPS://example.com/x.pdf", false},
                                           CloudCase{"drive_letter_path", "C:\\Users\\ana\\factura.pdf", false},
                                           CloudCase{"unix_path", "/home/ana/api/v1/file.pdf", false},
                                           CloudCase{"relative_path", "facturas/x.pdf", false}),
                         [](const auto& i) { return std::string(i.param.name); });

struct InspectCase {
    const char* name;
    const char* path;      // "{dir}" stands for the test folder; nullptr: absent
    const char* expected;  // nullptr: no extension expected
    ReceiptFileStatus status;
    const char* resultPath;  // nullptr: absent
    const char* message;     // nullptr: absent
    bool cloud;
    qint64 size;  // -1: absent
};

class ReceiptInspection : public ::testing::TestWithParam<InspectCase> {
protected:
    void SetUp() override {
        // The fixtures are a 1500-byte file with an upper-case extension, a file with no
        // extension, an empty file, and a folder named like a pdf.
        writeTestFile(dir.filePath("factura.PDF"), QByteArray(1500, 'p'));
        writeTestFile(dir.filePath("sin_extension"), "x");
        writeTestFile(dir.filePath("vacio.xml"), "");
        QDir().mkpath(dir.filePath("carpeta.pdf"));
    }
    QString expand(const char* text) const {
        // "{dir}" in a case is replaced with the temporary folder, so a case can name both its
        // input and the expected normalised path.
        return QString::fromUtf8(text).replace(QStringLiteral("{dir}"), dir.path());
    }
    QTemporaryDir dir;
};

TEST_P(ReceiptInspection, ReportsStatusAndMessage) {
    const auto& c = GetParam();
    // Local paths are trimmed and normalised before use, so " {dir}/./otra/../factura.PDF "
    // reports as {dir}/factura.PDF. Cloud paths with backslashes become /api/v1/files/... with a
    // leading slash.
    const auto path = c.path ? std::optional<QString>(expand(c.path)) : std::nullopt;
    const auto expected = c.expected ? std::optional<QString>(QString::fromUtf8(c.expected)) : std::nullopt;
    const ReceiptFileInfo info = ReceiptFileService::inspectFile(path, expected);
    EXPECT_EQ(info.status(), c.status);
    EXPECT_EQ(info.path(), c.resultPath ? std::optional<QString>(expand(c.resultPath)) : std::nullopt);
    EXPECT_EQ(info.message(), c.message ? std::optional<QString>(QString::fromUtf8(c.message)) : std::nullopt);
    EXPECT_EQ(info.isCloud(), c.cloud);
    EXPECT_EQ(info.sizeBytes(), c.size < 0 ? std::nullopt : std::optional<qint64>(c.size));
    // A result path means the receipt is linked, whatever its status.
    EXPECT_EQ(info.isLinked(), c.resultPath != nullptr);
}

// The message for a path that does not lead to a regular file, shared by the missing case and the
// folder case.
const char* const kNotFound = "El archivo no fue encontrado en la ruta indicada.";
using S = ReceiptFileStatus;

// Blank text counts as not linked even when an extension is expected. Cloud paths are never looked
// up, so they are available with no size. Only local available files report their byte count, and
// an empty file reports 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptInspection,
    ::testing::Values(
        InspectCase{"absent", nullptr, nullptr, S::notLinked, nullptr, nullptr, false, -1},
        InspectCase{"blank", "   ", "pdf", S::notLinked, nullptr, nullptr, false, -1},
        InspectCase{"local_available", " {dir}/factura.PDF ", nullptr, S::available, "{dir}/factura.PDF", nullptr,
                    false, 1500},
        InspectCase{"normalised", "{dir}/./otra/../factura.PDF", "PDF", S::available, "{dir}/factura.PDF", nullptr,
                    false, 1500},
        InspectCase{"upper_case_extension_matches_pdf_without_dot", "{dir}/factura.PDF", "pdf", S::available,
                    "{dir}/factura.PDF", nullptr, false, 1500},
        InspectCase{"empty_file_is_available", "{dir}/vacio.xml", ".xml", S::available, "{dir}/vacio.xml", nullptr,
                    false, 0},
        InspectCase{"wrong_extension", "{dir}/factura.PDF", ".xml", S::invalidFormat, "{dir}/factura.PDF",
                    "Formato inválido: se esperaba \".xml\" pero se encontró \".pdf\".", false, -1},
        InspectCase{"local_without_extension", "{dir}/sin_extension", ".pdf", S::invalidFormat, "{dir}/sin_extension",
                    "Formato inválido: se esperaba \".pdf\" pero se encontró \"\".", false, -1},
        InspectCase{"local_without_extension_none_expected", "{dir}/sin_extension", "", S::available,
                    "{dir}/sin_extension", nullptr, false, 1},
        InspectCase{"missing", "{dir}/no_existe.pdf", "pdf", S::notFound, "{dir}/no_existe.pdf", kNotFound, false, -1},
        InspectCase{"folder_is_not_a_file", "{dir}/carpeta.pdf", nullptr, S::notFound, "{dir}/carpeta.pdf", kNotFound,
                    false, -1},
        InspectCase{"cloud_never_touches_disk", "/api/v1/files/no/existe.pdf", "pdf", S::available,
                    "/api/v1/files/no/existe.pdf", nullptr, true, -1},
        InspectCase{"cloud_backslashes", " \\api\\v1\\files\\a\\b.xml ", ".XML", S::available, "/api/v1/files/a/b.xml",
                    nullptr, true, -1},
        InspectCase{"cloud_wrong_extension", "/api/v1/files/a/foto.PNG", "pdf", S::invalidFormat,
                    "/api/v1/files/a/foto.PNG", "Formato inválido: se esperaba \".pdf\" pero se encontró \".png\".",
                    true, -1},
        InspectCase{"cloud_without_extension", "/api/v1/files/abc123", "pdf", S::available, "/api/v1/files/abc123",
                    nullptr, true, -1},
        InspectCase{"cloud_host_with_dot_no_extension", "https://files.example.com/abc123", "pdf", S::invalidFormat,
                    "https://files.example.com/abc123",
                    "Formato inválido: se esperaba \".pdf\" pero se encontró \".com/abc123\".", true, -1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ReceiptInspectionRights, FileThatCannotBeOpenedIsUnreadable) {
    // Root can open a file whatever its permissions, so the unreadable case cannot arise there.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString path = dir.filePath("bloqueado.pdf");
    writeTestFile(path, "x");
    // With no permissions the file exists but cannot be opened, which is reported as unreadable
    // rather than not found.
    QFile::setPermissions(path, QFileDevice::Permissions());
    const auto info = ReceiptFileService::inspectFile(path, ".pdf");
    EXPECT_EQ(info.status(), ReceiptFileStatus::unreadable);
    EXPECT_TRUE(info.message()->startsWith("Error de permisos o archivo bloqueado: ")) << info.message()->toStdString();
}

struct SizeCase {
    qint64 size;  // -1: absent
    const char* text;
};

class ReceiptSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ReceiptSize, IsWrittenInBinaryUnits) {
    const auto& c = GetParam();
    // The info is built directly, so only the formatting is under test.
    const ReceiptFileInfo info(QStringLiteral("/x"), ReceiptFileStatus::available,
                               c.size < 0 ? std::nullopt : std::optional<qint64>(c.size));
    EXPECT_EQ(info.formattedSize(), c.text);
}

// Below 1024 bytes the size is in whole bytes. Below 1048576 it is in KB with one decimal, so
// 1048575 rounds to "1024.0 KB" and stays in KB. From there it is in MB with two decimals.
// 5·1048576+5242 bytes is 5.004999… MB, giving "5.00"; one byte more is 5.0050001…, giving "5.01".
// 3000000000 bytes is 2861.02 MB, with no larger unit. An absent size prints as 0 B.
INSTANTIATE_TEST_SUITE_P(Cases, ReceiptSize,
                         ::testing::Values(SizeCase{-1, "0 B"}, SizeCase{0, "0 B"}, SizeCase{1, "1 B"},
                                           SizeCase{1023, "1023 B"}, SizeCase{1024, "1.0 KB"}, SizeCase{1536, "1.5 KB"},
                                           SizeCase{1048575, "1024.0 KB"}, SizeCase{1048576, "1.00 MB"},
                                           SizeCase{5 * 1048576 + 5242, "5.00 MB"},
                                           SizeCase{5 * 1048576 + 5243, "5.01 MB"},
                                           SizeCase{3000000000, "2861.02 MB"}));

class SanitizedName : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(SanitizedName, ReplacesReservedCharactersAndBlankRuns) {
    EXPECT_EQ(ReceiptFileService::sanitizeFileName(QString::fromUtf8(GetParam().first)), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Cases, SanitizedName,
                         ::testing::Values(std::pair{"Gasolinera: Centro", "Gasolinera__Centro"},
                                           std::pair{"dos  espacios", "dos_espacios"},
                                           std::pair{"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
                                           std::pair{" borde\t\n", "_borde_"}, std::pair{"Café Ñandú", "Café_Ñandú"},
                                           std::pair{"", ""}));

// --- Dialogs, opening and saving --------------------------------------------

class ThrowingDialogs : public FakeFileDialogs {
public:
    // The co_return makes each override a coroutine, so the throw happens inside the returned task
    // and reaches the service when it awaits the pick.
    QCoro::Task<std::optional<PickedFile>> pickFile(QString, FileFilter, bool) override {
        throw FileSystemError(QStringLiteral("sin acceso"), QStringLiteral("/x"));
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<PickedFile>> pickImage(FileFilter) override {
        throw StateError(QStringLiteral("cámara ocupada"));
        co_return std::nullopt;
    }
};

class ReceiptActions : public ::testing::Test {
protected:
    void SetUp() override {
        // Server paths in these tests resolve against this address.
        platform.prefs().values.insert(ServerConfigService::kPreferenceKey, "http://servidor.local:9000");
    }

    FakePlatform platform;
    ReceiptFileService service;
    QTemporaryDir dir;
};

TEST_F(ReceiptActions, PickersShowTheirFilterAndAnswerThePick) {
    // Each queued answer is taken by the next picker call; with nothing queued, the picker answers
    // nothing.
    platform.dialogs->pickAnswers.push_back(PickedFile{"/tmp/a.xml", "a.xml", "<x/>"});
    const auto entry = runTask(service.pickReceiptEntry({"xml"}, "Factura CFDI XML (*.xml)"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->bytes, "<x/>");
    // No answer is queued here, so the pick is cancelled, yet its filter is still recorded as
    // shown[1].
    EXPECT_EQ(runTask(service.pickReceiptFile({"pdf"}, "Comprobante PDF (*.pdf)")), std::nullopt);
    platform.dialogs->pickAnswers.push_back(PickedFile{"/tmp/b.pdf", "b.pdf", {}});
    EXPECT_EQ(runTask(service.pickReceiptFile({"pdf"}, "Comprobante PDF (*.pdf)")), "/tmp/b.pdf");
    platform.dialogs->pickAnswers.push_back(PickedFile{"/tmp/c.webp", "c.webp", "img"});
    EXPECT_EQ(runTask(service.pickReceiptPhoto())->name, "c.webp");

    const auto& shown = platform.dialogs->filtersShown;
    // Four filters for four picks, the cancelled one included. The photo picker uses its own image
    // filter.
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].label, "Factura CFDI XML (*.xml)");
    EXPECT_EQ(shown[0].extensions, QStringList{"xml"});
    EXPECT_EQ(shown[2].label, "Comprobante PDF (*.pdf)");
    EXPECT_EQ(shown[3].label, "Imágenes (*.jpg, *.jpeg, *.png, *.webp)");
    EXPECT_EQ(shown[3].extensions, (QStringList{"jpg", "jpeg", "png", "webp"}));
}

TEST_F(ReceiptActions, PickerFailuresAreLoggedAndAnswerNothing) {
    auto throwing = std::make_shared<ThrowingDialogs>();
    Facilities facilities = Platform::current();
    // Only the two dialog facilities are swapped; the rest of the current platform stays in use
    // while the Override is alive.
    facilities.fileDialogs = throwing;
    facilities.imagePicker = throwing;
    Platform::Override use(facilities);
    DebugLogCapture log;
    EXPECT_EQ(runTask(service.pickReceiptEntry({"xml"}, "X")), std::nullopt);
    EXPECT_EQ(runTask(service.pickReceiptPhoto()), std::nullopt);
    // The service catches both exceptions, logs them with its own prefix and the exception's text,
    // and answers nullopt instead of throwing.
    EXPECT_TRUE(log.contains("Error al abrir selector de archivos: FileSystemException: sin acceso, path = '/x'"));
    EXPECT_TRUE(log.contains("Error al capturar/seleccionar foto de evidencia: Bad state: cámara ocupada"));
}

TEST_F(ReceiptActions, ServerPathsOpenInTheBrowserAgainstTheConfiguredAddress) {
    // Server paths, in either slash style and with surrounding blanks, are joined to the
    // configured address. A full https address is launched unchanged.
    EXPECT_TRUE(runTask(service.openFileWithDefaultApp("/api/v1/files/ab/factura.pdf")));
    EXPECT_TRUE(runTask(service.openFileWithDefaultApp(" api\\v1\\files\\ab\\foto.jpg ")));
    EXPECT_TRUE(runTask(service.openFileWithDefaultApp("https://cdn.example.com/api/v1/files/x.pdf")));
    ASSERT_EQ(platform.urls->launched.size(), 3);
    EXPECT_EQ(platform.urls->launched[0].toString(), "http://servidor.local:9000/api/v1/files/ab/factura.pdf");
    EXPECT_EQ(platform.urls->launched[1].toString(), "http://servidor.local:9000/api/v1/files/ab/foto.jpg");
    EXPECT_EQ(platform.urls->launched[2].toString(), "https://cdn.example.com/api/v1/files/x.pdf");

    // The browser cannot take it: the system's own handler gets the address.
    platform.urls->canLaunchAnswer = false;
    EXPECT_TRUE(runTask(service.openFileWithDefaultApp("/api/v1/files/z.pdf")));
    EXPECT_EQ(platform.urls->launched.size(), 4);
    platform.urls->launchAnswer = false;
    EXPECT_FALSE(runTask(service.openFileWithDefaultApp("/api/v1/files/z.pdf")));
    // A server path has no folder to reveal, so the call fails and the file manager is never
    // asked.
    EXPECT_FALSE(runTask(service.openContainingFolder("/api/v1/files/z.pdf")));
    EXPECT_TRUE(platform.fileManager->revealed.isEmpty());
}

TEST_F(ReceiptActions, LocalFilesOpenWithTheSystemOrFailWithTheInspectionMessage) {
    const QString pdf = dir.filePath("mi factura.pdf");
    writeTestFile(pdf, "%PDF");
    EXPECT_TRUE(runTask(service.openFileWithDefaultApp(pdf)));
    ASSERT_EQ(platform.urls->launched.size(), 1);
    // A local file goes out as a file URL that maps back to the same path, spaces included.
    EXPECT_EQ(platform.urls->launched[0], QUrl::fromLocalFile(pdf));
    EXPECT_EQ(platform.urls->launched[0].toLocalFile(), pdf);

    const QString missing = dir.filePath("no.pdf");
    // A missing file is not launched. The service throws FileSystemError with the inspection's
    // not-found message and the path, and the launch count stays at 1.
    try {
        runTask(service.openFileWithDefaultApp(missing));
        ADD_FAILURE() << "no error for a missing file";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.message(), "El archivo no fue encontrado en la ruta indicada.");
        EXPECT_EQ(e.path(), missing);
    }
    EXPECT_EQ(platform.urls->launched.size(), 1);

    platform.urls->launchAnswer = false;
    EXPECT_FALSE(runTask(service.openFileWithDefaultApp(pdf)));
}

TEST_F(ReceiptActions, ContainingFolderShowsTheNormalisedFileSelected) {
    const QString pdf = dir.filePath("a.pdf");
    writeTestFile(pdf, "x");
    // The path is trimmed and normalised, so the file manager is asked to select the plain path of
    // a.pdf.
    EXPECT_TRUE(runTask(service.openContainingFolder(" " + dir.path() + "/sub/../a.pdf ")));
    EXPECT_EQ(platform.fileManager->revealed, QStringList{pdf});
    platform.fileManager->answer = false;
    EXPECT_FALSE(runTask(service.openContainingFolder(pdf)));
}

class PhotoDownload : public ReceiptActions {
protected:
    // Saves as the photo viewer does; what the viewer would say is kept for message().
    std::optional<QString> download(std::optional<Expense> expense, const QString& photo) {
        // Keeps the whole PhotoSave so message() can give what the viewer would show after the
        // save.
        last = runTask(service.downloadPhoto(std::move(expense), photo));
        return last.savedTo;
    }
    QString message() const { return last.message(); }
    Expense expenseBy(const char* supplier) {
        ExpenseFields f = expenseFields();
        f.proveedor = QString::fromUtf8(supplier);
        // The expense's date supplies the date part of the suggested file name.
        f.fecha = QDateTime(QDate(2024, 3, 7), QTime(18, 30));
        return makeExpense(f);
    }
    PhotoSave last;
};

TEST_F(PhotoDownload, LocalPhotoWithoutExtensionIsOfferedAsJpgNamedAfterTheExpense) {
    // A local photo with no extension is offered for saving as .jpg.
    const QString photo = dir.filePath("IMG_0001");
    writeTestFile(photo, "jpeg-bytes");
    const QString target = dir.filePath("guardadas/copia.jpg");
    QDir().mkpath(dir.filePath("guardadas"));
    // The target already holds longer content. Reading back exactly the new bytes shows the file
    // is replaced, not overwritten only in part.
    writeTestFile(target, "old content that is longer");
    platform.dialogs->saveAnswers.push_back(target);

    EXPECT_EQ(download(expenseBy("Gasolinera: Centro  Sur"), photo), target);
    // The suggested name is "Evidencia_", the sanitised supplier and the expense date, so
    // "Gasolinera: Centro  Sur" becomes "Gasolinera__Centro_Sur".
    EXPECT_EQ(platform.dialogs->suggestedNames, QStringList{"Evidencia_Gasolinera__Centro_Sur_20240307.jpg"});
    EXPECT_EQ(platform.dialogs->filtersShown.last().label, "Imagen (*.jpg)");
    EXPECT_EQ(platform.dialogs->filtersShown.last().extensions, QStringList{"jpg"});
    EXPECT_EQ(readFile(target), "jpeg-bytes");
    // The success message names only the file, not its folder.
    EXPECT_EQ(message(), "Fotografía guardada:\ncopia.jpg");
}

TEST_F(PhotoDownload, WithoutAnExpenseTheNameCarriesTheCurrentTime) {
    const QString photo = dir.filePath("foto.PNG");
    writeTestFile(photo, "png");
    // With no expense, the name uses "Evidencia" in the supplier's place and the fake clock's time
    // to the second.
    platform.clock->current = QDateTime(QDate(2025, 1, 2), QTime(7, 5, 9));
    // No save answer is queued, so the dialog is cancelled: nothing is saved and the message is
    // empty.
    EXPECT_EQ(download(std::nullopt, photo), std::nullopt);  // cancelled
    EXPECT_EQ(platform.dialogs->suggestedNames, QStringList{"Evidencia_Evidencia_20250102_070509.png"});
    // The extension is lower-cased from .PNG and sets the filter.
    EXPECT_EQ(platform.dialogs->filtersShown.last().label, "Imagen (*.png)");
    EXPECT_EQ(message(), QString());
    // A blank photo path stops before any dialog, so the suggested names stay at one.
    EXPECT_EQ(download(std::nullopt, "   "), std::nullopt);
    EXPECT_EQ(platform.dialogs->suggestedNames.size(), 1);
}

TEST_F(PhotoDownload, MissingLocalPhotoIsReportedAndLogged) {
    DebugLogCapture log;
    EXPECT_EQ(download(expenseBy("Oxxo"), dir.filePath("no.jpg")), std::nullopt);
    // The missing photo is caught before the save dialog, which is never shown.
    EXPECT_TRUE(platform.dialogs->suggestedNames.isEmpty());
    EXPECT_EQ(message(), "Error al guardar fotografía: Exception: El archivo local de imagen no existe.");
    EXPECT_TRUE(log.contains("Error al descargar fotografía: Exception: El archivo local de imagen no existe."));
}

TEST_F(PhotoDownload, ServerPhotoIsFetchedFromTheConfiguredAddress) {
    ScriptedServer server;
    platform.prefs().values.insert(ServerConfigService::kPreferenceKey, server.baseUrl());
    // Two answers are queued: the first download gets the webp and the second the 404.
    server.enqueue(ScriptedAnswer::http(200, "webp-bytes", {{"Content-Type", "image/webp"}}));
    server.enqueue(ScriptedAnswer::http(404, "{\"error\":\"no\"}"));
    const QString target = dir.filePath("desde_servidor.webp");
    platform.dialogs->saveAnswers.push_back(target);

    EXPECT_EQ(download(expenseBy("Hotel"), "/api/v1/files/k1/foto.webp"), target);
    EXPECT_EQ(readFile(target), "webp-bytes");
    // The file extension in the suggested name comes from the server path.
    EXPECT_EQ(platform.dialogs->suggestedNames.last(), "Evidencia_Hotel_20240307.webp");
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].target, "/api/v1/files/k1/foto.webp");
    // The request goes to the configured server at the given path, with no Authorization header.
    EXPECT_FALSE(server.requests()[0].hasHeader("Authorization"));

    // A reference with no leading slash is still requested as /api/v1/files/..., and the 404
    // becomes an error message that names the HTTP status.
    EXPECT_EQ(download(expenseBy("Hotel"), "api/v1/files/k2/foto.jpg"), std::nullopt);
    EXPECT_EQ(message(),
              "Error al guardar fotografía: Exception: No se pudo descargar la imagen del servidor (HTTP 404).");
    EXPECT_EQ(server.requests()[1].target, "/api/v1/files/k2/foto.jpg");
}

}  // namespace
