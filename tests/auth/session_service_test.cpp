/*
 * Runs SessionService against a real server process. Each test builds one or more Client objects,
 * one after another, and they all share the fake platform's preferences store, so what one client
 * persists at sign-in is what the next one restores. The tests cover several areas: how sign-in
 * normalises the address and seals the token, restore with the server up and down, and how a
 * rejected, missing or unreadable token wipes the stored session. They also check which thread the
 * token protector runs on, logout, deactivation, role permissions, and switchUser refusing an
 * inactive user.
 */
#include "core/network/http_api_client.h"
#include "features/auth/data/repositories/http_users_repository.h"
#include "session/session_service.h"
#include "core/platform/qt_facilities.h"
#include "records/trip.h"
#include "support/fake_platform.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// One client process: API client, users repository and session over the
// real server, with the preferences store of the fake platform.
struct Client {
    // updateConfig sets the base URL before any request is made. Member order matters here: users
    // is built from &api and session from both, and members are constructed in declaration order.
    explicit Client(const QString& baseUrl) { api.updateConfig(baseUrl); }
    HttpApiClient api;
    HttpUsersRepository users{&api};
    SessionService session{&users, &api};
};

// The FakePlatform member supplies the preferences store and the token protector that every
// session in a test reads and writes. SetUp gives each test a running server with one company and
// one collaborator.
class SessionAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany("Viajes Norte");
        collaborator = server.createUser(company, "colaborador", "Ana López");
    }
    MemoryPreferencesStore& prefs() { return platform.prefs(); }

    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount collaborator;
};

}  // namespace

TEST_F(SessionAgainstServer, SignInLowerCasesTheNameAndStoresASealedToken) {
    Client client(server.baseUrl());
    QSignalSpy notified(&client.session, &SessionService::changed);
    // The address is padded with spaces and upper-cased, yet the test expects sign-in to succeed
    // and the returned user to carry the stored lower-case address.
    const auto user =
        runTask(client.session.authenticate("  " + collaborator.email.toUpper() + "  ", collaborator.password));
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->email(), collaborator.email);
    EXPECT_EQ(client.session.currentUser().id(), collaborator.id);
    // A successful sign-in emits changed exactly once.
    EXPECT_EQ(notified.count(), 1);
    EXPECT_FALSE(client.session.isOfflineSession());

    EXPECT_EQ(prefs().getString(SessionService::kUserIdKey), collaborator.id);
    const QString sealed = prefs().getString(SessionService::kTokenKey).value_or("");
    ASSERT_FALSE(sealed.isEmpty());
    ASSERT_TRUE(client.api.token.has_value());
    // The stored value must not contain the raw token as a substring, and unsealing it with the
    // platform protector must give back the token the API client holds.
    EXPECT_FALSE(sealed.contains(*client.api.token)) << "the token is never stored in the clear";
    EXPECT_EQ(platform.tokens->unseal(sealed), client.api.token);
}

TEST_F(SessionAgainstServer, WrongPasswordGivesNoUserAndNothingStored) {
    Client client(server.baseUrl());
    // A wrong password yields an empty optional, not an exception. No user is set, no preference
    // is written, and currentUser then throws StateError.
    EXPECT_FALSE(runTask(client.session.authenticate(collaborator.email, "otra-clave")).has_value());
    EXPECT_FALSE(client.session.hasCurrentUser());
    EXPECT_TRUE(prefs().values.isEmpty());
    EXPECT_THROW(client.session.currentUser(), StateError);
}

TEST_F(SessionAgainstServer, RestoreOnlineRewritesCopyAndOfflineUsesIt) {
    {
        Client first(server.baseUrl());
        ASSERT_TRUE(runTask(first.session.authenticate(collaborator.email, collaborator.password)));
    }
    // Puts a different display name into the cached user copy, so the online restore can be seen
    // replacing it with the server's record.
    prefs().setString(SessionService::kUserJsonKey,
                      prefs().getString(SessionService::kUserJsonKey)->replace("Ana López", "Nombre Viejo"));

    Client online(server.baseUrl());
    // With the server up, restore loads the user from the server, rewrites the cached copy and is
    // not marked offline.
    EXPECT_TRUE(runTask(online.session.restorePersistedSession(&online.api)));
    EXPECT_FALSE(online.session.isOfflineSession());
    EXPECT_EQ(online.session.currentUser().nombre(), "Ana López");
    EXPECT_TRUE(prefs().getString(SessionService::kUserJsonKey)->contains("Ana López")) << "stored copy rewritten";

    // With the server stopped, restore falls back to the cached copy and still loads the unsealed
    // token into the API client. The result is an offline session for the same user id.
    server.stop();
    Client offline(server.baseUrl());
    EXPECT_TRUE(runTask(offline.session.restorePersistedSession(&offline.api)));
    EXPECT_TRUE(offline.session.isOfflineSession());
    EXPECT_EQ(offline.session.currentUser().id(), collaborator.id);
    EXPECT_TRUE(offline.api.token.has_value());
}

