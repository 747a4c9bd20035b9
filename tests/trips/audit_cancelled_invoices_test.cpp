// The audit tray's count of invoices the SAT reports cancelled: a red pill on
// each trip card that has them, heard with the card's name, and the filter
// "Con CFDI cancelados" that keeps only those trips.

#include "core/theme/app_theme.h"
#include "core/theme/status_colors.h"
#include "server/fake_sat.h"
#include "support/accessibility.h"
#include "support/screenshots.h"
#include "trips/audit_view_fixture.h"
#include "trips/main_screen_harness.h"

#include <QImage>
#include <QPushButton>
#include <QUuid>
#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Copies the trip's fields, sets only the cancelled-invoice count and builds a new trip, so the
// trip passed in stays as it was.
Trip withCancelled(const Trip& trip, int count) {
    TripFields f = trip.fields();
    f.cfdiCancelados = count;
    return Trip::create(f);
}

// Pixels of the card in the fill of the cancelled-invoices pill.
int cancelledPillPixels(QWidget* card) {
    // The pill's fill is the theme's error colour passed through the status tint, so the expected
    // colour follows the current theme.
    const QColor fill = StatusColors::tint(AppTheme::current().scheme().error, AppTheme::current());
    const QImage image = card->grab().toImage();
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) found += image.pixelColor(x, y).rgb() == fill.rgb();
    return found;
}

// Found by object name, so the same look-up works for the fixture's view and for views built
// inside the tests.
QPushButton* cancelledFilter(QWidget* view) { return find<QPushButton>(view, "audit_filter_cancelled_cfdi"); }

