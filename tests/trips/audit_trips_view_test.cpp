/*
 * Tests the audit tray at three levels: the grouping that turns trips and users into ordered owner
 * groups, the AuditTripsView over in-memory repositories driven by clicks, keys and the
 * accessibility tree, and the same view against a running demo server. The in-memory tests use the
 * shared fixture, whose open callback holds a trip's detail open until closeDetail fires. That
 * lets each test check that the tray waits and then reloads on return. The server tests share one
 * demo server per suite, started in SetUpTestSuite and deleted in TearDownTestSuite, plus a second
 * company whose trip must never show.
 */
#include "core/network/http_api_client.h"
#include "features/expenses/data/sync/sync_service.h"
#include "core/widgets/empty_state_view.h"
#include "core/widgets/section_handle.h"
#include "features/auth/data/repositories/http_users_repository.h"
#include "session/session_service.h"
#include "features/trips/data/repositories/trips_repository.h"
#include "core/widgets/floating_button_room.h"
#include "features/trips/presentation/screens/audit_trips_view.h"
#include "features/trips/presentation/widgets/audit_list_view.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/local_repositories.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "support/server_process.h"
#include "support/widget_driver.h"
#include "core/widgets/page_stack.h"
#include "trips/audit_view_fixture.h"
#include "trips/main_screen_harness.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QAccessible>
#include <QCoroSignal>
#include <QScrollBar>
#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// --- Grouping ---------------------------------------------------------------

TEST(AuditGrouping, UnknownOwnersGetAStandInAndTheSignedInUserKeepsTheirName) {
    const User me = person("contador-1", "Carlos Méndez", UserRole::contador);
    const auto users = auditUsersMap({trip("t1", "0123456789abcdef"), trip("t2", "abc"), trip("t3", me.id())}, {}, me);
    auto at = [&](const QString& id) { return *users.constFind(id); };
    EXPECT_EQ(at("0123456789abcdef").nombre(), "Usuario #01234567");
    EXPECT_EQ(at("0123456789abcdef").rol(), UserRole::colaborador);
    EXPECT_EQ(at("abc").nombre(), "Usuario #abc");
    EXPECT_EQ(at(me.id()).nombre(), "Carlos Méndez");
    EXPECT_EQ(at(me.id()).rol(), UserRole::contador);
}

TEST(AuditGrouping, StatusSearchAndOrder) {
    // ana's name starts in lower case to show that the order between groups ignores case.
    const QList<User> people{person("ana", "ana Ruiz", UserRole::colaborador, "Ventas"),
                             person("beto", "Beto Paz", UserRole::colaborador, "Finanzas"), person("cris", "Cris Soto"),
                             person("dani", "Dani Vega")};
    const QList<Trip> trips{trip("a1", "ana"),
                            trip("b1", "beto"),
                            trip("c1", "cris", TripStatus::cerrado),
                            trip("a2", "ana", TripStatus::cerrado),
                            trip("d1", "dani"),
                            trip("d2", "dani"),
                            trip("b2", "beto", TripStatus::activo, QStringLiteral("Visita a planta Celaya"))};
    const auto users = auditUsersMap(trips, people, std::nullopt);
    using F = AuditStatusFilter;

    // Active only: Cris (all closed) is left out; equal counts go by name regardless of case.
    auto groups = groupAuditTrips(trips, users, F::activeOnly, {});
    // Groups are ordered by their count of active trips, most first, then by name: beto and dani
    // have two each, ana has one.
    EXPECT_EQ(ownerNames(groups), (QStringList{"Beto Paz", "Dani Vega", "ana Ruiz"}));
    EXPECT_EQ(tripIds(groups[2]), QStringList{"a1"});
    // With the active filter, a2 is dropped from the shown trips and the active count is 1.
    EXPECT_EQ(groups[2].activeTrips.size(), 1);

    groups = groupAuditTrips(trips, users, F::all, {});
    // With every status shown, cris comes last because cris has no active trip.
    EXPECT_EQ(ownerNames(groups), (QStringList{"Beto Paz", "Dani Vega", "ana Ruiz", "Cris Soto"}));
    EXPECT_EQ(tripIds(groups[2]), (QStringList{"a1", "a2"}));

    groups = groupAuditTrips(trips, users, F::closed, {});
    // Only owners with a closed trip remain; ana still leads because ana has an active trip and
    // cris has none.
    EXPECT_EQ(ownerNames(groups), (QStringList{"ana Ruiz", "Cris Soto"}));

    // A department lists all of that user's trips within the filter; notes list that trip alone.
    groups = groupAuditTrips(trips, users, F::all, QStringLiteral("ventas"));
    ASSERT_EQ(ownerNames(groups), QStringList{"ana Ruiz"});
    EXPECT_EQ(tripIds(groups[0]), (QStringList{"a1", "a2"}));
    groups = groupAuditTrips(trips, users, F::activeOnly, QStringLiteral("celaya"));
    ASSERT_EQ(ownerNames(groups), QStringList{"Beto Paz"});
    EXPECT_EQ(tripIds(groups[0]), QStringList{"b2"});
    // The search narrows the shown trips to b2, but activeTrips still counts both of beto's active
    // trips.
    EXPECT_EQ(groups[0].activeTrips.size(), 2);
    // c1 is closed, so even a search on its own code finds nothing under the active filter.
    EXPECT_TRUE(groupAuditTrips(trips, users, F::activeOnly, QStringLiteral("VIA-2026-c1").toLower()).isEmpty());
}

