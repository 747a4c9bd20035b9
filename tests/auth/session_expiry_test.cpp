// A session the server ends while the program runs: back to the sign-in with a
// message, the user's outbox kept for them alone.

#include "app.h"
#include "core/network/http_api_client.h"
#include "core/services/server_config_service.h"
#include "features/expenses/data/sync/sync_service.h"
#include "session/session_service.h"
#include "core/platform/qt_facilities.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "shell/trips_screen.h"
#include "support/fake_platform.h"
#include "support/sample_records.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// The name becomes the test-name suffix through the generator lambda in the instantiation below;
// deactivate picks which server-side revocation the test performs.
struct Revocation {
    const char* name;
    bool deactivate;  // else the token is deleted (a sign-out elsewhere)
};

// Starts a real server with one company, two collaborators and a trip owned by the first. It
// stores the server address in the fake preferences before any KovaltaApp is built, so every app
// in these tests talks to this server.
class ShellWithServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany("Transportes Centro");
        ana = server.createUser(company, "colaborador", "Ana Pérez");
        bob = server.createUser(company, "colaborador", "Beto Gil");
        tripId = createServerTrip(server, ana);
        platform.prefs().setString(ServerConfigService::kPreferenceKey, server.baseUrl());
    }

    // Waits for the trips screen after authenticating, so callers know the shell reacted to the
    // sign-in and not only the service.
    void signIn(KovaltaApp& app, const TestAccount& who) {
        ASSERT_TRUE(runTask(app.sessionService()->authenticate(who.email, who.password)));
        ASSERT_TRUE(waitFor([&] { return qobject_cast<TripsScreen*>(app.currentScreen()) != nullptr; }));
    }
    // Counted with the company admin's token, so the result does not depend on whether either
    // collaborator's token is still valid.
    int expensesOnServer() {
        return server.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(tripId), company.admin.token).array().size();
    }

    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount ana, bob;
    QString tripId;
};

class SessionExpiry : public ShellWithServer, public ::testing::WithParamInterface<Revocation> {};

