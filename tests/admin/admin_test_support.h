/*
 * Shared ground for the administration tests. DemoServerTest starts the demo server, reads its
 * demo accounts and points one HttpApiClient at it. The users repository and the SessionService
 * work through that client, so signInAs leaves the client holding that role's token for any
 * repository built on api. serverUser and signInStatus go straight to the server's HTTP routes and
 * bypass the client, so tests can check what the server really stored. The snack helpers read the
 * SnackBar that SnackBar::of finds for a widget.
 */
#pragma once

#include "core/network/http_api_client.h"
#include "core/widgets/snack_bar.h"
#include "features/auth/data/repositories/http_users_repository.h"
#include "session/session_service.h"
#include "support/fake_platform.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace kovalta::testing {

// The demo server, and a client signed in through the session as one of its accounts.
class DemoServerTest : public ::testing::Test {
protected:
    // SetUp runs after every member is built, so demoServer is already running when demoAccounts
    // and baseUrl are read.
    void SetUp() override {
        demo = server.demoAccounts();
        api.updateConfig(server.baseUrl());
    }

    void signInAs(const QString& role) {
        const TestAccount& account = demo[role];
        ASSERT_TRUE(runTask(session.authenticate(account.email, account.password)).has_value()) << role.toStdString();
    }

    // The user as the server holds it, read with the demo administrator's token.
    QJsonObject serverUser(const QString& email) {
        // Uses the superadmin token with include_inactive=true, so deactivated users are still
        // found; an email that matches nobody gives an empty object.
        for (const QJsonValue& u :
             server.get(QStringLiteral("/api/v1/users?include_inactive=true"), demo[QStringLiteral("superadmin")].token)
                 .array())
            if (u[QStringLiteral("email")].toString() == email) return u.toObject();
        return {};
    }

    // Only the HTTP status is returned, so tests can tell an accepted sign-in from a refused one
    // without touching the session.
    int signInStatus(const QString& email, const QString& password) {
        return server
            .post(QStringLiteral("/api/v1/auth/login"), {},
                  QJsonObject{{QStringLiteral("username_or_email"), email}, {QStringLiteral("password"), password}})
            .status;
    }

    FakePlatform platform;
    // Members are built in the order they are declared: the server starts before the server
    // reference binds to it, and api exists before users and session take its address.
    std::unique_ptr<ServerProcess> demoServer = startDemoServer();
    ServerProcess& server = *demoServer;
    QMap<QString, TestAccount> demo;
    HttpApiClient api;
    HttpUsersRepository users{&api};
    SessionService session{&users, &api};
};

// Gives an empty string when no snack is showing, so a stale text is never compared.
inline QString snackText(QWidget* anyWidget) {
    auto* bar = SnackBar::of(anyWidget);
    return bar->isShowing() ? bar->currentText() : QString();
}

inline bool waitForSnack(QWidget* anyWidget, const QString& text) {
    return waitFor([&] { return snackText(anyWidget) == text; });
}

}  // namespace kovalta::testing