// --- The view over in-memory repositories -------------------------------------

TEST_F(AuditViewTest, GroupsByOwnerWithCountsAndExpandsAsTheUserAsks) {
    build();
    // The view asks the users repository for inactive users too.
    EXPECT_TRUE(users.askedForInactive);
    // a1, a2, b1 and m1 are active; x1 is closed.
    EXPECT_EQ(text("audit_active_count_text"), "4 viaje(s) activo(s) en curso organizados por colaborador");
    // x1's unknown owner has only a closed trip, so the default filter leaves three groups: ana
    // with two active trips, then beto and the accountant with one each, ordered by name.
    EXPECT_EQ(text("audit_group_count_text"), "Colaboradores (3)");
    const auto& groups = view->groups();
    ASSERT_EQ(ownerNames(groups), (QStringList{"Ana Ruiz", "Beto Paz", "Carlos Méndez"}));
    EXPECT_EQ(heard("audit_user_header_ana"), "Ana Ruiz, 2 activos");
    EXPECT_EQ(heard("audit_user_header_beto"), "Beto Paz, 1 activo");
    EXPECT_EQ(openOwners(), QStringList{});  // several owners: all start closed
    EXPECT_EQ(unnamedControls(view.get()).join(", ").toStdString(), "");

    auto* toggleAll = find<QPushButton>(view.get(), "audit_toggle_all_accordion_button");
    EXPECT_EQ(toggleAll->text(), "Expandir todos");
    toggleAll->click();
    EXPECT_EQ(toggleAll->text(), "Colapsar todos");
    // Expand all opens every group in the order shown.
    EXPECT_EQ(openOwners(), (QStringList{"ana", "beto", "cont-1"}));
    clickRow("audit_user_header_beto");  // closes only that one
    EXPECT_EQ(openOwners(), (QStringList{"ana", "cont-1"}));
    // The button goes back to its expand text as soon as one group is closed.
    EXPECT_EQ(toggleAll->text(), "Expandir todos");
    clickRow("audit_user_header_beto");  // opens it and closes the others
    EXPECT_EQ(openOwners(), QStringList{"beto"});
    QAbstractButton* ana = item("audit_user_header_ana");
    ana->setFocus();
    // Space on a focused header works like a click: it opens ana's group and closes beto's.
    pressKey(ana, Qt::Key_Space);
    EXPECT_EQ(openOwners(), QStringList{"ana"});
    EXPECT_TRUE(listed("audit_trip_card_a2"));

    // A search opens every card; the stand-in owner of an unknown id shows under "Todos los viajes".
    find<QPushButton>(view.get(), "audit_filter_all")->click();
    EXPECT_EQ(item("audit_user_header_fuera-de-lista-123")->text(), "Usuario #fuera-de");
    // The surrounding spaces are ignored, and the term matches ana's department.
    typeText(find<QLineEdit>(view.get(), "audit_search_field"), "  ventas ");
    EXPECT_EQ(ownerNames(view->groups()), QStringList{"Ana Ruiz"});
    // A search opens every matching group; here that is only ana's.
    EXPECT_EQ(openOwners(), QStringList{"ana"});
}

