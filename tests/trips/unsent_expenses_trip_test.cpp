// A trip whose expenses this computer still holds unsent: closing sends them
// first and waits for what the server does not have; deleting counts them and
// drops them with the trip.

#include "features/expenses/data/sync/sync_service.h"
#include "core/widgets/snack_bar.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"
#include "features/trips/presentation/widgets/trip_list_view.h"
#include "support/accessibility.h"
#include "support/dialog_screenshots.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/screenshots.h"
#include "trips/trip_detail_harness.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Matches only a QLabel whose text is exactly `text` and which is visible within the dialog. A
// line that exists but is hidden does not count.
bool dialogSays(QWidget* dialog, const QString& text) {
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(dialog)) return true;
    return false;
}

// Looks only at the first expense of the detail screen. It answers false when the list is empty.
bool firstIsPending(TripDetailScreen* detail) {
    return !detail->expenses().isEmpty() && detail->expenses().first().isPendingSync();
}

// Relies on server, ana, tripId, h and onServer from SignedInWithATrip. Each helper leaves the
// server running when it returns.
class UnsentExpensesOfATrip : public SignedInWithATrip {
protected:
    // Recorded while the server could not be reached: kept in the outbox.
    QString recordOffline(const QString& proveedor) {
        // A fresh id for each call lets two offline records sit in the outbox side by side.
        ExpenseFields f = sampleExpenseFields(QUuid::createUuid().toString(QUuid::WithoutBraces), 250, tripId);
        f.proveedor = proveedor;
        // With the server stopped, the create cannot reach it, so the expense is kept locally. The
        // restart lets the steps that follow talk to the server again.
        server.stop();
        const ChangeResult kept = runTask(h->expenses.createExpense(Expense::create(f), LocalReceipts::upload));
        server.restart();
        EXPECT_EQ(kept.outcome, ChangeOutcome::keptForLater);
        return f.id;
    }
    // An edit of an expense someone deleted on the server: refused (404) the next time the outbox goes.
    QString editOfADeletedExpense() {
        // Seeds an expense, then deletes it on the server; any 2xx status counts as success. Next
        // it queues an update for the same id straight into the sync outbox without sending it, so
        // that update will be refused later.
        const QString id = seedExpense(server, ana.token, tripId, {});
        EXPECT_EQ(server.del("/api/v1/expenses/" + id, ana.token).status / 100, 2);
        ExpenseFields f = sampleExpenseFields(id, 90, tripId);
        EXPECT_TRUE(runTask(h->sync.enqueueExpense(SyncAction::update, Expense::create(f), LocalReceipts::upload)));
        return id;
    }
    CloseTripConfirmationDialog* askToClose(TripsScreen* screen) {
        click(screen, "close_trip_button_" + tripId);
        // Waits up to 30 seconds and may answer null, which is why each caller asserts on the
        // result.
        return waitForDialog<CloseTripConfirmationDialog>(std::chrono::seconds(30));
    }
    void cancel(QDialog* dialog, const char* button) {
        click(dialog, button);
        // A fatal failure inside a helper only ends the helper, and the calling test carries on.
        ASSERT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
    }
    // Reads "estatus" from the server's copy of the trip with ana's token. It gives an empty
    // string when the field is missing.
    QString status() { return server.get("/api/v1/trips/" + tripId, ana.token).object().value("estatus").toString(); }
    TripsScreen* openTrips() {
        TripsScreen* screen = h->open();
        // Waits until the trip's row, with its close button, is listed.
        EXPECT_TRUE(waitFor([&] { return tryFindWidget(screen, "close_trip_button_" + tripId) != nullptr; }));
        return screen;
    }
};

TEST_F(UnsentExpensesOfATrip, ClosingSendsThemFirst) {
    const QString taxi = recordOffline(QStringLiteral("Taxi"));
    TripsScreen* screen = openTrips();
    auto* dialog = askToClose(screen);
    ASSERT_NE(dialog, nullptr);
    // No unsent box and an enabled confirm button mean the offline expense was sent before the
    // dialog appeared.
    EXPECT_FALSE(tryFindWidget(dialog, "close_trip_unsent_box"));
    EXPECT_TRUE(findWidget(dialog, "confirm_close_trip_button")->isEnabled());
    click(dialog, "confirm_close_trip_button");
    ASSERT_TRUE(waitFor([&] { return SnackBar::of(screen)->currentText().contains("ha sido cerrado"); }));
    EXPECT_EQ(status(), "cerrado");
    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 1) << "in the trip before it closed";
    EXPECT_EQ(stored[0].toObject().value("id").toString(), taxi);
    // The outbox is empty once the close is done.
    EXPECT_TRUE(runTask(h->sync.pendingChanges()).isEmpty());
}

