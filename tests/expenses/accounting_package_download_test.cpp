/*
 * Exercises the service that builds the ZIP when receipts live on the company server. One suite
 * runs against a real server process for the normal path and a 404. Another runs against scripted
 * answers for empty bodies, errors, silence, cut connections, refused ports, origin and redirect
 * rules, the cap on parallel downloads, and a failed write. Each receipt that cannot be packed is
 * written to comprobantes_omitidos.txt as a "Ruta registrada" line followed by its "Causa" line;
 * `causeOf` reads that pairing back.
 */
#include "accounting_package_test_support.h"
#include "support/zip_reader.h"

#include "core/common/errors.h"
#include "support/scripted_server.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <thread>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;

namespace {

const QString kLogName = QStringLiteral("comprobantes_omitidos.txt");

// Returns the line after the one naming `path`, or an empty string when the path is absent. For
// example, for "  Ruta registrada: /a.pdf\n  Causa: X" and "/a.pdf" it gives "  Causa: X". The
// loop stops one line early, so `i + 1` is always in range.
QString causeOf(const QByteArray& log, const QString& path) {
    const QStringList lines = QString::fromUtf8(log).split(u'\n');
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == QStringLiteral("  Ruta registrada: ") + path) return lines[i + 1];
    return {};
}

// --- Against the company server ---------------------------------------------

