#include "web_console_fixture.h"

namespace kovalta::testing {
namespace {

TEST_F(WebConsoleTest, OnlySuperadminAccountsGetIn) {
    openConsole();
    page.click(QStringLiteral("#login_submit_button"));
    EXPECT_EQ(page.text(QStringLiteral("#login_error")), QStringLiteral("Por favor ingresa tu usuario o correo electrónico."));

    const Credentials superadmin = demoAccount(QStringLiteral("Superadministrador"));
    submitSignIn({superadmin.email, QStringLiteral("no-es-la-clave")});
    page.waitUntil(QStringLiteral("document.querySelector('#login_error').textContent.startsWith('Credenciales')"),
                   QStringLiteral("the wrong-password message"));
    EXPECT_EQ(page.text(QStringLiteral("#login_error")), QStringLiteral("Credenciales incorrectas. Verifica tu usuario y contraseña."));

    for (const QString& label : {QStringLiteral("Colaborador"), QStringLiteral("Administrador")}) {
        SCOPED_TRACE(label.toStdString());
        page.evaluate(QStringLiteral("document.querySelector('#login_error').textContent = ''"));
        submitSignIn(demoAccount(label));
        page.waitUntil(QStringLiteral("document.querySelector('#login_error').textContent !== ''"), QStringLiteral("the refusal"));
        EXPECT_EQ(page.text(QStringLiteral("#login_error")),
                  QStringLiteral("Acceso denegado: esta consola es solo para cuentas de superadministrador."));
        EXPECT_FALSE(page.isVisible(QStringLiteral("#directory_view")));
        EXPECT_TRUE(sessionToken().isEmpty());
    }
}

TEST_F(WebConsoleTest, SessionLastsForTheTabAndEndsWithSignOut) {
    signInAsSuperadmin();
    const QString token = sessionToken();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(page.text(QStringLiteral("#signed_in_name")), QStringLiteral("Sofía Superadmin"));

    // A reload keeps the tab's session.
    page.navigate(consoleUrl());
    page.waitForVisible(QStringLiteral("#company_list .company"));
    EXPECT_FALSE(page.isVisible(QStringLiteral("#login_view")));

    page.click(QStringLiteral("#sign_out_button"));
    page.waitForVisible(QStringLiteral("#login_form"));
    EXPECT_TRUE(sessionToken().isEmpty());
    EXPECT_EQ(server.get(QStringLiteral("/api/v1/superadmin/companies"), token).status, 401);

    // A session ended elsewhere sends the console back to sign-in with the server's reason.
    signInAsSuperadmin();
    ASSERT_EQ(server.post(QStringLiteral("/api/v1/auth/logout"), sessionToken()).status, 204);
    page.click(QStringLiteral("[id^='manage_company_users_button_']"));
    page.waitForVisible(QStringLiteral("#login_form"));
    EXPECT_FALSE(page.isVisible(QStringLiteral("#users_dialog")));
    EXPECT_EQ(page.text(QStringLiteral("#login_error")), QStringLiteral("La sesión no es válida o expiró. Inicia sesión de nuevo."));
    EXPECT_TRUE(sessionToken().isEmpty());
}

}  // namespace
}  // namespace kovalta::testing
