// The trip detail screen with a trip of 1,000 expenses, beside a bare
// QListView over a QStringListModel holding the same 1,000 rows (supplier and
// amount), in the same run.
//
//   build/bench/trip_detail_bench --benchmark_repetitions=10
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true (one line)
//
// FirstFrame: from the data to the first painted frame of the whole screen
// (the repository answers at once). SearchKeystroke: one letter typed into the
// empty search, to the next painted frame of the expenses card, the part of
// the window that changes (the bare view filters through a
// QSortFilterProxyModel). PageChange: the next page, likewise (the bare view
// scrolls down by as many rows). PageSizeAll: "Todos" chosen, likewise,
// beside the bare view's first frame. Posted events (layouts, the deletion of
// replaced tiles) are delivered between runs, as the event loop would.
#include "core/network/http_api_client.h"
#include "records/users_repository.h"
#include "session/session_service.h"
#include "features/expenses/data/repositories/expenses_repository.h"
#include "features/expenses/domain/services/receipt_file_service.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/presentation/screens/trip_detail_screen.h"
#include "features/expenses/presentation/widgets/trip_expenses_card.h"

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <memory>

using namespace kovalta;

namespace {

constexpr int kExpenses = 1000;
const QSize kWindow(1280, 720);
// Typed into the empty search. In the bare view's case-insensitive filter it keeps only the rows
// whose supplier is "Hotel Fiesta Inn" (i % 8 == 0), so 125 of the 1,000 rows.
const QString kKeystroke = QStringLiteral("h");

// Built once, on the first call, through a static initialised by a lambda. The span from
// 2026-01-01 to 2036-01-01 covers every expense date below, which runs at most 299 days past the
// start.
const Trip& benchTrip() {
    static const Trip trip = [] {
        TripFields t;
        t.id = QStringLiteral("viaje-bench");
        t.nombre = QStringLiteral("Gira comercial Norte");
        t.presupuestoAsignado = 250000;
        t.fechaInicio = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        t.fechaFin = QDateTime(QDate(2036, 1, 1), QTime(0, 0));
        t.createdAt = t.updatedAt = t.fechaInicio;
        t.usuarioId = QStringLiteral("usuario-1");
        t.codigo = QStringLiteral("VIA-2026-000042");
        return Trip::create(t);
    }();
    return trip;
}

// Built once and shared by every benchmark and by bareRows, so the screen and the bare view always
// show the same 1,000 records.
const QList<Expense>& benchExpenses() {
    static const QList<Expense> list = [] {
        // Supplier and category are read at the same index i % 8, so each supplier always comes
        // with the same category.
        const char* suppliers[] = {
            "Hotel Fiesta Inn",  "Gasolinera Pemex", "Restaurante El Mirador", "Uber", "Taxi Aeropuerto", "OXXO",
            "Casetas Autopista", "Cafetería Central"};
        const char* categories[] = {"Hospedaje",  "Combustible", "Alimentos",  "Transporte",
                                    "Transporte", "Otros",       "Transporte", "Alimentos"};
        QList<Expense> out;
        for (int i = 0; i < kExpenses; ++i) {
            ExpenseFields f;
            // Padded to four digits, so 7 gives "gasto-0007" and the ids sort in creation order.
            f.id = QStringLiteral("gasto-%1").arg(i, 4, 10, QLatin1Char('0'));
            f.viajeId = benchTrip().id();
            // Amounts run from 120.5 to 4119.5. For example, i = 200 gives 7400 % 4000 = 3400, so
            // the amount is 3520.5.
            f.monto = 120 + (i * 37) % 4000 + 0.5;
            // Dates cycle over 300 days, so each day carries three or four expenses.
            f.fecha = QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(0, 0));
            // The index is appended so every supplier text is distinct, for example "Uber 3".
            f.proveedor = QStringLiteral("%1 %2").arg(QString::fromUtf8(suppliers[i % 8])).arg(i);
            f.categoria = QString::fromUtf8(categories[i % 8]);
            // One expense in three has a description, one in two a PDF path and one in four an XML
            // path. Any index divisible by 4 is also even, so every expense with an XML also has a
            // PDF.
            if (i % 3 == 0) f.descripcion = QStringLiteral("Consumo con cliente %1").arg(i % 97);
            if (i % 2 == 0)
                f.rutaArchivoPdf = QStringLiteral("/api/v1/files/%1/factura.pdf").arg(i, 32, 16, QLatin1Char('0'));
            if (i % 4 == 0)
                f.rutaArchivoXml = QStringLiteral("/api/v1/files/%1/cfdi.xml").arg(i + 1, 32, 16, QLatin1Char('0'));
            f.createdAt = f.updatedAt = f.fecha;
            out << Expense::create(f);
        }
        return out;
    }();
    return list;
}

