// Trip actions from the main screen against the real server, and the list
// that stays when the server goes away.
#include "core/widgets/snack_bar.h"
#include "features/trips/presentation/dialogs/trip_confirmation_dialogs.h"
#include "features/trips/presentation/dialogs/trip_form_dialog.h"
#include "features/trips/presentation/screens/my_trips_view.h"
#include "features/trips/presentation/widgets/trip_card.h"
#include "features/trips/presentation/widgets/trip_list_view.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/loopback_proxy.h"
#include "trips/main_screen_harness.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Reads whatever the screen's snack bar shows at the moment of the call.
QString snack(QWidget* screen) { return SnackBar::of(screen)->currentText(); }

// True only for a label with exactly that text that would be visible whenever the dialog is;
// isVisibleTo ignores whether the dialog itself is on screen.
bool dialogSays(QWidget* dialog, const QString& text) {
    for (auto* label : dialog->findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(dialog)) return true;
    return false;
}

class MyTripsActionsOnServer : public ::testing::Test {
protected:
    // Each test gets a fresh server and one company; accounts are created inside each test with
    // the role it needs.
    void SetUp() override {
        server.start();
        company = server.createCompany("Transportes del Centro");
    }
    // The main screen signed in as the account.
    TripsScreen* openAs(const TestAccount& account) {
        // Replacing harness destroys any previous harness, with its screen, before the new one
        // signs in.
        harness = std::make_unique<MainScreenHarness>(server.baseUrl());
        harness->signIn(account);
        return harness->open();
    }

    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    std::unique_ptr<MainScreenHarness> harness;
};

