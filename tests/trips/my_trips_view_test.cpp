// The my trips view: search, filter and its texts, layout breakpoints, the
// empty state, the offline list and the order of overlapping loads.
#include "core/common/change_notifier.h"
#include "features/trips/presentation/screens/my_trips_view.h"
#include "features/trips/presentation/widgets/trip_card.h"
#include "features/trips/presentation/widgets/trip_list_view.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/local_main_screen.h"
#include "support/sample_records.h"
#include "support/scripted_server.h"
#include "trips/main_screen_harness.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QCoroSignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Builds a trip from sampleTrip with owner "u1" and the given status, then replaces only the name,
// code and notes. Every other field, such as budget and dates, keeps the sample's value.
// Trip::create rebuilds the trip from the edited fields.
Trip trip(const QString& id, const QString& nombre, TripStatus estatus = TripStatus::activo,
          std::optional<QString> codigo = std::nullopt, std::optional<QString> notas = std::nullopt) {
    TripFields f = sampleTrip(id, "u1", estatus).fields();
    f.nombre = nombre;
    f.codigo = std::move(codigo);
    f.notas = std::move(notas);
    return Trip::create(f);
}

// Keeps list order, so EXPECT_EQ on the result checks the order of the trips as well as which
// trips are present.
QStringList names(const QList<Trip>& trips) {
    QStringList out;
    for (const auto& t : trips) out << t.nombre();
    return out;
}

struct SearchCase {
    const char* name;
    const char* query;
    // The names filterTrips is expected to put in each output list, in the input's order.
    QStringList active, closed;
};

class TripSearch : public ::testing::TestWithParam<SearchCase> {};

// The three trips cover name, code and notes: "a" is active with a code and notes, "b" is closed
// with a code, and "c" is active with neither. filterTrips writes the matches into the two lists
// by status, so one query is checked against both lists at once.
TEST_P(TripSearch, MatchesNameCodeAndNotesWithoutRegardToCase) {
    const QList<Trip> trips = {
        trip("a", "Instalación en Querétaro", TripStatus::activo, "VIA-2026-000001", "350 KM por trayecto"),
        trip("b", "Visita a cliente León", TripStatus::cerrado, "VIA-2026-000002"),
        trip("c", "Feria de Guadalajara", TripStatus::activo),  // no code, no notes
    };
    QList<Trip> active, closed;
    // For example, "km POR" matches only the notes "350 KM por trayecto" once case is ignored, so
    // "a" lands in active and closed stays empty.
    MyTripsView::filterTrips(trips, GetParam().query, active, closed);
    EXPECT_EQ(names(active), GetParam().active);
    EXPECT_EQ(names(closed), GetParam().closed);
}

