// Local receipt paths on someone else's trip: every screen that shows a
// receipt says where the file is without touching this computer's disk.

#include "core/services/server_config_service.h"
#include "core/widgets/badge.h"
#include "records/user.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "features/expenses/domain/services/receipt_trust.h"
#include "features/expenses/presentation/dialogs/receipt_details_dialog.h"
#include "features/expenses/presentation/dialogs/receipt_photo_viewer_dialog.h"
#include "features/expenses/presentation/widgets/attachment_tile.h"
#include "features/expenses/presentation/widgets/expense_list_tile.h"
#include "support/fake_platform.h"
#include "support/file_open_watch.h"
#include "support/screenshots.h"
#include "support/sample_records.h"
#include "support/scripted_server.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <sys/stat.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// A fixed user that the parameterised test signs in. Its id differs from the owner given to the
// sample trip there, so that trip counts as someone else's. The later tests build the trip from
// user.id() to make it the user's own.
User accountant() {
    const QDateTime t(QDate(2026, 1, 1), QTime(9, 0));
    return User::create({.id = QStringLiteral("contador-1"),
                         .nombre = QStringLiteral("Carlos"),
                         .email = QStringLiteral("carlos@demo.test"),
                         .createdAt = t,
                         .updatedAt = t});
}

// What a colleague may have stored as a receipt path. `make` builds it in the
// test's folder and answers the stored text and the file to watch (empty: nothing to watch).
struct HostilePath {
    const char* name;
    // Returns {stored text, watched file}. FileOpenWatch follows the watched file, so an open of
    // it by any screen shows up in the check at the end of the test.
    std::function<std::pair<QString, QString>(const QDir&)> make;
};

// Seven shapes of stored path. Only the first three create something a screen could open, and they
// name it as the file to watch. The folder case makes a real directory with a .pdf name. The last
// three are plain text with nothing behind them on this disk.
const HostilePath kHostilePaths[] = {
    {"AFileOfThisComputer",
     [](const QDir& d) {
         const QString f = writeTestFile(d.filePath("factura.pdf"), "%PDF-1.4 del contador");
         return std::pair{f, f};
     }},
    {"ALinkToAFileOfThisComputer",
     [](const QDir& d) {
         // The link is stored but its target is watched, so following the link to read the file
         // still counts as touching the disk.
         const QString target = writeTestFile(d.filePath("privado.pdf"), "%PDF-1.4 privado");
         QFile::link(target, d.filePath("enlace.pdf"));
         return std::pair{d.filePath("enlace.pdf"), target};
     }},
    {"AFifo",
     [](const QDir& d) {
         // A named pipe: opening it for reading waits for a writer, so a screen that tried would
         // hang the test as well as trip the watch.
         const QString fifo = d.filePath("tuberia.pdf");
         ::mkfifo(fifo.toLocal8Bit().constData(), 0600);
         return std::pair{fifo, fifo};
     }},
    {"AFolder",
     [](const QDir& d) {
         d.mkpath("carpeta.pdf");
         return std::pair{d.filePath("carpeta.pdf"), QString()};
     }},
    {"ADevice",
     [](const QDir&) {
         return std::pair{QStringLiteral("/dev/zero"), QString()};
     }},
    {"ANetworkShare",
     [](const QDir&) {
         return std::pair{QStringLiteral("\\\\servidor\\compartido\\x.pdf"), QString()};
     }},
    {"ARelativePath",
     [](const QDir&) {
         return std::pair{QStringLiteral("../factura.pdf"), QString()};
     }},
};

class ForeignLocalReceipt : public ::testing::TestWithParam<HostilePath> {
protected:
    // Members initialise in declaration order, so the platform and its folder exist first and the
    // opener is built after the files, trip and user it points at.
    FakePlatform platform;
    ReceiptFileService files;
    User user = accountant();
    // The trip of another person, opened by the signed-in accountant.
    Trip trip = sampleTrip(QStringLiteral("T1"), QStringLiteral("colaboradora-7"));
    ReceiptOpener opener{&files, trip, &user};
    QWidget host;
};