TEST_F(MyTripsActionsOnServer, ACollaboratorCreatesEditsClosesAndDeletesTrips) {
    const TestAccount ana = server.createUser(company, "colaborador", "Ana Torres");
    auto* screen = openAs(ana);

    // Create: no assignee list for a collaborator; the server gives the code.
    click(screen, "new_trip_button");
    auto* form = waitForDialog<TripFormDialog>();
    ASSERT_NE(form, nullptr);
    // A collaborator's form has no assignee dropdown, so the lookup must return null.
    EXPECT_EQ(tryFindWidget(form, "trip_assignee_dropdown"), nullptr);
    typeText(find<QLineEdit>(form, "trip_name_field"), "Instalación en Celaya");
    typeText(find<QLineEdit>(form, "trip_budget_field"), "4500.5");
    click(form, "trip_form_save_button");
    // Waiting for both the list entry and a snack ensures the creation round trip finished before
    // the code is read.
    ASSERT_TRUE(waitFor([&] { return myTrips(screen).trips().size() == 1 && !snack(screen).isEmpty(); }));
    const Trip created = myTrips(screen).trips().first();
    ASSERT_TRUE(created.codigo().has_value());
    EXPECT_TRUE(QRegularExpression("^VIA-").match(*created.codigo()).hasMatch());
    EXPECT_EQ(snack(screen), "Viaje creado: Instalación en Celaya • Código: " + *created.codigo());
    // The creator becomes the trip's owner when no assignee is chosen.
    EXPECT_EQ(created.usuarioId(), ana.id);
    EXPECT_DOUBLE_EQ(created.presupuestoAsignado(), 4500.5);

    // Edit.
    click(screen, "edit_trip_button_" + created.id());
    form = waitForDialog<TripFormDialog>();
    ASSERT_NE(form, nullptr);
    auto* name = find<QLineEdit>(form, "trip_name_field");
    // The budget typed as 4500.5 comes back with two decimals, as 4500.50, when the form is filled
    // from the stored trip.
    EXPECT_EQ(find<QLineEdit>(form, "trip_budget_field")->text(), "4500.50");
    name->clear();
    typeText(name, "Instalación en Celaya y Salamanca");
    click(form, "trip_form_save_button");
    ASSERT_TRUE(waitFor([&] { return snack(screen) == "Viaje \"Instalación en Celaya y Salamanca\" actualizado."; }));
    // The list shows the new name without a manual refresh.
    EXPECT_EQ(myTrips(screen).trips().first().nombre(), "Instalación en Celaya y Salamanca");

    // Close, with its confirmation; the closed card has no actions and still opens.
    click(screen, "close_trip_button_" + created.id());
    auto* closeDialog = waitForDialog<CloseTripConfirmationDialog>();
    ASSERT_NE(closeDialog, nullptr);
    EXPECT_TRUE(dialogSays(
        closeDialog, "¿Deseas cerrar el viaje \"Instalación en Celaya y Salamanca\" y enviarlo a revisión contable?"));
    click(closeDialog, "confirm_close_trip_button");
    ASSERT_TRUE(waitFor([&] {
        return snack(screen) == "El viaje \"Instalación en Celaya y Salamanca\" ha sido cerrado exitosamente.";
    }));
    // The closed state shows both in the list model and, below, on the server.
    EXPECT_TRUE(myTrips(screen).trips().first().isClosed());
    auto* list = screen->findChild<TripListView*>();
    // The card is looked up again on each pass, because the list may replace its cards after the
    // close.
    ASSERT_TRUE(
        waitFor([&] { return list->cardFor(created.id()) && !list->cardFor(created.id())->trip().isEditable(); }));
    // The close button is hidden on a closed card rather than removed, so findWidget still finds
    // it.
    EXPECT_FALSE(findWidget(screen, "close_trip_button_" + created.id())->isVisible());
    EXPECT_EQ(server.get("/api/v1/trips/" + created.id(), ana.token).object().value("estatus").toString(), "cerrado");

    // Delete another trip, which has expenses: the dialog counts them.
    const QString other = createTripOnServer(server, ana, company.admin.token, "Visita a proveedor");
    // Three expenses of 100, 101 and 102 are posted straight to the server; status / 100 == 2
    // accepts any 2xx answer, e.g. 201 / 100 gives 2 while 404 / 100 gives 4.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(server.post("/api/v1/trips/" + other + "/expenses", ana.token,
                              QJsonObject{{"monto", 100 + i},
                                          {"fecha", "2026-06-02"},
                                          {"proveedor", "Hotel"},
                                          {"categoria", "Hospedaje"}})
                          .status /
                      100,
                  2);
    // The screen does not know this trip until refreshed; the wait also needs its delete button,
    // since the click below uses it.
    click(screen, "refresh_trips_button");
    ASSERT_TRUE(waitFor(
        [&] { return myTrips(screen).trips().size() == 2 && tryFindWidget(screen, "delete_trip_button_" + other); }));
    click(screen, "delete_trip_button_" + other);
    auto* deleteDialog = waitForDialog<DeleteTripConfirmationDialog>();
    ASSERT_NE(deleteDialog, nullptr);
    // The count line must match the one the dialog itself builds for 3 expenses.
    EXPECT_TRUE(dialogSays(deleteDialog, DeleteTripConfirmationDialog::expensesLine(3)));
    click(deleteDialog, "confirm_delete_trip_button");
    ASSERT_TRUE(waitFor([&] { return snack(screen) == "Viaje \"Visita a proveedor\" eliminado."; }));
    EXPECT_EQ(myTrips(screen).trips().size(), 1);
    // Deleted on the server too, which now answers 404 for that trip.
    EXPECT_EQ(server.get("/api/v1/trips/" + other, ana.token).status, 404);
}

