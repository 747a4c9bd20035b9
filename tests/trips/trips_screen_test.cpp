// The main screen's frame against the real server: drawer per role, session
// changes, sign-out, badges and the web console.
#include "app.h"
#include "core/services/server_config_service.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "features/auth/presentation/dialogs/logout_confirmation_dialog.h"
#include "features/superadmin/presentation/super_admin_section.h"
#include "shell/navigation_drawer.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "trips/main_screen_harness.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <gmock/gmock.h>
#include <QAccessible>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Every drawer entry the tests look for. drawerEntries keeps this order, so the expected lists
// must follow it as well.
const QStringList kAllEntries = {"nav_my_trips",
                                 "nav_audit_trips",
                                 "nav_manage_users",
                                 "nav_company_profile",
                                 "nav_superadmin_panel",
                                 "trips_about_dialog_button",
                                 "drawer_check_updates_button",
                                 "logout_button"};

QStringList drawerEntries(QWidget* screen) {
    QStringList shown;
    for (const auto& name : kAllEntries)
        if (auto* w = tryFindWidget(screen, name); w && w->isVisibleTo(screen)) shown << name;
    return shown;
}

void openDrawer(QWidget* screen) {
    click(screen, "navigation_menu_button");
    // An ASSERT in this helper ends only the helper, not the calling test.
    ASSERT_TRUE(waitFor([&] { return findWidget(screen, "navigation_drawer")->isVisible(); }));
}

// One server process and one company are shared by the whole suite. They are created once in
// SetUpTestSuite, and the company is deleted before the server in TearDownTestSuite. Each test
// creates its own accounts, so data from earlier tests remains on the server.
class MainScreenFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        server->start();
        company = new TestCompany(server->createCompany("Logística del Bajío"));
    }
    static void TearDownTestSuite() {
        delete company;
        delete server;
    }
    FakePlatform platform;
    static ServerProcess* server;
    static TestCompany* company;
};
ServerProcess* MainScreenFrame::server = nullptr;
TestCompany* MainScreenFrame::company = nullptr;

struct RoleCase {
    const char* name;
    const char* rol;
    // The role's section entries, in the order of kAllEntries.
    QStringList sections;
};

class DrawerPerRole : public MainScreenFrame, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(DrawerPerRole, ShowsExactlyTheEntriesTheRoleMayUse) {
    const auto& param = GetParam();
    // The superadmin case uses the server's own superadmin account; every other role gets a new
    // user in the shared company.
    const TestAccount account =
        QString(param.rol) == "superadmin" ? server->superadmin() : server->createUser(*company, param.rol);
    MainScreenHarness h(server->baseUrl());
    h.signIn(account);
    auto* screen = h.open();
    openDrawer(screen);
    // Every role sees the same three entries after its sections.
    const QStringList expected =
        param.sections + QStringList{"trips_about_dialog_button", "drawer_check_updates_button", "logout_button"};
    EXPECT_THAT(drawerEntries(screen), ElementsAreArray(expected));
    EXPECT_TRUE(find<QAbstractButton>(screen, "nav_my_trips")->isChecked()) << "the current section is selected";
    EXPECT_TRUE(findWidget(screen, "trips_about_dialog_button")->isEnabled());
    EXPECT_TRUE(findWidget(screen, "drawer_check_updates_button")->isEnabled());
    // Each control on the screen must carry an accessible name.
    EXPECT_THAT(unnamedControls(screen), IsEmpty());