TEST_F(AuditViewTest, SingleOwnerStartsOpenAndEmptyTextsFollowTheFilter) {
    // With only one owner, the group starts open without a click.
    trips.trips = {trip("a1", "ana"), trip("a2", "ana", TripStatus::cerrado)};
    build();
    EXPECT_EQ(openOwners(), QStringList{"ana"});
    find<QPushButton>(view.get(), "audit_filter_closed")->click();
    EXPECT_EQ(tripIds(view->groups()[0]), QStringList{"a2"});

    typeText(find<QLineEdit>(view.get(), "audit_search_field"), "nadie");
    // A search with no match shows the general empty title.
    EXPECT_EQ(find<QLabel>(view.get(), "empty_state_title")->text(),
              "No se encontraron viajes en la bandeja de auditoría.");
    find<QPushButton>(view.get(), "audit_filter_active")->click();
    // The active filter with no match switches to its own empty title, so the text follows the
    // status filter.
    EXPECT_EQ(find<QLabel>(view.get(), "empty_state_title")->text(),
              "No hay colaboradores con viajes activos en este momento.");
}

TEST_F(AuditViewTest, FailureShowsItsTextAndReintentarOrTheRefreshHandleLoadsAgain) {
    // The repository fails with this message on every load until the failure is reset.
    trips.failure = QStringLiteral("Servidor no disponible");
    build();
    // The banner puts a fixed prefix before the error text, which wraps the repository's message.
    EXPECT_EQ(text("error_banner_message"), "Error al cargar viajes para auditoría: Bad state: Servidor no disponible");
    // The refresh handle starts a second load; the failure is still set, so the banner stays.
    handle.refresh();
    ASSERT_TRUE(waitFor([&] { return trips.loads == 2 && !isLoading(); }));
    EXPECT_TRUE(findWidget(view.get(), "error_banner")->isVisible());

    trips.failure.reset();
    // With the failure cleared, the banner's retry button makes a third load that brings back the
    // three groups.
    click(view.get(), "error_banner_retry_button");
    ASSERT_TRUE(waitFor([&] { return view->groups().size() == 3; }));
    EXPECT_EQ(trips.loads, 3);
}

TEST_F(AuditViewTest, OpeningATripWaitsForTheDetailAndReloadsOnReturn) {
    build();
    find<QPushButton>(view.get(), "audit_toggle_all_accordion_button")->click();
    // Opening m1 calls the fixture's open, which stays suspended until closeDetail fires.
    clickRow("audit_trip_card_m1");
    ASSERT_EQ(opened, QStringList{"m1"});
    // No reload happens while the detail is open.
    EXPECT_EQ(trips.loads, 1);
    trips.trips << trip("b2", "beto");
    // A zero timer lets the open coroutine finish on the next event loop pass; the view then loads
    // again and shows b2, which was added while the detail was open.
    closeDetail.start(0);
    ASSERT_TRUE(waitFor([&] { return trips.loads == 2 && !isLoading(); }));
    EXPECT_TRUE(listed("audit_trip_card_b2"));  // the trip added meanwhile
    EXPECT_EQ(ownerNames(view->groups()), (QStringList{"Ana Ruiz", "Beto Paz", "Carlos Méndez"}));

    // Enter opens the trip card with the focus.
    QAbstractButton* a1 = item("audit_trip_card_a1");
    ASSERT_NE(a1, nullptr);
    a1->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), a1);
    // Return on a focused card opens it, adding a1 after m1.
    pressKey(a1, Qt::Key_Return);
    EXPECT_EQ(opened, (QStringList{"m1", "a1"}));
}