TEST(AuditGrouping, TheCancelledInvoicesFilterKeepsOnlyTripsThatHaveThem) {
    const QList<User> people{person("ana", "Ana Ruiz"), person("beto", "Beto Paz"), person("cris", "Cris Soto")};
    const QList<Trip> trips{withCancelled(trip("a0", "ana"), 0), withCancelled(trip("a1", "ana"), 1),
                            withCancelled(trip("b3", "beto", TripStatus::cerrado), 3),
                            withCancelled(trip("c0", "cris"), 0)};
    // No signed-in user is passed, so every owner comes from the people list.
    const auto users = auditUsersMap(trips, people, std::nullopt);
    using F = AuditStatusFilter;
    // Each case runs the grouping with one status filter, one search and the cancelled-only
    // switch, and gives the owners and shown trips expected in order. With the switch off, ana
    // (two active trips) leads, then cris (one), then beto, whose only trip is closed. The search
    // case matches only cris, who has no cancelled invoices, so nothing is left.
    const struct {
        const char* name;
        F status;
        QString search;
        bool onlyCancelled;
        QStringList owners;
        QStringList shown;  // every shown trip, owner after owner
    } cases[] = {
        {"filter off", F::all, {}, false, {"Ana Ruiz", "Cris Soto", "Beto Paz"}, {"a0", "a1", "c0", "b3"}},
        {"any status", F::all, {}, true, {"Ana Ruiz", "Beto Paz"}, {"a1", "b3"}},
        {"active only", F::activeOnly, {}, true, {"Ana Ruiz"}, {"a1"}},
        {"closed", F::closed, {}, true, {"Beto Paz"}, {"b3"}},
        {"with a search", F::all, QStringLiteral("cris"), true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto groups = groupAuditTrips(trips, users, c.status, c.search, c.onlyCancelled);
        EXPECT_EQ(ownerNames(groups), c.owners);
        QStringList shown;
        for (const auto& g : groups) shown << tripIds(g);
        EXPECT_EQ(shown, c.shown);
    }
}

// Replaces the fixture's trips so that two trips carry cancelled invoices and the signed-in
// accountant owns one with none.
class AuditCancelledInvoicesTest : public AuditViewTest {
protected:
    AuditCancelledInvoicesTest() {
        trips.trips = {withCancelled(trip("a0", "ana"), 0), withCancelled(trip("a1", "ana"), 1),
                       withCancelled(trip("b3", "beto"), 3), withCancelled(trip("m0", me.id()), 0)};
    }
};

TEST_F(AuditCancelledInvoicesTest, EachCardShowsAndSaysItsCountAndTheFilterKeepsOnlyThoseTrips) {
    build();
    // Expanding every group puts the trip cards in the list so they can be read and grabbed.
    find<QPushButton>(view.get(), "audit_toggle_all_accordion_button")->click();
    // Each card's expected spoken suffix: nothing for 0, the singular for 1 and the plural for 3.
    // An empty suffix also means no pill may be painted.
    for (const auto& [id, spoken] : std::vector<std::pair<QString, QString>>{
             {"a0", ""}, {"a1", ", 1 CFDI cancelado"}, {"b3", ", 3 CFDI cancelados"}}) {
        SCOPED_TRACE(id.toStdString());
        const QString card = "audit_trip_card_" + id;
        ASSERT_NE(item(card), nullptr);
        // The accessible name is the visible text with the count appended.
        EXPECT_EQ(heard(card), item(card)->text() + spoken);
        if (spoken.isEmpty())
            EXPECT_EQ(cancelledPillPixels(item(card)), 0) << "no pill without cancelled invoices";
        else
            EXPECT_GT(cancelledPillPixels(item(card)), 50) << "the pill is painted";
    }

    QPushButton* filter = cancelledFilter(view.get());
    EXPECT_EQ(filter->text(), "Con CFDI cancelados");
    EXPECT_FALSE(filter->isChecked());
    // Turning the filter on keeps only trips with at least one cancelled invoice: a1 for ana and
    // b3 for beto.
    filter->click();
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(filter)->state().checked) << "a screen reader hears it on";
    EXPECT_EQ(ownerNames(view->groups()), (QStringList{"Ana Ruiz", "Beto Paz"}));  // the accountant's own trip: none
    EXPECT_EQ(tripIds(view->groups()[0]), QStringList{"a1"});
    EXPECT_FALSE(listed("audit_trip_card_a0"));
    // The group count follows the filtered groups, not every owner.
    EXPECT_EQ(text("audit_group_count_text"), "Colaboradores (2)");
    // Every control must still expose an accessible name with the filter on.
    EXPECT_THAT(unnamedControls(view.get()), IsEmpty());

    // With the status filter it narrows further; nothing left shows the empty text.
    find<QPushButton>(view.get(), "audit_filter_closed")->click();
    // b3 is active in this fixture, so the closed filter together with the cancelled filter leaves
    // nothing and the tray shows its general empty title.
    EXPECT_EQ(find<QLabel>(view.get(), "empty_state_title")->text(),
              "No se encontraron viajes en la bandeja de auditoría.");
    find<QPushButton>(view.get(), "audit_filter_all")->click();
    // With every status shown again, a second click turns the cancelled filter off and the
    // accountant's group returns with the rest.
    filter->click();
    EXPECT_EQ(ownerNames(view->groups()), (QStringList{"Ana Ruiz", "Beto Paz", "Carlos Méndez"}));
}

TEST_F(AuditCancelledInvoicesTest, Screenshots) {
    // Adds a closed trip with notes and two cancelled invoices, so the screenshot shows the pill
    // on both an active and a closed card.
    trips.trips << withCancelled(trip("a2", "ana", TripStatus::cerrado, QStringLiteral("Cierre de mes")), 2);
    // The builder waits for the first load, shows every status, turns the cancelled filter on and
    // expands all groups before returning the view.
    saveScreenshots("audit-filter-cfdi-cancelados", [this]() -> QWidget* {
        auto* v = new AuditTripsView(&trips, &users, &session, {}, nullptr);
        v->show();
        waitFor([&] { return !v->groups().isEmpty(); });
        find<QPushButton>(v, "audit_filter_all")->click();
        cancelledFilter(v)->click();
        find<QPushButton>(v, "audit_toggle_all_accordion_button")->click();
        return v;
    });
}

