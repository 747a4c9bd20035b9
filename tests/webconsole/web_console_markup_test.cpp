/*
 * Creates two companies and one user whose names are HTML fragments, signs in as superadmin, and
 * checks that every place the console shows such a name renders it as literal text. The places
 * checked are the company card and avatar, the edit dialog title and field, the status
 * confirmation, the users dialog, the search empty state and the save snackbar. After each screen
 * it runs kInjected in the page, which counts the elements and event attributes that only parsed
 * markup could add, and expects zero. The server, page and helpers such as signInAsSuperadmin and
 * companyWhere come from the WebConsoleTest fixture.
 */
#include "web_console_fixture.h"

namespace kovalta::testing {
namespace {

// Names that would become markup, and run, if the console wrote them as HTML.
const QString kImageName = QStringLiteral("<img src=x onerror=alert(1)>");
// Mixes both quote kinds before a closing bracket, so the name would break out of a quoted
// attribute as well as out of element text.
const QString kScriptName = QStringLiteral("\"'><script>alert(1)</script>");
// Used as a user's name rather than a company's, so the users table is covered too.
const QString kUserName = QStringLiteral("<b onmouseover=alert(2)>Ana</b>");

// Markup the page itself never has: if any shows up, a value was parsed as HTML.
const QString kInjected = QStringLiteral(
    "document.querySelectorAll('img[src=\"x\"], b, script:not([src])').length + "
    "[...document.querySelectorAll('*')].filter((e) => [...e.attributes].some((a) => a.name.startsWith('on'))).length");

TEST_F(WebConsoleTest, NamesAreShownAsTextAndRunNothing) {
    const TestCompany image = server.createCompany(kImageName);
    const TestCompany script = server.createCompany(kScriptName);
    server.createUser(image, QStringLiteral("colaborador"), kUserName);
    signInAsSuperadmin();
    // Three cards means the two companies made here plus one already on the server.
    page.waitUntil(QStringLiteral("document.querySelectorAll('li.company').length === 3"),
                   QStringLiteral("three companies"));

    for (const TestCompany& company : {image, script}) {
        SCOPED_TRACE(company.nombre.toStdString());
        const QString card = QStringLiteral("li.company[data-company-id='%1']").arg(company.id);
        EXPECT_EQ(page.text(card + QStringLiteral(" .company-name")), company.nombre);
        // The avatar holds only the first character, which is "<" for the image name and a double
        // quote for the script name, so single special characters are covered as well.
        EXPECT_EQ(page.text(card + QStringLiteral(" .avatar")), company.nombre.left(1));

        page.click(QStringLiteral("#edit_company_button_") + company.id);
        page.waitForVisible(QStringLiteral("#company_edit_dialog"));
        EXPECT_EQ(page.text(QStringLiteral("#company_edit_title")),
                  QStringLiteral("Editar empresa: ") + company.nombre);
        EXPECT_EQ(page.value(QStringLiteral("#superadmin_company_name_field")), company.nombre);
        page.click(QStringLiteral("#company_edit_cancel_button"));
        page.waitForHidden(QStringLiteral("#company_edit_dialog"));

        page.click(QStringLiteral("#toggle_company_status_button_") + company.id);
        page.waitForVisible(QStringLiteral("#confirm_dialog"));
        // The confirmation quotes the name, so the check looks for it wrapped in double quotes.
        EXPECT_TRUE(page.text(QStringLiteral("#confirm_text")).contains(QStringLiteral("\"%1\"").arg(company.nombre)));
        page.click(QStringLiteral("#confirm_cancel_button"));
        page.waitForHidden(QStringLiteral("#confirm_dialog"));
        EXPECT_EQ(page.evaluate(kInjected).toInt(), 0);
    }

    // Only the image company was given a user, so its users dialog is the one with something to
    // show.
    page.click(QStringLiteral("#manage_company_users_button_") + image.id);
    page.waitForVisible(QStringLiteral("#users_table"));
    EXPECT_EQ(page.text(QStringLiteral("#users_title")), QStringLiteral("Usuarios de ") + kImageName);
    EXPECT_TRUE(page.text(QStringLiteral("#users_table_body")).contains(kUserName));
    EXPECT_EQ(page.evaluate(kInjected).toInt(), 0);
    page.click(QStringLiteral("#users_close_button"));

    // A search for markup finds the company, and an unmatched one is echoed as text.
    page.type(QStringLiteral("#company_search_field"), QStringLiteral("<script>"));
    // "<script>" is a substring of the script company's name only, so exactly one card remains.
    EXPECT_EQ(page.count(QStringLiteral("li.company")), 1);
    page.type(QStringLiteral("#company_search_field"), QStringLiteral("<img src=y onerror=alert(3)>"));
    // This query matches no company, and the empty state repeats it inside quotes as plain text.
    EXPECT_EQ(page.text(QStringLiteral("#company_list_empty")),
              QStringLiteral("No se encontraron empresas con \"<img src=y onerror=alert(3)>\""));

    page.click(QStringLiteral("#clear_search_button"));

    // Saving keeps the name verbatim, and the snackbar shows it as text too.
    page.click(QStringLiteral("#edit_company_button_") + script.id);
    // Saves without editing, so the stored name is sent back unchanged and should round-trip
    // exactly.
    page.click(QStringLiteral("#save_superadmin_company_button"));
    // jsString turns the expected message into a JavaScript string literal, so its quotes and
    // markup can't break the waited-on expression.
    page.waitUntil(QStringLiteral("document.querySelector('#snackbar').textContent === %1")
                       .arg(jsString(QStringLiteral("Datos de \"%1\" actualizados.").arg(kScriptName))),
                   QStringLiteral("the saved message"));
    // Reads the stored row by id to confirm that the save kept every character of the name.
    EXPECT_EQ(companyWhere(QStringLiteral("id"), script.id)[QStringLiteral("nombre")].toString(), kScriptName);
    EXPECT_EQ(page.evaluate(kInjected).toInt(), 0);
    // TearDown checks that no dialog opened, no exception and no policy violation happened.
}

}  // namespace
}  // namespace kovalta::testing