TEST_F(AuditViewTest, ATripCardOpensLikeEveryClickableCardAndTabReachesIt) {
    build();
    clickRow("audit_user_header_ana");
    QAbstractButton* head = item("audit_user_header_ana");
    head->setFocus();
    pressKey(head, Qt::Key_Tab);
    // After ana's group is opened, the Tab order runs from the owner's header to that owner's
    // first trip card.
    EXPECT_EQ(QApplication::focusWidget(), item("audit_trip_card_a1")) << "Tab goes from the owner to their first trip";

    // There are four ways of activating a card: mouse, Enter, Space and the accessible press
    // action. Each must open a2 and reload once the detail closes.
    const std::pair<const char*, std::function<void(QAbstractButton*)>> ways[] = {
        {"click", [](QAbstractButton* card) { QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center()); }},
        {"Enter", [](QAbstractButton* card) { pressKey(card, Qt::Key_Enter); }},
        {"Space", [](QAbstractButton* card) { pressKey(card, Qt::Key_Space); }},
        {"a screen reader's press",
         [](QAbstractButton* card) {
             QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(card);
             // The card is exposed as a button, and its press action opens it like a click.
             ASSERT_EQ(heard->role(), QAccessible::Button);
             heard->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
         }},
    };
    for (const auto& [way, act] : ways) {
        SCOPED_TRACE(way);
        // Cleared for each way, so each one must open the trip on its own.
        opened.clear();
        // The load count before this way, so each return must add exactly one reload.
        const int loads = trips.loads;
        QAbstractButton* card = item("audit_trip_card_a2");
        ASSERT_NE(card, nullptr);
        card->setFocus();
        act(card);
        ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }));
        EXPECT_EQ(opened, QStringList{"a2"});
        closeDetail.start(0);
        // Waiting for that reload and for loading to end keeps the next way from starting early.
        ASSERT_TRUE(waitFor([&] { return trips.loads == loads + 1 && !isLoading(); }));
    }
}

TEST_F(AuditViewTest, TheLastCardStaysClearOfTheFloatingButton) {
    // Twelve more trips for beto, b2 to b13, make the expanded list taller than the 700 pixel
    // window.
    for (int i = 0; i < 12; ++i) trips.trips << trip(QStringLiteral("b%1").arg(i + 2), "beto");
    build();
    find<QPushButton>(view.get(), "audit_toggle_all_accordion_button")->click();
    AuditListView* list = view->list();
    // Once scrolled to the bottom, the last card of the last group must end above the strip kept
    // free for the floating button.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the trips fill more than the window";
    QWidget* last = list->rowWidget("audit_trip_card_" + view->groups().last().allTrips.last().id());
    ASSERT_NE(last, nullptr);
    // The card's bottom edge must leave kFloatingButtonRoom pixels of the viewport clear.
    EXPECT_LE(last->geometry().bottom(), list->viewport()->height() - kFloatingButtonRoom);
}

TEST_F(AuditViewTest, AScreenReaderOpensATripAndAnOwnerWithTheRowsAction) {
    build();
    // The row a screen reader finds in the list under the item's name, acted on as it would.
    QList<QAccessibleInterface*> acted;
    // Takes the name the view exposes for the item, then walks the list's accessible tree breadth
    // first. It triggers the first action of the first visible node with that name, as a screen
    // reader would.
    auto act = [&](const QString& identifier) {
        const QString name = heard(identifier);
        QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(view->list())};
        while (!pending.isEmpty()) {
            QAccessibleInterface* row = pending.takeFirst();
            for (int i = 0; i < row->childCount(); ++i)
                if (QAccessibleInterface* child = row->child(i)) pending << child;
            // Invisible nodes, other names and nodes without actions are skipped, but their
            // children have already been queued.
            if (row->state().invisible || row->text(QAccessible::Name) != name || !row->actionInterface()) continue;
            const QStringList actions = row->actionInterface()->actionNames();
            ASSERT_FALSE(actions.isEmpty()) << name.toStdString();
            row->actionInterface()->doAction(actions.constFirst());
            acted << row;
            return;
        }
        // Reached only when no visible node with actions carried the name.
        FAIL() << "no row named " << name.toStdString();
    };
    act("audit_user_header_ana");
    // The header's action opens ana's group.
    waitFor([&] { return !openOwners().isEmpty(); });
    EXPECT_EQ(openOwners(), QStringList{"ana"});
    act("audit_trip_card_a1");
    waitFor([&] { return !opened.isEmpty(); });
    EXPECT_EQ(opened, QStringList{"a1"});
    // After acting, no row that was acted on may stay selected, checked or pressed.
    for (QAccessibleInterface* row : acted)
        EXPECT_FALSE(row->state().selected || row->state().checked || row->state().pressed) << "nothing stays selected";
    closeDetail.start(0);
    // Closing the detail triggers the one reload.
    EXPECT_TRUE(waitFor([&] { return trips.loads == 2 && !isLoading(); }));
}

