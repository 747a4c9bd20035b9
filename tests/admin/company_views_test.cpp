// The company profile and the company console against the demo server.

#include "admin_test_support.h"
#include "features/auth/presentation/screens/users_management_view.h"
#include "features/company/data/repositories/company_repository.h"
#include "features/company/presentation/screens/company_profile_view.h"
#include "features/superadmin/data/repositories/super_admin_repository.h"
#include "features/superadmin/presentation/dialogs/company_edit_dialog.h"
#include "features/superadmin/presentation/dialogs/company_form_dialog.h"
#include "features/superadmin/presentation/screens/super_admin_view.h"
#include "features/superadmin/presentation/widgets/metric_card.h"
#include "support/accessibility.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Reads a field's validation message from its accessible description; an empty string means the
// field has no error.
QString fieldMessage(QWidget* field) { return field->accessibleDescription(); }

// Signs in as the demo administrator and waits until the profile view has loaded. If an ASSERT in
// SetUp fails, gtest skips the test body.
class CompanyProfileAgainstDemo : public DemoServerTest {
protected:
    void SetUp() override {
        DemoServerTest::SetUp();
        signInAs("administrador");
        view = std::make_unique<CompanyProfileView>(&companies);
        view->resize(1000, 700);
        view->show();
        ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }));
    }
    QLineEdit* field(const char* name) { return find<QLineEdit>(view.get(), name); }

    HttpCompanyRepository companies{&api};
    std::unique_ptr<CompanyProfileView> view;
};

// The test expects the trimmed name and phone to be saved, the RFC to become upper case as it is
// typed, and the contact email to be stored in lower case and written back into the field.
TEST_F(CompanyProfileAgainstDemo, EditsNameRfcPhoneAndContactEmail) {
    EXPECT_EQ(field("company_name_field")->text(), "Comercializadora del Bajío Demo S.A. de C.V.");
    EXPECT_THAT(unnamedControls(view.get()), IsEmpty());
    field("company_name_field")->setText("  Comercializadora del Bajío S.A.  ");
    field("company_rfc_field")->clear();
    typeText(field("company_rfc_field"), "cba190101xy9");
    EXPECT_EQ(field("company_rfc_field")->text(), "CBA190101XY9") << "upper case as typed";
    field("company_phone_field")->setText(" 33 4000 5000 ");
    field("company_contact_email_field")->setText("Hola@Bajio.example");
    click(view.get(), "save_company_profile_button");
    // Checked straight after the click: the save button stays disabled while the request is in
    // flight.
    EXPECT_FALSE(find<QPushButton>(view.get(), "save_company_profile_button")->isEnabled()) << "one request at a time";
    ASSERT_TRUE(waitFor([&] { return !view->isSaving(); }));
    EXPECT_EQ(find<QLabel>(view.get(), "company_profile_success_banner")->text(),
              "Los datos de la empresa se actualizaron.");
    const QJsonObject saved = server.get("/api/v1/companies/me", demo["administrador"].token).object();
    EXPECT_EQ(saved["nombre"].toString(), "Comercializadora del Bajío S.A.");
    EXPECT_EQ(saved["rfc"].toString(), "CBA190101XY9");
    EXPECT_EQ(saved["telefono"].toString(), "33 4000 5000");
    EXPECT_EQ(saved["email_contacto"].toString(), "hola@bajio.example");
    EXPECT_EQ(field("company_contact_email_field")->text(), "hola@bajio.example") << "refilled from the server";
}

// An empty message string expects that field to show no error.
struct CompanyRuleCase {
    const char* name;
    const char* rfc;
    const char* email;
    const char* rfcMessage;
    const char* emailMessage;
};
class CompanyProfileRules : public CompanyProfileAgainstDemo, public ::testing::WithParamInterface<CompanyRuleCase> {};

// In every case no save starts, each field shows its expected message, the typed text stays in the
// fields, and the server still holds the demo RFC.
TEST_P(CompanyProfileRules, AMalformedValueIsRefusedAndNothingTypedIsLost) {
    const CompanyRuleCase& c = GetParam();
    field("company_rfc_field")->setText(c.rfc);
    field("company_contact_email_field")->setText(c.email);
    click(view.get(), "save_company_profile_button");
    EXPECT_FALSE(view->isSaving());
    EXPECT_EQ(fieldMessage(field("company_rfc_field")), QString::fromUtf8(c.rfcMessage));
    EXPECT_EQ(fieldMessage(field("company_contact_email_field")), QString::fromUtf8(c.emailMessage));
    EXPECT_EQ(field("company_rfc_field")->text(), c.rfc);
    EXPECT_EQ(field("company_contact_email_field")->text(), c.email);
    EXPECT_EQ(server.get("/api/v1/companies/me", demo["administrador"].token).object()["rfc"].toString(),
              "CBD190101AB1");
}