TEST_F(MyTripsActionsOnServer, ATripSavedWhileTheServerIsDownStaysInTheFormUntilItIsBack) {
    const TestAccount ana = server.createUser(company, "colaborador", "Ana Torres");
    auto* screen = openAs(ana);

    click(screen, "new_trip_button");
    // QPointer becomes null when the form is deleted after a successful save, letting the test
    // wait for that without a dangling pointer.
    QPointer<TripFormDialog> form = waitForDialog<TripFormDialog>();
    ASSERT_NE(form, nullptr);
    const QList<std::pair<const char*, QString>> typed = {{"trip_name_field", "Auditoría en Querétaro"},
                                                          {"trip_origin_field", "LEÓN"},
                                                          {"trip_destination_field", "QUERÉTARO"},
                                                          {"trip_budget_field", "3200.75"}};
    // setText fills every field at once; the same list is read back after the failure to prove
    // nothing typed was lost.
    for (const auto& [name, text] : typed) find<QLineEdit>(form, name)->setText(text);
    find<QPlainTextEdit>(form, "trip_notes_field")->setPlainText("Llevar laptop");
    // The server stops only after the form is filled, so the save is the first request that fails.
    server.stop();
    click(form, "trip_form_save_button");

    auto* box = find<QLabel>(form, "form_save_error");
    // A failed save shows its error inside the form instead of closing it.
    ASSERT_TRUE(waitFor([&] { return box->isVisibleTo(form); }));
    EXPECT_TRUE(box->text().startsWith("Error al guardar el viaje: ")) << box->text().toStdString();
    EXPECT_TRUE(form->isVisible());
    for (const auto& [name, text] : typed) EXPECT_EQ(find<QLineEdit>(form, name)->text(), text) << name;
    EXPECT_EQ(find<QPlainTextEdit>(form, "trip_notes_field")->toPlainText(), "Llevar laptop");
    // Both buttons stay enabled, so the person can retry or give up.
    EXPECT_TRUE(find<QPushButton>(form, "trip_form_save_button")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(form, "trip_form_cancel_button")->isEnabled());
    // The failed save adds nothing to the list.
    EXPECT_TRUE(myTrips(screen).trips().isEmpty());

    server.start();
    // The retry runs from the same form, with the same values, once the server is back.
    click(form, "trip_form_save_button");
    ASSERT_TRUE(waitFor([&] {
        return snack(screen).startsWith("Viaje creado: Auditoría en Querétaro • Código: VIA-");
    })) << snack(screen).toStdString();
    EXPECT_TRUE(waitFor([&] { return form.isNull(); }));
    ASSERT_EQ(myTrips(screen).trips().size(), 1);
    // The server holds exactly one trip for this user, and its destination is the text typed,
    // unchanged.
    const QJsonArray stored = server.get("/api/v1/trips?usuario_id=" + ana.id, ana.token).array();
    ASSERT_EQ(stored.size(), 1) << "saved once";
    EXPECT_EQ(stored.first().toObject().value("destino").toString(), "QUERÉTARO");
    // The snack quotes the code of the trip that is now in the list.
    EXPECT_EQ(snack(screen),
              "Viaje creado: Auditoría en Querétaro • Código: " + *myTrips(screen).trips().first().codigo());
}

TEST_F(MyTripsActionsOnServer, ATripWhoseAnswerIsLostIsRetriedIntoOneTrip) {
    const TestAccount ana = server.createUser(company, "colaborador", "Ana Torres");
    // The server stores every creation and no answer arrives until the test
    // lets them through: the network stack may resend a request whose
    // connection closed silently, and every resend must land on the same trip.
    std::atomic<bool> answersLost{true};
    // While answersLost is true, trip-creating POSTs get Drop and every other request is relayed;
    // the flag is atomic because the test writes it while the proxy's callback reads it.
    LoopbackProxy proxy(server.port(), [&](const ReceivedRequest& r) {
        const bool create = r.method == "POST" && r.path() == "/api/v1/trips";
        return create && answersLost ? LoopbackProxy::Fate::Drop : LoopbackProxy::Fate::Relay;
    });
    // The harness talks to the proxy's address, so every request passes through its callback and
    // is recorded.
    harness = std::make_unique<MainScreenHarness>(proxy.baseUrl());
    harness->signIn(ana);
    auto* screen = harness->open();

    click(screen, "new_trip_button");
    QPointer<TripFormDialog> form = waitForDialog<TripFormDialog>();
    ASSERT_NE(form, nullptr);
    typeText(find<QLineEdit>(form, "trip_name_field"), "Feria en Guadalajara");
    typeText(find<QLineEdit>(form, "trip_budget_field"), "1800");
    click(form, "trip_form_save_button");
    auto* box = find<QLabel>(form, "form_save_error");
    // Once the error shows, the client has given up on the first try, yet the server already holds
    // one trip.
    ASSERT_TRUE(waitFor([&] { return box->isVisibleTo(form); }));
    const auto onServer = [&] { return server.get("/api/v1/trips?usuario_id=" + ana.id, ana.token).array(); };
    ASSERT_EQ(onServer().size(), 1) << "the server kept it";

    // From here creation answers are relayed, so the next save can complete.
    answersLost = false;
    click(form, "trip_form_save_button");
    ASSERT_TRUE(waitFor([&] { return snack(screen).startsWith("Viaje creado: Feria en Guadalajara • Código: VIA-"); }))
        << snack(screen).toStdString() << " / " << box->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return form.isNull(); }));
    const QJsonArray stored = onServer();
    ASSERT_EQ(stored.size(), 1) << "one trip, whatever the retries";
    // The snack and the list must both name the trip the server stored on the first try.
    EXPECT_EQ(snack(screen), "Viaje creado: Feria en Guadalajara • Código: " + stored.first()["codigo"].toString());
    ASSERT_EQ(myTrips(screen).trips().size(), 1);
    EXPECT_EQ(myTrips(screen).trips().first().id(), stored.first()["id"].toString());
    // Gathers the Idempotency-Key of every creation POST the proxy saw, resends included; a single
    // key across all of them shows that every try was one request.
    QSet<QByteArray> keys;
    for (const ReceivedRequest& r : proxy.requests())
        if (r.method == "POST" && r.path() == "/api/v1/trips") keys.insert(r.header("Idempotency-Key"));
    EXPECT_EQ(keys.size(), 1) << "both tries carry one key";
    // Rules out a try that carried an empty key.
    EXPECT_FALSE(keys.contains(QByteArray()));
}

