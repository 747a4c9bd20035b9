// The main screen's notice of changes the server does not hold yet, and the
// list it opens, against the real server: counted by expense, kept up to date
// with the outbox, refused changes sent again or discarded from there.
#include "features/expenses/data/sync/sync_service.h"
#include "features/trips/domain/models/change_counts.h"
#include "features/trips/presentation/dialogs/pending_changes_dialog.h"
#include "features/trips/presentation/screens/trip_detail_screen.h"
#include "shell/trips_title_bar.h"
#include "support/accessibility.h"
#include "support/dialog_screenshots.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "trips/trip_detail_harness.h"

#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// ---- The notice's text ----

struct NoticeCase {
    const char* name;
    // Changes in the outbox that have not been sent yet.
    int waiting;
    // Changes the server has refused.
    int refused;
    const char* text;
};

class ChangesNoticeText : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(ChangesNoticeText, CountsInSpanishWithTheRefusedFirst) {
    // ChangeCounts is built from {waiting, refused}. The refused part comes first, joined to the
    // waiting part by " · ", and a count of 1 takes the singular. For example, 2 waiting and 1
    // refused give "1 cambio rechazado · 2 cambios sin enviar", while 0 and 0 give an empty text.
    EXPECT_EQ(ChangeCounts({GetParam().waiting, GetParam().refused}).text(), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangesNoticeText,
                         ::testing::Values(NoticeCase{"none", 0, 0, ""},
                                           NoticeCase{"oneWaiting", 1, 0, "1 cambio sin enviar"},
                                           NoticeCase{"severalWaiting", 4, 0, "4 cambios sin enviar"},
                                           NoticeCase{"oneRefused", 0, 1, "1 cambio rechazado"},
                                           NoticeCase{"severalRefused", 0, 3, "3 cambios rechazados"},
                                           NoticeCase{"both", 2, 1, "1 cambio rechazado · 2 cambios sin enviar"}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- The notice and the list on the main screen ----

class PendingChangesNotice : public SignedInWithUnsentChanges {
protected:
    // Sends the outbox as a load of the trip's expenses would.
    void sendOutbox() {
        // When the server refuses, processQueue may throw. The error is swallowed so that the test
        // goes on to check what the notice shows.
        try {
            runTask(h->sync.processQueue(&h->api));
        } catch (const std::exception&) {}
    }
    QPushButton* notice(TripsScreen* screen) { return find<QPushButton>(screen, "pending_changes_notice"); }
    bool noticeSays(TripsScreen* screen, const QString& text) {
        // Polls until the notice is visible and shows exactly this text. It returns false if that
        // never happens before waitFor gives up.
        return waitFor([&] { return notice(screen)->isVisible() && notice(screen)->text() == text; });
    }
    PendingChangesDialog* openList(TripsScreen* screen) {
        // The notice is a button, and clicking it opens the dialog.
        click(screen, "pending_changes_notice");
        auto* dialog = waitForDialog<PendingChangesDialog>();
        // Once the dialog appears, the wait lasts until it has finished loading, so callers find
        // its rows built. It returns null if no dialog appeared.
        if (dialog) waitFor([&] { return !dialog->isLoading(); });
        return dialog;
    }
    // Uses isVisibleTo(root), so labels count as long as they would be visible when the row is
    // shown. The texts are joined with "|" in findChildren order.
    static QString labelTexts(QWidget* root) {
        QStringList texts;
        for (auto* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root)) texts << label->text();
        return texts.join(u'|');
    }
};

// The notice counts expenses, not queued actions: an update to an expense that is waiting to be
// created does not add a second change.
TEST_F(PendingChangesNotice, FollowsTheOutboxCountingEachExpenseOnce) {
    TripsScreen* screen = h->open();
    EXPECT_FALSE(notice(screen)->isVisible()) << "nothing waits";

    const Expense taxi = queue(SyncAction::create, newExpense(420, QStringLiteral("Taxi Aeropuerto")));
    ASSERT_TRUE(noticeSays(screen, "1 cambio sin enviar")) << notice(screen)->text().toStdString();
    // The taxi's update joins its creation, so only the café adds to the count, giving 2.
    queue(SyncAction::update, taxi.copyWith({.monto = 450.0}));
    queue(SyncAction::create, newExpense(90, QStringLiteral("Café Central")));
    ASSERT_TRUE(noticeSays(screen, "2 cambios sin enviar")) << "the taxi's edit joins its creation";
    // The accessible name follows the visible text.
    EXPECT_EQ(notice(screen)->accessibleName(), notice(screen)->text());
    EXPECT_THAT(unnamedControls(screen), IsEmpty());

    // The trip closes before they go: the server refuses both for good.
    setClosed(true);
    // While the trip is closed, sending the outbox gets both changes refused, and the notice
    // switches to counting them as refused.
    sendOutbox();
    ASSERT_TRUE(noticeSays(screen, "2 cambios rechazados")) << notice(screen)->text().toStdString();
    // A new change queued after the refusals is counted apart as waiting.
    queue(SyncAction::create, newExpense(35, QStringLiteral("Estacionamiento")));
    ASSERT_TRUE(noticeSays(screen, "2 cambios rechazados · 1 cambio sin enviar"));

    setClosed(false);
    // After the trip reopens, only the taxi is put back to be sent. The café stays refused, and
    // the taxi and the parking reach the server, which makes two.
    runTask(h->sync.retryRefused(taxi.id()));
    sendOutbox();
    EXPECT_TRUE(noticeSays(screen, "1 cambio rechazado")) << notice(screen)->text().toStdString();
    EXPECT_EQ(onServer().size(), 2);
}

TEST_F(PendingChangesNotice, TheListShowsEachChangeWithItsTripAndSendsOrDiscardsTheRefusedOnes) {
    const Expense taxi = queue(SyncAction::create, newExpense(420, QStringLiteral("Taxi Aeropuerto")));
    // The markup in the supplier's name checks that the list shows it as plain text.
    const Expense cafe = queue(SyncAction::create, newExpense(90, QStringLiteral("Café <b>Central</b>")));
    setClosed(true);
    sendOutbox();
    TripsScreen* screen = h->open();
    ASSERT_TRUE(noticeSays(screen, "2 cambios rechazados"));

    PendingChangesDialog* list = openList(screen);
    ASSERT_NE(list, nullptr);
    // The trip's name label is keyed by the trip's id, one per trip in the list.
    EXPECT_EQ(find<QLabel>(list, "pending_changes_trip_name_" + tripId)->text(), "Visita a cliente");
    QWidget* taxiRow = findWidget(list, "pending_change_" + taxi.id());
    // A row's visible labels start with supplier, kind of change and amount, in that order.
    EXPECT_THAT(labelTexts(taxiRow).toStdString(), ::testing::HasSubstr("Taxi Aeropuerto|Gasto nuevo|$420.00"));
    EXPECT_THAT(find<QLabel>(list, "refused_change_message_" + taxi.id())->text().toStdString(),
                ::testing::HasSubstr("está cerrado"));
    EXPECT_THAT(labelTexts(findWidget(list, "pending_change_" + cafe.id())).toStdString(),
                ::testing::HasSubstr("Café <b>Central</b>"))
        << "a supplier's markup is shown as typed";
    // Only refused changes remain, so the send button has nothing to send and is disabled.
    EXPECT_FALSE(find<QPushButton>(list, "send_pending_changes_button")->isEnabled()) << "nothing waits to be sent";
    EXPECT_THAT(unnamedControls(list), IsEmpty());

    // Still closed: refused again, and said so.
    click(list, "retry_refused_button_" + taxi.id());
    // The trip is still closed, so retrying gets refused again and a snack says so.
    ASSERT_TRUE(
        waitForSnack(screen, QStringLiteral("El servidor volvió a rechazar el cambio de \"Taxi Aeropuerto\".")));
    setClosed(false);
    // The list rebuilds its rows once the refusal is stored again.
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(list, "retry_refused_button_" + taxi.id()) != nullptr; }));
    click(list, "retry_refused_button_" + taxi.id());
    ASSERT_TRUE(waitForSnack(screen, QStringLiteral("Cambio de \"Taxi Aeropuerto\" enviado al servidor.")));
    // After a successful retry the taxi's row leaves the list, and the notice drops to one refused
    // change.
    ASSERT_TRUE(waitFor([&] { return !tryFindWidget(list, "pending_change_" + taxi.id()); })) << "the list follows";
    EXPECT_EQ(onServer().size(), 1);
    ASSERT_TRUE(noticeSays(screen, "1 cambio rechazado"));

    // Discarding asks first in a separate window that has its own confirm button.
    click(list, "discard_refused_button_" + cafe.id());
    QWidget* question = waitForWindowWith("confirm_discard_refused_button");
    ASSERT_NE(question, nullptr);
    click(question, "confirm_discard_refused_button");
    ASSERT_TRUE(waitForSnack(screen, QStringLiteral("Cambio de \"Café <b>Central</b>\" descartado.")));
    ASSERT_TRUE(waitFor([&] { return !notice(screen)->isVisible(); }));
    ASSERT_TRUE(waitFor([&] { return !tryFindWidget(list, "pending_change_" + cafe.id()); }));
    // After the discard the outbox holds nothing, and the server still has only the taxi.
    EXPECT_TRUE(runTask(h->sync.pendingChanges()).isEmpty());
    EXPECT_EQ(onServer().size(), 1) << "the discarded expense never went";
    click(list, "close_pending_changes_button");
    EXPECT_TRUE(waitFor([&] { return !list->isVisible(); }));
}