// RFCs of 11 and 14 characters are refused for length. A blank RFC is refused as missing, so it is
// trimmed before the check. An email with no dot after the at sign is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanyProfileRules,
    ::testing::Values(CompanyRuleCase{"rfc_of_11", "CBD190101AB", "", "El RFC debe tener 12 o 13 caracteres.", ""},
                      CompanyRuleCase{"rfc_of_14", "CBD190101AB123", "", "El RFC debe tener 12 o 13 caracteres.", ""},
                      CompanyRuleCase{"rfc_blank", "  ", "", "El RFC es obligatorio.", ""},
                      CompanyRuleCase{"email_without_dot", "CBD190101AB1", "hola@bajio", "",
                                      "Ingresa un correo válido."}),
    [](const auto& info) { return std::string(info.param.name); });

// Thirteen characters once the surrounding spaces are trimmed, so it passes; the wait ends when
// the company read back holds the trimmed RFC.
TEST_F(CompanyProfileAgainstDemo, AThirteenCharacterRfcWithSpacesAroundIsAccepted) {
    field("company_rfc_field")->setText("  GOLA850101AB1 ");
    click(view.get(), "save_company_profile_button");
    ASSERT_TRUE(waitFor([&] { return !view->isSaving() && view->company()->rfc() == "GOLA850101AB1"; }));
}

// With the server stopped, a view that already holds a company keeps its form and shows no load
// error. A fresh view shows the load error instead, and its retry button loads the company once
// the server is back.
TEST_F(CompanyProfileAgainstDemo, AFailedLoadOffersRetry) {
    server.stop();
    runTask(view->refresh());
    EXPECT_FALSE(find<QLabel>(view.get(), "company_profile_load_error")->isVisible())
        << "a company is held: the form stays";
    CompanyProfileView fresh(&companies);
    fresh.show();
    ASSERT_TRUE(waitFor([&] { return !fresh.isLoading(); }));
    EXPECT_TRUE(find<QLabel>(&fresh, "company_profile_load_error")->isVisible());
    server.restart();
    click(&fresh, "company_profile_retry_button");
    ASSERT_TRUE(waitFor([&] { return fresh.company().has_value(); }));
    EXPECT_TRUE(find<QLineEdit>(&fresh, "company_name_field")->isVisible());
}

// With no rules stored, the table shows one default row; the empty lodging cell means no cap. The
// add button appends a row dated the day the test expects and copies the last row's caps.
TEST_F(CompanyProfileAgainstDemo, TheAdministratorDatesNewDeductibilityRules) {
    auto* table = find<QTableWidget>(view.get(), "deductibility_rules_table");
    ASSERT_TRUE(waitFor([&] { return table->rowCount() == 1; })) << "none stored: the defaults";
    EXPECT_EQ(table->item(0, 0)->text(), "2026-01-01");
    EXPECT_EQ(table->item(0, 1)->text(), "750.00");
    EXPECT_EQ(table->item(0, 3)->text(), "") << "lodging in Mexico has no cap";

    click(view.get(), "add_deductibility_rules_button");
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 0)->text(), "2026-06-15") << "today, the latest caps copied";
    table->item(1, 1)->setText("810.50");
    // The error names the row counting from one, so table row 1 is reported as row 2, together
    // with its column. An empty cell is allowed and is stored as null.
    table->item(1, 3)->setText("abc");
    click(view.get(), "save_deductibility_rules_button");
    EXPECT_EQ(find<QLabel>(view.get(), "deductibility_rules_error_banner")->text(),
              "Fila 2, «Hospedaje nacional»: escribe un importe como 3850.00, o déjalo vacío si no tiene tope.");
    table->item(1, 3)->setText("");
    click(view.get(), "save_deductibility_rules_button");
    ASSERT_TRUE(waitFor([&] { return find<QLabel>(view.get(), "deductibility_rules_success_banner")->isVisible(); }));
    // Read with the collaborator's token to show that every colleague sees the saved rules; 810.50
    // comes back as the number 810.5.
    const QJsonArray stored = server.get("/api/v1/companies/me/deductibility-rules", demo["colaborador"].token).array();
    ASSERT_EQ(stored.size(), 2) << "every colleague reads them";
    EXPECT_EQ(stored[1]["vigente_desde"].toString(), "2026-06-15");
    EXPECT_EQ(stored[1]["alimentos_nacional"].toDouble(), 810.5);
    EXPECT_TRUE(stored[1]["hospedaje_nacional"].isNull());
    EXPECT_THAT(unnamedControls(view.get()), IsEmpty());
}