TEST_F(MyTripsActionsOnServer, AnAccountantAssignsTheTripToAnActiveCollaboratorOrThemself) {
    const TestAccount eva = server.createUser(company, "contador", "Eva Ruiz");
    const TestAccount luis = server.createUser(company, "colaborador", "Luis Cano");
    const TestAccount gone = server.createUser(company, "colaborador", "Sin Acceso");
    server.createUser(company, "administrador", "Otra Admin");
    // The third collaborator is deactivated before the screen opens, so the form must not offer
    // them; the administrator created just above must not be offered either.
    ASSERT_EQ(server.put("/api/v1/users/" + gone.id, company.admin.token, QJsonObject{{"activo", false}}).status, 200);
    auto* screen = openAs(eva);

    click(screen, "new_trip_button");
    auto* form = waitForDialog<TripFormDialog>();
    ASSERT_NE(form, nullptr);
    auto* assignee = find<QComboBox>(form, "trip_assignee_dropdown");
    QStringList offered;
    for (int i = 0; i < assignee->count(); ++i) offered << assignee->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Luis Cano", "Eva Ruiz"})) << "active collaborators, then the accountant";
    // The creator comes last in the list but is the starting choice.
    EXPECT_EQ(assignee->currentText(), "Eva Ruiz") << "the creator is preselected";
    EXPECT_THAT(unnamedControls(form), IsEmpty());

    // The combo's item data holds user ids, so findData selects the collaborator by id.
    assignee->setCurrentIndex(assignee->findData(luis.id));
    typeText(find<QLineEdit>(form, "trip_name_field"), "Ruta Bajío");
    typeText(find<QLineEdit>(form, "trip_budget_field"), "1200");
    click(form, "trip_form_save_button");
    ASSERT_TRUE(waitFor([&] { return snack(screen).startsWith("Viaje creado: Ruta Bajío"); }));
    // Read with the assignee's own token, confirming that the trip landed under that user.
    const auto luisTrips = server.get("/api/v1/trips?usuario_id=" + luis.id, luis.token).array();
    ASSERT_EQ(luisTrips.size(), 1);
    EXPECT_EQ(luisTrips.first().toObject().value("nombre").toString(), "Ruta Bajío");
    // The accountant's list stays empty, because the new trip belongs to the assignee.
    EXPECT_TRUE(myTrips(screen).trips().isEmpty()) << "the list holds the accountant's own trips";
}

