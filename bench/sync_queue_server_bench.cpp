// Sending the outbox: processQueue of 200 and of 2,000 queued creates against
// kovalta-server on this machine (SQLite), with the production preferences
// store, beside the same creates posted straight from the client in the same run.
//
//   build/bench/sync_queue_server_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
#include "core/network/http_api_client.h"
#include "core/platform/qt_facilities.h"
#include "features/expenses/data/sync/expense_uploader.h"
#include "features/expenses/data/sync/sync_service.h"
#include "support/sample_records.h"
#include "support/server_process.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QCoroTask>

#include <memory>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// One server, one account and one trip for every benchmark of the run.
struct Bench {
    Bench() {
        server.start();
        const TestCompany company = server.createCompany(QStringLiteral("Banco de pruebas"));
        user = server.createUser(company, QStringLiteral("colaborador"));
        tripId = createServerTrip(server, user);
        platform::Facilities facilities;
        facilities.preferences =
            std::make_shared<platform::SqlitePreferencesProvider>(dir.filePath(QStringLiteral("preferences.sqlite")));
        use = std::make_unique<platform::Platform::Override>(std::move(facilities));
        client.updateConfig(server.baseUrl());
        client.token = user.token;
    }
    Expense expense(int i) { return sampleExpense(QStringLiteral("r%1-gasto-%2").arg(round).arg(i), 10 + i, tripId); }

    ServerProcess server;
    TestAccount user;
    QString tripId;
    QTemporaryDir dir;
    std::unique_ptr<platform::Platform::Override> use;
    HttpApiClient client;
    int round = 0;
};

// Made on first use, ended before the application object.
std::unique_ptr<Bench> shared;
Bench& bench() {
    if (!shared) shared = std::make_unique<Bench>();
    return *shared;
}

void BM_ProcessQueueOfCreates(benchmark::State& state) {
    Bench& b = bench();
    const int creates = static_cast<int>(state.range(0));
    SyncService sync;
    for (auto _ : state) {
        // As the expenses repository leaves them: pending copies in the trip's cache, each queued.
        state.PauseTiming();
        ++b.round;
        QList<Expense> pending;
        for (int i = 0; i < creates; ++i) pending.append(b.expense(i).copyWith({.isPendingSync = true}));
        QCoro::waitFor(sync.saveCachedExpenses(b.tripId, pending));
        for (const Expense& e : pending)
            QCoro::waitFor(sync.enqueueExpense(SyncAction::create, e, LocalReceipts::upload));
        state.ResumeTiming();
        const int sent = QCoro::waitFor(sync.processQueue(&b.client));
        if (sent != creates) state.SkipWithError("not every create was sent");
    }
    state.SetItemsProcessed(state.iterations() * creates);
}
BENCHMARK(BM_ProcessQueueOfCreates)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: the same creates posted one after another, nothing stored on the client.
void BM_DirectCreates(benchmark::State& state) {
    Bench& b = bench();
    const int creates = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ++b.round;
        for (int i = 0; i < creates; ++i)
            QCoro::waitFor(ExpenseUploader(&b.client, b.expense(i), LocalReceipts::upload).create(b.tripId));
    }
    state.SetItemsProcessed(state.iterations() * creates);
}
BENCHMARK(BM_DirectCreates)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return kovalta::bench::runQtBenchmarks(argc, argv, {}, [] { shared.reset(); });
}
