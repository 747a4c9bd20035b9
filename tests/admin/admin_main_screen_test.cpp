// The administration sections inside the main screen, signed in with the demo accounts.

#include "admin_test_support.h"
#include "features/auth/presentation/dialogs/user_form_dialog.h"
#include "features/auth/presentation/dialogs/user_profile_dialog.h"
#include "features/auth/presentation/screens/users_management_view.h"
#include "features/auth/presentation/widgets/user_profile_chip.h"
#include "features/superadmin/presentation/screens/super_admin_view.h"
#include "support/accessibility.h"
#include "trips/main_screen_harness.h"

#include <QLabel>
#include <QLineEdit>

#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Each test builds its own main screen through openAs, signed in as one demo role, and moves
// between sections through the navigation drawer with go.
class AdminInMainScreen : public DemoServerTest {
protected:
    // Replaces any earlier harness, so the previous main screen is dropped; the sign-in comes
    // before open, so the screen opens as that account.
    TripsScreen* openAs(const QString& role) {
        harness = std::make_unique<MainScreenHarness>(server.baseUrl());
        harness->signIn(demo[role]);
        return harness->open();
    }
    // The entry is clicked only once the drawer shows; a failed ASSERT here returns from go alone,
    // so the calling test keeps running after it.
    void go(TripsScreen* screen, const QString& entry) {
        click(screen, "navigation_menu_button");
        ASSERT_TRUE(waitFor([&] { return findWidget(screen, "navigation_drawer")->isVisible(); }));
        click(screen, entry);
    }
    std::unique_ptr<MainScreenHarness> harness;
};

// The demo company lists three users; one added straight on the server shows up only after the
// refresh button, which makes four. An edit saved from the profile dialog must then reach the
// chip's initials and the drawer header without reopening the screen.
TEST_F(AdminInMainScreen, UsersSectionRefreshesThroughItsButtonAndTheChipFollowsAnEdit) {
    TripsScreen* screen = openAs("administrador");
    auto* chip = find<UserProfileChip>(screen, "user_profile_chip_button");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->initials(), "AO");

    go(screen, "nav_manage_users");
    auto* view = find<UsersManagementView>(screen, "users_management_view");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }));
    EXPECT_EQ(view->users().size(), 3);
    // Built from the administrator's account, so createUser puts the new collaborator in the demo
    // company.
    TestCompany company{demo["administrador"].empresaId, {}, demo["administrador"]};
    server.createUser(company, "colaborador", "Recién Llegada");
    click(screen, "refresh_users_button");
    ASSERT_TRUE(waitFor([&] { return !view->isLoading() && view->users().size() == 4; }));
    EXPECT_THAT(unnamedControls(screen), IsEmpty());

    click(screen, "user_profile_chip_button");
    auto* profile = waitForDialog<UserProfileDialog>();
    ASSERT_NE(profile, nullptr);
    click(profile, "edit_profile_button");
    auto* form = waitForDialog<UserFormDialog>();
    ASSERT_NE(form, nullptr);
    find<QLineEdit>(form, "user_name_field")->setText("Alejandra Ramírez Soto");
    click(form, "save_user_button");
    ASSERT_TRUE(waitForSnack(profile, "Datos del perfil actualizados correctamente."));
    EXPECT_EQ(chip->initials(), "AS");
    click(profile, "profile_close_button");
    // A zero wait turns waitForDialog into a plain lookup, so this loop ends once the profile
    // dialog has closed.
    ASSERT_TRUE(waitFor([] { return waitForDialog<UserProfileDialog>(std::chrono::milliseconds(0)) == nullptr; }));
    click(screen, "navigation_menu_button");
    ASSERT_TRUE(waitFor([&] { return findWidget(screen, "navigation_drawer")->isVisible(); }));
    EXPECT_EQ(find<QLabel>(screen, "drawer_user_name")->text(), "Alejandra Ramírez Soto")
        << "the drawer header follows";
}

// The system administrator sees only the demo company. The fake platform records the URL the
// button launches, and that URL ends in /superadmin, the path registerWebConsoleRoutes answers
// with a redirect to superadmin/.
TEST_F(AdminInMainScreen, TheConsoleOpensTheWebPanelAtTheServerAddress) {
    TripsScreen* screen = openAs("superadmin");
    go(screen, "nav_superadmin_panel");
    auto* console = find<SuperAdminView>(screen, "super_admin_view");
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(waitFor([&] { return !console->isLoading(); }));
    click(screen, "refresh_superadmin_button");
    ASSERT_TRUE(waitFor([&] { return !console->isLoading() && console->companies().size() == 1; }));
    click(screen, "open_web_panel_button");
    ASSERT_TRUE(waitFor([&] { return !platform.urls->launched.isEmpty(); }));
    EXPECT_TRUE(platform.urls->launched.first().toString().endsWith("/superadmin"));
}

}  // namespace
