// Expense report workbook: generateExcelBytes for a 30-day trip with 10,000
// expenses (and 1,000 for scale), the whole workbook built and encoded.
//
//   build/bench/excel_report_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "features/expenses/domain/services/excel_export_service.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace kovalta;

namespace {

// Categories, subcategories and suppliers are drawn at random for each expense. The empty
// subcategory leaves some expenses with none.
const char* const kCategories[] = {"Alimentos", "Combustible", "Transporte", "Hospedaje", "Otros"};
const char* const kSubcategories[] = {"DESAYUNO",       "COMIDA",         "LOCAL / TRASLADOS",
                                      "CASETA REGRESO", "NOCHE DE HOTEL", ""};
const char* const kSuppliers[] = {"Hotel Bahía Colorada SA de CV", "Gasolinera Ruta Norte", "Restaurante El Fogón",
                                  "Concesionaria Autopista del Bajío", "Comercializadora Ñandú"};

// A 30-day trip with a budget, covering the days the expenses fall on.
Trip trip() {
    TripFields f;
    f.id = QStringLiteral("viaje-1");
    f.nombre = QStringLiteral("Gira Bajío 2024");
    f.presupuestoAsignado = 250000;
    f.fechaInicio = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    f.fechaFin = QDateTime(QDate(2024, 3, 30), QTime(0, 0));
    f.createdAt = f.updatedAt = f.fechaInicio;
    return Trip::create(f);
}

// The user written into the report.
User user() {
    UserFields f;
    f.id = QStringLiteral("u-1");
    f.nombre = QStringLiteral("Ana Ruiz");
    f.email = QStringLiteral("ana@example.com");
    return User::create(f);
}

// Seed 7 makes the list the same on every run. Every expense is at noon on one of the trip's 30
// days. Odd-numbered expenses carry a UUID. The PDF path embeds `i` as 32 hex digits, so every
// path is distinct.
QList<Expense> expenses(int count) {
    std::mt19937 rng(7);
    QList<Expense> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        ExpenseFields f;
        f.id = QStringLiteral("gasto-%1").arg(i);
        f.viajeId = QStringLiteral("viaje-1");
        f.monto = double(100 + rng() % 500000) / 100.0;
        f.fecha = QDateTime(QDate(2024, 3, 1).addDays(int(rng() % 30)), QTime(12, 0));
        f.proveedor = QString::fromUtf8(kSuppliers[rng() % std::size(kSuppliers)]);
        f.categoria = QString::fromUtf8(kCategories[rng() % std::size(kCategories)]);
        f.subcategoria = QString::fromUtf8(kSubcategories[rng() % std::size(kSubcategories)]);
        f.descripcion = QStringLiteral("Concepto %1").arg(i % 40);
        if (i % 2) f.uuidFactura = QStringLiteral("5E2D6AFF-2DD7-43D1-83D3-%1").arg(i, 12, 10, QLatin1Char('0'));
        f.rutaArchivoPdf = QStringLiteral("/api/v1/files/%1/factura_%2.pdf").arg(i, 32, 16, QLatin1Char('0')).arg(i);
        f.createdAt = f.updatedAt = f.fecha;
        list << Expense::create(f);
    }
    return list;
}

// The list, trip and user are built before the loop, so only the generation and encoding of the
// workbook are timed.
void BM_GenerateExcelBytes(benchmark::State& state) {
    const auto list = expenses(int(state.range(0)));
    const Trip t = trip();
    const User u = user();
    const ExcelExportService service;
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray bytes = service.generateExcelBytes(list, t, u);
        // Keeps the last workbook's size, which `xlsx_KB` then reports.
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["xlsx_KB"] = double(size) / 1024.0;
}

}  // namespace

// The argument is the expense count, read through `state.range(0)`.
BENCHMARK(BM_GenerateExcelBytes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return kovalta::bench::runQtBenchmarks(argc, argv); }