TEST_F(AuditViewTest, Screenshots) {
    // Three people, the signed-in accountant's card open on their own trips.
    trips.trips = {trip("a1", "ana"), trip("a2", "ana", TripStatus::cerrado), trip("b1", "beto"), trip("m1", me.id()),
                   trip("m2", me.id(), TripStatus::cerrado, QStringLiteral("Cierre de mes"))};
    saveScreenshots("audit-trips-view", [this]() -> QWidget* {
        auto* v = new AuditTripsView(&trips, &users, &session, {}, nullptr);
        v->show();
        waitFor([&] { return !v->groups().isEmpty(); });
        find<QPushButton>(v, "audit_filter_all")->click();
        // Opens the accountant's own group directly, after every status is shown so the closed
        // trip m2 appears.
        v->_toggleUserExpansion(me.id());
        return v;
    });
}

// --- Against the real server with its demo company ------------------------------

class AuditViewOnDemoServer : public ::testing::Test {
protected:
    // One demo server serves the whole suite; the pointer is released from its owner and deleted
    // in TearDownTestSuite.
    static void SetUpTestSuite() {
        server = startDemoServer().release();
        // Demo accounts keyed by role name.
        demo = new QMap<QString, TestAccount>(server->demoAccounts());
        // Another company whose trips nobody of the demo company may see.
        const TestCompany other = server->createCompany(QStringLiteral("Otra Empresa"));
        // This trip belongs to another company and must never appear in the demo company's tray.
        createServerTrip(*server, other.admin, QStringLiteral("Viaje ajeno"));
    }
    static void TearDownTestSuite() {
        delete demo;
        delete server;
    }

    // Signs in through the session as the client does and builds the view.
    AuditTripsView* signInAndBuild(const QString& rol) {
        // Points the client at the suite's server before signing in.
        client.updateConfig(server->baseUrl());
        const TestAccount account = demo->value(rol);
        // Signs in through the session with the role's demo account; EXPECT records a failure but
        // lets the test go on.
        EXPECT_TRUE(runTask(session.authenticate(account.email, account.password)).has_value());
        // The open callback records the trip, runs the whileOpen hook and returns at once, so the
        // view reloads as soon as the hook is done; reset replaces any earlier view.
        view.reset(new AuditTripsView(
            &trips, &users, &session,
            [this](Trip t) -> QCoro::Task<> {
                opened << t.id();
                if (whileOpen) whileOpen();
                co_return;
            },
            &handle));
        view->resize(1100, 700);
        view->show();
        EXPECT_TRUE(waitFor([&] { return !view->groups().isEmpty(); }, std::chrono::seconds(15)));
        // Every status is shown so the count can be compared with the server's full list.
        find<QPushButton>(view.get(), "audit_filter_all")->click();
        return view.get();
    }
    int serverTripCount(const QString& rol) {
        // Counts the trips the server returns for that role's token.
        return static_cast<int>(server->get("/api/v1/trips", demo->value(rol).token).array().size());
    }

    static ServerProcess* server;
    static QMap<QString, TestAccount>* demo;
    FakePlatform platform;
    HttpApiClient client;
    SyncService sync;
    HttpTripsRepository trips{&client, &sync};
    HttpUsersRepository users{&client};
    SessionService session{&users, &client};
    SectionHandle handle;
    QStringList opened;
    std::function<void()> whileOpen;  // what happens while the detail screen is shown
    std::unique_ptr<AuditTripsView> view;
};
ServerProcess* AuditViewOnDemoServer::server = nullptr;
QMap<QString, TestAccount>* AuditViewOnDemoServer::demo = nullptr;

TEST_F(AuditViewOnDemoServer, AccountantAndAdministratorSeeEveryTripOfTheirCompanyOnly) {
    for (const QString& rol : {QStringLiteral("contador"), QStringLiteral("administrador")}) {
        SCOPED_TRACE(rol.toStdString());
        signInAndBuild(rol);
        const auto& groups = view->groups();
        int shown = 0;
        QSet<QString> owners;
        for (const auto& g : groups) {
            shown += static_cast<int>(g.allTrips.size());
            owners << g.user.id();
            EXPECT_FALSE(g.user.nombre().startsWith("Usuario #")) << "every owner is a known user";
            for (const Trip& t : g.allTrips) EXPECT_NE(t.nombre(), "Viaje ajeno");
        }
        // The tray shows exactly as many trips as the server lists for the role.
        EXPECT_EQ(shown, serverTripCount(rol));
        EXPECT_TRUE(owners.contains(demo->value("colaborador").id));
        EXPECT_TRUE(owners.contains(demo->value("contador").id));
        EXPECT_EQ(find<QLabel>(view.get(), "audit_group_count_text")->text(),
                  QStringLiteral("Colaboradores (%1)").arg(groups.size()));
        EXPECT_EQ(unnamedControls(view.get()).join(", ").toStdString(), "");
        // Logs out before the next role signs in.
        runTask(session.logout());
    }
}