class PackageFromServer : public PackageTest {
protected:
    // One server process and one company serve every test. `token` is the company admin's and is
    // used only for uploads here.
    static void SetUpTestSuite() {
        server = new ServerProcess();
        server->start();
        token = server->createCompany(QStringLiteral("Zelvante")).admin.token;
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // Expects 201 Created and returns the `url` field of the answer, which expenses then use as
    // the receipt address.
    QString upload(const QByteArray& content, const QString& name) {
        const ApiResponse answer = server->upload(token, content, name);
        EXPECT_EQ(answer.status, 201) << answer.body.toStdString();
        return answer.object().value(u"url").toString();
    }

    static ServerProcess* server;
    static QString token;
};

ServerProcess* PackageFromServer::server = nullptr;
QString PackageFromServer::token;

TEST_F(PackageFromServer, DownloadsServerReceiptsAndLeavesOutWhatItCannotGet) {
    // The base URL carries extra trailing slashes; the downloads below still succeed, so address
    // joining has to tolerate them.
    useServer(server->baseUrl() + "//");
    const QString pdf = upload("%PDF servidor", "factura.pdf");
    const QString xml = upload("<cfdi/>", "factura.xml");
    const QString photo = upload("jpeg", "foto.JPG");
    ASSERT_TRUE(pdf.startsWith("/api/v1/files/")) << pdf.toStdString();
    // An address in the server's file form that was never uploaded, so the server answers 404.
    const QString unknown = QStringLiteral("/api/v1/files/%1/nada.pdf").arg(QString(32, u'0'));
    const QList<Expense> expenses{
        expense("g-1", "Hotel: Centro", QDate(2024, 3, 1), pdf, server->baseUrl() + xml, photo.mid(1)),
        expense("g-2", "Oxxo", QDate(2024, 3, 2), unknown),
    };
    const auto preview = service.generatePreview(expenses, makeTrip(1000));
    // The preview does not contact the server, so both server PDFs count and nothing shows as
    // omitted yet.
    EXPECT_EQ(preview.pdfCount, 2);  // the unknown one is promised unseen
    EXPECT_FALSE(preview.hasOmittedFiles());

    const auto result = exportPackage(expenses, dir.filePath("paquete.zip"));
    EXPECT_EQ(result.includedReceipts, 3);
    EXPECT_EQ(result.omittedCount, 1);
    EXPECT_EQ(result.totalFiles, 7);
    const auto entries = readZip(dir.filePath("paquete.zip"));
    // The colon in "Hotel: Centro" becomes an underscore in the entry name; the photo keeps a
    // lower-case ".jpg" although it was uploaded as .JPG.
    EXPECT_EQ(entryContent(entries, "comprobantes/2024-03-01_Hotel_ Centro_1.pdf"), "%PDF servidor");
    EXPECT_EQ(entryContent(entries, "comprobantes/2024-03-01_Hotel_ Centro_1.xml"), "<cfdi/>");
    EXPECT_EQ(entryContent(entries, "comprobantes/2024-03-01_Hotel_ Centro_1_FOTO.jpg"), "jpeg");
    EXPECT_EQ(causeOf(entryContent(entries, kLogName), unknown),
              "  Causa: No se pudo leer o descargar el comprobante: No se pudo descargar el comprobante (HTTP 404).");
    const QString csv = QString::fromUtf8(entryContent(entries, result.csvFileName));
    // An expense whose receipt was omitted reads "Sin comprobante" in the CSV.
    EXPECT_TRUE(csv.contains("\ng-2,2024-03-02,Oxxo,Alimentos,100.00,,Sin comprobante,Sin comprobante,\n"));
    // Only the finished ZIP is left in the folder; no temporary files remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"paquete.zip"});
}

// --- Against scripted answers -----------------------------------------------

class PackageDownloads : public PackageTest {
protected:
    // Long enough for any answer on a busy machine; the silent server costs this once.
    PackageDownloads() : PackageTest(3s) {}
    // Every test here points the service at its own scripted server.
    void SetUp() override { useServer(scripted.baseUrl()); }
    ScriptedServer scripted;
};

TEST_F(PackageDownloads, EmptyAnswersFailuresAndSilenceAreLeftOutWithTheirCause) {
    scripted.setResponder([](const ReceivedRequest& r) {
        // A 200 with an empty body still counts as a failed download, and the cause cites HTTP
        // 200.
        if (r.path().endsWith("vacio.pdf")) return ScriptedAnswer::http(200);
        if (r.path().endsWith("error.pdf")) return ScriptedAnswer::http(500, "<html>Bad gateway</html>");
        if (r.path().endsWith("colgado.pdf")) return ScriptedAnswer::hang();
        // The cut connection's message is not fixed, so only its presence after the prefix is
        // checked.
        if (r.path().endsWith("cortado.pdf")) return ScriptedAnswer::close();
        return ScriptedAnswer::http(200, "ok");
    });
    // Loopback on an unused port is a different origin, so the request is never made and the cause
    // is the off-server one.
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/api/v1/files/x/rechazado.pdf").arg(unusedLoopbackPort());
    const QList<Expense> expenses{
        expense("g-1", "A", QDate(2024, 3, 1), "/api/v1/files/x/vacio.pdf"),
        expense("g-2", "B", QDate(2024, 3, 1), "/api/v1/files/x/error.pdf"),
        expense("g-3", "C", QDate(2024, 3, 1), "/api/v1/files/x/colgado.pdf"),
        expense("g-4", "D", QDate(2024, 3, 1), "/api/v1/files/x/cortado.pdf"),
        expense("g-5", "E", QDate(2024, 3, 1), refused),
        expense("g-6", "F", QDate(2024, 3, 1), "/api/v1/files/x/bueno.pdf"),
    };
    const auto result = exportPackage(expenses, dir.filePath("p.zip"));
    EXPECT_EQ(result.includedReceipts, 1);
    EXPECT_EQ(result.omittedCount, 5);
    const auto entries = readZip(dir.filePath("p.zip"));
    const QByteArray log = entryContent(entries, kLogName);
    const QString prefix = QStringLiteral("  Causa: No se pudo leer o descargar el comprobante: ");
    EXPECT_EQ(causeOf(log, "/api/v1/files/x/vacio.pdf"), prefix + "No se pudo descargar el comprobante (HTTP 200).");
    EXPECT_EQ(causeOf(log, "/api/v1/files/x/error.pdf"), prefix + "No se pudo descargar el comprobante (HTTP 500).");
    EXPECT_EQ(causeOf(log, "/api/v1/files/x/colgado.pdf"), prefix + "Tiempo de espera agotado (3 s).");
    EXPECT_GT(causeOf(log, "/api/v1/files/x/cortado.pdf").size(), prefix.size());
    EXPECT_EQ(causeOf(log, refused), "  Causa: " + AccountingPackageService::kOffServerCause)
        << "another port is another origin: never asked";
    EXPECT_EQ(entryContent(entries, "comprobantes/2024-03-01_F_6.pdf"), "ok");
    // No Authorization header is sent with any receipt request.
    for (const auto& r : scripted.requests()) EXPECT_FALSE(r.hasHeader("Authorization"));
}

// Receipt addresses are anyone's text: only the configured server's origin is
// asked, and a redirect is followed only within it.
TEST_F(PackageDownloads, OnlyTheServersOwnOriginIsAskedForReceipts) {
    // A second server that should receive nothing; it catches any request that leaves the
    // configured origin, including through a redirect.
    ScriptedServer elsewhere;
    elsewhere.setResponder([](const ReceivedRequest&) { return ScriptedAnswer::http(200, "ajeno"); });
    const QString away = elsewhere.baseUrl() + "/api/v1/files/x/ajeno.pdf";
    scripted.setResponder([away](const ReceivedRequest& r) {
        // `sale.pdf` redirects to the other origin, while `mueve.pdf` redirects to a path on the
        // same server.
        if (r.path().endsWith("sale.pdf")) return ScriptedAnswer::http(302, {}, {{"Location", away.toUtf8()}});
        if (r.path().endsWith("mueve.pdf"))
            return ScriptedAnswer::http(302, {}, {{"Location", "/api/v1/files/x/bueno.pdf"}});
        return ScriptedAnswer::http(200, "propio");
    });
    const QString port = QString::number(scripted.port());
    struct Case {
        QString address;
        bool packed;
    };
    const QList<Case> cases{
        {away, false},                                                      // another port
        {"http://localhost:" + port + "/api/v1/files/x/otro.pdf", false},   // another host name
        {"https://127.0.0.1:" + port + "/api/v1/files/x/otro.pdf", false},  // another scheme
        {"/api/v1/files/x/sale.pdf", false},                                // redirected away
        {scripted.baseUrl() + "/api/v1/files/x/bueno.pdf", true},           // the server's own, written in full
        {"/api/v1/files/x/mueve.pdf", true},                                // redirected within the server
    };
    QList<Expense> expenses;
    for (int i = 0; i < cases.size(); ++i)
        expenses << expense(QStringLiteral("g-%1").arg(i + 1), QStringLiteral("P%1").arg(i + 1), QDate(2024, 3, 1),
                            cases[i].address);
    const auto result = exportPackage(expenses, dir.filePath("p.zip"));

    const auto entries = readZip(dir.filePath("p.zip"));
    const QByteArray log = entryContent(entries, kLogName);
    for (int i = 0; i < cases.size(); ++i) {
        // The concept and the index are both i + 1, so case 1 becomes "2024-03-01_P1_1.pdf".
        const QString entry = QStringLiteral("comprobantes/2024-03-01_P%1_%1.pdf").arg(i + 1);
        EXPECT_EQ(entryNames(entries).contains(entry), cases[i].packed) << cases[i].address.toStdString();
        // The first three addresses are refused before any request, so their cause is fixed. The
        // off-origin redirect is only required to have some cause.
        if (!cases[i].packed && i < 3) {
            EXPECT_EQ(causeOf(log, cases[i].address), "  Causa: " + AccountingPackageService::kOffServerCause)
                << cases[i].address.toStdString();
        }
    }
    EXPECT_FALSE(causeOf(log, "/api/v1/files/x/sale.pdf").isEmpty());
    EXPECT_EQ(result.includedReceipts, 2);
    // Zero requests reached the other server, even through the redirect.
    EXPECT_EQ(elsewhere.requestCount(), 0) << "a host other than the server was asked";
}

TEST_F(PackageDownloads, AtMostFourDownloadsRunAtOnceAndEntriesFollowCompletion) {
    scripted.setResponder([](const ReceivedRequest& r) {
        // Each answer is held under the first two characters of the file name ("r1"…"r5") until
        // the conductor releases it.
        const QByteArray name = r.path().mid(r.path().lastIndexOf('/') + 1).left(2);
        return ScriptedAnswer::http(200, "bytes of " + name).heldAs(name);
    });
    // Five receipts; the third finishes first and frees a place for the fifth.
    // Each answer goes once the client has read the one before.
    std::thread conductor([this] {
        // Polls every 10 ms for at most 3000 rounds (about 30 s) and returns quietly on timeout,
        // so a stall shows up in the assertions after the join.
        auto until = [](const std::function<bool()>& condition) {
            for (int i = 0; i < 3000 && !condition(); ++i) std::this_thread::sleep_for(10ms);
        };
        // Four requests in flight and no fifth yet is the cap at work. Releasing r3 frees a slot,
        // and the fifth request must then arrive.
        until([&] { return scripted.requestCount() == 4 && scripted.inFlight() == 4; });
        scripted.answerHeld("r3");
        until([&] { return scripted.requestCount() == 5 && scripted.answered() == 1; });
        int done = 1;
        for (const QByteArray name : {"r5", "r4", "r2", "r1"}) {
            scripted.answerHeld(name);
            ++done;
            until([&] { return scripted.answered() == done; });
        }
    });
    QList<Expense> expenses;
    for (int i = 1; i <= 5; ++i)
        expenses << expense(QStringLiteral("g-%1").arg(i), "Proveedor", QDate(2024, 3, 1),
                            QStringLiteral("/api/v1/files/x/r%1.pdf").arg(i));
    AccountingPackageService patient(config, ExcelExportService(packageReportSettings()));
    // An exception is reported as a failure instead of propagating, so `conductor.join()` is still
    // reached; destroying a joinable std::thread would terminate the process.
    try {
        runTask(patient.exportZipPackage(expenses, dir.filePath("p.zip"), makeTrip(1000), makeUser(), makeUser()), 90s);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    conductor.join();

    EXPECT_EQ(scripted.maxInFlight(), 4);
    const auto requests = scripted.requests();
    ASSERT_EQ(requests.size(), 5);
    // The fifth receipt was requested last, only after r3 had finished.
    EXPECT_EQ(requests[4].path(), "/api/v1/files/x/r5.pdf");
    const auto entries = readZip(dir.filePath("p.zip"));
    // Entries follow download completion order (3, 5, 4, 2, 1), not expense order.
    EXPECT_EQ(entryNames(entries).mid(0, 5),
              (QStringList{"comprobantes/2024-03-01_Proveedor_3.pdf", "comprobantes/2024-03-01_Proveedor_5.pdf",
                           "comprobantes/2024-03-01_Proveedor_4.pdf", "comprobantes/2024-03-01_Proveedor_2.pdf",
                           "comprobantes/2024-03-01_Proveedor_1.pdf"}));
    EXPECT_EQ(entries[0].content, "bytes of r3");
}

TEST_F(PackageDownloads, FailedWriteKeepsThePreviousPackageAndLeavesNothingBehind) {
    const QString zipPath = dir.filePath("salida/paquete.zip");
    QDir().mkpath(dir.filePath("salida"));
    QFile previous(zipPath);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("paquete anterior");
    previous.close();
    const QString local = receipt("local.pdf", "local");
    // The local receipt vanishes while the server one is still downloading.
    scripted.setResponder([local](const ReceivedRequest&) {
        QFile::remove(local);
        return ScriptedAnswer::http(200, "remoto");
    });

    try {
        exportPackage({expense("g-1", "A", QDate(2024, 3, 1), local),
                       expense("g-2", "B", QDate(2024, 3, 1), "/api/v1/files/x/r.pdf")},
                      zipPath);
        // Reaching this line means the export returned normally, which this test treats as a
        // failure.
        ADD_FAILURE() << "the export did not fail";
    } catch (const GenericException& e) {
        EXPECT_EQ(e.message(), "No se pudo codificar el paquete comprimido ZIP.");
    }
    QFile kept(zipPath);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The earlier package survives byte for byte, and nothing else is left in the folder.
    EXPECT_EQ(kept.readAll(), "paquete anterior");
    EXPECT_EQ(QDir(dir.filePath("salida")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"paquete.zip"});
}

}  // namespace
