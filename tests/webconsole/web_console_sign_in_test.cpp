/*
 * Covers the console's sign-in rules. The first test checks the errors for an empty form, a wrong
 * password and the non-superadmin demo accounts, and that none of these stores a session. The
 * second test checks that a reload keeps the tab's session and that signing out clears the token
 * and the list, with the server then refusing the old token. The third ends the session on the
 * server while an edit dialog is open, then signs in again and checks that a new edit touches only
 * the company it was opened for.
 */
#include "web_console_fixture.h"

namespace kovalta::testing {
namespace {

TEST_F(WebConsoleTest, OnlySuperadminAccountsGetIn) {
    openConsole();
    // Submits with both fields empty, which is refused before any sign-in attempt.
    page.click(QStringLiteral("#login_submit_button"));
    EXPECT_EQ(page.text(QStringLiteral("#login_error")),
              QStringLiteral("Por favor ingresa tu usuario o correo electrónico."));

    const Credentials superadmin = demoAccount(QStringLiteral("Superadministrador"));
    // Reuses the real superadmin email with a wrong password, so the only thing that can fail is
    // the password.
    submitSignIn({superadmin.email, QStringLiteral("no-es-la-clave")});
    page.waitUntil(QStringLiteral("document.querySelector('#login_error').textContent.startsWith('Credenciales')"),
                   QStringLiteral("the wrong-password message"));
    EXPECT_EQ(page.text(QStringLiteral("#login_error")),
              QStringLiteral("Credenciales incorrectas. Verifica tu usuario y contraseña."));

    for (const QString& label : {QStringLiteral("Colaborador"), QStringLiteral("Administrador")}) {
        SCOPED_TRACE(label.toStdString());
        // Clears the previous error first, so the wait below only ends when this account's refusal
        // is written.
        page.evaluate(QStringLiteral("document.querySelector('#login_error').textContent = ''"));
        submitSignIn(demoAccount(label));
        page.waitUntil(QStringLiteral("document.querySelector('#login_error').textContent !== ''"),
                       QStringLiteral("the refusal"));
        EXPECT_EQ(page.text(QStringLiteral("#login_error")),
                  QStringLiteral("Acceso denegado: esta consola es solo para cuentas de superadministrador."));
        EXPECT_FALSE(page.isVisible(QStringLiteral("#directory_view")));
        // An empty token means the refused account left no session behind.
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
    // A 401 for the old token shows that signing out also ended the session on the server, not
    // just in the page.
    EXPECT_EQ(server.get(QStringLiteral("/api/v1/superadmin/companies"), token).status, 401);

    EXPECT_EQ(page.count(QStringLiteral("li.company")), 0) << "nothing of the session stays in the page";
}

// A session ended elsewhere (or expired) while a dialog is open: the console
// goes back to sign-in with the server's reason, and once signed in again the
// dialog works on the company it was opened for, nothing left of the last one.
TEST_F(WebConsoleTest, AnEndedSessionReturnsToSignInAndDialogsStartClean) {
    const TestCompany other = server.createCompany(QStringLiteral("Segunda Empresa S.A."));
    // The demo company is found by its RFC, and its name is kept to check later that it never
    // changed.
    const QString demoId =
        companyWhere(QStringLiteral("rfc"), QStringLiteral("CBD190101AB1"))[QStringLiteral("id")].toString();
    const QString demoName = QStringLiteral("Comercializadora del Bajío Demo S.A. de C.V.");
    signInAsSuperadmin();

    page.click(QStringLiteral("#edit_company_button_") + demoId);
    page.waitForVisible(QStringLiteral("#company_edit_dialog"));
    // Ends the session through the API, so the page still thinks it is signed in until its next
    // request.
    ASSERT_EQ(server.post(QStringLiteral("/api/v1/auth/logout"), sessionToken()).status, 204);
    // This save is the first request made with the dead token, and its rejection sends the console
    // back to sign-in.
    page.click(QStringLiteral("#save_superadmin_company_button"));
    page.waitForVisible(QStringLiteral("#login_form"));
    EXPECT_FALSE(page.isVisible(QStringLiteral("#company_edit_dialog")));
    EXPECT_EQ(page.text(QStringLiteral("#login_error")),
              QStringLiteral("La sesión no es válida o expiró. Inicia sesión de nuevo."));
    EXPECT_TRUE(sessionToken().isEmpty());
    EXPECT_EQ(page.count(QStringLiteral("li.company")), 0);

    submitSignIn(demoAccount(QStringLiteral("Superadministrador")));
    // Waiting for this button ensures the list has reloaded before anything is clicked.
    page.waitForVisible(QStringLiteral("#edit_company_button_") + other.id);
    page.click(QStringLiteral("#edit_company_button_") + other.id);
    page.type(QStringLiteral("#superadmin_company_name_field"), QStringLiteral("Segunda Empresa Renombrada"));
    page.click(QStringLiteral("#save_superadmin_company_button"));
    page.waitForHidden(QStringLiteral("#company_edit_dialog"));
    // The message names the company as it was before the save, not by the new name.
    page.waitUntil(
        QStringLiteral(
            "document.querySelector('#snackbar').textContent === 'Datos de \"Segunda Empresa S.A.\" actualizados.'"),
        QStringLiteral("the saved message"));
    EXPECT_EQ(companyWhere(QStringLiteral("id"), other.id)[QStringLiteral("nombre")].toString(),
              QStringLiteral("Segunda Empresa Renombrada"));
    // The demo company's name is unchanged, so nothing from the first dialog carried over to the
    // second save.
    EXPECT_EQ(companyWhere(QStringLiteral("id"), demoId)[QStringLiteral("nombre")].toString(), demoName);
}

}  // namespace
}  // namespace kovalta::testing