// Gives one line per expense with the amount to two decimals. For i = 0 the line is "Hotel Fiesta
// Inn 0  $120.50".
QStringList bareRows() {
    QStringList rows;
    for (const Expense& e : benchExpenses())
        rows << e.proveedor() + QStringLiteral("  $") + QString::number(e.monto(), 'f', 2);
    return rows;
}

// Every load gets the full list at once. Writes succeed and change nothing, so repeated runs keep
// seeing the same 1,000 expenses.
class ListedExpenses : public ExpensesRepository {
public:
    QCoro::Task<QList<Expense>> getExpensesForTrip(QString) override {
        // Each call hands back its own QList. A change made by the screen detaches it from the
        // shared static list.
        QList<Expense> copy = benchExpenses();
        co_return copy;
    }
    QCoro::Task<ChangeResult> createExpense(Expense, LocalReceipts) override { co_return ChangeResult{}; }
    QCoro::Task<SavedExpense> updateExpense(Expense e, LocalReceipts) override { co_return SavedExpense{.expense = e}; }
    QCoro::Task<ChangeResult> deleteExpense(QString, QString) override { co_return ChangeResult{}; }
    QCoro::Task<std::optional<Expense>> getExpenseByUuid(QString) override { co_return std::nullopt; }
};

// Empty answers for everything. This repository is only needed to build the screen.
class NoTrips : public TripsRepository {
public:
    QCoro::Task<QList<Trip>> getTrips(std::optional<QString>) override { co_return QList<Trip>{}; }
    QCoro::Task<std::optional<Trip>> getTripById(QString) override { co_return std::nullopt; }
    QCoro::Task<Trip> createTripAndReturn(Trip t) override { co_return t; }
    QCoro::Task<> updateTrip(Trip) override { co_return; }
    QCoro::Task<> deleteTrip(QString) override { co_return; }
    QCoro::Task<int> getExpensesCountForTrip(QString) override { co_return 0; }
};

