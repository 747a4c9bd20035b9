// The audit tray with 5,000 trips of 50 people, beside a bare QTreeView over a
// QStandardItemModel holding the same groups (people as parents, their trips
// as children), in the same run. Both group with the same function.
//
//   build/bench/audit_view_bench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true (one line)
//
// FirstFrame: from the data to the first painted frame (the view's loads
// answer at once). SearchKeystroke: one letter typed into an empty search,
// to the next painted frame (every group matching the letter opens).
// Peak memory is the process's maximum resident size, reported as peak_rss_mb.
#include "records/users_repository.h"
#include "session/session_service.h"
#include "core/network/http_api_client.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "features/trips/presentation/screens/audit_trips_view.h"

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTreeView>

#include <memory>

using namespace kovalta;

namespace {

constexpr int kPeople = 50;
constexpr int kTrips = 5000;
const QSize kWindow(1280, 720);
// The single letter typed in the keystroke benchmarks, used by both the audit view and the bare
// tree.
const QString kKeystroke = QStringLiteral("m");

struct DataSet {
    QList<User> people;
    QList<Trip> trips;
};

// Built once and kept const; with no randomness involved, every run sees the same people and
// trips.
const DataSet& dataSet() {
    static const DataSet set = [] {
        DataSet d;
        const char* departments[] = {"Ventas", "Finanzas y Contabilidad", "Operaciones", "Sistemas", "Dirección"};
        const char* cities[] = {"Monterrey", "Guadalajara", "Puebla",  "León",
                                "Querétaro", "Mérida",      "Tijuana", "Oaxaca"};
        for (int p = 0; p < kPeople; ++p) {
            UserFields u;
            u.id = QStringLiteral("usuario-%1").arg(p, 3, 10, QLatin1Char('0'));
            u.nombre = QStringLiteral("Persona %1 Apellido%2").arg(p).arg(p % 7);
            u.email = QStringLiteral("persona%1@zelvante.mx").arg(p);
            u.departamento = QString::fromUtf8(departments[p % 5]);
            // Every tenth person (0, 10, 20, 30, 40) is a contador, so 5 of the 50.
            u.rol = p % 10 == 0 ? UserRole::contador : UserRole::colaborador;
            d.people << User::create(u);
        }
        for (int i = 0; i < kTrips; ++i) {
            TripFields t;
            t.id = QStringLiteral("viaje-%1").arg(i, 5, 10, QLatin1Char('0'));
            t.nombre = QStringLiteral("Visita a %1 %2").arg(QString::fromUtf8(cities[i % 8])).arg(i);
            t.codigo = QStringLiteral("VIA-2026-%1").arg(i, 6, 10, QLatin1Char('0'));
            // Every third trip carries notes, with 97 distinct client numbers repeating.
            t.notas = i % 3 == 0
                          ? std::optional<QString>(QStringLiteral("Cliente %1, revisión de contrato").arg(i % 97))
                          : std::nullopt;
            // Budgets range from 1,000 to 10,750 in steps of 250: i % 40 is 0 to 39, and 39 × 250
            // + 1,000 = 10,750.
            t.presupuestoAsignado = 1000 + (i % 40) * 250;
            // Start dates cycle over 300 days from 1 January 2026, and each trip ends three days
            // after it starts.
            t.fechaInicio = QDateTime(QDate(2026, 1, 1).addDays(i % 300), QTime(0, 0));
            t.fechaFin = t.fechaInicio.addDays(3);
            t.createdAt = t.updatedAt = t.fechaInicio;
            // The owner is (i × 7) % 50. Because 7 and 50 share no factor, each run of 50
            // consecutive trips covers all 50 people, so each person owns exactly 100 trips.
            t.usuarioId = d.people[(i * 7) % kPeople].id();
            // Seven in every ten trips are active (i % 10 from 0 to 6); the rest are closed.
            t.estatus = i % 10 < 7 ? TripStatus::activo : TripStatus::cerrado;
            d.trips << Trip::create(t);
        }
        return d;
    }();
    return set;
}

// getTrips ignores its argument and returns a copy of all 5,000 trips. The other calls finish
// without awaiting anything, returning an empty result, nothing, or the trip they were given.
class ListedTrips : public TripsRepository {
public:
    QCoro::Task<QList<Trip>> getTrips(std::optional<QString>) override {
        QList<Trip> copy = dataSet().trips;
        co_return copy;
    }
    QCoro::Task<std::optional<Trip>> getTripById(QString) override { co_return std::nullopt; }
    QCoro::Task<Trip> createTripAndReturn(Trip t) override { co_return t; }
    QCoro::Task<> updateTrip(Trip) override { co_return; }
    QCoro::Task<> deleteTrip(QString) override { co_return; }
    QCoro::Task<int> getExpensesCountForTrip(QString) override { co_return 0; }
};

// getUsers returns all 50 people whatever its flag. authenticate and validatePassword always fail,
// and the remaining calls return nothing.
class ListedUsers : public UsersRepository {
public:
    QCoro::Task<std::optional<User>> authenticate(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return false; }
    QCoro::Task<QList<User>> getUsers(bool) override {
        QList<User> copy = dataSet().people;
        co_return copy;
    }
    QCoro::Task<std::optional<User>> getUserById(QString) override { co_return std::nullopt; }
    QCoro::Task<> createUser(User) override { co_return; }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

// Members are built in declaration order, so the users repository and the client exist before the
// session that takes their addresses.
struct Sources {
    ListedTrips trips;
    ListedUsers users;
    HttpApiClient client;
    SessionService session{&users, &client};
};

// Built on first use and kept for the whole process, so every audit view run shares the same
// repositories and session.
Sources& sources() {
    static Sources s;
    return s;
}

// The view is sized to the fixed window and shown, so grab lays it out and paints it at 1280×720.
std::unique_ptr<AuditTripsView> newAuditView() {
    auto view =
        std::make_unique<AuditTripsView>(&sources().trips, &sources().users, &sources().session, nullptr, nullptr);
    view->resize(kWindow);
    view->show();
    return view;
}

// The reference: the same grouping into a plain two-level item model.
void fillBare(QStandardItemModel& model, const QString& query) {
    const QList<AuditUserGroup> groups =
        groupAuditTrips(dataSet().trips, auditUsersMap(dataSet().trips, dataSet().people, std::nullopt),
                        AuditStatusFilter::activeOnly, query);
    model.clear();
    for (const AuditUserGroup& g : groups) {
        auto* owner = new QStandardItem(QStringLiteral("%1 (%2)").arg(g.user.nombre()).arg(g.activeTrips.size()));
        for (const Trip& t : g.allTrips) owner->appendRow(new QStandardItem(t.nombre()));
        model.appendRow(owner);
    }
}

// The view is declared after the model, so it is destroyed first and never holds a model that has
// already been deleted.
struct BareTree {
    QStandardItemModel model;
    QTreeView view;
    BareTree() {
        view.setHeaderHidden(true);
        view.setModel(&model);
        view.resize(kWindow);
        view.show();
    }
};

// Each iteration times building the view through its first grab. The teardown is paused out of the
// timing.
void BM_FirstFrame_AuditView(benchmark::State& state) {
    for (auto _ : state) {
        auto view = newAuditView();
        // grab forces layout and paint of the whole widget; DoNotOptimize keeps the resulting
        // pixmap from being discarded as unused.
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_FirstFrame_BareTreeView(benchmark::State& state) {
    for (auto _ : state) {
        auto bare = std::make_unique<BareTree>();
        fillBare(bare->model, {});
        benchmark::DoNotOptimize(bare->view.grab());
        state.PauseTiming();
        bare.reset();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_SearchKeystroke_AuditView(benchmark::State& state) {
    // The view is built once outside the loop, and the grab below pays for its first load and
    // paint, so only the keystroke is timed.
    auto view = newAuditView();
    auto* search = view->findChild<QLineEdit*>(QStringLiteral("audit_search_field"));
    view->grab();
    for (auto _ : state) {
        search->setText(kKeystroke);
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        // Clearing the search and repainting are paused, so every iteration starts again from an
        // empty search.
        search->clear();
        view->grab();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

void BM_SearchKeystroke_BareTreeView(benchmark::State& state) {
    BareTree bare;
    fillBare(bare.model, {});
    bare.view.grab();
    for (auto _ : state) {
        // Regroups with the letter as the query and then opens every group, matching what the
        // audit view shows after a keystroke.
        fillBare(bare.model, kKeystroke);
        bare.view.expandAll();
        benchmark::DoNotOptimize(bare.view.grab());
        state.PauseTiming();
        fillBare(bare.model, {});
        bare.view.grab();
        state.ResumeTiming();
    }
    bench::reportPeakMemory(state);
}

BENCHMARK(BM_FirstFrame_AuditView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_BareTreeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke_AuditView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchKeystroke_BareTreeView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The data set is built before any benchmark runs, so its construction cost stays out of the
    // timings.
    return bench::runWidgetBenchmarks(argc, argv, [] { dataSet(); });
}
