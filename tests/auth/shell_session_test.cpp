/*
 * Tests the desktop shell's start-up and sign-in flow over a fake platform. Each test writes
 * preferences before constructing KovaltaApp, which reads them at start. The tests check that a
 * stored server address reaches the API client, and that a stored session shows the sign-in screen
 * first and then opens the trips screen. They also check that saving an address in the server
 * dialog keeps the sign-in screen and its typed text. Finally, a repository that holds back its
 * user look-up shows that a manual sign-in wins over a restore still waiting on the server.
 */
#include "app.h"
#include "core/network/http_api_client.h"
#include "core/services/server_config_service.h"
#include "core/widgets/server_config_dialog.h"
#include "features/auth/data/repositories/http_users_repository.h"
#include "session/session_service.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "shell/trips_screen.h"
#include "support/fake_platform.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QCoroSignal>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

TEST(KovaltaShellStartUp, StoredAddressWithoutTrailingSlashesReachesTheClient) {
    FakePlatform platform;
    platform.prefs().setString(ServerConfigService::kPreferenceKey, "http://127.0.0.1:9/");
    KovaltaApp app;
    ASSERT_TRUE(waitFor([&] { return app.isSessionInitialized(); }));
    // The stored text is used as stored; the client strips the slash.
    EXPECT_EQ(app.apiClient()->baseUrl, "http://127.0.0.1:9");
    EXPECT_NE(qobject_cast<LoginScreen*>(app.currentScreen()), nullptr);
}

TEST(KovaltaShellStartUp, NoStoredAddressKeepsTheDefault) {
    FakePlatform platform;
    KovaltaApp app;
    ASSERT_TRUE(waitFor([&] { return app.isSessionInitialized(); }));
    // With no stored address, the client uses the service's default URL.
    EXPECT_EQ(app.apiClient()->baseUrl, ServerConfigService::defaultServerUrl());
}

// Same fixture pattern as the other shell tests: the server address is stored before any app
// exists, here with an accountant as the user.
class ShellAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany("Transportes Centro");
        user = server.createUser(company, "contador", "Eva Ruiz");
        platform.prefs().setString(ServerConfigService::kPreferenceKey, server.baseUrl());
    }
    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount user;
};

TEST_F(ShellAgainstServer, StoredSessionOpensTheMainScreenWithoutAction) {
    {
        // These objects only write the session to the shared preferences and are destroyed before
        // the app below restores from them.
        HttpApiClient api;
        api.updateConfig(server.baseUrl());
        HttpUsersRepository repo(&api);
        SessionService session(&repo, &api);
        ASSERT_TRUE(runTask(session.authenticate(user.email, user.password)));
    }
    KovaltaApp app;
    // Checked right after construction: the sign-in screen is shown while the restore is still
    // running, and the trips screen replaces it once the restore completes.
    EXPECT_NE(qobject_cast<LoginScreen*>(app.currentScreen()), nullptr) << "the first screen is always the sign-in";
    ASSERT_TRUE(waitFor([&] { return qobject_cast<TripsScreen*>(app.currentScreen()) != nullptr; }));
    EXPECT_FALSE(app.sessionService()->isOfflineSession());

    runTask(app.sessionService()->logout());
    // By the time the logout task returns, the shell is already back on the sign-in screen.
    EXPECT_NE(qobject_cast<LoginScreen*>(app.currentScreen()), nullptr);
}

