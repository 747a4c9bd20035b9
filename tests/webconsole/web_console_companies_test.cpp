/*
 * Browser tests for the company directory of the superadmin console, run against the demo server.
 * Each test signs in and drives the page by element ids. It then checks three sides: the text the
 * page shows, the company as the API lists it through companyWhere, and whether the new
 * administrator can sign in, through signInStatus. checkFields types a set of fields, submits once
 * and compares each field's error text. snackbarShows waits for a toast's text, and card builds
 * the selector of one company's list item.
 */
#include "web_console_fixture.h"

namespace kovalta::testing {
namespace {

const QString kName = QStringLiteral("Grupo Industrial del Norte S.A.");
const QString kAdminEmail = QStringLiteral("mf.lopez@norte.example");
// The password typed into the registration form, used again to prove the new administrator can
// sign in.
const QString kAdminPassword = QStringLiteral("Temporal 2026");

// For example "company_form_rfc_field" gives "#company_form_rfc_field_error".
QString fieldError(const QString& field) { return QStringLiteral("#%1_error").arg(field); }

// One field: what is typed into it and the error text expected after submitting.
struct FieldCase {
    const char* field;
    const char* typed;
    const char* message;  // "" when the rule passes
};

class WebConsoleCompanies : public WebConsoleTest {
protected:
    // The text stays after the message hides itself, so a slow machine cannot miss it.
    void snackbarShows(const QString& text) {
        page.waitUntil(QStringLiteral("document.querySelector('#snackbar').textContent === %1").arg(jsString(text)),
                       text);
    }

    // All fields are typed first and submit is clicked once, so every rule is checked in a single
    // submit. Fields not listed keep what an earlier call typed. The test relies on this: after
    // the second call the name field is still blank from the first and takes the focus.
    void checkFields(std::initializer_list<FieldCase> cases, const QString& submit) {
        for (const FieldCase& c : cases)
            page.type(QStringLiteral("#") + QLatin1String(c.field), QString::fromUtf8(c.typed));
        page.click(submit);
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " = '" + c.typed + "'");
            EXPECT_EQ(page.text(fieldError(QLatin1String(c.field))), QString::fromUtf8(c.message));
        }
    }

    QString card(const QString& id, const QString& inner = {}) {
        // For example card("7", ".badge") gives "li.company[data-company-id='7'] .badge". Without
        // an inner selector, the space left after the id is trimmed away, leaving the list item
        // itself.
        return QStringLiteral("li.company[data-company-id='%1'] %2").arg(id, inner).trimmed();
    }
};