TEST_F(SessionAgainstServer, RejectedTokenClearsTheStoredSession) {
    {
        Client first(server.baseUrl());
        ASSERT_TRUE(runTask(first.session.authenticate(collaborator.email, collaborator.password)));
    }
    // A token the server does not know any more.
    prefs().setString(SessionService::kTokenKey, platform.tokens->seal("token-desconocido"));
    Client client(server.baseUrl());
    QSignalSpy notified(&client.session, &SessionService::changed);
    // A server refusal returns false, clears the user, the in-memory token and every preference
    // key, and emits changed once. If a key is left behind, the failure message lists it.
    EXPECT_FALSE(runTask(client.session.restorePersistedSession(&client.api)));
    EXPECT_FALSE(client.session.hasCurrentUser());
    EXPECT_FALSE(client.api.token.has_value());
    EXPECT_TRUE(prefs().values.isEmpty()) << prefs().values.keys().join(',').toStdString();
    EXPECT_EQ(notified.count(), 1);
}

// A stored session whose token cannot be used: lost, tampered with, or sealed
// with a key this computer no longer has (a keyring that failed once).
struct UnusableToken {
    const char* name;
    // Applied to the shared preferences after a normal sign-in; it alters only the token entry and
    // leaves the user id and the cached user in place.
    void (*spoil)(MemoryPreferencesStore& prefs);
};

class UnusableStoredToken : public SessionAgainstServer, public ::testing::WithParamInterface<UnusableToken> {};

TEST_P(UnusableStoredToken, TheRestoreAsksToSignInAgainWithoutAskingTheServer) {
    {
        Client first(server.baseUrl());
        ASSERT_TRUE(runTask(first.session.authenticate(collaborator.email, collaborator.password)));
    }
    GetParam().spoil(prefs());
    // Counting user look-ups before the restore lets the test prove that no look-up was sent when
    // the token could not be used.
    const auto lookupsBefore = server.log().count("/api/v1/users");
    Client client(server.baseUrl());
    QSignalSpy notified(&client.session, &SessionService::changed);
    EXPECT_FALSE(runTask(client.session.restorePersistedSession(&client.api)));
    EXPECT_FALSE(client.session.hasCurrentUser()) << "no offline session that nothing could ever send from";
    // The expiry flag is set here, and the sign-in further down must clear it again.
    EXPECT_TRUE(client.session.sessionExpired());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_FALSE(client.api.token.has_value());
    EXPECT_TRUE(prefs().values.isEmpty()) << prefs().values.keys().join(',').toStdString();
    EXPECT_EQ(server.log().count("/api/v1/users"), lookupsBefore);

    // Signing in again ends the expiry.
    ASSERT_TRUE(runTask(client.session.authenticate(collaborator.email, collaborator.password)));
    EXPECT_FALSE(client.session.sessionExpired());
}