// --- Against the real server, which asks a fake of the SAT's service ---------------

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Runs the real server with the fake SAT service, and one invoice of ana's first trip is scripted
// as cancelled. The test waits until the invoices of both trips that have them are in a settled
// state before the client loads, so the counts are final.
TEST(AuditCancelledInvoicesOnServer, ATripWithACancelledInvoiceShowsItsCountAndAloneSurvivesTheFilter) {
    FakePlatform platform;
    FakeSat sat;
    ServerOptions options;
    // Points the server at the fake's URL for SAT status queries, and passes a rate of 50 as
    // given.
    options.extraArguments = {QStringLiteral("--sat-status-url"), sat.url(), QStringLiteral("--sat-rate"),
                              QStringLiteral("50")};
    ServerProcess server(options);
    const TestCompany company = server.createCompany(QStringLiteral("Auditoría del Bajío"));
    const TestAccount ana = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Ana López"));
    const TestAccount beto = server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Beto Ríos"));
    const TestAccount contador = server.createUser(company, QStringLiteral("contador"), QStringLiteral("Carla Ruiz"));
    const QString flagged = createServerTrip(server, ana, QStringLiteral("Visita con CFDI cancelado"));
    const QString clean = createServerTrip(server, ana, QStringLiteral("Visita en orden"));
    const QString betos = createServerTrip(server, beto, QStringLiteral("Viaje de Beto"));
    // Fresh UUIDs on each run, in upper case without braces.
    const QString cancelled = newUuid(), valid = newUuid(), betoValid = newUuid();
    // Only the first UUID gets a scripted answer, and that answer is cancelado.
    sat.script(cancelled, {satAnswer(QStringLiteral("cancelado"))});
    addInvoice(server, ana.token, flagged, cfdiXml(cancelled), cancelled, QStringLiteral("Restaurante La Nacional"));
    addInvoice(server, ana.token, flagged, cfdiXml(valid), valid);
    addInvoice(server, beto.token, betos, cfdiXml(betoValid), betoValid);
    // A state counts as settled once it is neither unverified nor a failed query; the rule is
    // passed to waitForSat for each trip that has invoices.
    const auto settled = [](const QString&, const QString& estado) {
        return estado != u"sin_verificar" && estado != u"error_consulta";
    };
    waitForSat(server, ana.token, flagged, settled);
    waitForSat(server, beto.token, betos, settled);

    MainScreenHarness h(server.baseUrl());
    h.signIn(contador);
    AuditTripsView view(&h.trips, &h.users, &h.session, {}, nullptr);
    view.resize(1100, 700);
    view.show();
    // Loading from the real server can take a while, hence the 15 second limit.
    ASSERT_TRUE(waitFor([&] { return !view.groups().isEmpty(); }, std::chrono::seconds(15)));
    find<QPushButton>(&view, "audit_toggle_all_accordion_button")->click();
    // Returns an empty name when the card is not in the list, so a missing card fails the
    // comparison instead of dereferencing null.
    auto heard = [&](const QString& id) {
        QAbstractButton* card = shownItem(view.list(), "audit_trip_card_" + id);
        return card ? QAccessible::queryAccessibleInterface(card)->text(QAccessible::Name) : QString();
    };
    // Only the trip with the scripted cancelled invoice gets the suffix, and its valid second
    // invoice does not add to the count.
    EXPECT_EQ(heard(flagged), "Visita con CFDI cancelado, 1 CFDI cancelado");
    EXPECT_EQ(heard(clean), "Visita en orden");
    EXPECT_EQ(heard(betos), "Viaje de Beto");

    cancelledFilter(&view)->click();
    // With the filter on, ana's clean trip and beto's trip, whose invoice was not scripted as
    // cancelled, drop out.
    ASSERT_EQ(ownerNames(view.groups()), QStringList{"Ana López"});
    EXPECT_EQ(tripIds(view.groups()[0]), QStringList{flagged});
    // The surviving card also paints the pill.
    EXPECT_GT(cancelledPillPixels(shownItem(view.list(), "audit_trip_card_" + flagged)), 50);
}

}  // namespace
