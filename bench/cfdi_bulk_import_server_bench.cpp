// The bulk CFDI import of 500 invoices with 500 one-page PDFs against
// kovalta-server on this machine (SQLite): picked files to a painted table,
// and "Importar" to every expense stored, beside the same 500 expenses with
// their two uploads posted directly in the same run. Peak memory is the
// process's resident high-water mark at the end.
//
//   build/bench/cfdi_bulk_import_server_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include "core/common/uuid.h"
#include "core/network/http_api_client.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/data/sync/expense_uploader.h"
#include "features/expenses/data/sync/sync_service.h"
#include "features/expenses/presentation/dialogs/cfdi_bulk_import_dialog.h"
#include "features/expenses/presentation/widgets/cfdi_import_rows_model.h"
#include "support/cfdi_import_files.h"
#include "support/sample_records.h"
#include "support/server_process.h"
#include "support/test_files.h"
#include "support/widget_driver.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <memory>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

constexpr int kInvoices = 500;

struct Bench {
    Bench() {
        server.start();
        client.updateConfig(server.baseUrl());
        for (int i = 0; i < kInvoices; ++i) {
            CfdiSample s;
            s.uuid = sampleUuid(i);
            s.emisor = QStringLiteral("Proveedor %1").arg(i);
            writeTestFile(dir.filePath(QStringLiteral("facturas/f%1.xml").arg(i)), cfdiXml(s));
            // Names that do not match: the PDF is found by the UUID it prints.
            writeTestFile(dir.filePath(QStringLiteral("facturas/p%1.pdf").arg((i * 7) % kInvoices)),
                          pdfWithText({QStringLiteral("Factura"), QStringLiteral("Folio fiscal: ") + *s.uuid}));
        }
    }

    // A fresh company per round: duplicates are looked for company-wide, and the UUIDs are new to it.
    QString freshTrip() {
        const TestCompany company = server.createCompany(QStringLiteral("Ronda %1").arg(++round));
        user = server.createUser(company, QStringLiteral("colaborador"));
        client.token = user.token;
        return createServerTrip(server, user, QStringLiteral("Ronda %1").arg(round));
    }

    CfdiBulkImportDialog* openDialog(const QString& tripId, int& saved) {
        CfdiImportContext context;
        context.tripId = tripId;
        context.tripStart = QDate(2026, 6, 1);
        context.tripEnd = QDate(2026, 6, 5);
        CfdiBulkImportServices services{
            .lookUp = [this](QStringList uuids) { return expenses.lookUpFiscalUuids(std::move(uuids)); },
            .save = [this, &saved](Expense e) -> QCoro::Task<ChangeResult> {
                const ChangeResult result = co_await expenses.createExpense(std::move(e), LocalReceipts::upload);
                ++saved;
                co_return result;
            },
            .imported = []() -> QCoro::Task<> { co_return; },
            .workDir = dir.filePath(QStringLiteral("trabajo"))};
        auto* dialog = new CfdiBulkImportDialog({dir.filePath(QStringLiteral("facturas"))}, context, services, &host);
        dialog->open();
        return dialog;
    }

    ServerProcess server;
    TestAccount user;
    QTemporaryDir dir;
    HttpApiClient client;
    SyncService sync;
    HttpExpensesRepository expenses{&client, &sync};
    QWidget host;
    int round = 0;
};

// Waits in an event loop, as the application does, until the dialog reaches `stage`: a
// loop that polls would take a core from the server on this machine.
bool waitForStage(CfdiBulkImportDialog* dialog, CfdiBulkImportDialog::Stage stage) {
    if (dialog->stage() == stage) return true;
    QEventLoop loop;
    QObject::connect(dialog, &CfdiBulkImportDialog::stageChanged, &loop, [&](CfdiBulkImportDialog::Stage now) {
        if (now == stage) loop.quit();
    });
    QTimer::singleShot(std::chrono::minutes(5), &loop, &QEventLoop::quit);
    loop.exec();
    return dialog->stage() == stage;
}

std::unique_ptr<Bench> shared;
Bench& bench() {
    if (!shared) {
        shared = std::make_unique<Bench>();
        shared->host.resize(1280, 720);
        shared->host.show();
    }
    return *shared;
}

void reportPeakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_PickedToTablePainted(benchmark::State& state) {
    Bench& b = bench();
    const QString tripId = b.freshTrip();
    for (auto _ : state) {
        int saved = 0;
        CfdiBulkImportDialog* dialog = b.openDialog(tripId, saved);
        waitForStage(dialog, CfdiBulkImportDialog::Stage::table);
        dialog->table()->viewport()->repaint();
        state.PauseTiming();
        if (dialog->rowsModel()->tickedCount() != kInvoices) state.SkipWithError("not every row is ready");
        delete dialog;
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_PickedToTablePainted)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportThroughTheDialog(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        int saved = 0;
        CfdiBulkImportDialog* dialog = b.openDialog(b.freshTrip(), saved);
        waitForStage(dialog, CfdiBulkImportDialog::Stage::table);
        state.ResumeTiming();
        // As the trip's import does.
        b.expenses.beginSaveRun();
        click(dialog, QStringLiteral("cfdi_bulk_import_button"));
        waitForStage(dialog, CfdiBulkImportDialog::Stage::finished);
        QCoro::waitFor(b.expenses.endSaveRun());
        state.PauseTiming();
        if (saved != kInvoices) state.SkipWithError("not every expense was saved");
        delete dialog;
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_ImportThroughTheDialog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

QCoro::Task<> postWithUploads(HttpApiClient& client, Expense expense, QString tripId) {
    ExpenseUploader uploader(&client, std::move(expense), LocalReceipts::upload);
    const QList<ReceiptField> order{ReceiptField::pdf, ReceiptField::xml};
    co_await uploader.prepareReceipts(order);
    co_await uploader.create(tripId);
}

// The reference: the same expenses, each with its PDF and XML uploaded and posted straight away.
void BM_DirectPostsWithTwoUploads(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        state.PauseTiming();
        const QString tripId = b.freshTrip();
        state.ResumeTiming();
        for (int i = 0; i < kInvoices; ++i) {
            ExpenseFields f = sampleExpenseFields(newUuidV4(), 100 + i, tripId);
            f.rutaArchivoXml = b.dir.filePath(QStringLiteral("facturas/f%1.xml").arg(i));
            f.rutaArchivoPdf = b.dir.filePath(QStringLiteral("facturas/p%1.pdf").arg(i));
            f.uuidFactura = sampleUuid(i);
            QCoro::waitFor(postWithUploads(b.client, Expense::create(f), tripId));
        }
    }
    reportPeakMemory(state);
}
BENCHMARK(BM_DirectPostsWithTwoUploads)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return kovalta::bench::runWidgetBenchmarks(argc, argv, {}, [] { shared.reset(); });
}