TEST_P(ForeignLocalReceipt, IsShownAsOnItsOwnersComputerWithoutTouchingTheDisk) {
    // The first of the pair goes into every receipt field; the second decides whether there is
    // anything to watch.
    const auto [stored, watched] = GetParam().make(QDir(platform.dir.path()));
    std::unique_ptr<FileOpenWatch> watch;
    // The watch is created before any screen exists, so an open during a screen's construction is
    // caught too.
    if (!watched.isEmpty()) watch = std::make_unique<FileOpenWatch>(watched);
    ExpenseFields f = sampleExpenseFields(QStringLiteral("E1"));
    f.rutaArchivoPdf = stored;
    f.rutaArchivoXml = stored;
    f.rutaArchivoFoto = stored;

    ExpenseTileContext context;
    context.host = &host;
    context.opener = &opener;
    ExpenseListTile tile(Expense::create(f), {}, {}, context);
    tile.show();
    // The list tile carries badges only for pdf and xml. Each must give the owner's-computer
    // notice as its tooltip and must not call the file missing, since its absence here says
    // nothing about the owner's disk.
    for (const char* kind : {"pdf", "xml"}) {
        auto* badge = find<Badge>(&tile, QStringLiteral("receipt_badge_%1_E1").arg(kind));
        EXPECT_EQ(badge->toolTip(), kOwnersComputerNotice) << kind;
        EXPECT_FALSE(badge->text().contains("faltante")) << kind;
    }

    ReceiptDetailsDialog details(Expense::create(f), false, {}, {}, &opener, nullptr);
    details.QWidget::show();
    for (const char* kind : {"pdf", "xml", "foto"}) {
        EXPECT_EQ(find<Badge>(&details, QStringLiteral("receipt_status_%1").arg(kind))->text(), kOwnersComputerNotice)
            << kind;
        // The path is shown as stored, only trimmed, so whoever reads it can find the file on the
        // owner's machine.
        EXPECT_EQ(find<QLabel>(&details, QStringLiteral("receipt_path_%1").arg(kind))->text(), stored.trimmed())
            << kind;
        // Open and show-in-folder are absent because both would act on this disk. Picking stays,
        // since it links a new file rather than reading the old one.
        EXPECT_EQ(tryFindWidget(&details, QStringLiteral("open_%1_button").arg(kind)), nullptr) << kind;
        EXPECT_EQ(tryFindWidget(&details, QStringLiteral("show_in_folder_%1_button").arg(kind)), nullptr) << kind;
        EXPECT_NE(tryFindWidget(&details, QStringLiteral("pick_%1_button").arg(kind)), nullptr)
            << "another file can still be linked in its place";
    }

    ReceiptPhotoViewerDialog viewer(stored, Expense::create(f), &opener, nullptr);
    viewer.QWidget::show();
    auto* problem = find<QLabel>(&viewer, "photo_viewer_problem_text");
    // The viewer shows its problem text only after the event loop runs, so the test waits for it
    // instead of reading it at once.
    ASSERT_TRUE(waitFor([&] { return problem->isVisible(); }));
    EXPECT_EQ(problem->text(), kOwnersComputerNotice);

    PhotoAttachmentTile formPhoto(&opener);
    formPhoto.setPath(stored);
    // The form's thumbnail settles on "elsewhere" synchronously, without loading anything.
    EXPECT_EQ(formPhoto.thumbnailState(), "elsewhere");

    // Checked last so an open by any of the four screens above is counted.
    if (watch) {
        EXPECT_FALSE(watch->opened()) << "the file was opened";
    }
}

// Each instance is named after its HostilePath.name, so a failure reads as the kind of path that
// caused it.
INSTANTIATE_TEST_SUITE_P(Paths, ForeignLocalReceipt, ::testing::ValuesIn(kHostilePaths),
                         [](const auto& info) { return std::string(info.param.name); });

