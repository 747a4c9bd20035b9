#pragma once

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>

#include "browser_page.h"
#include "headless_chromium.h"
#include "support/server_process.h"

namespace kovalta::testing {

struct Credentials {
    QString email;
    QString password;
};

// A demo server (the seeded superadmin, company and its people) and one
// browser tab on its /superadmin console.
class WebConsoleTest : public ::testing::Test {
protected:
    WebConsoleTest();
    void TearDown() override;

    Credentials demoAccount(const QString& label) const;  // "Superadministrador", "Colaborador", ...
    QString consoleUrl() const { return server.baseUrl() + QStringLiteral("/superadmin"); }

    void openConsole();  // waits for the sign-in form
    void submitSignIn(const Credentials& account);
    void signInAsSuperadmin();  // waits for the directory
    QString sessionToken();

    // The company as the API lists it, found by one of its fields; empty when none.
    QJsonObject companyWhere(const QString& key, const QString& value) const;
    int signInStatus(const QString& email, const QString& password) const;

    ServerProcess server;
    HeadlessChromium browser;
    BrowserPage page{browser};
};

}  // namespace kovalta::testing