TEST_F(ShellAgainstServer, SavingAnAddressInTheDialogChangesTheNextSignIn) {
    // Starts from a stored address other than the server's, so the sign-in can only succeed after
    // the dialog saves the right one.
    platform.prefs().setString(ServerConfigService::kPreferenceKey, "http://127.0.0.1:9");
    KovaltaApp app;
    app.resize(1280, 720);
    app.show();
    ASSERT_TRUE(waitFor([&] { return app.isSessionInitialized(); }));
    QWidget* login = app.currentScreen();
    typeText(find<QLineEdit>(login, "login_username_input"), user.email);

    click(login, "open_server_config_button");
    auto* dialog = waitForDialog<ServerConfigDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* url = find<QLineEdit>(dialog, "server_url_input");
    // Waits until the dialog has loaded the stored address before overwriting it.
    ASSERT_TRUE(waitFor([&] { return url->text() == "http://127.0.0.1:9"; }));
    // Leading spaces and two trailing slashes: both the saved preference and the client's base URL
    // must come out as the bare server address.
    url->setText("  " + server.baseUrl() + "//");
    click(dialog, "save_server_config_button");
    ASSERT_TRUE(waitFor([&] { return app.apiClient()->baseUrl == server.baseUrl(); }));
    EXPECT_EQ(platform.prefs().getString(ServerConfigService::kPreferenceKey), server.baseUrl());
    // Saving keeps the very same sign-in widget, with the address typed before the dialog opened.
    EXPECT_EQ(app.currentScreen(), login) << "the sign-in screen stays, with what was typed";
    EXPECT_EQ(find<QLineEdit>(login, "login_username_input")->text(), user.email);

    typeText(find<QLineEdit>(login, "login_password_input"), user.password);
    click(login, "login_submit_button");
    ASSERT_TRUE(waitFor([&] { return qobject_cast<TripsScreen*>(app.currentScreen()) != nullptr; }));
}

namespace {
// A repository whose user look-up waits until the test lets it answer.
class SlowLookupRepository : public UsersRepository {
public:
    // Each notifyListeners on this notifier lets a pending getUserById resume.
    ChangeNotifier release;
    std::optional<User> restoredUser, signedInUser;
    // Returns signedInUser at once, whatever credentials are passed.
    QCoro::Task<std::optional<User>> authenticate(QString, QString) override {
        co_return std::optional<User>(signedInUser);
    }
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return true; }
    QCoro::Task<QList<User>> getUsers(bool) override { co_return {}; }
    // Suspends until release emits changed and then returns restoredUser; this is where the
    // restore is held back.
    QCoro::Task<std::optional<User>> getUserById(QString) override {
        co_await qCoro(&release, &ChangeNotifier::changed);
        co_return std::optional<User>(restoredUser);
    }
    QCoro::Task<> createUser(User) override { co_return; }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

// Builds a user whose name and address are derived from the id, with fixed timestamps.
User makeUser(const QString& id) {
    const QDateTime t(QDate(2026, 1, 1), QTime(0, 0));
    return User::create(
        {.id = id, .nombre = "Persona " + id, .email = id + "@demo.test", .createdAt = t, .updatedAt = t});
}
}  // namespace

TEST(SessionRace, SignInByHandWinsOverALateRestore) {
    FakePlatform platform;
    // A stored id, a cached user and a sealed token make restorePersistedSession go as far as the
    // repository look-up.
    platform.prefs().setString(SessionService::kUserIdKey, "restaurado");
    platform.prefs().setString(SessionService::kUserJsonKey,
                               QString::fromUtf8(QJsonDocument(makeUser("restaurado").toMap()).toJson()));
    platform.prefs().setString(SessionService::kTokenKey, platform.tokens->seal("viejo"));
    SlowLookupRepository repo;
    repo.restoredUser = makeUser("restaurado");
    repo.signedInUser = makeUser("manual");
    HttpApiClient api;
    SessionService session(&repo, &api);

    bool restoreDone = false, restored = true;
    // QCoro tasks start eagerly, so the call runs the restore up to the suspended look-up and
    // returns. Its results come back through the pointers because the task is never awaited.
    auto restore = [](SessionService* s, HttpApiClient* c, bool* done, bool* result) -> QCoro::Task<> {
        *result = co_await s->restorePersistedSession(c);
        *done = true;
    };
    restore(&session, &api, &restoreDone, &restored);
    // The manual sign-in completes while the restore is still suspended.
    ASSERT_TRUE(runTask(session.authenticate("manual", "clave")));
    // Releasing the look-up lets the restore finish. It must report false and leave the manually
    // signed-in user in place.
    repo.release.notifyListeners();
    ASSERT_TRUE(waitFor([&] { return restoreDone; }));
    EXPECT_FALSE(restored);
    EXPECT_EQ(session.currentUser().id(), "manual");
}