TEST_F(MyTripsActionsOnServer, WithTheServerStoppedTheListComesFromTheCacheAndTheBadgeSaysOffline) {
    const TestAccount ana = server.createUser(company, "colaborador", "Ana Torres");
    // Created with notes, so the offline search below has cached notes to match.
    const QString id = createTripOnServer(server, ana, company.admin.token, "Congreso en Puebla", "Stand 14");
    {
        // This harness loads the list online so this computer keeps a copy, and it is destroyed at
        // the end of the block, before the server stops.
        MainScreenHarness online(server.baseUrl());
        online.signIn(ana);
        auto* screen = online.open();
        ASSERT_EQ(myTrips(screen).trips().size(), 1);
        EXPECT_EQ(findWidget(screen, "data_source_badge")->accessibleName(), "En línea");
    }
    server.stop();

    MainScreenHarness offline(server.baseUrl());
    // The offline harness never signs in; it restores the saved session, which must be marked
    // offline because the server cannot be reached.
    ASSERT_TRUE(runTask(offline.session.restorePersistedSession(&offline.api)));
    ASSERT_TRUE(offline.session.isOfflineSession());
    auto* screen = offline.open();
    ASSERT_EQ(myTrips(screen).trips().size(), 1);
    EXPECT_EQ(myTrips(screen).trips().first().id(), id);
    // A list read from this computer's copy is not an error, so no error message is set.
    EXPECT_FALSE(myTrips(screen).errorMessage().has_value());
    auto* badge = findWidget(screen, "data_source_badge");
    EXPECT_EQ(badge->accessibleName(), "Sin conexión — datos guardados en este equipo");
    // Even offline, the tooltip names the server address.
    EXPECT_TRUE(badge->toolTip().contains(server.baseUrl())) << badge->toolTip().toStdString();
    EXPECT_TRUE(findWidget(screen, "my_trips_saved_copy_note")->isVisible());
    typeText(find<QLineEdit>(screen, "my_trips_search_field"), "stand");
    // Searching for "stand" keeps the card whose notes read "Stand 14", so the search covers
    // cached notes and ignores letter case.
    EXPECT_NE(screen->findChild<TripListView*>()->cardFor(id), nullptr) << "the cached notes are searched too";
}

// The badge and the list's note follow what the server answered last, in
// either direction, for as long as the session lasts.
TEST_F(MyTripsActionsOnServer, TheBadgeAndTheListNoteFollowTheServerGoingAndComingBack) {
    const TestAccount ana = server.createUser(company, "colaborador", "Ana Torres");
    createTripOnServer(server, ana, company.admin.token, "Congreso en Puebla");
    auto* screen = openAs(ana);
    // The note widget is found once; the same widget shows and hides as the server goes away and
    // comes back.
    auto* note = findWidget(screen, "my_trips_saved_copy_note");
    const auto badgeText = [&] { return findWidget(screen, "data_source_badge")->accessibleName(); };
    EXPECT_EQ(badgeText(), "En línea");
    EXPECT_TRUE(findWidget(screen, "data_source_badge")->toolTip().contains(server.baseUrl()));
    EXPECT_FALSE(note->isVisible());

    server.stop();
    // Stopping the server and then refreshing is what turns the badge offline; the list falls back
    // to this computer's copy.
    click(screen, "refresh_trips_button");
    ASSERT_TRUE(waitFor([&] { return !myTrips(screen).isLoading(); }));
    EXPECT_EQ(badgeText(), "Sin conexión — datos guardados en este equipo");
    ASSERT_EQ(myTrips(screen).trips().size(), 1) << "this computer's copy";
    EXPECT_TRUE(myTrips(screen).showsSavedCopy());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(find<QLabel>(screen, "my_trips_saved_copy_text")->text(), MyTripsView::kSavedCopyText);

    // The same server comes back, and the next refresh returns the badge and the note to the
    // online state.
    server.restart();
    click(screen, "refresh_trips_button");
    ASSERT_TRUE(waitFor([&] { return !myTrips(screen).isLoading(); }));
    EXPECT_EQ(badgeText(), "En línea");
    EXPECT_FALSE(myTrips(screen).showsSavedCopy());
    EXPECT_FALSE(note->isVisible());
    // After both switches, every control must still pass the unnamedControls check.
    EXPECT_THAT(unnamedControls(screen), IsEmpty());
}

}  // namespace
