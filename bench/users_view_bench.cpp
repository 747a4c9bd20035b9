// The users section with 2,000 users, beside a bare QListView over a
// QSortFilterProxyModel holding the same rows (name and e-mail), in the same
// run and the same window size (offscreen):
//   - data to frame: the users arrive (loading -> loaded) and the view is painted;
//   - typed character: the search text gains or loses one character and the view is painted.
//
//   build/bench/users_view_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "core/network/http_api_client.h"
#include "records/users_repository.h"
#include "session/session_service.h"
#include "features/auth/presentation/screens/users_management_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <memory>

using namespace kovalta;

namespace {

constexpr int kUsers = 2000;
const QSize kWindow(1280, 720);
const QString kTyped[2] = {QStringLiteral("usuaria 1"), QStringLiteral("usuaria 12")};

QList<User> sampleUsers() {
    static const UserRole::Value kRoles[] = {UserRole::colaborador, UserRole::colaborador, UserRole::contador,
                                             UserRole::administrador};
    QList<User> users;
    for (int i = 0; i < kUsers; ++i) {
        UserFields f;
        f.id = QStringLiteral("9a8b7c6d-%1-4e5f-8a9b-0c1d2e3f4a5b").arg(i, 4, 10, QLatin1Char('0'));
        f.nombre = QStringLiteral("Usuaria %1 Hernández Luna").arg(i);
        f.email = QStringLiteral("usuaria.%1@bajio.example").arg(i);
        f.rol = kRoles[i % 4];
        f.activo = i % 7 != 0;
        f.empresaId = QStringLiteral("e1");
        users << User::create(f);
    }
    return users;
}

// Answers the list at once, as a server answer that has just arrived.
class ListedUsers : public UsersRepository {
public:
    QList<User> list = sampleUsers();
    QCoro::Task<std::optional<User>> authenticate(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return false; }
    QCoro::Task<QList<User>> getUsers(bool) override { co_return QList<User>(list); }
    QCoro::Task<std::optional<User>> getUserById(QString) override { co_return std::nullopt; }
    QCoro::Task<> createUser(User) override { co_return; }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

struct Screen {
    Screen() {
        view = std::make_unique<UsersManagementView>(&users, &session);
        view->resize(kWindow);
        view->show();
        QApplication::processEvents();
        search = view->findChild<QLineEdit*>(QStringLiteral("users_search_field"));
    }
    HttpApiClient api;
    ListedUsers users;
    SessionService session{&users, &api};
    std::unique_ptr<UsersManagementView> view;
    QLineEdit* search = nullptr;
};

struct Reference {
    Reference() {
        for (const User& u : sampleUsers()) rows << u.nombre() + QStringLiteral(" · ") + u.email();
        proxy.setSourceModel(&model);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        view.setModel(&proxy);
        view.resize(kWindow);
        view.show();
    }
    QStringList rows;
    QStringListModel model;
    QSortFilterProxyModel proxy;
    QListView view;
};

Screen& screen() {
    static Screen s;
    return s;
}
Reference& reference() {
    static Reference r;
    return r;
}

void BM_UsersView_DataToFrame(benchmark::State& state) {
    auto& s = screen();
    s.search->clear();
    for (auto _ : state) {
        // The load answers synchronously here, so this is the arrival of the data up to the painted list.
        s.view->refresh();
        s.view->repaint();
    }
    if (s.view->filteredUsers().size() != kUsers) state.SkipWithError("the list was not loaded");
}
BENCHMARK(BM_UsersView_DataToFrame)->Unit(benchmark::kMicrosecond);

void BM_BareQListView_DataToFrame(benchmark::State& state) {
    auto& r = reference();
    for (auto _ : state) {
        state.PauseTiming();
        r.model.setStringList({});
        r.view.repaint();
        state.ResumeTiming();
        r.model.setStringList(r.rows);
        r.view.doItemsLayout();  // the layout QListView would otherwise put off until later
        r.view.repaint();
    }
}
BENCHMARK(BM_BareQListView_DataToFrame)->Unit(benchmark::kMicrosecond);

void BM_UsersView_TypedCharacter(benchmark::State& state) {
    auto& s = screen();
    s.view->refresh();
    int i = 0;
    for (auto _ : state) {
        s.search->setText(kTyped[++i % 2]);
        s.view->repaint();
    }
}
BENCHMARK(BM_UsersView_TypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_BareQListView_TypedCharacter(benchmark::State& state) {
    auto& r = reference();
    r.model.setStringList(r.rows);
    int i = 0;
    for (auto _ : state) {
        r.proxy.setFilterFixedString(kTyped[++i % 2]);
        r.view.doItemsLayout();
        r.view.repaint();
    }
}
BENCHMARK(BM_BareQListView_TypedCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
