// The my trips view with 500 trips of one user, beside a bare QListView over a
// QSortFilterProxyModel holding the same 500 titles, in the same run and the
// same window size (offscreen):
//   - answer to frame: the list arrives (loading -> loaded) and the screen is painted;
//   - typed character: the search text gains or loses one character and the list is painted.
// With --memory it instead runs the whole client (the shell, signed in against
// kovalta-server on this machine with those 500 trips), waits for the painted
// list and prints the process's peak resident memory.
//
//   build/bench/trips_list_server_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   build/bench/trips_list_server_bench --memory
#include "app.h"
#include "core/network/http_api_client.h"
#include "core/platform/qt_facilities.h"
#include "core/services/server_config_service.h"
#include "features/expenses/data/sync/sync_service.h"
#include "session/session_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "shell/trips_screen.h"
#include "features/trips/presentation/screens/my_trips_view.h"
#include "support/local_main_screen.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

constexpr int kTrips = 500;
const QSize kWindow(1280, 720);
const QString kTyped[2] = {QStringLiteral("viaje 1"), QStringLiteral("viaje 12")};

QString tripName(int i) { return QStringLiteral("Viaje %1 a la planta de Querétaro").arg(i); }

QList<Trip> sampleTrips() {
    QList<Trip> trips;
    for (int i = 0; i < kTrips; ++i) {
        TripFields f;
        f.id = QStringLiteral("4f1c2d3e-%1-4a5b-8c7d-9e0f1a2b3c4d").arg(i, 4, 10, QLatin1Char('0'));
        f.nombre = tripName(i);
        f.presupuestoAsignado = 1500 + i * 12.5;
        f.fechaInicio = QDateTime(QDate(2026, 1 + i % 12, 1 + i % 27), QTime(0, 0));
        f.fechaFin = f.fechaInicio.addDays(3);
        f.createdAt = f.updatedAt = QDateTime(QDate(2025, 12, 1), QTime(9, 0));
        f.usuarioId = QStringLiteral("u1");
        f.codigo = QStringLiteral("VIA-2026-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        f.notas = QStringLiteral("350 KM POR TRAYECTO");
        f.estatus = i % 4 == 0 ? TripStatus::cerrado : TripStatus::activo;
        trips << Trip::create(f);
    }
    return trips;
}

// The main screen over local repositories, signed in, loaded once.
struct Screen {
    Screen() : local(&repository) {
        repository.trips = sampleTrips();
        screen = local.open(kWindow);
        view = screen->findChild<MyTripsView*>();
        search = screen->findChild<QLineEdit*>(QStringLiteral("my_trips_search_field"));
    }
    MemoryTripsRepository repository;
    LocalMainScreen local;
    TripsScreen* screen = nullptr;
    MyTripsView* view = nullptr;
    QLineEdit* search = nullptr;
};

// The bare Qt list over the same titles.
struct Reference {
    Reference() {
        for (const auto& t : sampleTrips()) titles << t.nombre();
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        view.setModel(&proxy);
        view.resize(kWindow);
        view.show();
    }
    QStringList titles;
    QStringListModel model;
    QSortFilterProxyModel proxy;
    QListView view;
};

// Made on first use, gone before the application.
std::unique_ptr<Screen> theScreen;
std::unique_ptr<Reference> theReference;
Screen& screen() {
    if (!theScreen) theScreen = std::make_unique<Screen>();
    return *theScreen;
}
Reference& reference() {
    if (!theReference) theReference = std::make_unique<Reference>();
    return *theReference;
}

// What the event loop does before the next frame: posted layout requests,
// then the paint.
void settleAndPaint(QWidget* widget) {
    QCoreApplication::sendPostedEvents();
    widget->repaint();
}

void BM_MyTripsView_AnswerToFrame(benchmark::State& state) {
    auto& s = screen();
    const QList<Trip> trips = s.repository.trips;
    s.search->clear();
    for (auto _ : state) {
        state.PauseTiming();
        s.view->setState(trips, true, std::nullopt);
        settleAndPaint(s.screen);
        state.ResumeTiming();
        s.view->setState(trips, false, std::nullopt);
        settleAndPaint(s.screen);
    }
}
BENCHMARK(BM_MyTripsView_AnswerToFrame)->Unit(benchmark::kMicrosecond);

void BM_BareQListView_AnswerToFrame(benchmark::State& state) {
    auto& r = reference();
    for (auto _ : state) {
        state.PauseTiming();
        r.model.setStringList({});
        settleAndPaint(&r.view);
        state.ResumeTiming();
        r.model.setStringList(r.titles);
        // The view lays its items out on a timer; the frame that shows them comes after that.
        r.view.doItemsLayout();
        settleAndPaint(&r.view);
    }
}
BENCHMARK(BM_BareQListView_AnswerToFrame)->Unit(benchmark::kMicrosecond);

void BM_MyTripsView_TypedCharacter(benchmark::State& state) {
    auto& s = screen();
    int i = 0;
    for (auto _ : state) {
        s.search->setText(kTyped[++i % 2]);
        settleAndPaint(s.screen);
    }
}
BENCHMARK(BM_MyTripsView_TypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_BareQListView_TypedCharacter(benchmark::State& state) {
    auto& r = reference();
    r.model.setStringList(r.titles);
    int i = 0;
    for (auto _ : state) {
        r.proxy.setFilterFixedString(kTyped[++i % 2]);
        r.view.doItemsLayout();
        settleAndPaint(&r.view);
    }
}
BENCHMARK(BM_BareQListView_TypedCharacter)->Unit(benchmark::kMicrosecond);

// The whole client with the trips from the real server; prints the peak memory.
int measureMemory() {
    // Everything the client keeps goes to a folder of its own.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    platform::registerPlatformFacilities();
    ServerProcess server;
    server.start();
    const TestCompany company = server.createCompany(QStringLiteral("Banco de pruebas"));
    const TestAccount user = server.createUser(company, QStringLiteral("colaborador"));
    for (int i = 0; i < kTrips; ++i) {
        const auto answer = server.post(QStringLiteral("/api/v1/trips"), user.token,
                                        QJsonObject{{"nombre", tripName(i)},
                                                    {"presupuesto_asignado", 1500 + i * 12.5},
                                                    {"fecha_inicio", "2026-06-01"},
                                                    {"fecha_fin", "2026-06-04"},
                                                    {"notas", "350 KM POR TRAYECTO"}});
        if (answer.status != 201) return 1;
    }
    runTask(ServerConfigService().setServerUrl(server.baseUrl()));

    KovaltaApp app;
    app.resize(kWindow);
    app.show();
    waitFor([&] { return app.isSessionInitialized(); });
    if (!runTask(app.sessionService()->authenticate(user.email, user.password))) return 1;
    auto* trips = qobject_cast<TripsScreen*>(app.currentScreen());
    if (!trips || !waitFor([&] { return !myTrips(trips).isLoading() && myTrips(trips).trips().size() == kTrips; },
                           std::chrono::seconds(30)))
        return 1;
    app.repaint();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("trips %d, peak resident memory %.1f MB\n", int(myTrips(trips).trips().size()),
                usage.ru_maxrss / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--memory") == 0) return measureMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theScreen.reset();
    theReference.reset();
    return 0;
}