TEST_F(AuditViewOnDemoServer, OpeningATripAndTheRefreshButtonReloadFromTheServer) {
    signInAndBuild(QStringLiteral("contador"));
    // The server's count for the accountant before any trip is added.
    const int before = serverTripCount(QStringLiteral("contador"));
    find<QPushButton>(view.get(), "audit_toggle_all_accordion_button")->click();
    // The first trip of the first group, taken after every group is expanded.
    const Trip first = view->groups()[0].allTrips[0];
    auto countShown = [&] {
        int n = 0;
        for (const auto& g : view->groups()) n += static_cast<int>(g.allTrips.size());
        return n;
    };
    // A trip created while the detail screen is shown appears after the return's reload.
    whileOpen = [&] {
        createServerTrip(*server, demo->value("colaborador"), QStringLiteral("Viaje durante el detalle"));
    };
    clickItem(view->list(), "audit_trip_card_" + first.id());
    EXPECT_EQ(opened, QStringList{first.id()});
    // The reload after the return shows one more trip.
    ASSERT_TRUE(waitFor([&] { return countShown() == before + 1; }, std::chrono::seconds(15)));

    // And one created afterwards, after the refresh button's.
    createServerTrip(*server, demo->value("colaborador"), QStringLiteral("Viaje nuevo"));
    // The refresh handle reloads again and shows the second new trip.
    handle.refresh();
    EXPECT_TRUE(waitFor([&] { return countShown() == before + 2; }, std::chrono::seconds(15)));
}

TEST_F(AuditViewOnDemoServer, MainScreenAuditSectionRefreshesAndReloadsAfterATripIsClosed) {
    // Runs the whole main screen, signed in as the accountant.
    MainScreenHarness h(server->baseUrl());
    h.signIn(demo->value("contador"));
    auto* screen = h.open();
    click(screen, "navigation_menu_button");
    ASSERT_TRUE(waitFor([&] { return findWidget(screen, "navigation_drawer")->isVisible(); }));
    // Opens the audit section from the navigation drawer.
    click(screen, "nav_audit_trips");
    auto* audit = find<AuditTripsView>(screen, "audit_trips_view");
    ASSERT_NE(audit, nullptr);
    auto shown = [&] {
        int n = 0;
        for (const auto& g : audit->groups()) n += static_cast<int>(g.allTrips.size());
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return shown() > 0; }, std::chrono::seconds(15)));
    // Every status is shown so the count equals the server's.
    find<QPushButton>(audit, "audit_filter_all")->click();
    const int before = shown();
    EXPECT_EQ(before, serverTripCount("contador"));

    createServerTrip(*server, demo->value("colaborador"), QStringLiteral("Visita por refrescar"));
    // The main screen's refresh button reloads the tray.
    click(screen, "refresh_audit_button");
    ASSERT_TRUE(waitFor([&] { return shown() == before + 1; }, std::chrono::seconds(15)));

    // A trip opened here covers the main screen; on its return the tray shows what changed meanwhile.
    find<QPushButton>(audit, "audit_toggle_all_accordion_button")->click();
    const Trip first = audit->groups()[0].allTrips[0];
    clickItem(audit->list(), "audit_trip_card_" + first.id());
    auto* pages = screen->findChild<PageStack*>();
    // The detail page pushed on the stack covers the main screen.
    ASSERT_TRUE(waitFor([&] { return pages->depth() == 2; }));
    createServerTrip(*server, demo->value("colaborador"), QStringLiteral("Visita durante el detalle"));
    // The back button pops the detail; after that the tray must reload with the trip added
    // meanwhile.
    click(pages->top(), "trip_detail_back_button");
    ASSERT_TRUE(waitFor([&] { return pages->depth() == 1 && shown() == before + 2; }, std::chrono::seconds(15)));
    // Every control on the main screen must expose an accessible name.
    EXPECT_THAT(unnamedControls(screen), IsEmpty());
}

}  // namespace