// Only needed so that a SessionService can be built. It never authenticates anyone.
class NoUsers : public UsersRepository {
public:
    QCoro::Task<std::optional<User>> authenticate(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return false; }
    QCoro::Task<QList<User>> getUsers(bool) override { co_return QList<User>{}; }
    QCoro::Task<std::optional<User>> getUserById(QString) override { co_return std::nullopt; }
    QCoro::Task<> createUser(User) override { co_return; }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

struct Sources {
    ListedExpenses expenses;
    NoTrips trips;
    NoUsers users;
    HttpApiClient client;
    // Declared after users and client because it takes their addresses when it is initialised.
    // Moving it above them would hand it unbuilt members.
    SessionService session{&users, &client};
    ReceiptFileService files;
};

Sources& sources() {
    // One set for the whole run, so the sources outlive every screen made from them.
    static Sources s;
    return s;
}

// What the event loop would have done by the next frame: layouts, and the
// deletion of the tiles a rebuild let go.
void flushEvents() {
    // Delivers every posted event except deferred deletions, which this call leaves alone.
    QCoreApplication::sendPostedEvents();
    // Deferred deletions only run when asked for by type. Without this call the replaced tiles
    // would pile up across iterations.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<TripDetailScreen> newScreen() {
    auto screen = std::make_unique<TripDetailScreen>(benchTrip(), &sources().trips, &sources().session,
                                                     &sources().expenses, &sources().files);
    // The screen is sized before it is shown, so its first layout already happens at the window
    // size.
    screen->resize(kWindow);
    screen->show();
    return screen;
}

// Members are destroyed in reverse order: the view first, then the filter, then the model. Each is
// gone before anything it points to.
struct BareList {
    QStringListModel model;
    QSortFilterProxyModel filter;
    QListView view;
    BareList() {
        filter.setSourceModel(&model);
        filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
        view.setModel(&filter);
        view.resize(kWindow);
        view.show();
    }
};

void BM_FirstFrame_TripDetail(benchmark::State& state) {
    for (auto _ : state) {
        auto screen = newScreen();
        // grab() renders the widget into a pixmap, which forces layout and painting. DoNotOptimize
        // keeps the result from being discarded.
        benchmark::DoNotOptimize(screen->grab());
        state.PauseTiming();
        // Teardown and the posted deletions happen outside the timing, so each iteration starts
        // with no screen alive.
        screen.reset();
        flushEvents();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_FirstFrame_BareListView(benchmark::State& state) {
    // The rows are built once, outside the loop, so only filling the model and the first paint are
    // timed.
    const QStringList rows = bareRows();
    for (auto _ : state) {
        auto bare = std::make_unique<BareList>();
        bare->model.setStringList(rows);
        benchmark::DoNotOptimize(bare->view.grab());
        state.PauseTiming();
        bare.reset();
        flushEvents();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_SearchKeystroke_TripDetail(benchmark::State& state) {
    auto screen = newScreen();
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("expense_search_field"));
    auto* card = screen->expensesCard();
    // The first paint and the posted events are settled before the loop, so the first timed
    // keystroke doesn't also pay for them.
    screen->grab();
    flushEvents();
    for (auto _ : state) {
        search->setText(kKeystroke);
        benchmark::DoNotOptimize(card->grab());
        state.PauseTiming();
        // Clearing and repainting the search happen outside the timing, so every iteration types
        // into an empty field.
        search->clear();
        screen->grab();
        flushEvents();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_SearchKeystroke_BareListView(benchmark::State& state) {
    BareList bare;
    bare.model.setStringList(bareRows());
    bare.view.grab();
    for (auto _ : state) {
        bare.filter.setFilterFixedString(kKeystroke);
        benchmark::DoNotOptimize(bare.view.grab());
        state.PauseTiming();
        // An empty fixed string drops the filter and brings all 1,000 rows back.
        bare.filter.setFilterFixedString({});
        bare.view.grab();
        flushEvents();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_PageChange_TripDetail(benchmark::State& state) {
    auto screen = newScreen();
    auto* next = screen->findChild<QAbstractButton*>(QStringLiteral("pagination_next_page"));
    auto* first = screen->findChild<QAbstractButton*>(QStringLiteral("pagination_first_page"));
    auto* card = screen->expensesCard();
    screen->grab();
    flushEvents();
    for (auto _ : state) {
        next->click();
        benchmark::DoNotOptimize(card->grab());
        state.PauseTiming();
        // Going back to the first page happens outside the timing, so each iteration times the
        // same move from page one.
        first->click();
        screen->grab();
        flushEvents();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_PageChange_BareListView(benchmark::State& state) {
    BareList bare;
    bare.model.setStringList(bareRows());
    bare.view.grab();
    for (auto _ : state) {
        // Puts row 10, the eleventh row, at the top of the view.
        bare.view.scrollTo(bare.filter.index(10, 0), QAbstractItemView::PositionAtTop);
        benchmark::DoNotOptimize(bare.view.grab());
        state.PauseTiming();
        bare.view.scrollToTop();
        bare.view.grab();
        flushEvents();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_PageSizeAll_TripDetail(benchmark::State& state) {
    auto screen = newScreen();
    auto* sizes = screen->findChild<QComboBox*>(QStringLiteral("pagination_page_size"));
    auto* card = screen->expensesCard();
    screen->grab();
    flushEvents();
    int built = 0;
    for (auto _ : state) {
        // Emitting activated directly runs the screen's handler for index 3 without changing the
        // index the combo box shows.
        Q_EMIT sizes->activated(3);
        benchmark::DoNotOptimize(card->grab());
        state.PauseTiming();
        // Read while timing is paused, after the timed rebuild and before switching back. Only the
        // last iteration's count is kept.
        built = card->builtTileCount();
        // Index 0 restores the first page size outside the timing, so the next iteration again
        // rebuilds from that size.
        Q_EMIT sizes->activated(0);
        screen->grab();
        flushEvents();
        state.ResumeTiming();
    }
    state.counters["tiles_built"] = built;
    bench::reportPeakMemory(state);
}

// No fixed iteration count, so the library chooses how many runs each benchmark gets.
BENCHMARK(BM_FirstFrame_TripDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_BareListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke_TripDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke_BareListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageChange_TripDetail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageChange_BareListView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageSizeAll_TripDetail)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The lambda builds the shared expense list, so that construction is done by the time the list
    // is used.
    return bench::runWidgetBenchmarks(argc, argv, [] { benchExpenses(); });
}