TEST_F(WebConsoleCompanies, RegisterEditSuspendAndReactivate) {
    // The demo server seeds exactly one active company, so the counts start at 1, 1 and 0.
    signInAsSuperadmin();
    EXPECT_EQ(page.text(QStringLiteral("#metric_total")), QStringLiteral("1"));
    EXPECT_EQ(page.text(QStringLiteral("#metric_active")), QStringLiteral("1"));
    EXPECT_EQ(page.text(QStringLiteral("#metric_suspended")), QStringLiteral("0"));
    EXPECT_EQ(page.text(QStringLiteral("#filter_todos")), QStringLiteral("Todas (1)"));

    // The registration form checks each field with its own message.
    page.click(QStringLiteral("#new_company_button"));
    page.waitForVisible(QStringLiteral("#company_form_dialog"));
    const QString submit = QStringLiteral("#company_form_submit_button");
    // The name is two spaces, so a blank name counts as empty just as an empty field does.
    checkFields({{"company_form_name_field", "  ", "El nombre de la empresa es obligatorio"},
                 {"company_form_contact_email_field", "", "El correo de contacto es obligatorio"},
                 {"company_form_rfc_field", "", "RFC requerido"},
                 {"company_form_admin_name_field", "", "Nombre del administrador requerido"},
                 {"company_form_admin_email_field", "", "Correo electrónico requerido"},
                 {"company_form_password_field", "", "La contraseña debe tener mínimo 6 caracteres"}},
                submit);
    // Malformed values this time: addresses without a dot after the @, an 8-character RFC and a
    // 5-character password. The name stays blank from the previous round.
    checkFields({{"company_form_contact_email_field", "ventas@norte", "Correo inválido"},
                 {"company_form_rfc_field", "GIN19081", "12 o 13 caracteres"},
                 {"company_form_admin_email_field", "mf.lopez", "Correo inválido"},
                 {"company_form_password_field", "12345", "La contraseña debe tener mínimo 6 caracteres"}},
                submit);
    // Only the first error gets the focus; nothing was sent.
    EXPECT_EQ(page.evaluate(QStringLiteral("document.activeElement.id")).toString(),
              QStringLiteral("company_form_name_field"));
    // An empty object means companyWhere found no company with that RFC, so nothing reached the
    // server.
    EXPECT_EQ(companyWhere(QStringLiteral("rfc"), QStringLiteral("GIN190812AB1")), QJsonObject());

    // Padding and mixed case test the cleanup before sending: the name is trimmed, the emails
    // lowercased and the RFC uppercased, as checked below.
    checkFields({{"company_form_name_field", "  Grupo Industrial del Norte S.A. ", ""},
                 {"company_form_contact_email_field", " Ventas@Norte.Example ", ""},
                 {"company_form_rfc_field", "gin190812ab1", ""},
                 {"company_form_phone_field", "81 5555 0101", ""},
                 {"company_form_admin_name_field", "María Fernanda López Garza", ""},
                 {"company_form_admin_email_field", " MF.Lopez@Norte.Example", ""},
                 {"company_form_password_field", "Temporal 2026", ""}},
                submit);
    page.waitForHidden(QStringLiteral("#company_form_dialog"));
    snackbarShows(QStringLiteral("Empresa \"%1\" dada de alta exitosamente.").arg(kName));

    // The company is looked up by the uppercase form of the lowercase RFC that was typed.
    const QJsonObject created = companyWhere(QStringLiteral("rfc"), QStringLiteral("GIN190812AB1"));
    ASSERT_FALSE(created.isEmpty()) << "the RFC typed in lower case is sent in upper case";
    const QString id = created[QStringLiteral("id")].toString();
    EXPECT_EQ(created[QStringLiteral("nombre")].toString(), kName);
    EXPECT_EQ(created[QStringLiteral("email_contacto")].toString(), QStringLiteral("ventas@norte.example"));
    EXPECT_EQ(created[QStringLiteral("telefono")].toString(), QStringLiteral("81 5555 0101"));
    EXPECT_EQ(signInStatus(kAdminEmail, kAdminPassword), 200) << "the new administrator signs in";

    page.waitForVisible(card(id));
    EXPECT_EQ(page.text(card(id, QStringLiteral(".company-name"))), kName);
    EXPECT_EQ(page.text(card(id, QStringLiteral(".company-meta"))),
              QStringLiteral("RFC: GIN190812AB1 • Contacto: ventas@norte.example • Tel: 81 5555 0101"));
    EXPECT_EQ(page.text(QStringLiteral("#metric_total")), QStringLiteral("2"));

    // Search by part of the RFC in lower case, then combined with a status filter.
    page.type(QStringLiteral("#company_search_field"), QStringLiteral("190812ab"));
    // The lowercase part of the RFC matches the uppercase stored value, leaving only the new
    // company.
    EXPECT_EQ(page.count(QStringLiteral("li.company")), 1);
    EXPECT_TRUE(page.isVisible(card(id)));
    // With a search active, the suspended filter's empty message quotes the search; once the
    // search is cleared, it names the category instead.
    page.click(QStringLiteral("#filter_suspendido"));
    EXPECT_EQ(page.text(QStringLiteral("#company_list_empty")),
              QStringLiteral("No se encontraron empresas con \"190812ab\""));
    page.click(QStringLiteral("#clear_search_button"));
    EXPECT_EQ(page.text(QStringLiteral("#company_list_empty")), QStringLiteral("No hay empresas en esta categoría"));
    page.click(QStringLiteral("#filter_todos"));
    EXPECT_EQ(page.count(QStringLiteral("li.company")), 2);

    // The users of the company, read only.
    page.click(QStringLiteral("#manage_company_users_button_") + id);
    page.waitForVisible(QStringLiteral("#users_table"));
    EXPECT_EQ(page.text(QStringLiteral("#users_title")), QStringLiteral("Usuarios de %1").arg(kName));
    // textContent joins the cells without separators, so name, email, role and status run
    // together.
    EXPECT_EQ(page.text(QStringLiteral("#users_table_body")),
              QStringLiteral("María Fernanda López Garza") + kAdminEmail + QStringLiteral("AdministradorActivo"));
    page.click(QStringLiteral("#users_close_button"));
    page.waitForHidden(QStringLiteral("#users_dialog"));

    // Edit: the dialog's own rules, then a save.
    page.click(QStringLiteral("#edit_company_button_") + id);
    page.waitForVisible(QStringLiteral("#company_edit_dialog"));
    EXPECT_EQ(page.text(QStringLiteral("#company_edit_title")), QStringLiteral("Editar empresa: %1").arg(kName));
    EXPECT_EQ(page.value(QStringLiteral("#superadmin_company_rfc_field")), QStringLiteral("GIN190812AB1"));
    const QString save = QStringLiteral("#save_superadmin_company_button");
    // The edit dialog has its own messages, different from the registration form's for the same
    // rules.
    checkFields({{"superadmin_company_name_field", " ", "El nombre es obligatorio."},
                 {"superadmin_company_rfc_field", "", "El RFC debe tener 12 o 13 caracteres."},
                 {"superadmin_company_email_field", "ventas@norte", "Ingresa un correo válido."}},
                save);
    // An address whose only dot is before the @ is refused as well.
    checkFields({{"superadmin_company_email_field", "ventas.norte@example", "Ingresa un correo válido."}}, save);
    // Clearing the phone must store null; the email and RFC come back normalised, as checked
    // below.
    checkFields({{"superadmin_company_name_field", "Grupo Industrial del Norte", ""},
                 {"superadmin_company_rfc_field", "gin190812ab2", ""},
                 {"superadmin_company_phone_field", "", ""},
                 {"superadmin_company_email_field", "Compras@Norte.Example", ""}},
                save);
    page.waitForHidden(QStringLiteral("#company_edit_dialog"));
    snackbarShows(QStringLiteral("Datos de \"%1\" actualizados.").arg(kName));
    const QJsonObject edited = companyWhere(QStringLiteral("id"), id);
    EXPECT_EQ(edited[QStringLiteral("nombre")].toString(), QStringLiteral("Grupo Industrial del Norte"));
    EXPECT_EQ(edited[QStringLiteral("rfc")].toString(), QStringLiteral("GIN190812AB2"));
    EXPECT_TRUE(edited[QStringLiteral("telefono")].isNull());
    EXPECT_EQ(edited[QStringLiteral("email_contacto")].toString(), QStringLiteral("compras@norte.example"));
    // The list updates after the save, so the test first waits for the card's new RFC before
    // comparing the exact text.
    page.waitUntil(QStringLiteral("document.querySelector(%1).textContent.startsWith('RFC: GIN190812AB2')")
                       .arg(jsString(card(id, QStringLiteral(".company-meta")))),
                   QStringLiteral("the edited card"));
    EXPECT_EQ(page.text(card(id, QStringLiteral(".company-meta"))),
              QStringLiteral("RFC: GIN190812AB2 • Contacto: compras@norte.example • Tel: N/A"));

    // Suspend: asked first; cancelling changes nothing.
    const QString toggle = QStringLiteral("#toggle_company_status_button_") + id;
    page.click(toggle);
    page.waitForVisible(QStringLiteral("#confirm_dialog"));
    EXPECT_EQ(page.text(QStringLiteral("#confirm_title")), QStringLiteral("¿Suspender empresa?"));
    EXPECT_EQ(
        page.text(QStringLiteral("#confirm_text")),
        QStringLiteral("La empresa \"Grupo Industrial del Norte\" no podrá iniciar sesión ni sincronizar comprobantes "
                       "hasta ser reactivada."));
    // Cancelling must leave estatus "activo" in the API.
    page.click(QStringLiteral("#confirm_cancel_button"));
    page.waitForHidden(QStringLiteral("#confirm_dialog"));
    EXPECT_EQ(companyWhere(QStringLiteral("id"), id)[QStringLiteral("estatus")].toString(), QStringLiteral("activo"));

    page.click(toggle);
    page.click(QStringLiteral("#confirm_accept_button"));
    snackbarShows(QStringLiteral("Empresa \"Grupo Industrial del Norte\" actualizada a: suspendido."));
    // The optional chaining keeps the expression from throwing while the badge element is missing.
    page.waitUntil(QStringLiteral("document.querySelector(%1)?.textContent === 'Suspendido'")
                       .arg(jsString(card(id, QStringLiteral(".badge")))),
                   QStringLiteral("the suspended badge"));
    EXPECT_EQ(page.text(QStringLiteral("#metric_suspended")), QStringLiteral("1"));
    EXPECT_EQ(page.text(toggle), QStringLiteral("Reactivar"));
    EXPECT_EQ(companyWhere(QStringLiteral("id"), id)[QStringLiteral("estatus")].toString(),
              QStringLiteral("suspendido"));
    // The administrator of a suspended company gets 403 where the active one got 200.
    EXPECT_EQ(signInStatus(kAdminEmail, kAdminPassword), 403) << "a suspended company's administrator is refused";

    // Reactivate.
    page.click(toggle);
    page.waitForVisible(QStringLiteral("#confirm_dialog"));
    EXPECT_EQ(page.text(QStringLiteral("#confirm_title")), QStringLiteral("¿Reactivar empresa?"));
    EXPECT_EQ(
        page.text(QStringLiteral("#confirm_text")),
        QStringLiteral("La empresa \"Grupo Industrial del Norte\" volverá a tener acceso completo a la plataforma."));
    page.click(QStringLiteral("#confirm_accept_button"));
    snackbarShows(QStringLiteral("Empresa \"Grupo Industrial del Norte\" actualizada a: activo."));
    page.waitUntil(QStringLiteral("document.querySelector(%1)?.textContent === 'Activo'")
                       .arg(jsString(card(id, QStringLiteral(".badge")))),
                   QStringLiteral("the active badge"));
    // Reactivation restores the 200.
    EXPECT_EQ(signInStatus(kAdminEmail, kAdminPassword), 200);
}

