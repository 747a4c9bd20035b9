/*
 * Test fixture for the superadmin console. It starts the server with --demo, opens one browser
 * page on it and reads the seeded accounts' credentials from the server's data directory. The
 * sign-in helpers drive the page, while companyWhere and signInStatus call the HTTP API directly
 * to check what the page did. TearDown fails any test whose page recorded dialogs, exceptions or
 * violations.
 */
#include "web_console_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace kovalta::testing {

namespace {

ServerOptions demoServer() {
    ServerOptions options;
    options.extraArguments << QStringLiteral("--demo");
    return options;
}

}  // namespace

// The members are built in declaration order, so the server is running and the browser started
// before the page is created.
WebConsoleTest::WebConsoleTest() : server(demoServer()) {}

void WebConsoleTest::TearDown() {
    // Whatever a test did, the page never ran injected code nor broke its own rules.
    EXPECT_TRUE(page.dialogs().isEmpty()) << page.dialogs().join(u'\n').toStdString();
    EXPECT_TRUE(page.exceptions().isEmpty()) << page.exceptions().join(u'\n').toStdString();
    const QStringList violations = page.violations();
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

// Each line of demo-credentials.txt is a label, an email and a password separated by tabs;
// "Colaborador\tx@y\tpw" gives {x@y, pw}. Lines with any other number of fields are skipped, the
// first matching label wins, and each field is trimmed, which also drops a trailing carriage
// return.
Credentials WebConsoleTest::demoAccount(const QString& label) const {
    QFile file(QDir(server.dataDir()).filePath(QStringLiteral("demo-credentials.txt")));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no demo-credentials.txt");
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() == 3 && parts[0].trimmed() == label) return {parts[1].trimmed(), parts[2].trimmed()};
    }
    throw std::runtime_error("no demo account " + label.toStdString());
}

void WebConsoleTest::openConsole() {
    page.navigate(consoleUrl());
    page.waitForVisible(QStringLiteral("#login_form"));
}

void WebConsoleTest::submitSignIn(const Credentials& account) {
    page.type(QStringLiteral("#login_username_field"), account.email);
    page.type(QStringLiteral("#login_password_field"), account.password);
    page.click(QStringLiteral("#login_submit_button"));
}

void WebConsoleTest::signInAsSuperadmin() {
    openConsole();
    submitSignIn(demoAccount(QStringLiteral("Superadministrador")));
    // A company item in the list means the sign-in worked and the directory has loaded.
    page.waitForVisible(QStringLiteral("#company_list .company"));
}

QString WebConsoleTest::sessionToken() {
    const QJsonValue token = page.evaluate(QStringLiteral("sessionStorage.getItem('kovalta_superadmin_token')"));
    // A missing item evaluates to null, which becomes an empty string.
    return token.isString() ? token.toString() : QString();
}

// Signs in again on every call and scans the whole list. Values are compared through toString,
// which yields an empty string for any non-string JSON value.
QJsonObject WebConsoleTest::companyWhere(const QString& key, const QString& value) const {
    const Credentials admin = demoAccount(QStringLiteral("Superadministrador"));
    const QString token = server.login(admin.email, admin.password);
    for (const QJsonValue& company : server.get(QStringLiteral("/api/v1/superadmin/companies"), token).array())
        if (company[key].toString() == value) return company.toObject();
    return {};
}

// Only the HTTP status is returned; the body is ignored.
int WebConsoleTest::signInStatus(const QString& email, const QString& password) const {
    return server
        .post(QStringLiteral("/api/v1/auth/login"), {},
              QJsonObject{{QStringLiteral("username_or_email"), email}, {QStringLiteral("password"), password}})
        .status;
}

}  // namespace kovalta::testing
