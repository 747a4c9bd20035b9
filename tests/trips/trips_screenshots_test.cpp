// Screenshots of the main screen and its dialogs in light and dark, under build/screens/.
#include "features/trips/presentation/dialogs/trip_form_dialog.h"
#include "shell/navigation_drawer.h"
#include "support/dialog_screenshots.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/local_main_screen.h"
#include "support/screenshots.h"
#include "trips/main_screen_harness.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Every test here shares one server process started once for the whole suite; each test builds its
// own harness, repository or dialog, so only that server carries over from test to test.
class MainScreenScreenshots : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The server is started with the "--demo"
    // argument and then reused by every test below.
    static void SetUpTestSuite() {
        ServerOptions options;
        options.extraArguments = {"--demo"};
        server = new ServerProcess(options);
        server->start();
    }
    // Frees the shared server after the last test of the suite has run.
    static void TearDownTestSuite() { delete server; }

    // A fresh screen for the role's demo account, loaded.
    TripsScreen* screenFor(MainScreenHarness& h) {
        // The screen is built from the harness's repositories and services, so it shows whichever
        // account `h` signed in with. The fixed 1280x720 size keeps every capture the same size.
        auto* screen = buildTripsScreen({&h.trips, &h.expenses, &h.users, &h.session, &h.files, &h.sync});
        screen->resize(1280, 720);
        screen->show();
        // This is an EXPECT rather than an ASSERT because the method returns a value. A load that
        // never ends is recorded as a failure, but the screen is still returned and captured.
        EXPECT_TRUE(waitFor([&] { return !myTrips(screen).isLoading(); }));
        return screen;
    }

    // Constructed anew for each test and kept alive for that test's whole body.
    FakePlatform platform;
    static ServerProcess* server;
};
// Stays null until SetUpTestSuite assigns it.
ServerProcess* MainScreenScreenshots::server = nullptr;

TEST_F(MainScreenScreenshots, CollaboratorTripGridWithDemoData) {
    MainScreenHarness h(server->baseUrl());
    h.signIn(server->demoAccounts().value("colaborador"));
    saveScreenshots("main-screen-trips", [&] {
        auto* screen = screenFor(h);
        // The grid must hold trips so that the capture shows rows and not the empty state.
        EXPECT_FALSE(myTrips(screen).trips().isEmpty());
        return screen;
    });
}

TEST_F(MainScreenScreenshots, AdministratorDrawer) {
    MainScreenHarness h(server->baseUrl());
    h.signIn(server->demoAccounts().value("administrador"));
    saveScreenshots("main-screen-drawer-admin", [&] {
        auto* screen = screenFor(h);
        // Opens the drawer so that it appears in the capture.
        click(screen, "navigation_menu_button");
        return screen;
    });
}

// No server is used: an in-memory repository with no trips gives the screen its empty state.
TEST_F(MainScreenScreenshots, EmptyState) {
    MemoryTripsRepository repository;
    LocalMainScreen local(&repository);
    saveScreenshots("main-screen-empty", [&] { return local.build(); });
}

TEST_F(MainScreenScreenshots, TripFormWithFieldErrors) {
    saveScreenshots("trip-form-errors",
                    [] {
                        TripFormOptions options;
                        options.allowAssignment = true;
                        options.assignableUsers = {LocalUsersRepository().user};
                        auto* form = new TripFormDialog(options, nullptr);
                        form->setVisible(true);
                        // Saving a blank form makes its field errors appear. The form is then
                        // captured at 560x720 and 560x640.
                        click(form, "trip_form_save_button");
                        return form;
                    },
                    {QSize(560, 720), QSize(560, 640)});
}

TEST_F(MainScreenScreenshots, TripFormWhoseSaveFailed) {
    MainScreenHarness h(server->baseUrl());
    h.signIn(server->demoAccounts().value("colaborador"));
    saveScreenshots("trip-form-save-failed",
                    [&] {
                        // An edit of a trip the server does not have: it answers 404.
                        TripFormOptions options;
                        options.tripToEdit = sampleTrip("no-existe", h.session.currentUser().id());
                        // The save goes through the harness's trips repository to the live server,
                        // so the error box shows the server's real refusal.
                        options.save = [&](Trip t) { return answerAfter(h.trips.updateTrip(t), t); };
                        auto* form = new TripFormDialog(options, nullptr);
                        QWidget* host = dialogOverWindow(form);
                        host->show();
                        click(form, "trip_form_save_button");
                        // The refusal arrives asynchronously, so the test waits for the error box
                        // before returning the host for capture.
                        EXPECT_TRUE(waitFor([&] { return form->saveErrorBox()->isVisibleTo(form); }));
                        return host;
                    },
                    {QSize(960, 640)});
}

}  // namespace
