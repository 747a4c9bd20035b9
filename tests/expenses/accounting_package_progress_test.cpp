/*
 * Runs the package export against a scripted HTTP server and records every progress report the
 * export control emits. The tests check that progress only climbs and reaches its total exactly
 * once, and that a cancel at any stage throws, leaves nothing new beside the destination and keeps
 * an earlier package. SetUp wires the control's progressChanged signal both to the list of reports
 * and to an optional predicate that cancels from inside the handler, so each test sets that
 * predicate before it starts the export. startExport always packs into the same destination under
 * the temporary folder, for a trip of the signed-in user.
 */
#include "accounting_package_test_support.h"
#include "support/zip_reader.h"

#include "support/scripted_server.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using namespace std::chrono_literals;

namespace {

using Stage = PackageProgress::Stage;

class PackageProgressTest : public PackageTest {
protected:
    void SetUp() override {
        // Points the service at the scripted server, so the /api/v1/files paths built by
        // serverReceipt are requested from it.
        useServer(scripted.baseUrl());
        QObject::connect(&control, &PackageExportControl::progressChanged, [this](const PackageProgress& p) {
            reports << p;
            // The predicate is checked on each report and the cancel runs inside the signal,
            // before the export goes on to its next step; a predicate that stays true calls cancel
            // again on later reports.
            if (cancelWhen && cancelWhen(p)) control.cancel();
        });
    }
    // The signed-in user's own trip, so that local receipts are packed.
    Trip ownTrip() {
        TripFields f = tripFields();
        f.usuarioId = makeUser().id();
        return makeTrip(f);
    }
    // Only single-digit n work with the first test's responder, which reads the digit back from
    // the path.
    QString serverReceipt(int n) { return QStringLiteral("/api/v1/files/x/r%1.pdf").arg(n); }
    QCoro::Task<ExportPackageResult> startExport(const QList<Expense>& expenses) {
        return service.exportZipPackage(expenses, destination(), ownTrip(), makeUser(), makeUser(), &control);
    }
    QString destination() { return dir.filePath("salida/paquete.zip"); }
    QStringList leftInDestinationFolder() {
        return QDir(dir.filePath("salida")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Shared check for every cancel: the export throws the cancel exception within 20 seconds, the
    // destination folder is empty or absent, and at least one report was made whose done count
    // stayed below its total.
    void expectCancelledWithNothingLeft(QCoro::Task<ExportPackageResult> task) {
        EXPECT_THROW(runTask(std::move(task), 20s), PackageExportCancelled);
        EXPECT_THAT(leftInDestinationFolder(), ::testing::IsEmpty());
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_LT(reports.last().done, reports.last().total);
    }

    ScriptedServer scripted;
    PackageExportControl control;
    QList<PackageProgress> reports;
    // Empty unless a test sets it; an empty std::function tests false in the handler, so no cancel
    // is made.
    std::function<bool(const PackageProgress&)> cancelWhen;
};

TEST_F(PackageProgressTest, ClimbsThroughReceiptsAndTheArchiveToTheTotalOnce) {
    // Slow answers of different lengths, so that receipts finish out of order
    // while others are still under way; one of them fails.
    scripted.setResponder([](const ReceivedRequest& r) {
        // The 404 makes r3 the single receipt that fails.
        if (r.path().endsWith("r3.pdf")) return ScriptedAnswer::http(404).after(120ms);
        // Takes the digit before ".pdf": for /api/v1/files/x/r4.pdf, right(5) gives "4.pdf" and
        // left(1) gives "4".
        const int n = r.path().right(5).left(1).toInt();
        // Lower numbers wait longer: r1 answers after 40 * 6 = 240 ms and r6 after 40 ms, so the
        // downloads finish roughly in reverse order.
        return ScriptedAnswer::http(200, QByteArray(20000, 'x')).after(std::chrono::milliseconds(40 * (7 - n)));
    });
    QList<Expense> expenses;
    for (int i = 1; i <= 6; ++i)
        expenses << expense(QStringLiteral("g-%1").arg(i), "Proveedor", QDate(2024, 3, 1), serverReceipt(i));
    // A local PDF and a local photo bring the receipt count to 8: six server files plus two on
    // disk.
    expenses << expense("g-7", "Local", QDate(2024, 3, 2), receipt("local.pdf", "pdf local"), {},
                        receipt("foto.png", QByteArray(50000, 'y')));

    const auto result = runTask(startExport(expenses), 30s);
    EXPECT_EQ(result.includedReceipts, 7);
    // Seven of the eight receipts are packed, and the failed download is the one omission.
    EXPECT_EQ(result.omittedCount, 1);

    ASSERT_GE(reports.size(), 3);
    const int total = reports.first().total;
    EXPECT_EQ(reports.first().receiptsTotal, 8);
    EXPECT_EQ(reports.first().done, 0);
    // Counts the reports that sit at the total; only the last one may.
    int reachedTotal = 0;
    for (int i = 0; i < reports.size(); ++i) {
        const PackageProgress& p = reports[i];
        EXPECT_EQ(p.total, total);
        EXPECT_LE(p.done, p.total);
        if (p.done == p.total) ++reachedTotal;
        if (i == 0) continue;
        const PackageProgress& before = reports[i - 1];
        EXPECT_GE(p.done, before.done) << "report " << i;
        EXPECT_GE(p.receiptsDone, before.receiptsDone) << "report " << i;
        // Stages are compared by their enum values, so this check relies on Stage listing its
        // values in the order the export passes through them.
        EXPECT_GE(static_cast<int>(p.stage), static_cast<int>(before.stage)) << "report " << i;
    }
    EXPECT_EQ(reachedTotal, 1);
    EXPECT_EQ(reports.last().stage, Stage::finished);
    EXPECT_EQ(reports.last().done, total);
    // Every receipt is counted, the failed one included, before the archive is written.
    const auto writing = std::find_if(reports.begin(), reports.end(),
                                      [](const PackageProgress& p) { return p.stage == Stage::writingArchive; });
    ASSERT_NE(writing, reports.end());
    // Each receipt, failed or not, adds one step to done, so done equals receiptsDone when writing
    // begins.
    EXPECT_EQ(writing->receiptsDone, 8);
    EXPECT_EQ(writing->done, 8);
    // The archive holds exactly as many entries as the result reports.
    EXPECT_EQ(entryNames(readZip(destination())).size(), result.totalFiles);
}

TEST_F(PackageProgressTest, CancelWhileDownloadingStopsTheDownloadsAndLeavesNothing) {
    // One answer comes, once all four first downloads have reached the server (so
    // the count below does not depend on how fast they connect); the others would
    // keep the export waiting until the download limit.
    scripted.setResponder([this](const ReceivedRequest& r) {
        // Releases the held r1 answer when the fourth request arrives.
        if (scripted.requestCount() >= 4) scripted.answerHeld("r1");
        if (r.path().endsWith("r1.pdf")) return ScriptedAnswer::http(200, "uno").heldAs("r1");
        return ScriptedAnswer::hang();
    });
    QList<Expense> expenses;
    for (int i = 1; i <= 6; ++i)
        expenses << expense(QStringLiteral("g-%1").arg(i), "Proveedor", QDate(2024, 3, 1), serverReceipt(i));
    // Cancels as soon as r1 is counted, while the three other downloads still hang.
    cancelWhen = [](const PackageProgress& p) { return p.receiptsDone == 1; };

    expectCancelledWithNothingLeft(startExport(expenses));
    EXPECT_TRUE(waitFor([&] { return scripted.inFlight() == 0; }));  // the hung downloads were dropped
    // A fifth request would mean that the slot freed by r1 had started r5 despite the cancel.
    EXPECT_EQ(scripted.requestCount(), 4);                           // the queue stopped with the cancel
}

TEST_F(PackageProgressTest, CancelWhileWritingTheArchiveKeepsThePreviousFileAndNoTemporaryOne) {
    QList<Expense> expenses;
    for (int i = 1; i <= 3; ++i)
        expenses << expense(QStringLiteral("g-%1").arg(i), "Proveedor", QDate(2024, 3, 1),
                            receipt(QStringLiteral("r%1.pdf").arg(i), QByteArray(100000, char('a' + i))));
    // Cancels on the first report of the archive stage, after all three local receipts were read.
    cancelWhen = [](const PackageProgress& p) { return p.stage == Stage::writingArchive; };

    expectCancelledWithNothingLeft(startExport(expenses));
    EXPECT_EQ(reports.last().stage, Stage::writingArchive);

    // A package already at the destination stays as it was.
    writeTestFile(destination(), "paquete anterior");
    // Drops the first run's reports; cancelWhen is still set, so the second export is cancelled at
    // the same stage, this time with an older package in place.
    reports.clear();
    EXPECT_THROW(runTask(startExport(expenses), 20s), PackageExportCancelled);
    EXPECT_EQ(leftInDestinationFolder(), QStringList{"paquete.zip"});
    QFile kept(destination());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "paquete anterior");
}

TEST_F(PackageProgressTest, AControlCancelledBeforeTheStartWritesNothing) {
    // Cancels before the export starts; the shared check still requires one report with done below
    // total.
    control.cancel();
    expectCancelledWithNothingLeft(startExport({expense("g-1", "A", QDate(2024, 3, 1), receipt("a.pdf", "a"))}));
}

}  // namespace