TEST_F(WebConsoleCompanies, AFailedRegistrationKeepsTheFormAndWhatWasTyped) {
    signInAsSuperadmin();
    // The email of a seeded account, so registering it as the new administrator's email is
    // rejected by the server.
    const Credentials taken = demoAccount(QStringLiteral("Colaborador"));
    page.click(QStringLiteral("#new_company_button"));
    // The temporary from toUtf8 lives until the end of the full expression, so its pointer stays
    // valid through checkFields.
    checkFields({{"company_form_name_field", "Duplicada S.A.", ""},
                 {"company_form_contact_email_field", "contacto@duplicada.example", ""},
                 {"company_form_rfc_field", "DUP190812AB1", ""},
                 {"company_form_admin_name_field", "Alguien Repetido", ""},
                 {"company_form_admin_email_field", taken.email.toUtf8().constData(), ""},
                 {"company_form_password_field", "secreto-1", ""}},
                QStringLiteral("#company_form_submit_button"));
    page.waitForVisible(QStringLiteral("#company_form_error"));
    EXPECT_TRUE(page.text(QStringLiteral("#company_form_error")).contains(taken.email));
    EXPECT_EQ(page.value(QStringLiteral("#company_form_name_field")), QStringLiteral("Duplicada S.A."));
    // After the failure the submit button shows its normal label again and is enabled.
    EXPECT_EQ(page.text(QStringLiteral("#company_form_submit_button")), QStringLiteral("Dar de Alta Empresa"));
    EXPECT_FALSE(
        page.evaluate(QStringLiteral("document.querySelector('#company_form_submit_button').disabled")).toBool());
    // Nothing was stored, and after cancelling the list still holds only the seeded company.
    EXPECT_EQ(companyWhere(QStringLiteral("rfc"), QStringLiteral("DUP190812AB1")), QJsonObject());
    page.click(QStringLiteral("#company_form_cancel_button"));
    page.waitForHidden(QStringLiteral("#company_form_dialog"));
    EXPECT_EQ(page.count(QStringLiteral("li.company")), 1);
}

