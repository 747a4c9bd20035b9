// From a picked CFDI file to the import preview painted, beside the same
// dialog opened already filled in (no file read), in the same run: the reading
// should not be what the user waits for.

#include "core/theme/app_theme.h"
#include "features/expenses/domain/services/cfdi_parser_service.h"
#include "features/expenses/domain/services/receipt_opener.h"
#include "records/trip.h"
#include "features/expenses/presentation/dialogs/cfdi_preview_dialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QPixmap>
#include <QWidget>

#include <optional>

using namespace kovalta;

namespace {

const QString kInvoice = QStringLiteral(KOVALTA_SOURCE_DIR "/tests/fixtures/cfdi/hotel_cfdi33_prefixed.xml");

struct Screen {
    Screen() {
        window.resize(1280, 720);
        window.show();
        QApplication::processEvents();
    }
    QWidget window;
    ReceiptFileService files;
    ReceiptOpener opener{&files, Trip::create([] {
                             TripFields f;
                             f.id = QStringLiteral("T1");
                             f.nombre = QStringLiteral("Visita a cliente");
                             f.presupuestoAsignado = 8000;
                             f.fechaInicio = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
                             f.fechaFin = QDateTime(QDate(2026, 6, 5), QTime(0, 0));
                             f.createdAt = f.updatedAt = f.fechaInicio;
                             f.usuarioId = QStringLiteral("u1");
                             return f;
                         }()),
                         nullptr};
};

Screen& screen() {
    static Screen s;
    return s;
}

// What the import does with a picked file: read and parse it, as the detail screen awaits it.
CfdiInvoiceData readPicked(const platform::PickedFile& file) {
    std::optional<CfdiInvoiceData> invoice;
    auto read = [](platform::PickedFile f, std::optional<CfdiInvoiceData>* out) -> QCoro::Task<> {
        auto parsed = co_await CfdiParserService::instance().parsePickedFile(std::move(f));
        out->emplace(std::move(parsed));
    };
    read(file, &invoice);
    while (!invoice) QApplication::processEvents();
    return std::move(*invoice);
}

// Built, shown and painted once, as the user first sees it.
void paintPreview(const CfdiInvoiceData& invoice) {
    auto* dialog =
        new CfdiPreviewDialog(&screen().window, std::nullopt, screen().opener, invoice, QStringLiteral("T1"));
    dialog->setVisible(true);
    const QPixmap painted = dialog->grab();
    benchmark::DoNotOptimize(painted.cacheKey());
    delete dialog;
}

void BM_PickedFileToPaintedPreview(benchmark::State& state) {
    const platform::PickedFile picked{kInvoice, QStringLiteral("hotel_cfdi33_prefixed.xml"), {}};
    for (auto _ : state) paintPreview(readPicked(picked));
}

void BM_PrefilledPreviewPainted(benchmark::State& state) {
    const CfdiInvoiceData invoice = readPicked({kInvoice, QStringLiteral("hotel_cfdi33_prefixed.xml"), {}});
    for (auto _ : state) paintPreview(invoice);
}

// The reading alone, to show where the difference between the two goes.
void BM_ReadPickedFile(benchmark::State& state) {
    const platform::PickedFile picked{kInvoice, QStringLiteral("hotel_cfdi33_prefixed.xml"), {}};
    for (auto _ : state) benchmark::DoNotOptimize(readPicked(picked).total());
}

BENCHMARK(BM_ReadPickedFile)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PickedFileToPaintedPreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrefilledPreviewPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::applyToApplication(false);  // painted with the application's style sheet, as users see it
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
