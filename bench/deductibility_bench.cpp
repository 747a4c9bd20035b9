// Deductibility of a trip: DeductibilityService::calculate over a 30-day trip
// with 10,000 expenses (and 1,000 for scale), beside one pass that only sums
// the same expenses' cents (the least any computation over them costs).
//
//   build/bench/deductibility_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "core/common/money.h"
#include "features/expenses/domain/services/deductibility_service.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace kovalta;

namespace {

// One category and one subcategory are picked at random for each expense.
const char* const kCategories[] = {"Alimentos", "Combustible", "Transporte", "Hospedaje", "Otros"};
const char* const kSubcategories[] = {"DESAYUNO",       "COMIDA",         "RENTA DE AUTO",
                                      "CASETA REGRESO", "NOCHE DE HOTEL", "GASTO MENOR NO DEDUCIBLE"};

// A 30-day trip whose dates span the same days the generated expenses fall on.
Trip trip() {
    TripFields f;
    f.id = QStringLiteral("viaje-1");
    f.nombre = QStringLiteral("Gira Bajío 2026");
    f.fechaInicio = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    f.fechaFin = QDateTime(QDate(2026, 3, 30), QTime(0, 0));
    f.createdAt = f.updatedAt = f.fechaInicio;
    return Trip::create(f);
}

// The fixed seed 7 gives both benchmarks the same list for the same argument. Amounts are
// 1.00–5000.99. Dates are 0–29 days after the start, at a random hour. Two of every three expenses
// (those with `i % 3` nonzero) carry a UUID, so both the with-invoice and without-invoice paths
// are exercised. `createdAt` is offset by `i` seconds.
QList<Expense> expenses(int count) {
    std::mt19937 rng(7);
    QList<Expense> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        ExpenseFields f;
        f.id = QStringLiteral("gasto-%1").arg(i);
        f.viajeId = QStringLiteral("viaje-1");
        f.monto = double(100 + rng() % 500000) / 100.0;
        f.fecha = QDateTime(QDate(2026, 3, 1).addDays(int(rng() % 30)), QTime(int(rng() % 24), 0));
        f.proveedor = QStringLiteral("Proveedor %1").arg(i % 50);
        f.categoria = QString::fromUtf8(kCategories[rng() % std::size(kCategories)]);
        f.subcategoria = QString::fromUtf8(kSubcategories[rng() % std::size(kSubcategories)]);
        f.formaPago = FormaPago::all[rng() % FormaPago::all.size()];
        if (i % 3) f.uuidFactura = QStringLiteral("5E2D6AFF-2DD7-43D1-83D3-%1").arg(i, 12, 10, QLatin1Char('0'));
        f.createdAt = f.updatedAt = f.fecha.addSecs(i);
        list << Expense::create(f);
    }
    return list;
}

// The list, trip and rule table are built outside the loop, so only `calculate` is timed.
void BM_Deductibility(benchmark::State& state) {
    const auto list = expenses(int(state.range(0)));
    const Trip t = trip();
    const DeductibilityRuleTable rules;
    for (auto _ : state) {
        const TripDeductibility result = DeductibilityService::calculate(t, list, rules);
        benchmark::DoNotOptimize(result.deducibleCents);
    }
}

// The floor against which the calculation is compared: one pass converting each amount to cents
// and summing them.
void BM_SumOfCents(benchmark::State& state) {
    const auto list = expenses(int(state.range(0)));
    for (auto _ : state) {
        std::int64_t cents = 0;
        for (const Expense& e : list) cents += toCents(e.monto());
        benchmark::DoNotOptimize(cents);
    }
}

}  // namespace

// The argument reaches each benchmark as `state.range(0)`, the number of expenses.
BENCHMARK(BM_Deductibility)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumOfCents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kovalta::bench::runQtBenchmarks(argc, argv); }