    // Every section entry closes the drawer and switches to its view, chosen
    // with a click or, every other one, with a screen reader's toggle.
    const QMap<QString, QString> views = {{"nav_audit_trips", "audit_trips_view"},
                                          {"nav_manage_users", "users_management_view"},
                                          {"nav_company_profile", "company_profile_view"},
                                          {"nav_superadmin_panel", "super_admin_view"}};
    // nav_my_trips has no entry in views, so choosing it must leave all four views absent. The
    // drawer is reopened because each earlier choice closed it.
    for (qsizetype i = 0; i < param.sections.size(); ++i) {
        const QString& entry = param.sections[i];
        if (!findWidget(screen, "navigation_drawer")->isVisible()) openDrawer(screen);
        if (i % 2 == 0) {
            click(screen, entry);
        } else {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(findWidget(screen, entry));
            ASSERT_TRUE(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        EXPECT_FALSE(findWidget(screen, "navigation_drawer")->isVisible());
        for (auto it = views.cbegin(); it != views.cend(); ++it)
            EXPECT_EQ(tryFindWidget(screen, it.value()) != nullptr, entry == it.key()) << entry.toStdString();
        EXPECT_THAT(unnamedControls(screen), IsEmpty());
    }
}

// The collaborator sees only My Trips and the accountant adds audit. The administrator adds users
// and the company profile, and the superadmin has its panel where the administrator has the
// company profile.
INSTANTIATE_TEST_SUITE_P(
    Roles, DrawerPerRole,
    ::testing::Values(RoleCase{"colaborador", "colaborador", {"nav_my_trips"}},
                      RoleCase{"contador", "contador", {"nav_my_trips", "nav_audit_trips"}},
                      RoleCase{"administrador",
                               "administrador",
                               {"nav_my_trips", "nav_audit_trips", "nav_manage_users", "nav_company_profile"}},
                      RoleCase{"superadmin",
                               "superadmin",
                               {"nav_my_trips", "nav_audit_trips", "nav_manage_users", "nav_superadmin_panel"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainScreenFrame, TitleBarNamesTheSectionAndItsFloatingButtons) {
    const TestAccount admin = server->createUser(*company, "administrador", "Marta Ibarra");
    MainScreenHarness h(server->baseUrl());
    h.signIn(admin);
    auto* screen = h.open();
    auto* menu = findWidget(screen, "navigation_menu_button");
    // Tooltip and accessible name carry the same text.
    EXPECT_EQ(menu->toolTip(), "Abrir menú de navegación");
    EXPECT_EQ(menu->accessibleName(), "Abrir menú de navegación");
    EXPECT_EQ(find<QLabel>(screen, "section_title")->text(), "Kovalta • Mis Viajes");
    EXPECT_TRUE(findWidget(screen, "refresh_trips_button")->isVisible());
    EXPECT_EQ(findWidget(screen, "refresh_trips_button")->toolTip(), "Actualizar mis viajes");
    EXPECT_TRUE(findWidget(screen, "new_trip_button")->isVisible());

    openDrawer(screen);
    // Screen readers hear the sections as menu items, the current one checked.
    QAccessibleInterface* myTrips = QAccessible::queryAccessibleInterface(findWidget(screen, "nav_my_trips"));
    ASSERT_NE(myTrips, nullptr);
    EXPECT_EQ(myTrips->role(), QAccessible::MenuItem);
    EXPECT_TRUE(myTrips->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(findWidget(screen, "nav_company_profile"))->state().checked);
    // The drawer header shows the signed-in user's name and email.
    EXPECT_EQ(find<QLabel>(screen, "drawer_user_name")->text(), "Marta Ibarra");
    EXPECT_EQ(find<QLabel>(screen, "drawer_user_email")->text(), admin.email);
    click(screen, "nav_company_profile");
    EXPECT_EQ(find<QLabel>(screen, "section_title")->text(), "Kovalta • Datos de empresa");
    // tryFindWidget returning null means the floating buttons no longer exist in the company
    // profile section, not that they are merely hidden.
    EXPECT_EQ(tryFindWidget(screen, "new_trip_button"), nullptr);
    EXPECT_EQ(tryFindWidget(screen, "refresh_trips_button"), nullptr) << "the company profile has no floating button";

    // The version badge needs more than 900 logical pixels of window.
    EXPECT_TRUE(findWidget(screen, "version_badge")->isVisible());
    screen->resize(900, 720);
    // Hidden at exactly 900 and shown at 901, so the width must be strictly greater than 900.
    EXPECT_FALSE(findWidget(screen, "version_badge")->isVisible());
    screen->resize(901, 720);
    EXPECT_TRUE(findWidget(screen, "version_badge")->isVisible());
}

TEST_F(MainScreenFrame, LosingTheRoleOfTheSectionMovesToMyTripsAndReloads) {
    const TestAccount contador = server->createUser(*company, "contador");
    MainScreenHarness h(server->baseUrl());
    h.signIn(contador);
    auto* screen = h.open();
    openDrawer(screen);
    click(screen, "nav_audit_trips");
    ASSERT_EQ(screen->currentSection(), QString("audit_trips"));
    // The list is empty before the trip is created, so seeing one trip later shows that a reload
    // happened.
    ASSERT_TRUE(myTrips(screen).trips().isEmpty());

    // The admin creates a trip for the accountant and then demotes that account to collaborator on
    // the server.
    createTripOnServer(*server, contador, company->admin.token, "Auditoría en Celaya");
    ASSERT_EQ(
        server->put("/api/v1/users/" + contador.id, company->admin.token, QJsonObject{{"rol", "colaborador"}}).status,
        200);
    // The screen reacts only once the session refreshes the current user.
    runTask(h.session.refreshCurrentUser());

    EXPECT_EQ(screen->currentSection(), QString("my_trips"));
    EXPECT_EQ(find<QLabel>(screen, "section_title")->text(), "Kovalta • Mis Viajes");
    ASSERT_TRUE(waitFor([&] { return myTrips(screen).trips().size() == 1; })) << "the list was reloaded";
    openDrawer(screen);
    EXPECT_THAT(drawerEntries(screen), ElementsAreArray(QStringList{"nav_my_trips", "trips_about_dialog_button",
                                                                    "drawer_check_updates_button", "logout_button"}));
}

TEST_F(MainScreenFrame, ASessionChangeThatKeepsTheRoleKeepsTheSectionAndWhatIsTypedInIt) {
    const TestAccount admin = server->createUser(*company, "administrador", "Marta Ibarra");
    MainScreenHarness h(server->baseUrl());
    h.signIn(admin);
    auto* screen = h.open();
    openDrawer(screen);
    click(screen, "nav_company_profile");
    auto* name = find<QLineEdit>(screen, "company_name_field");
    // Waits for the loaded company name, so the text set next replaces loaded data rather than
    // arriving before it.
    ASSERT_TRUE(waitFor([&] { return name->isEnabled() && !name->text().isEmpty(); }));
    name->setText(QStringLiteral("Nombre a medio escribir"));

    // Her profile edited elsewhere: the session tells its listeners.
    ASSERT_EQ(
        server->put("/api/v1/users/" + admin.id, company->admin.token, QJsonObject{{"nombre", "Marta I."}}).status,
        200);
    runTask(h.session.refreshCurrentUser());
    // Same widget object and unsaved text: the refresh kept the role, so the section was not
    // rebuilt.
    EXPECT_EQ(find<QLineEdit>(screen, "company_name_field"), name);
    EXPECT_EQ(name->text(), "Nombre a medio escribir");

    // Choosing the section again opens it afresh.
    openDrawer(screen);
    click(screen, "nav_company_profile");
    // Choosing the section again replaces the field with a new widget.
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(screen, "company_name_field") != name; }));
}

TEST_F(MainScreenFrame, SignOutAsksAndReturnsToTheSignInScreenWithTheSessionCleared) {
    const TestAccount user = server->createUser(*company, "colaborador", "Luis Cano");
    // The server address is stored before the app is built, so the app uses this server.
    platform.prefs().setString(ServerConfigService::kPreferenceKey, server->baseUrl());
    KovaltaApp app;
    app.resize(1280, 720);
    app.show();
    ASSERT_TRUE(waitFor([&] { return app.isSessionInitialized(); }));
    ASSERT_TRUE(runTask(app.sessionService()->authenticate(user.email, user.password)));
    auto* screen = qobject_cast<TripsScreen*>(app.currentScreen());
    ASSERT_NE(screen, nullptr);
    // Signing in stored the user id in preferences; sign-out is expected to remove it.
    ASSERT_TRUE(platform.prefs().getString(SessionService::kUserIdKey).has_value());

    openDrawer(screen);
    click(screen, "logout_button");
    auto* dialog = waitForDialog<LogoutConfirmationDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "¿Cerrar sesión?");
    EXPECT_TRUE(dialog->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively) != nullptr);
    // Looks through every label for the message naming the user.
    bool mentionsName = false;
    for (auto* label : dialog->findChildren<QLabel*>())
        mentionsName |=
            label->text() ==
            "Se cerrará la sesión activa de \"Luis Cano\" y volverás a la pantalla de selección de usuario / "
            "inicio de sesión.";
    EXPECT_TRUE(mentionsName);
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    click(dialog, "cancel_logout_button");
    // Accepts the dialog being gone as well as merely hidden.
    ASSERT_TRUE(waitFor([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_EQ(app.currentScreen(), screen) << "Cancelar keeps everything";
    EXPECT_TRUE(app.sessionService()->hasCurrentUser());

    openDrawer(screen);
    click(screen, "logout_button");
    dialog = waitForDialog<LogoutConfirmationDialog>();
    ASSERT_NE(dialog, nullptr);
    click(dialog, "confirm_logout_button");
    ASSERT_TRUE(waitFor([&] { return qobject_cast<LoginScreen*>(app.currentScreen()) != nullptr; }));
    EXPECT_FALSE(app.sessionService()->hasCurrentUser());
    // Removal of the stored user id is waited for rather than checked at once; the token is then
    // expected to be gone too.
    ASSERT_TRUE(waitFor([&] { return !platform.prefs().getString(SessionService::kUserIdKey).has_value(); }));
    EXPECT_FALSE(platform.prefs().getString(SessionService::kTokenKey).has_value());
}

TEST_F(MainScreenFrame, WebConsoleOpensAtTheServerAddressWithoutTrailingSlashes) {
    const TestAccount user = server->createUser(*company, "colaborador");
    MainScreenHarness h(server->baseUrl());
    h.signIn(user);
    auto* screen = h.open();

    // Set after sign-in, with two trailing slashes; the launched address drops them and appends
    // /superadmin.
    platform.prefs().setString(ServerConfigService::kPreferenceKey, "http://consola.test:8080//");
    runTask(openWebConsole(screen));
    ASSERT_EQ(platform.urls->launched.size(), 1);
    EXPECT_EQ(platform.urls->launched.first().toString(), "http://consola.test:8080/superadmin");

    // When the platform says it cannot launch, a snack bar shows the address and the launched
    // count stays at one.
    platform.urls->canLaunchAnswer = false;
    runTask(openWebConsole(screen));
    EXPECT_EQ(SnackBar::of(screen)->currentText(),
              "No se pudo abrir el navegador para: http://consola.test:8080/superadmin");
    EXPECT_EQ(platform.urls->launched.size(), 1);
}

TEST_F(MainScreenFrame, OpeningATripPushesItsScreenAndReloadsOnReturn) {
    const TestAccount user = server->createUser(*company, "colaborador");
    const QString id = createTripOnServer(*server, user, company->admin.token, "Visita a Tepatitlán");
    MainScreenHarness h(server->baseUrl());
    h.signIn(user);
    auto* screen = h.open();
    auto* pages = screen->findChild<PageStack*>();
    // Each trip card is named trip_card_ followed by the trip's id.
    ASSERT_TRUE(waitFor([&] { return tryFindWidget(screen, "trip_card_" + id) != nullptr; }));
    click(screen, "trip_card_" + id);
    ASSERT_TRUE(waitFor([&] { return pages->depth() == 2; }));
    EXPECT_EQ(pages->top()->objectName(), "trip_detail_screen");
    EXPECT_THAT(unnamedControls(pages->top()), IsEmpty());

    // Created while the detail screen is open, so seeing it after going back shows the list
    // reloaded on return.
    const QString second = createTripOnServer(*server, user, company->admin.token, "Feria en León");
    click(pages->top(), "trip_detail_back_button");
    ASSERT_TRUE(waitFor([&] { return pages->depth() == 1 && myTrips(screen).trips().size() == 2; }));
    EXPECT_NE(tryFindWidget(screen, "trip_card_" + second), nullptr);
}

}  // namespace