class ConsoleAgainstDemo : public DemoServerTest {
protected:
    // Counts how often the web panel action runs, so a test can check the button without launching
    // anything.
    void SetUp() override {
        DemoServerTest::SetUp();
        signInAs("superadmin");
        // forCompanies hands the view what it needs to open per-company user lists.
        view = std::make_unique<SuperAdminView>(&superAdmin, UsersManagementView::forCompanies(&users, &session),
                                                [this] { ++webPanelOpened; });
        view->resize(1280, 720);
        view->show();
        ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }));
    }
    QString metric(const char* name) { return find<MetricCard>(view.get(), name)->valueText(); }
    // Lists the names that the search text and the status filter together leave visible.
    QStringList shownNames() {
        QStringList names;
        for (const Company& c : view->filteredCompanies()) names << c.nombre();
        return names;
    }
    // An empty string when no company has that name. Ids complete per-company object names such as
    // "edit_company_button_" + id.
    QString idOf(const QString& name) {
        for (const Company& c : view->companies())
            if (c.nombre() == name) return c.id();
        return {};
    }

    HttpSuperAdminRepository superAdmin{&api};
    HttpUsersRepository clientUsers{&api};
    std::unique_ptr<SuperAdminView> view;
    int webPanelOpened = 0;
};

// The new company adds one active user, its administrator, so the active-users metric goes from
// the demo company's three to four, and the new company's manage button counts one user.
TEST_F(ConsoleAgainstDemo, RegistersACompanyWhoseAdministratorSignsInThenSuspendsAndReactivatesIt) {
    EXPECT_EQ(metric("metric_total_companies"), "1");
    click(view.get(), "new_company_button");
    auto* form = waitForDialog<CompanyFormDialog>();
    ASSERT_NE(form, nullptr);
    EXPECT_THAT(unnamedControls(form), IsEmpty());
    find<QLineEdit>(form, "new_company_name_field")->setText("Grupo Industrial del Norte S.A.");
    find<QLineEdit>(form, "new_company_contact_email_field")->setText("Contacto@GIN.example");
    typeText(find<QLineEdit>(form, "new_company_rfc_field"), "gin190812ab1");
    find<QLineEdit>(form, "new_company_admin_name_field")->setText("Laura Gómez");
    find<QLineEdit>(form, "new_company_admin_email_field")->setText("Laura@GIN.example");
    find<QLineEdit>(form, "new_company_admin_password_field")->setText("temporal1");
    click(form, "register_company_button");
    ASSERT_TRUE(waitForSnack(view.get(), "Empresa \"Grupo Industrial del Norte S.A.\" dada de alta exitosamente."));
    ASSERT_TRUE(waitFor([&] { return !view->isLoading() && view->companies().size() == 2; }));
    EXPECT_EQ(metric("metric_total_companies"), "2");
    EXPECT_EQ(metric("metric_active_companies"), "2");
    EXPECT_EQ(metric("metric_active_users"), "4");
    const QString id = idOf("Grupo Industrial del Norte S.A.");
    EXPECT_EQ(find<QPushButton>(view.get(), "manage_company_users_button_" + id)->text(), "Administrar usuarios (1)");

    // The new administrator signs in through the client's own repository.
    HttpApiClient otherClient;
    otherClient.updateConfig(server.baseUrl());
    HttpUsersRepository other(&otherClient);
    const auto admin = runTask(other.authenticate("laura@gin.example", "temporal1"));
    ASSERT_TRUE(admin.has_value());
    EXPECT_EQ(admin->rol(), UserRole::administrador);
    const QString adminToken = *otherClient.token;

    // The first action in the company menu changes its status; the confirmation title shows
    // whether it suspends or reactivates.
    find<QToolButton>(view.get(), "company_menu_button_" + id)->menu()->actions().first()->trigger();
    QWidget* confirm = waitForWindowWith("confirm_company_status_button");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), "¿Suspender empresa?");
    click(confirm, "confirm_company_status_button");
    ASSERT_TRUE(waitForSnack(view.get(), "Empresa \"Grupo Industrial del Norte S.A.\" actualizada a: suspendido."));
    ASSERT_TRUE(waitFor([&] { return !view->isLoading() && metric("metric_active_companies") == "1"; }));
    // The administrator's old token gets 401, and a new sign-in is refused with a message about
    // the suspension.
    EXPECT_EQ(server.get("/api/v1/companies/me", adminToken).status, 401) << "its sessions ended";
    try {
        runTask(other.authenticate("laura@gin.example", "temporal1"));
        FAIL() << "a suspended company's administrator signed in";
    } catch (const HttpApiException& e) {
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("suspendida"));
    }

    // With the suspended filter, only that company shows. After reactivation the same filter is
    // empty and shows its category message.
    view->setStatusFilter("suspendido");
    EXPECT_EQ(shownNames(), QStringList{"Grupo Industrial del Norte S.A."});
    find<QToolButton>(view.get(), "company_menu_button_" + id)->menu()->actions().first()->trigger();
    QWidget* reactivate = waitForWindowWith("confirm_company_status_button");
    ASSERT_NE(reactivate, nullptr);
    EXPECT_EQ(reactivate->windowTitle(), "¿Reactivar empresa?");
    click(reactivate, "confirm_company_status_button");
    ASSERT_TRUE(waitFor([&] { return !view->isLoading() && metric("metric_active_companies") == "2"; }));
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_EQ(find<QLabel>(view.get(), "companies_empty_message")->text(), "No hay empresas en esta categoría");
    EXPECT_TRUE(runTask(other.authenticate("laura@gin.example", "temporal1")).has_value());
}

