// The trip's budget card for a 30-day trip of 1,000 expenses, from the
// expenses to its first painted frame, in the same run: as it was (the budget
// summary alone); with the deductible and non-deductible line from a
// computation done beforehand (the card's own cost); and with the computation
// of every expense's deductibility timed too (what the trip detail waits for).
//
//   build/bench/budget_card_bench --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true (one line)
#include "features/expenses/domain/models/trip_budget_summary.h"
#include "features/expenses/domain/services/deductibility_service.h"
#include "features/expenses/presentation/widgets/trip_budget_summary_card.h"

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

using namespace kovalta;

namespace {

constexpr int kExpenses = 1000;

// A 30-day trip, 1 to 30 March, with a budget of 250,000.
const Trip& benchTrip() {
    static const Trip trip = [] {
        TripFields t;
        t.id = QStringLiteral("viaje-bench");
        t.nombre = QStringLiteral("Gira comercial Norte");
        t.presupuestoAsignado = 250000;
        t.fechaInicio = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
        t.fechaFin = QDateTime(QDate(2026, 3, 30), QTime(0, 0));
        t.createdAt = t.updatedAt = t.fechaInicio;
        return Trip::create(t);
    }();
    return trip;
}

const QList<Expense>& benchExpenses() {
    static const QList<Expense> list = [] {
        const char* categories[] = {"Hospedaje", "Combustible", "Alimentos", "Transporte", "Otros"};
        QList<Expense> out;
        for (int i = 0; i < kExpenses; ++i) {
            ExpenseFields f;
            f.id = QStringLiteral("gasto-%1").arg(i);
            f.viajeId = benchTrip().id();
            // Amounts range from 120.5 to 4,119.5, because (i × 37) % 4000 runs from 0 to 3,999.
            f.monto = 120 + (i * 37) % 4000 + 0.5;
            // Each expense falls on day i % 30 of the trip, between 08:00 and 19:00.
            f.fecha = QDateTime(QDate(2026, 3, 1).addDays(i % 30), QTime(8 + i % 12, 0));
            f.proveedor = QStringLiteral("Proveedor %1").arg(i % 50);
            f.categoria = QString::fromUtf8(categories[i % 5]);
            // Payment methods cycle through every value in FormaPago::all.
            f.formaPago = FormaPago::all[i % FormaPago::all.size()];
            // Two in every three expenses (those where i % 3 is nonzero) get an invoice UUID whose
            // last group is the index padded to 12 digits. For example, expense 4 ends in
            // 000000000004.
            if (i % 3) f.uuidFactura = QStringLiteral("5E2D6AFF-2DD7-43D1-83D3-%1").arg(i, 12, 10, QLatin1Char('0'));
            f.createdAt = f.updatedAt = f.fecha;
            out << Expense::create(f);
        }
        return out;
    }();
    return list;
}

// none gives the bare summary, computedBefore reuses a cached result, and computedNow computes
// deductibility inside the timed region.
enum class Line { none, computedBefore, computedNow };

// Computed once on first call; main calls it before timing starts, so the computedBefore variant
// pays only for reading the cached result.
const TripDeductibility& computedBefore() {
    static const TripDeductibility d = DeductibilityService::calculate(benchTrip(), benchExpenses(), {});
    return d;
}

// The budget summary is recalculated on every call, so all three variants include its cost.
std::unique_ptr<TripBudgetSummaryCard> newCard(Line with) {
    const TripBudgetSummary summary = TripBudgetSummary::calculate(benchExpenses(), benchTrip());
    std::optional<DeductibilityLine> line;
    if (with == Line::computedBefore)
        line = DeductibilityLine{.deducibleCents = computedBefore().deducibleCents,
                                 .noDeducibleCents = computedBefore().noDeducibleCents};
    if (with == Line::computedNow) {
        const TripDeductibility d = DeductibilityService::calculate(benchTrip(), benchExpenses(), {});
        line = DeductibilityLine{.deducibleCents = d.deducibleCents, .noDeducibleCents = d.noDeducibleCents};
    }
    auto card = std::make_unique<TripBudgetSummaryCard>(
        summary, [] {}, nullptr, line);
    card->resize(480, 420);
    card->show();
    return card;
}

void firstFrame(benchmark::State& state, Line with) {
    for (auto _ : state) {
        auto card = newCard(with);
        benchmark::DoNotOptimize(card->grab());
        state.PauseTiming();
        card.reset();
        // Runs the deletions posted while the card was torn down, so they happen here while timing
        // is paused, not during a later timed iteration.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

void BM_FirstFrame_BudgetCard(benchmark::State& state) { firstFrame(state, Line::none); }
void BM_FirstFrame_BudgetCardWithDeductibleLine(benchmark::State& state) { firstFrame(state, Line::computedBefore); }
void BM_FirstFrame_BudgetCardComputingDeductibility(benchmark::State& state) { firstFrame(state, Line::computedNow); }

}  // namespace

BENCHMARK(BM_FirstFrame_BudgetCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_BudgetCardWithDeductibleLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_BudgetCardComputingDeductibility)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Warming computedBefore also builds the static trip and expense list it reads, all before
    // anything is timed.
    return bench::runWidgetBenchmarks(argc, argv, [] { computedBefore(); });
}