// With the server stopped, sending fails and the change stays, with its last error shown in the
// list. After a restart it goes through, and a later change can open its trip from the list.
TEST_F(PendingChangesNotice, SendingNowTellsWhatIsLeftAndOpeningATripShowsIt) {
    const Expense taxi = queue(SyncAction::create, newExpense(420, QStringLiteral("Taxi Aeropuerto")));
    TripsScreen* screen = h->open();
    ASSERT_TRUE(noticeSays(screen, "1 cambio sin enviar"));
    // Stopped after the notice has shown, so the screen has already loaded from the server.
    server.stop();

    PendingChangesDialog* list = openList(screen);
    ASSERT_NE(list, nullptr);
    // A change still waiting carries a pending badge in its row.
    EXPECT_TRUE(tryFindWidget(list, "pending_sync_badge_" + taxi.id()));
    click(list, "send_pending_changes_button");
    // The snack says how many changes are left and why the send failed.
    ASSERT_TRUE(
        waitForSnack(screen, QStringLiteral("Sigue habiendo 1 cambio sin enviar. El servidor rechazó la conexión.")));
    // The error label is added only after the failed attempt is recorded, so the wait is for it to
    // appear.
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(list, "pending_change_last_error_" + taxi.id()) != nullptr; }));
    EXPECT_EQ(find<QLabel>(list, "pending_change_last_error_" + taxi.id())->text(),
              "Último intento: El servidor rechazó la conexión.");

    server.restart();
    // The send button is disabled while a send runs, so it is clicked again only after it is
    // enabled.
    ASSERT_TRUE(waitFor([&] { return find<QPushButton>(list, "send_pending_changes_button")->isEnabled(); }));
    click(list, "send_pending_changes_button");
    ASSERT_TRUE(waitForSnack(screen, QStringLiteral("Cambios enviados al servidor.")));
    ASSERT_TRUE(waitFor([&] { return !notice(screen)->isVisible(); }));
    EXPECT_EQ(onServer().size(), 1);

    // From the list, the trip of a change opens.
    queue(SyncAction::create, newExpense(90, QStringLiteral("Café Central")));
    ASSERT_TRUE(noticeSays(screen, "1 cambio sin enviar"));
    // Queuing a new change adds a row whose trip can be opened, and the list gets it without being
    // reopened.
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(list, "open_trip_button_" + tripId) != nullptr; }));
    click(list, "open_trip_button_" + tripId);
    ASSERT_TRUE(waitFor([&] { return screen->findChild<TripDetailScreen*>() != nullptr; }));
    EXPECT_EQ(screen->findChild<TripDetailScreen*>()->currentTrip().id(), tripId);
}

