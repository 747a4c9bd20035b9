// Accounting package of a large trip: 1,000 expenses with 2,000 receipts on
// the local disk (a PDF and a photo each, 100 KB apiece, 200 MB in all),
// exported by exportZipPackage beside Info-ZIP's `zip -r` of the same receipt
// files, in the same run. Peak memory is the process's maximum resident size.
//
//   build/bench/accounting_package_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
//
// The data set is written under $KOVALTA_BENCH_DIR (default: the system's
// temporary folder) and removed at the end.
#include "features/expenses/domain/services/accounting_package_service.h"
#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QCoroTask>

#include <sys/resource.h>

#include <random>

using namespace kovalta;

namespace {

// With two receipts per expense this gives the 2,000 files the export's count is checked against.
constexpr int kExpenses = 1000;
// At 100 KiB per receipt, 2,000 receipts make about 200 MB on disk.
constexpr int kReceiptBytes = 100 * 1024;

// Owns the temporary directory, so the receipt files stay on disk until the static data set is
// destroyed at exit.
struct DataSet {
    std::unique_ptr<QTemporaryDir> dir;
    QList<Expense> expenses;
    std::unique_ptr<Trip> trip;
    std::unique_ptr<User> user;
};

// Photos are incompressible like JPEG; PDFs are half text, half compressed streams.
QByteArray receiptBytes(std::mt19937& rng, bool photo) {
    // For a PDF, even-numbered 4,096-byte blocks are drawn from the 36-character text alphabet and
    // odd blocks are random bytes; a photo is random throughout. For example, byte 5,000 falls in
    // block 1, so it is random even in a PDF.
    QByteArray bytes(kReceiptBytes, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i) {
        const bool text = !photo && (i / 4096) % 2 == 0;
        bytes[i] = text ? char("0123456789 obj endstream BT ET Tf Td"[rng() % 36]) : char(rng());
    }
    return bytes;
}

DataSet& dataSet() {
    // Built once on first call as a function-local static, so both benchmarks read the same files.
    static DataSet set = [] {
        DataSet d;
        const QString base = qEnvironmentVariable("KOVALTA_BENCH_DIR", QDir::tempPath());
        d.dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/kovalta-paquete-XXXXXX"));
        QDir().mkpath(d.dir->filePath(QStringLiteral("comprobantes")));
        // The fixed seed makes every run write the same bytes and draw the same amounts and dates.
        std::mt19937 rng(11);
        TripFields t;
        t.id = QStringLiteral("viaje-1");
        t.nombre = QStringLiteral("Gira Bajío 2024");
        t.usuarioId = QStringLiteral("u-1");  // the exporting user's own trip: its local receipts are read
        t.presupuestoAsignado = 250000;
        t.fechaInicio = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        t.fechaFin = QDateTime(QDate(2024, 3, 30), QTime(0, 0));
        t.createdAt = t.updatedAt = t.fechaInicio;
        d.trip = std::make_unique<Trip>(Trip::create(t));
        UserFields u;
        u.id = QStringLiteral("u-1");
        u.nombre = QStringLiteral("Ana Ruiz");
        u.email = QStringLiteral("ana@example.com");
        d.user = std::make_unique<User>(User::create(u));
        for (int i = 0; i < kExpenses; ++i) {
            const QString pdf = d.dir->filePath(QStringLiteral("comprobantes/factura_%1.pdf").arg(i));
            const QString photo = d.dir->filePath(QStringLiteral("comprobantes/foto_%1.jpg").arg(i));
            // Writes each expense's PDF and then its photo from the same generator. A file that
            // cannot be opened ends the run through qFatal.
            for (const auto& [path, isPhoto] : {std::pair{pdf, false}, std::pair{photo, true}}) {
                QFile file(path);
                if (!file.open(QIODevice::WriteOnly)) qFatal("no se pudo escribir %s", qPrintable(path));
                file.write(receiptBytes(rng, isPhoto));
            }
            ExpenseFields f;
            f.id = QStringLiteral("gasto-%1").arg(i);
            f.viajeId = QStringLiteral("viaje-1");
            // Amounts range from 1.00 to 5,000.99: 100 + r % 500000 cents, divided by 100. For
            // example, r % 500000 = 0 gives 1.00.
            f.monto = double(100 + rng() % 500000) / 100.0;
            // Dates spread over days 1 to 30 of March, at noon.
            f.fecha = QDateTime(QDate(2024, 3, 1).addDays(int(rng() % 30)), QTime(12, 0));
            f.proveedor = QStringLiteral("Proveedor %1").arg(i % 50);
            f.categoria = QStringLiteral("Alimentos");
            f.rutaArchivoPdf = pdf;
            f.rutaArchivoFoto = photo;
            f.createdAt = f.updatedAt = f.fecha;
            d.expenses << Expense::create(f);
        }
        return d;
    }();
    return set;
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Times one export of all expenses into the data set's folder. The zip size and peak memory
// reported are those left after the last iteration.
void BM_ExportZipPackage(benchmark::State& state) {
    DataSet& d = dataSet();
    const AccountingPackageService service;
    const QString zipPath = d.dir->filePath(QStringLiteral("salida/paquete.zip"));
    ExportPackageResult result;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        result = QCoro::waitFor(service.exportZipPackage(d.expenses, zipPath, *d.trip, *d.user, *d.user));
        // Manual time records only the export call itself, not the loop's setup.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The iteration is marked as an error unless every one of the 2,000 receipts went into the
        // package.
        if (result.includedReceipts != 2 * kExpenses) state.SkipWithError("faltan comprobantes en el paquete");
    }
    state.counters["zip_MB"] = double(result.zipSizeBytes) / (1024.0 * 1024.0);
    state.counters["peak_RSS_MB"] = peakResidentMegabytes();
}

// Runs `zip -r -q` from the data set's folder, so entries keep their relative comprobantes/ paths.
// The earlier archive is removed first because zip would otherwise update it instead of writing a
// new one.
void BM_InfoZipReference(benchmark::State& state) {
    DataSet& d = dataSet();
    const QString zipPath = d.dir->filePath(QStringLiteral("referencia.zip"));
    for (auto _ : state) {
        QFile::remove(zipPath);
        QProcess zip;
        zip.setWorkingDirectory(d.dir->path());
        QElapsedTimer timer;
        // The timer starts just before the process launches, so launching `zip` is part of the
        // measured time.
        timer.start();
        zip.start(QStringLiteral("zip"),
                  {QStringLiteral("-r"), QStringLiteral("-q"), zipPath, QStringLiteral("comprobantes")});
        // waitForFinished(-1) waits with no time limit. A failed start or a nonzero exit code
        // marks the run as an error.
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0) state.SkipWithError("zip -r falló");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["zip_MB"] = double(QFileInfo(zipPath).size()) / (1024.0 * 1024.0);
}

}  // namespace

// Each benchmark runs a single iteration, timed by the benchmark itself and reported in
// milliseconds. Repeating and interleaving the runs is left to the command-line flags.
BENCHMARK(BM_InfoZipReference)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportZipPackage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return kovalta::bench::runQtBenchmarks(argc, argv, [] { dataSet(); });  // written once, before anything is timed
}
