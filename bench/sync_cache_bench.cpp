// The offline cache: saveCachedExpenses then getCachedExpenses of 1,000
// expenses through the production preferences store (a SQLite file, every
// write committed), beside a plain JSON encode and decode of the same list in
// the same run. The cold read is a first read of that stored list (a new
// SyncService, as after a restart), which parses every record.
//
//   build/bench/sync_cache_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "core/platform/qt_facilities.h"
#include "features/expenses/data/sync/sync_service.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QCoroTask>

#include <memory>

using namespace kovalta;

namespace {

// The list size, and also the count each read-back must return.
constexpr int kExpenses = 1000;

// Built without a random generator, so the data is the same every run. Amounts are 100 + 3.25·i
// and days run 1–28. Every tenth expense is pending sync. `i` written as four hex digits keeps
// each id distinct for all 1,000 expenses.
QList<Expense> sampleList() {
    static const char* const kCategories[] = {"Hospedaje", "Alimentos", "Transporte", "Combustible", "Otros"};
    QList<Expense> list;
    for (int i = 0; i < kExpenses; ++i) {
        ExpenseFields f;
        f.id = QStringLiteral("7d3c1f2a-%1-4b6e-9a51-3c2d1e0f9a8b").arg(i, 4, 16, QLatin1Char('0'));
        f.viajeId = QStringLiteral("5e0b8a14-2f3c-4d6e-8a71-0c9d8e7f6a5b");
        f.monto = 100 + i * 3.25;
        f.fecha = QDateTime(QDate(2026, 6, 1 + i % 28), QTime(0, 0));
        f.proveedor = QStringLiteral("Proveedor Número %1 SA de CV").arg(i);
        f.categoria = QString::fromLatin1(kCategories[i % 5]);
        f.subcategoria = QStringLiteral("Subcategoría");
        f.descripcion = QStringLiteral("Consumo durante la visita al cliente, día %1").arg(i % 28 + 1);
        f.rutaArchivoXml = QStringLiteral("/api/v1/files/0123456789abcdef0123456789abcdef/factura_%1.xml").arg(i);
        f.rutaArchivoPdf = QStringLiteral("/api/v1/files/fedcba9876543210fedcba9876543210/factura_%1.pdf").arg(i);
        f.uuidFactura = QStringLiteral("5FB2822E-396D-4725-8521-%1").arg(i, 12, 10, QLatin1Char('0'));
        f.createdAt = f.updatedAt = QDateTime(QDate(2026, 6, 2), QTime(20, 15, 30, 125));
        f.isPendingSync = i % 10 == 0;
        list.append(Expense::create(f));
    }
    return list;
}

// `dir` is declared before `use`, so the temporary directory exists when the SQLite path is built.
// It is also destroyed after the override is released. The override routes preferences to that
// file for as long as this object lives.
struct ProductionStore {
    ProductionStore() {
        platform::Facilities facilities;
        facilities.preferences =
            std::make_shared<platform::SqlitePreferencesProvider>(dir.filePath(QStringLiteral("preferences.sqlite")));
        use = std::make_unique<platform::Platform::Override>(std::move(facilities));
    }
    QTemporaryDir dir;
    std::unique_ptr<platform::Platform::Override> use;
};

// Save and read are timed together as one iteration. A single SyncService is reused across all
// iterations, unlike in the cold read.
void BM_CacheRoundTrip(benchmark::State& state) {
    ProductionStore store;
    SyncService sync;
    const QList<Expense> list = sampleList();
    for (auto _ : state) {
        QCoro::waitFor(sync.saveCachedExpenses(QStringLiteral("T1"), list));
        const QList<Expense> back = QCoro::waitFor(sync.getCachedExpenses(QStringLiteral("T1")));
        // A short read marks the run as failed instead of reporting a time for it.
        if (back.size() != kExpenses) state.SkipWithError("the cache lost expenses");
        benchmark::DoNotOptimize(back);
    }
    // One item per expense, so throughput is given in expenses per second.
    state.SetItemsProcessed(state.iterations() * kExpenses);
}
BENCHMARK(BM_CacheRoundTrip)->Unit(benchmark::kMillisecond);

// The list is stored once, outside the timing. Each iteration builds a new SyncService, so that
// object has never read the list before.
void BM_CacheColdRead(benchmark::State& state) {
    ProductionStore store;
    QCoro::waitFor(SyncService().saveCachedExpenses(QStringLiteral("T1"), sampleList()));
    for (auto _ : state) {
        SyncService fresh;
        const QList<Expense> back = QCoro::waitFor(fresh.getCachedExpenses(QStringLiteral("T1")));
        if (back.size() != kExpenses) state.SkipWithError("the cache lost expenses");
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * kExpenses);
}
BENCHMARK(BM_CacheColdRead)->Unit(benchmark::kMillisecond);

// The reference: the same list to JSON text and back to JSON values.
void BM_PlainJsonRoundTrip(benchmark::State& state) {
    // Each iteration turns every expense into a map, encodes the array as compact JSON, and parses
    // it back. It stops at JSON values and builds no Expense objects.
    const QList<Expense> list = sampleList();
    for (auto _ : state) {
        QJsonArray array;
        for (const Expense& e : list) array.append(e.toMap());
        const QByteArray text = QJsonDocument(array).toJson(QJsonDocument::Compact);
        const QJsonArray back = QJsonDocument::fromJson(text).array();
        if (back.size() != kExpenses) state.SkipWithError("JSON lost expenses");
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * kExpenses);
}
BENCHMARK(BM_PlainJsonRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

// Runs under a QCoreApplication so that `QCoro::waitFor` has an event loop to resume the
// coroutines on.
int main(int argc, char** argv) { return kovalta::bench::runQtBenchmarks(argc, argv); }