// The search matches part of an RFC written in lower case. Combined with a filter that leaves
// nothing, the empty message quotes the search text. With both cleared, the filter buttons count
// both companies.
TEST_F(ConsoleAgainstDemo, SearchAndFilterCombineAndTheWebPanelButtonRunsItsAction) {
    server.createCompany("Transportes del Sur");
    runTask(view->refresh());
    typeText(find<QLineEdit>(view.get(), "companies_search_field"), "cbd190");
    EXPECT_EQ(shownNames(), QStringList{"Comercializadora del Bajío Demo S.A. de C.V."})
        << "part of an RFC in lower case";
    view->setStatusFilter("suspendido");
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_EQ(find<QLabel>(view.get(), "companies_empty_message")->text(), "No se encontraron empresas con \"cbd190\"");
    view->setStatusFilter("todos");
    find<QLineEdit>(view.get(), "companies_search_field")->clear();
    EXPECT_EQ(shownNames().size(), 2);
    EXPECT_EQ(find<QPushButton>(view.get(), "filter_all_companies")->text(), "Todas (2)");
    EXPECT_EQ(find<QPushButton>(view.get(), "filter_active_companies")->text(), "Activas (2)");
    click(view.get(), "open_web_panel_button");
    EXPECT_EQ(webPanelOpened, 1);
    EXPECT_THAT(unnamedControls(view.get()), IsEmpty());
}

// A contact email without a dot blocks the save. The success snack uses the old name, and the
// users dialog title uses the new one. Deactivating the second listed user through the repository
// brings the manage button's count down to two once the dialog is closed and the console reloads.
TEST_F(ConsoleAgainstDemo, EditsACompanyAndManagesItsUsers) {
    const QString id = idOf("Comercializadora del Bajío Demo S.A. de C.V.");
    click(view.get(), "edit_company_button_" + id);
    auto* edit = waitForDialog<CompanyEditDialog>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), "Editar empresa: Comercializadora del Bajío Demo S.A. de C.V.");
    find<QLineEdit>(edit, "superadmin_company_email_field")->setText("hola@bajio");
    click(edit, "save_superadmin_company_button");
    EXPECT_EQ(fieldMessage(findWidget(edit, "superadmin_company_email_field")), "Ingresa un correo válido.");
    find<QLineEdit>(edit, "superadmin_company_email_field")->setText("hola@bajio.example");
    find<QLineEdit>(edit, "superadmin_company_name_field")->setText("Bajío Renombrada");
    click(edit, "save_superadmin_company_button");
    ASSERT_TRUE(waitForSnack(view.get(), "Datos de \"Comercializadora del Bajío Demo S.A. de C.V.\" actualizados."));
    ASSERT_TRUE(waitFor([&] { return !view->isLoading() && !idOf("Bajío Renombrada").isEmpty(); }));

    click(view.get(), "manage_company_users_button_" + id);
    QWidget* usersDialog = waitForWindowWith("users_management_view");
    ASSERT_NE(usersDialog, nullptr);
    EXPECT_EQ(usersDialog->windowTitle(), "Usuarios · Bajío Renombrada");
    auto* usersView = find<UsersManagementView>(usersDialog, "users_management_view");
    ASSERT_TRUE(waitFor([&] { return !usersView->isLoading(); }));
    EXPECT_EQ(usersView->users().size(), 3) << "only that company's users, not the system administrator";
    runTask(users.updateUser(usersView->users()[1].copyWith(false)));
    click(usersDialog, "close_company_users_button");
    ASSERT_TRUE(waitFor([&] {
        return !view->isLoading() &&
               find<QPushButton>(view.get(), "manage_company_users_button_" + id)->text() == "Administrar usuarios (2)";
    }));
}