// The lambda turns each case's name into the test name's suffix. gtest accepts only letters,
// digits and underscores there, which is why the names use underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TripSearch,
    ::testing::Values(SearchCase{"empty_keeps_all_in_order",
                                 "",
                                 {"Instalación en Querétaro", "Feria de Guadalajara"},
                                 {"Visita a cliente León"}},
                      SearchCase{"name_any_case", "QUERÉTARO", {"Instalación en Querétaro"}, {}},
                      SearchCase{"code", "via-2026-000002", {}, {"Visita a cliente León"}},
                      SearchCase{"notes", "km POR", {"Instalación en Querétaro"}, {}},
                      SearchCase{"no_code_or_notes_matches_name_only", "guadalajara", {"Feria de Guadalajara"}, {}},
                      SearchCase{"nothing", "Monterrey", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    // Going by the expected texts, 0 selects active trips, 1 selects all and 2 selects closed
    // ones.
    int filter;
    const char* query;
    // Whether any trip exists under active and under closed, as the view would know after
    // filtering.
    bool anyActive, anyClosed;
    const char* text;
};

class NoMatchTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(NoMatchTexts, SayWhyTheListIsEmpty) {
    const auto& p = GetParam();
    // The text depends on whether the filtered list is empty and whether a query is set. For
    // example, filter 0 with anyActive false gives "No tienes…" when the query is empty and "No se
    // encontraron…" when it is "x". With no trips at all, filter 1 quotes the query itself. A
    // non-empty list gives an empty text.
    EXPECT_EQ(MyTripsView::noMatchText(p.filter, p.query, p.anyActive, p.anyClosed), QString::fromUtf8(p.text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoMatchTexts,
    ::testing::Values(TextCase{"active_none", 0, "", false, true, "No tienes viajes activos actualmente."},
                      TextCase{"active_none_searching", 0, "x", false, true,
                               "No se encontraron viajes activos que coincidan con la búsqueda."},
                      TextCase{"closed_none", 2, "", true, false, "No tienes viajes cerrados o concluidos."},
                      TextCase{"closed_none_searching", 2, "x", true, false,
                               "No se encontraron viajes cerrados que coincidan con la búsqueda."},
                      TextCase{"all_none_searching", 1, "Monterrey", false, false,
                               "No se encontraron viajes que coincidan con \"Monterrey\"."},
                      TextCase{"active_shown", 0, "", true, false, ""}, TextCase{"all_shown", 1, "", false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The main screen over local repositories, opened at a size.
struct LocalScreen : LocalMainScreen {
    // The screen opens at once, at 1280×720 unless a size is given, so view() can find the view
    // right after construction.
    explicit LocalScreen(TripsRepository* repository, QSize size = {1280, 720}) : LocalMainScreen(repository) {
        open(size);
    }
    MyTripsView* view() { return screen->findChild<MyTripsView*>(); }
};

// Six trips are enough to fill the list, so a vertical scroll bar can appear and change the
// viewport width while the screen is resized.
TEST(MyTripsLayout, AListUpToEightHundredPixelsAndAGridAboveThat) {
    FakePlatform platform;
    MemoryTripsRepository repo;
    for (int i = 0; i < 6; ++i) repo.trips << trip(QString::number(i), "Viaje " + QString::number(i));
    LocalScreen s(&repo);
    auto* list = s.view()->list();
    ASSERT_TRUE(list->isVisible());
    // The list's viewport width is reached by resizing the whole screen, so the screen's width is
    // changed by the difference that is still missing.
    auto widthFor = [&](int listWidth) {
        // A scroll bar that comes or goes changes the width again: adjust until it holds.
        EXPECT_TRUE(waitFor([&] {
            if (list->viewport()->width() != listWidth)
                s.screen->resize(s.screen->width() + listWidth - list->viewport()->width(), 720);
            return list->viewport()->width() == listWidth;
        })) << list->viewport()->width();
    };
    // Exactly 800 is still list mode: one full-width card per row.
    widthFor(800);
    EXPECT_FALSE(list->isGrid());
    const QRect first = list->cardFor("0")->geometry(), second = list->cardFor("1")->geometry();
    EXPECT_EQ(first.width(), 800);
    // QRect::bottom() is top + height − 1, so the next card starts one pixel later plus the list
    // gap.
    EXPECT_EQ(second.top(), first.bottom() + 1 + TripListView::kListGap);

    // One pixel more switches the list to a grid.
    widthFor(801);
    EXPECT_TRUE(list->isGrid());
    EXPECT_EQ(list->columnCount(), 2);
    // In grid mode cards take the fixed tile height, and two cards share a row.
    EXPECT_EQ(list->cardFor("0")->height(), TripListView::kTileHeight);
    EXPECT_EQ(list->cardFor("1")->geometry().top(), list->cardFor("0")->geometry().top()) << "side by side";
    EXPECT_LE(list->cardFor("0")->width(), TripListView::kMaxColumnWidth);

    widthFor(1240);
    // Going by the message, columns may be at most 460 wide. Half of 1240 is 620, which is over
    // that, so a third column is needed.
    EXPECT_EQ(list->columnCount(), 3) << "no column wider than 460";
}

// An empty repository shows the empty state in place of the list, and the search field is hidden
// with it.
TEST(MyTripsLayout, WithNoTripsAtAllShowsTheEmptyStateWithoutSearchBar) {
    FakePlatform platform;
    MemoryTripsRepository repo;
    LocalScreen s(&repo);
    EXPECT_TRUE(findWidget(s.screen.get(), "my_trips_empty_state")->isVisible());
    EXPECT_FALSE(findWidget(s.screen.get(), "my_trips_search_field")->isVisible());
    auto* action = find<QAbstractButton>(s.screen.get(), "empty_state_action_button");
    EXPECT_EQ(action->text(), "Crear primer viaje");
    // Every control on the screen must carry an accessible name.
    EXPECT_THAT(unnamedControls(s.screen.get()), IsEmpty());
}

TEST(MyTripsLayout, FilterAndSearchShowTheirTextsWhileTheBarStays) {
    FakePlatform platform;
    MemoryTripsRepository repo;
    // A single closed trip, so the active filter is empty while the "all" filter is not.
    repo.trips = {trip("c1", "Cierre de obra", TripStatus::cerrado, "VIA-2026-000009")};
    LocalScreen s(&repo);
    auto* screen = s.screen.get();
    auto* text = find<QLabel>(screen, "my_trips_no_match_text");
    click(screen, "my_trips_filter_active");
    EXPECT_EQ(s.view()->statusFilter(), 0);
    // The no-match text takes the list's place, but the search bar stays visible so the filter can
    // still be changed.
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), "No tienes viajes activos actualmente.");
    EXPECT_TRUE(findWidget(screen, "my_trips_search_field")->isVisible());

    click(screen, "my_trips_filter_all");
    auto* search = find<QLineEdit>(screen, "my_trips_search_field");
    // The spaces around the query are not in the expected message, so the query is trimmed before
    // it is quoted.
    typeText(search, "  Monterrey ");
    EXPECT_EQ(text->text(), "No se encontraron viajes que coincidan con \"Monterrey\".");
    search->clear();
    // A part of the code in lower case matches "VIA-2026-000009", so the card shows and the text
    // hides.
    typeText(search, "via-2026");
    EXPECT_FALSE(text->isVisible());
    auto* card = s.view()->list()->cardFor("c1");
    ASSERT_NE(card, nullptr);
    // The budget and the dates are not set by trip(), so they come from sampleTrip's values.
    EXPECT_EQ(card->accessibleDescription(),
              "🔒 Cerrado • Código: VIA-2026-000009 • Presupuesto: $5,000.00 MXN • 2026-06-01 al 2026-06-05");
    // The painted second line starts with the same status and code as the accessible description.
    EXPECT_TRUE(card->paintedLines().at(1).startsWith("🔒 Cerrado • Código: VIA-2026-000009"))
        << card->paintedLines().join("|").toStdString();
    // Closed trips get no close action, so that button is hidden.
    EXPECT_EQ(tryFindWidget(screen, "close_trip_button_c1")->isVisible(), false) << "a closed card has no actions";
    EXPECT_EQ(card->accessibleName(), "Cierre de obra");
}

// The placeholder gets shorter when the screen is 600 wide instead of 1000.
TEST(MyTripsLayout, TheSearchHintFollowsTheBarWidth) {
    FakePlatform platform;
    MemoryTripsRepository repo;
    repo.trips = {trip("a", "Uno")};
    LocalScreen s(&repo, {1000, 700});
    auto* search = find<QLineEdit>(s.screen.get(), "my_trips_search_field");
    EXPECT_EQ(search->placeholderText(), "Buscar por nombre de viaje o notas...");
    s.screen->resize(600, 700);
    EXPECT_EQ(search->placeholderText(), "Buscar en mis viajes...");
}

// A server whose first trips request waits until the test lets it answer.
class GatedTripsServer {
public:
    // The responder runs on the server's side and may block. Only the first request waits at the
    // gate; any later one is answered at once. Each answer holds one active trip: request 1 gets
    // id "t1" named "Lista vieja", and request 2 gets "t2" named "Lista nueva".
    GatedTripsServer() {
        server.setResponder([this](const ReceivedRequest&) {
            int n;
            {
                std::unique_lock lock(mutex);
                // The count is raised under the lock, so requests are numbered in the order they
                // arrive.
                n = ++count;
                // The predicate makes the wait end only once gateOpen is true, even after a
                // spurious wake-up or when open() ran before the wait began.
                if (n == 1) opened.wait(lock, [this] { return gateOpen; });
            }
            const char* nombre = n == 1 ? "Lista vieja" : "Lista nueva";
            const QJsonObject t{{"id", QString("t%1").arg(n)},
                                {"nombre", nombre},
                                {"presupuesto_asignado", 100},
                                {"fecha_inicio", "2026-06-01"},
                                {"fecha_fin", "2026-06-02"},
                                {"usuario_id", "u1"},
                                {"estatus", "activo"},
                                {"created_at", "2026-05-01T00:00:00Z"},
                                {"updated_at", "2026-05-01T00:00:00Z"}};
            return ScriptedAnswer::json(200, QJsonDocument(QJsonArray{t}).toJson());
        });
    }
    // The destructor body runs before any member is destroyed, so a responder still waiting is
    // released before the server goes.
    ~GatedTripsServer() { open(); }
    // The flag is set under the mutex before notifying, so the waiter's predicate sees it when it
    // wakes.
    void open() {
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        opened.notify_all();
    }
    std::mutex mutex;
    std::condition_variable opened;
    bool gateOpen = false;
    int count = 0;
    ScriptedServer server;
};

// Counts the answers the real repository has given.
class CountingTripsRepository : public MemoryTripsRepository {
public:
    // Every other member stays MemoryTripsRepository's own. Only getTrips is forwarded to the
    // inner repository.
    explicit CountingTripsRepository(TripsRepository* inner) : _inner(inner) {}
    int answered = 0;
    QCoro::Task<QList<Trip>> getTrips(std::optional<QString> id) override {
        auto list = co_await _inner->getTrips(id);
        // The count rises only after the inner call has finished, so it counts answers, not loads
        // that were started.
        ++answered;
        co_return list;
    }

private:
    TripsRepository* _inner;
};

// The first load is held at the server while a refresh starts a second one. The second answers
// first with "Lista nueva". When the first answer ("Lista vieja") finally arrives, it must be
// dropped because its load started earlier.
TEST(MyTripsLoads, TheMostRecentlyStartedLoadWinsOverAnOlderSlowOne) {
    FakePlatform platform;
    GatedTripsServer gated;
    HttpApiClient api;
    api.updateConfig(gated.server.baseUrl());
    SyncService sync;
    HttpTripsRepository real(&api, &sync);
    CountingTripsRepository repo(&real);
    LocalMainScreen local(&repo);
    // The first load starts and waits.
    auto* screen = local.build({1280, 720}, false);
    // The screen is handed to the harness, which owns and deletes it.
    local.screen.reset(screen);
    // Waiting for one request in flight makes sure the first load has reached the server before
    // the refresh starts the second.
    ASSERT_TRUE(waitFor([&] { return gated.server.inFlight() == 1; }));
    click(screen, "refresh_trips_button");
    // One answer while the gate is still shut can only be the second, newer load.
    ASSERT_TRUE(waitFor([&] { return repo.answered == 1; }));
    ASSERT_FALSE(myTrips(screen).isLoading());
    ASSERT_EQ(names(myTrips(screen).trips()), QStringList{"Lista nueva"});

    // Releasing the gate lets the older request answer.
    gated.open();
    ASSERT_TRUE(waitFor([&] { return repo.answered == 2; }));
    // Runs any queued work that would deliver the older answer to the screen before the list is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(names(myTrips(screen).trips()), QStringList{"Lista nueva"}) << "the older answer is dropped";
    EXPECT_FALSE(myTrips(screen).isLoading());
    // A card for "t2" shows that the view still holds the newer list.
    EXPECT_NE(screen->findChild<TripListView*>()->cardFor("t2"), nullptr);
}

}  // namespace
