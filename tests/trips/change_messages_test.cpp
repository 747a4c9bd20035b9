// What the trip detail screen says after adding, editing or deleting an
// expense: success only when the server stored the change, that it waits on
// this computer when the server cannot be reached, and the server's refusal
// as an error (here: the trip was closed from elsewhere while it was shown).

#include "core/widgets/snack_bar.h"
#include "features/expenses/presentation/dialogs/expense_form_dialog.h"
#include "trips/trip_detail_harness.h"
#include "support/fake_platform.h"
#include "support/widget_driver.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// The three expense operations a case performs; make() takes the confirmation path for remove and
// the expense form for the other two.
enum class Change { add, edit, remove };
// The server's state when the change is sent: reachable, stopped, or reachable with the trip
// closed after the screen had already loaded it.
enum class Server { up, down, tripClosed };

// One parameter row; name becomes the test's suffix through the name generator, so it must be
// unique and use only letters, digits and underscores.
struct MessageCase {
    const char* name;
    Change change;
    Server server;
    // "%1" stands for the trip's code.
    const char* message;
};

// Adds to the signed-in fixture the steps that perform one change through the detail screen's own
// buttons.
class ChangeMessages : public SignedInWithATrip, public ::testing::WithParamInterface<MessageCase> {
protected:
    // A failed ASSERT inside this helper returns from make alone, not from the test that called
    // it.
    void make(Change change, TripDetailScreen* detail, const QString& hotelId) {
        if (change == Change::remove) {
            click(detail, "delete_expense_button_" + hotelId);
            QDialog* question = waitForDialog();
            ASSERT_NE(question, nullptr);
            click(question, "confirm_delete_expense_button");
            return;
        }
        // Add uses the screen's general button; edit uses the seeded expense's row button, whose
        // object name ends in that expense's id.
        click(detail, change == Change::add ? QStringLiteral("add_expense_button") : "edit_expense_button_" + hotelId);
        auto* form = waitForDialog<ExpenseFormDialog>();
        ASSERT_NE(form, nullptr);
        auto* supplier = find<QLineEdit>(form, "expense_supplier_input");
        // Clearing first matters for edit, where the field already holds the seeded supplier;
        // typing without it would append to that name.
        supplier->clear();
        typeText(supplier, change == Change::add ? QStringLiteral("Taxi") : QStringLiteral("Hotel Sol Centro"));
        // Only add enters an amount; edit changes the supplier and leaves the amount as the form
        // filled it.
        if (change == Change::add) typeText(findWidget(form, "expense_amount_input"), QStringLiteral("180"));
        click(form, "expense_form_submit_button");
    }
};

TEST_P(ChangeMessages, SaySuccessOnlyWhenTheServerStoredIt) {
    const MessageCase& c = GetParam();
    // Edit and remove act on this seeded expense, and its supplier name is what the delete
    // messages quote.
    ExpenseSeed hotel;
    hotel.proveedor = QStringLiteral("Hotel Sol");
    const QString hotelId = seedExpense(server, ana.token, tripId, hotel);
    // The trip code is read from the server so the refusal texts, which contain it, can be built
    // for comparison.
    const QString code = server.get("/api/v1/trips/" + tripId, ana.token).object().value("codigo").toString();
    TripDetailScreen* detail = h->openDetail(tripId);
    // The screen is opened first, so it loaded an open trip from a live server; the stop or close
    // below only meets the change when it is sent.
    if (c.server == Server::down) server.stop();
    if (c.server == Server::tripClosed) {
        ASSERT_EQ(server.post("/api/v1/trips/" + tripId + "/close", ana.token).status, 200);
    }

    make(c.change, detail, hotelId);
    // Replaces %1 with the trip code; the stored and kept templates have no %1 and pass through
    // unchanged.
    const QString expected = QString::fromUtf8(c.message).replace(QStringLiteral("%1"), code);
    // On failure the snack text actually shown is printed beside the assertion.
    ASSERT_TRUE(waitForSnack(detail, expected)) << snackOf(detail).toStdString();

    // The list agrees with what was said.
    bool pending = false, refused = !detail->refusals().isEmpty();
    // pending becomes true if any listed expense is marked as waiting to sync; refused is true if
    // the screen recorded any refusal.
    for (const Expense& e : detail->expenses()) pending = pending || e.isPendingSync();
    EXPECT_EQ(refused, c.server == Server::tripClosed);
    if (c.server == Server::tripClosed) {
        // An added expense that was refused has no server id, so its key is taken from the refusal
        // map; edit and remove were refused on the seeded expense.
        const QString refusedId = c.change == Change::add ? detail->refusals().keys().value(0) : hotelId;
        EXPECT_TRUE(tryFindWidget(detail, "refused_badge_" + refusedId));
    }
    if (c.server == Server::up) {
        // With the server up, nothing may be left waiting or refused.
        EXPECT_FALSE(pending || refused);
    }
    if (c.server == Server::down) {
        // With the server down, the change must still be in the sync queue.
        EXPECT_FALSE(runTask(h->sync.getQueue()).isEmpty());
    }
}

// AddKept and EditKept expect the same text, so only the list and queue checks tell those two
// cases apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangeMessages,
    ::testing::Values(
        MessageCase{"AddStored", Change::add, Server::up, "Gasto de \"Taxi\" registrado correctamente."},
        MessageCase{"AddKept", Change::add, Server::down,
                    "Gasto guardado en este equipo. Se enviará cuando haya conexión."},
        MessageCase{"AddRefused", Change::add, Server::tripClosed,
                    "Error al guardar el gasto: El viaje %1 está cerrado; no se pueden registrar gastos."},
        MessageCase{"EditStored", Change::edit, Server::up, "Gasto de \"Hotel Sol Centro\" actualizado correctamente."},
        MessageCase{"EditKept", Change::edit, Server::down,
                    "Gasto guardado en este equipo. Se enviará cuando haya conexión."},
        MessageCase{"EditRefused", Change::edit, Server::tripClosed,
                    "Error al actualizar el gasto: El viaje %1 está cerrado; no se pueden modificar sus gastos."},
        MessageCase{"DeleteStored", Change::remove, Server::up, "Gasto de \"Hotel Sol\" eliminado."},
        MessageCase{"DeleteKept", Change::remove, Server::down,
                    "Gasto de \"Hotel Sol\" eliminado en este equipo. Se eliminará del servidor cuando haya conexión."},
        MessageCase{"DeleteRefused", Change::remove, Server::tripClosed,
                    "Error al eliminar el gasto: El viaje %1 está cerrado; no se pueden eliminar sus gastos."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