// ---- Screenshots ----

TEST_F(PendingChangesNotice, Screenshots) {
    // The taxi and the hotel are refused while the trip is closed. After it reopens, the café is
    // queued and waits, which gives the mixed text checked below.
    const Expense taxi = queue(SyncAction::create, newExpense(420, QStringLiteral("Taxi Aeropuerto")));
    queue(SyncAction::create, newExpense(1850.5, QStringLiteral("Hotel Fiesta Inn")));
    setClosed(true);
    sendOutbox();
    setClosed(false);
    queue(SyncAction::create, newExpense(90, QStringLiteral("Café Central")));

    // Each builder lambda builds its own screen or dialog and returns the widget it made. The
    // checks inside make sure the contents have loaded first.
    saveScreenshots(QStringLiteral("main-screen-changes-notice-online"), [&]() -> QWidget* {
        auto* screen = buildTripsScreen({&h->trips, &h->expenses, &h->users, &h->session, &h->files, &h->sync});
        screen->show();
        EXPECT_TRUE(waitFor([&] { return !myTrips(screen).isLoading(); }));
        EXPECT_TRUE(noticeSays(screen, "2 cambios rechazados · 1 cambio sin enviar"));
        return screen;
    });
    saveScreenshots(QStringLiteral("pending-changes-list"), [&]() -> QWidget* {
        // knownTrips is empty, so the wait below checks that the trip's name still appears once
        // the dialog has loaded.
        auto* dialog = new PendingChangesDialog({.sync = &h->sync,
                                                 .expenses = &h->expenses,
                                                 .trips = &h->trips,
                                                 .api = &h->api,
                                                 .knownTrips = {},
                                                 .messageHost = nullptr},
                                                nullptr);
        QWidget* host = dialogOverWindow(dialog);
        dialog->refresh();
        EXPECT_TRUE(waitFor([&] {
            auto* name = qobject_cast<QLabel*>(tryFindWidget(dialog, "pending_changes_trip_name_" + tripId));
            return name && name->text() == "Visita a cliente" && tryFindWidget(dialog, "pending_change_" + taxi.id());
        }));
        return host;
    });

    server.stop();
    // With the server stopped the screen falls back to local data. The badge says so, and the
    // notice still counts from the outbox.
    saveScreenshots(QStringLiteral("main-screen-changes-notice-offline"), [&]() -> QWidget* {
        auto* screen = buildTripsScreen({&h->trips, &h->expenses, &h->users, &h->session, &h->files, &h->sync});
        screen->show();
        EXPECT_TRUE(waitFor([&] { return !myTrips(screen).isLoading(); }));
        EXPECT_EQ(findWidget(screen, "data_source_badge")->accessibleName(),
                  "Sin conexión — datos guardados en este equipo");
        EXPECT_TRUE(noticeSays(screen, "2 cambios rechazados · 1 cambio sin enviar"));
        return screen;
    });
}

}  // namespace