// Three cases: the token key is removed, replaced by a fixed string the protector cannot unseal,
// or sealed with a key file that exists nowhere after the lambda returns.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableStoredToken,
    ::testing::Values(
        UnusableToken{"missing", [](MemoryPreferencesStore& p) { p.remove(SessionService::kTokenKey); }},
        UnusableToken{"tampered",
                      [](MemoryPreferencesStore& p) { p.setString(SessionService::kTokenKey, "k1:dGFtcGVyZWQ="); }},
        UnusableToken{"sealed_with_a_lost_key",
                      [](MemoryPreferencesStore& p) {
                          // QTemporaryDir deletes its directory when destroyed, so the key used to
                          // seal this value is gone as soon as the lambda ends.
                          QTemporaryDir elsewhere;
                          p.setString(
                              SessionService::kTokenKey,
                              platform::SodiumTokenProtector(elsewhere.filePath("token.key"), false).seal("tok"));
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// The token protector may wait on the desktop keyring: it never runs on the interface thread.
class ThreadRecordingProtector : public platform::TokenProtector {
public:
    // Forwards every seal and unseal to the wrapped protector after recording the thread that made
    // the call.
    explicit ThreadRecordingProtector(std::shared_ptr<platform::TokenProtector> inner) : _inner(std::move(inner)) {}
    QString seal(const QString& plain) override {
        record();
        return _inner->seal(plain);
    }
    std::optional<QString> unseal(const QString& sealed) override {
        record();
        return _inner->unseal(sealed);
    }
    // The counters are atomic because calls are expected on worker threads while the test reads
    // them from the interface thread.
    std::atomic<int> calls{0};
    std::atomic<int> onInterfaceThread{0};

private:
    void record() {
        ++calls;
        // A call counts as on the interface thread when it runs on the thread that owns the
        // application object.
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) ++onInterfaceThread;
    }
    std::shared_ptr<platform::TokenProtector> _inner;
};

TEST_F(SessionAgainstServer, SealingAndUnsealingRunOffTheInterfaceThread) {
    // Installs the wrapper as the current platform protector, so both the sign-in and the restore
    // below pass through it.
    auto recorder = std::make_shared<ThreadRecordingProtector>(platform.tokens);
    platform::Platform::current().tokenProtector = recorder;
    {
        Client first(server.baseUrl());
        ASSERT_TRUE(runTask(first.session.authenticate(collaborator.email, collaborator.password)));
    }
    Client client(server.baseUrl());
    ASSERT_TRUE(runTask(client.session.restorePersistedSession(&client.api)));
    EXPECT_EQ(client.session.currentUser().id(), collaborator.id);
    // The test expects exactly one seal at sign-in plus one unseal at restore, two calls in all,
    // and none of them on the interface thread.
    EXPECT_EQ(recorder->calls.load(), 2);
    EXPECT_EQ(recorder->onInterfaceThread.load(), 0);
}

TEST_F(SessionAgainstServer, LogoutClearsEverythingAndTheNextStartAsksNobody) {
    Client client(server.baseUrl());
    ASSERT_TRUE(runTask(client.session.authenticate(collaborator.email, collaborator.password)));
    runTask(client.session.logout());
    EXPECT_FALSE(client.session.hasCurrentUser());
    EXPECT_FALSE(client.api.token.has_value());
    EXPECT_TRUE(prefs().values.isEmpty());

    // After logout nothing is stored, so the next client's restore returns false without a single
    // user request reaching the server.
    const auto requestsBefore = server.log().count("/api/v1/users");
    Client next(server.baseUrl());
    EXPECT_FALSE(runTask(next.session.restorePersistedSession(&next.api)));
    EXPECT_EQ(server.log().count("/api/v1/users"), requestsBefore);
}

TEST_F(SessionAgainstServer, DeactivatedUserIsSignedOutAtRestore) {
    {
        Client first(server.baseUrl());
        ASSERT_TRUE(runTask(first.session.authenticate(collaborator.email, collaborator.password)));
    }
    // The admin sends the user's full record with activo set to false.
    const auto deactivated = server.put(
        "/api/v1/users/" + collaborator.id, company.admin.token,
        QJsonObject{{"nombre", "Ana López"}, {"email", collaborator.email}, {"rol", "colaborador"}, {"activo", false}});
    ASSERT_EQ(deactivated.status, 200) << deactivated.body.toStdString();
    Client client(server.baseUrl());
    // Restoring a deactivated user fails and wipes the preferences, the same outcome as a refused
    // token.
    EXPECT_FALSE(runTask(client.session.restorePersistedSession(&client.api)));
    EXPECT_FALSE(client.session.hasCurrentUser());
    EXPECT_TRUE(prefs().values.isEmpty());
}

TEST_F(SessionAgainstServer, PermissionsFollowTheRole) {
    const TestAccount accountant = server.createUser(company, "contador", "Carla Contadora");
    Client client(server.baseUrl());
    // With nobody signed in, canAudit returns false instead of throwing.
    EXPECT_FALSE(client.session.canAudit()) << "nobody signed in";
    ASSERT_TRUE(runTask(client.session.authenticate(accountant.email, accountant.password)));
    EXPECT_TRUE(client.session.canAudit());
    EXPECT_FALSE(client.session.canReopenTrips());
    EXPECT_FALSE(client.session.canManageUsers());

    Client admin(server.baseUrl());
    ASSERT_TRUE(runTask(admin.session.authenticate(company.admin.email, company.admin.password)));
    EXPECT_TRUE(admin.session.canReopenTrips());
    const QDateTime day(QDate(2026, 3, 1), QTime(0, 0));
    // The trip belongs to the admin. isOwner is then true for the admin's session and false for
    // the accountant's; only the signed-in user differs between the two calls.
    const Trip own = Trip::create({.id = "t1",
                                   .nombre = "Visita",
                                   .fechaInicio = day,
                                   .fechaFin = day.addDays(2),
                                   .createdAt = day,
                                   .updatedAt = day,
                                   .usuarioId = company.admin.id});
    EXPECT_TRUE(admin.session.isOwner(own));
    EXPECT_FALSE(client.session.isOwner(own));
}

TEST_F(SessionAgainstServer, SwitchUserRefusesAnInactiveRecord) {
    Client client(server.baseUrl());
    ASSERT_TRUE(runTask(client.session.authenticate(company.admin.email, company.admin.password)));
    const User inactive = client.session.currentUser().copyWith(false);
    EXPECT_THROW(
        {
            try {
                runTask(client.session.switchUser(inactive));
            } catch (const StateError& e) {
                EXPECT_EQ(e.toString(), "Bad state: El usuario seleccionado se encuentra inactivo.");
                // Rethrowing after the message check lets EXPECT_THROW see the same StateError.
                throw;
            }
        },
        StateError);
    EXPECT_TRUE(client.session.currentUser().activo());
}