// Renders the details dialog for a colleague's expense at 620×720 into a named screenshot and
// asserts nothing itself. The three paths cover a network share, a server path and a drive-letter
// path.
TEST(ForeignLocalReceiptScreens, DetailsOfAColleaguesExpense) {
    FakePlatform platform;
    ReceiptFileService files;
    const User user = accountant();
    const ReceiptOpener opener(&files, sampleTrip(QStringLiteral("T1"), QStringLiteral("colaboradora-7")), &user);
    ExpenseFields f = sampleExpenseFields(QStringLiteral("E1"), 1840.5);
    f.rutaArchivoPdf = QStringLiteral("\\\\servidor\\facturas\\hotel_marzo.pdf");
    f.rutaArchivoXml = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/hotel_marzo.xml");
    f.rutaArchivoFoto = QStringLiteral("C:\\Users\\lucia\\Pictures\\ticket.jpg");
    saveScreenshots(
        QStringLiteral("receipt-details-colleague"),
        [&]() -> QWidget* { return new ReceiptDetailsDialog(Expense::create(f), false, {}, {}, &opener, nullptr); },
        {QSize(620, 720)});
}

// A server address on an expense is anyone's text: the viewer and the form's
// thumbnail ask only the configured server, never the host it names.
TEST(ForeignServerAddress, IsNeverAskedForThePhoto) {
    FakePlatform platform;
    ScriptedServer server;
    ScriptedServer elsewhere;
    // The other host would answer 200. A zero request count at the end is therefore the only thing
    // that tells a refusal from a fetch.
    elsewhere.setResponder([](const ReceivedRequest&) { return ScriptedAnswer::http(200, "ajeno"); });
    platform.prefs().values.insert(ServerConfigService::kPreferenceKey, server.baseUrl());
    ReceiptFileService files;
    const User user = accountant();
    // Here the trip is the user's own, so the refusal below comes from the address's host alone,
    // not from ownership.
    const ReceiptOpener opener(&files, sampleTrip(QStringLiteral("T1"), user.id()), &user);
    const QString away = elsewhere.baseUrl() + QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/t.png");

    ReceiptPhotoViewerDialog viewer(away, std::nullopt, &opener, nullptr);
    viewer.QWidget::show();
    auto* problem = find<QLabel>(&viewer, "photo_viewer_problem_text");
    ASSERT_TRUE(waitFor([&] { return problem->isVisible(); }));
    EXPECT_EQ(problem->text(), "No se pudo cargar la imagen remota:\nDirección fuera del servidor de la empresa");

    PhotoAttachmentTile formPhoto(&opener);
    formPhoto.setPath(away);
    ASSERT_TRUE(waitFor([&] { return formPhoto.thumbnailState() == "broken"; }));
    EXPECT_EQ(elsewhere.requestCount(), 0) << "a host other than the server was asked";
    // The configured server is not asked either: the address names another origin, and it is
    // refused rather than rewritten onto the server.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST(OwnLocalReceipt, IsInspectedOnTheDiskOfItsOwner) {
    // The same file on the user's own trip: looked at, and the watch sees it.
    FakePlatform platform;
    ReceiptFileService files;
    const User user = accountant();
    const ReceiptOpener opener(&files, sampleTrip(QStringLiteral("T1"), user.id()), &user);
    const QString pdf = writeTestFile(platform.dir.filePath("mia.pdf"), "%PDF-1.4 mia");
    FileOpenWatch watch(pdf);
    // On the user's own trip, inspection reads the file and the watch sees it opened.
    const ReceiptFileInfo info = opener.inspect(pdf, QStringLiteral(".pdf"));
    EXPECT_EQ(info.status(), ReceiptFileStatus::available);
    EXPECT_TRUE(watch.opened());
    // The static form with a null opener gives the owner's-computer status for a local path
    // instead of looking at it.
    EXPECT_EQ(ReceiptOpener::inspect(nullptr, pdf).status(), ReceiptFileStatus::onOwnersComputer)
        << "without the rule's answer nobody's local file is trusted";
    // A server path counts as available even when no expected extension is given.
    EXPECT_EQ(opener.inspect(QStringLiteral("/api/v1/files/abc/f.pdf")).status(), ReceiptFileStatus::available);
}

}  // namespace