// errors lists the texts of the field-error labels that should be visible, in the order
// findChildren returns them; an empty list means the form passes its checks.
struct RegistrationCase {
    const char* name;
    const char* contactEmail;
    const char* rfc;
    const char* password;
    QStringList errors;
};
class CompanyRegistrationRules : public ::testing::TestWithParam<RegistrationCase> {};

// The client points at an address where the test expects no server, so a form that passes
// validation fails only when it sends. That failure keeps the dialog open with its error box and
// an enabled button.
TEST_P(CompanyRegistrationRules, RefusesBeforeSending) {
    FakePlatform platform;
    HttpApiClient api;
    api.updateConfig("http://127.0.0.1:9");
    HttpSuperAdminRepository repo(&api);
    QWidget host;
    host.show();
    auto* dialog = new CompanyFormDialog(&repo, &host);
    // The qualified call runs QDialog::show directly, without any override in CompanyFormDialog.
    dialog->QDialog::show();
    const RegistrationCase& c = GetParam();
    find<QLineEdit>(dialog, "new_company_name_field")->setText("Empresa");
    find<QLineEdit>(dialog, "new_company_contact_email_field")->setText(c.contactEmail);
    find<QLineEdit>(dialog, "new_company_rfc_field")->setText(c.rfc);
    find<QLineEdit>(dialog, "new_company_admin_name_field")->setText("Admin");
    find<QLineEdit>(dialog, "new_company_admin_email_field")->setText("admin@empresa.example");
    find<QLineEdit>(dialog, "new_company_admin_password_field")->setText(c.password);
    runTask(dialog->submit());
    QStringList errors;
    // Only labels whose role property is "fieldError" and that are visible within the dialog count
    // as errors.
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->property("role") == "fieldError" && l->isVisibleTo(dialog)) errors << l->text();
    if (c.errors.isEmpty()) {
        // It passed the rules and reached the (absent) server: the error box shows and the dialog stays.
        EXPECT_TRUE(find<QLabel>(dialog, "company_form_error")->isVisibleTo(dialog));
        EXPECT_TRUE(find<QPushButton>(dialog, "register_company_button")->isEnabled());
    }
    EXPECT_EQ(errors, c.errors);
}

// A dot anywhere in the address passes, even before the at sign. Six spaces pass the six-character
// minimum, so the password is not trimmed before the count. A one-space RFC is reported as
// missing, while eight characters are reported as the wrong length.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanyRegistrationRules,
    ::testing::Values(
        RegistrationCase{"at_sign_without_dot", "contacto@empresa", "GIN190812AB1", "secreto", {"Correo inválido"}},
        RegistrationCase{"dot_only_before_the_at_sign", "c.ontacto@empresa", "GIN190812AB1", "secreto", {}},
        RegistrationCase{"five_character_password",
                         "c@e.mx",
                         "GIN190812AB1",
                         "12345",
                         {"La contraseña debe tener mínimo 6 caracteres"}},
        RegistrationCase{"six_spaces_pass", "c@e.mx", "GIN190812AB1", "      ", {}},
        RegistrationCase{"short_rfc", "c@e.mx", "GIN19081", "secreto", {"12 o 13 caracteres"}},
        RegistrationCase{"blank_rfc", "c@e.mx", " ", "secreto", {"RFC requerido"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