TEST_F(UnsentExpensesOfATrip, ClosingWaitsUntilTheyAreSentOrDiscarded) {
    const QString taxi = recordOffline(QStringLiteral("Taxi"));
    const QString gone = editOfADeletedExpense();
    TripsScreen* screen = openTrips();

    // Offline: both wait, and the trip cannot be closed.
    server.stop();
    auto* dialog = askToClose(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialogSays(dialog, "Este viaje tiene 2 gastos sin enviar"));
    EXPECT_FALSE(findWidget(dialog, "confirm_close_trip_button")->isEnabled());
    // Expects no control in the dialog to be without a name.
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    cancel(dialog, "cancel_close_trip_button");
    server.restart();

    // Back online: the new expense goes, the refused edit stays.
    dialog = askToClose(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialogSays(dialog, "Este viaje tiene 1 gasto sin enviar"));
    EXPECT_FALSE(findWidget(dialog, "confirm_close_trip_button")->isEnabled());
    cancel(dialog, "cancel_close_trip_button");
    // Cancelling leaves the trip open, and the server holds only the expense recorded offline.
    EXPECT_EQ(status(), "activo");
    ASSERT_EQ(onServer().size(), 1);
    EXPECT_EQ(onServer()[0].toObject().value("id").toString(), taxi);

    // Discarded: nothing holds the close back.
    runTask(h->expenses.discardRefusedChange(gone));
    dialog = askToClose(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(tryFindWidget(dialog, "close_trip_unsent_box"));
    click(dialog, "confirm_close_trip_button");
    ASSERT_TRUE(waitFor([&] { return status() == "cerrado"; }));
}

// Records an expense offline on the detail screen and checks that it is listed as pending. Then,
// back online, the close button sends it before asking, and after cancel the list reloads showing
// it as sent.
TEST_F(UnsentExpensesOfATrip, TheDetailScreenSendsThemBeforeAskingAndShowsThemSent) {
    TripDetailScreen* detail = h->openDetail(tripId);
    server.stop();
    ExpenseFields f = sampleExpenseFields(QUuid::createUuid().toString(QUuid::WithoutBraces), 250, tripId);
    EXPECT_EQ(runTask(h->expenses.createExpense(Expense::create(f), LocalReceipts::upload)).outcome,
              ChangeOutcome::keptForLater);
    runTask(detail->refresh());
    ASSERT_TRUE(firstIsPending(detail));
    server.restart();

    click(detail, "close_trip_button");
    auto* dialog = waitForDialog<CloseTripConfirmationDialog>(std::chrono::seconds(30));
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(tryFindWidget(dialog, "close_trip_unsent_box"));
    cancel(dialog, "cancel_close_trip_button");
    EXPECT_EQ(onServer().size(), 1);
    // Waits for the reload to finish, not only for the list to be non-empty, before checking the
    // first row.
    ASSERT_TRUE(
        waitFor([&] { return !detail->isLoading() && !detail->expenses().isEmpty() && !firstIsPending(detail); }));
}

// Builds three kinds of expense before deleting the trip: one seeded on the server, one sent from
// the outbox, and one recorded offline later. A refused edit also stays in the outbox.
TEST_F(UnsentExpensesOfATrip, DeletingCountsThemAndDropsThem) {
    seedExpense(server, ana.token, tripId, {});
    const QString taxi = recordOffline(QStringLiteral("Taxi"));
    const QString gone = editOfADeletedExpense();
    ASSERT_EQ(runTask(h->sync.processQueue(&h->api)), 1);  // the new one waits no more, the edit is refused
    const QString late = recordOffline(QStringLiteral("Caseta"));
    TripsScreen* screen = openTrips();

    click(screen, "delete_trip_button_" + tripId);
    auto* dialog = waitForDialog<DeleteTripConfirmationDialog>(std::chrono::seconds(30));
    ASSERT_NE(dialog, nullptr);
    // On the server: the seeded one and the taxi; on this computer only: the late one.
    EXPECT_TRUE(dialogSays(dialog, DeleteTripConfirmationDialog::expensesLine(3)));
    // The count of 2 is the refused edit of `gone` plus the late offline record.
    EXPECT_TRUE(dialogSays(dialog, DeleteTripConfirmationDialog::unsentLine(2)));
    EXPECT_EQ(DeleteTripConfirmationDialog::unsentLine(2),
              "• Este viaje tiene 2 gastos sin enviar, guardados solo en este equipo. También se descartarán.");
    click(dialog, "confirm_delete_trip_button");
    ASSERT_TRUE(
        waitFor([&] { return SnackBar::of(screen)->currentText() == "Viaje \"Visita a cliente\" eliminado."; }));
    // After the delete, the trip answers 404, the outbox is empty, and the late record is gone
    // from the local cache.
    EXPECT_EQ(server.get("/api/v1/trips/" + tripId, ana.token).status, 404);
    EXPECT_TRUE(runTask(h->sync.pendingChanges()).isEmpty()) << "nothing left to be refused later";
    for (const Expense& e : runTask(h->sync.getCachedExpenses(tripId))) EXPECT_NE(e.id(), late);
    (void)taxi;
    (void)gone;
}

// Needs no server: the dialog is built directly with an unsent count of 2 and wrapped over a
// window for capture.
TEST(UnsentExpensesScreenshots, CloseDialogWithUnsentExpenses) {
    FakePlatform platform;
    const Trip trip = sampleTrip(QStringLiteral("T1"));
    saveScreenshots(QStringLiteral("close-trip-unsent-expenses"), [&] {
        auto* dialog = new CloseTripConfirmationDialog(trip, nullptr, 2);
        EXPECT_TRUE(dialogSays(dialog, "Este viaje tiene 2 gastos sin enviar"));
        return dialogOverWindow(dialog);
    });
}

}  // namespace