TEST_P(SessionExpiry, EndsTheSessionAndKeepsTheOutboxForTheSameUser) {
    KovaltaApp app;
    ASSERT_TRUE(waitFor([&] { return app.isSessionInitialized(); }));
    signIn(app, ana);
    // Queued before the revocation, so when the session ends the outbox holds exactly one item
    // belonging to the first user.
    ASSERT_TRUE(runTask(app.syncService()->enqueueExpense(
        SyncAction::create, sampleExpense("gasto-offline", 321, tripId), LocalReceipts::upload)));

    const QString userPath = QStringLiteral("/api/v1/users/%1").arg(ana.id);
    // Deactivation goes through the admin's token. The other case posts logout with the app's own
    // token, ending it on the server while the app still holds it in memory.
    if (GetParam().deactivate) {
        ASSERT_EQ(server.put(userPath, company.admin.token, QJsonObject{{"activo", false}}).status, 200);
    } else {
        ASSERT_EQ(server.post("/api/v1/auth/logout", *app.apiClient()->token).status, 204);
    }

    // The next request of the signed-in user.
    EXPECT_THROW(runTask(app.apiClient()->get("/api/v1/trips")), HttpApiException);
    // Only the refused request moves the shell back to the sign-in screen; the test never calls
    // logout here.
    ASSERT_TRUE(waitFor([&] { return qobject_cast<LoginScreen*>(app.currentScreen()) != nullptr; }));
    EXPECT_TRUE(find<QWidget>(app.currentScreen(), "login_error_banner")->isVisibleTo(app.currentScreen()));
    EXPECT_EQ(find<QLabel>(app.currentScreen(), "login_error_text")->text(),
              "Tu sesión expiró. Inicia sesión de nuevo.");
    // After the expiry both the in-memory token and its sealed copy in preferences are gone, yet
    // the queue keeps the expense added before the revocation.
    EXPECT_FALSE(app.apiClient()->token);
    EXPECT_FALSE(platform.prefs().getString(SessionService::kTokenKey));
    EXPECT_EQ(runTask(app.syncService()->getQueue()).size(), 1);

    // Someone else on this computer neither sees nor sends it.
    signIn(app, bob);
    // The queue is read per signed-in user: the second user gets an empty list while the first
    // user's item is still stored.
    EXPECT_TRUE(runTask(app.syncService()->getQueue()).isEmpty());
    runTask(app.syncService()->processQueue(app.apiClient()));
    // Processing the queue as the second user sends nothing, which the admin-side count of zero
    // confirms.
    EXPECT_EQ(expensesOnServer(), 0);
    runTask(app.sessionService()->logout());
    // A manual logout must hide the banner that the earlier expiry showed.
    EXPECT_FALSE(find<QWidget>(app.currentScreen(), "login_error_banner")->isVisibleTo(app.currentScreen()))
        << "a sign-out by hand is no expiry";

    // Only a deactivated account has to be switched back on before its owner can sign in again.
    if (GetParam().deactivate) {
        ASSERT_EQ(server.put(userPath, company.admin.token, QJsonObject{{"activo", true}}).status, 200);
    }
    signIn(app, ana);
    // The test never calls processQueue here, so the kept expense must be sent as a result of the
    // owner signing back in; the count is polled until it reaches one.
    ASSERT_TRUE(waitFor([&] { return expensesOnServer() == 1; }));
    // Waiting for the sync to finish before reading the queue avoids seeing the item while it is
    // still being sent.
    ASSERT_TRUE(waitFor([&] { return !app.syncService()->isSyncing(); }));
    EXPECT_TRUE(runTask(app.syncService()->getQueue()).isEmpty());
    // A fresh sign-in clears the expired flag.
    EXPECT_FALSE(app.sessionService()->sessionExpired());
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionExpiry,
                         ::testing::Values(Revocation{"token_deleted", false}, Revocation{"user_deactivated", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored session whose token cannot be unsealed (the keyring lost its key):
// the start asks to sign in, and the user's outbox waits for them.
TEST_F(ShellWithServer, ARestoredSessionWithoutAUsableTokenAsksToSignInAndKeepsTheOutbox) {
    {
        // The first app lives only inside this block, so it is gone before the token is replaced
        // and only what it persisted remains.
        KovaltaApp app;
        ASSERT_TRUE(waitFor([&] { return app.isSessionInitialized(); }));
        signIn(app, ana);
        ASSERT_TRUE(runTask(app.syncService()->enqueueExpense(
            SyncAction::create, sampleExpense("gasto-guardado", 150, tripId), LocalReceipts::upload)));
    }
    // A protector with a different key file seals this token, so the stored value cannot be
    // unsealed with the platform's own key.
    platform.prefs().setString(SessionService::kTokenKey,
                               platform::SodiumTokenProtector(platform.dir.filePath("otra.key"), false).seal("tok"));

    KovaltaApp app;
    ASSERT_TRUE(waitFor([&] { return app.isSessionInitialized(); }));
    ASSERT_NE(qobject_cast<LoginScreen*>(app.currentScreen()), nullptr) << "no offline session that can never send";
    EXPECT_TRUE(find<QWidget>(app.currentScreen(), "login_error_banner")->isVisibleTo(app.currentScreen()));
    EXPECT_EQ(find<QLabel>(app.currentScreen(), "login_error_text")->text(),
              "Tu sesión expiró. Inicia sesión de nuevo.");
    // Nothing was sent while the stored session was being refused.
    EXPECT_EQ(expensesOnServer(), 0);

    signIn(app, ana);
    // Signing the same user in again sends the expense queued by the first app.
    ASSERT_TRUE(waitFor([&] { return expensesOnServer() == 1; })) << "the outbox was kept for its owner";
    ASSERT_TRUE(waitFor([&] { return !app.syncService()->isSyncing(); }));
    EXPECT_TRUE(runTask(app.syncService()->getQueue()).isEmpty());
}

}  // namespace