TEST_F(WebConsoleCompanies, AFailedUsersLoadOffersARetryThatLoadsThem) {
    signInAsSuperadmin();
    // The first request for the users meets a dropped connection.
    page.evaluate(
        QStringLiteral("(() => { const real = window.fetch; let failures = 1;"
                       " window.fetch = (url, options) => {"
                       "   if (failures > 0 && String(url).includes('/api/v1/users')) { failures -= 1; return "
                       "Promise.reject(new TypeError('Failed to fetch')); }"
                       "   return real(url, options); };"
                       " return true; })()"));
    // The attribute prefix selector picks the first company's users button without knowing its id.
    page.click(QStringLiteral("[id^='manage_company_users_button_']"));
    page.waitForVisible(QStringLiteral("#users_retry_button"));
    EXPECT_EQ(
        page.text(QStringLiteral("#users_status")),
        QStringLiteral("No se pudieron cargar los usuarios: No se pudo conectar con el servidor. Revisa tu conexión e "
                       "inténtalo de nuevo."));
    EXPECT_FALSE(page.isVisible(QStringLiteral("#users_table")));

    // The counter is now 0, so the retry goes through the real fetch.
    page.click(QStringLiteral("#users_retry_button"));
    page.waitForVisible(QStringLiteral("#users_table"));
    EXPECT_FALSE(page.isVisible(QStringLiteral("#users_retry_button")));
    EXPECT_TRUE(page.text(QStringLiteral("#users_status")).endsWith(QStringLiteral("solo lectura")));
    page.click(QStringLiteral("#users_close_button"));
    page.waitForHidden(QStringLiteral("#users_dialog"));
}

}  // namespace
}  // namespace kovalta::testing
