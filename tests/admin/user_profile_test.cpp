// The profile chip and dialog for each demo account.

#include "admin_test_support.h"
#include "features/auth/presentation/dialogs/user_form_dialog.h"
#include "features/auth/presentation/dialogs/user_profile_dialog.h"
#include "features/auth/presentation/widgets/role_colors.h"
#include "features/auth/presentation/widgets/user_profile_chip.h"
#include "support/accessibility.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Takes the first letter of the first and last words, uppercased, ignoring surrounding spaces. A
// single word gives one letter, middle words are skipped ("María de la Luz" gives "ML"), and a
// blank name gives "U".
TEST(UserInitials, FirstAndLastWords) {
    EXPECT_EQ(userInitials("diego"), "D");
    EXPECT_EQ(userInitials("  María de la Luz  "), "ML");
    EXPECT_EQ(userInitials("Ana Sofía Pérez Luna"), "AL");
    EXPECT_EQ(userInitials("   "), "U");
}

// Runs against the demo server. The session, repository, demo accounts, fake platform and server
// all come from DemoServerTest.
class ProfileAgainstDemo : public DemoServerTest {
protected:
    // Signed in as the demo account of `role`, the profile opened from its chip.
    UserProfileDialog* openProfileAs(const char* role) {
        signInAs(role);
        chip = new UserProfileChip(&session, &users, &host);
        host.show();
        click(&host, "user_profile_chip_button");
        return waitForDialog<UserProfileDialog>();
    }

    // host owns the chip through the Qt parent, so the chip is deleted together with the fixture.
    QWidget host;
    // Set only by openProfileAs.
    UserProfileChip* chip = nullptr;
};

// The tooltip is the name with the role label in parentheses. Accounts with a company add " • "
// and the company name; the superadmin case has no company part. The accessible name mirrors the
// tooltip.
TEST_F(ProfileAgainstDemo, TheChipShowsInitialsAndTooltipPerRole) {
    struct Expected {
        const char* role;
        const char* initials;
        const char* tooltip;
    };
    const Expected cases[] = {
        {"superadmin", "SS", "Sofía Superadmin (Super Administrador)"},
        {"administrador", "AO",
         "Alejandra Ramírez Ortega (Administrador) • Comercializadora del Bajío Demo S.A. de C.V."},
        {"contador", "CV", "Carlos Méndez Villalobos (Contador) • Comercializadora del Bajío Demo S.A. de C.V."},
        {"colaborador", "DL", "Diego Hernández Luna (Colaborador) • Comercializadora del Bajío Demo S.A. de C.V."},
    };
    // The chip has no parent. It stays hidden while nobody is signed in.
    UserProfileChip alone(&session, &users);
    EXPECT_TRUE(alone.isHidden()) << "nobody signed in";
    // Signs in as each role in turn without logging out between, so the chip must follow each
    // change of user.
    for (const Expected& e : cases) {
        signInAs(e.role);
        EXPECT_EQ(alone.initials(), e.initials) << e.role;
        EXPECT_EQ(alone.toolTip(), QString::fromUtf8(e.tooltip)) << e.role;
        EXPECT_EQ(alone.accessibleName(), alone.toolTip());
        EXPECT_FALSE(alone.isHidden());
    }
    // runTask drives the logout coroutine to completion before the check.
    runTask(session.logout());
    EXPECT_TRUE(alone.isHidden());
}

// The administrator's profile: the role tooltip joins the uppercased role with the job title. A
// missing RFC shows a placeholder, and only fields that have a value get a copy button. Copying
// the WhatsApp number fills the fake clipboard and shows a snack.
TEST_F(ProfileAgainstDemo, TheDialogShowsTheRecordAndCopiesValues) {
    auto* dialog = openProfileAs("administrador");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Perfil del Empleado");
    EXPECT_EQ(find<QLabel>(dialog, "profile_name")->text(), "Alejandra Ramírez Ortega");
    EXPECT_EQ(find<QLabel>(dialog, "profile_role")->toolTip(), "ADMINISTRADOR • Directora de Administración");
    EXPECT_EQ(find<QLabel>(dialog, "profile_company_name")->text(), "Comercializadora del Bajío Demo S.A. de C.V.");
    EXPECT_EQ(find<QLabel>(dialog, "profile_company_status")->text(), "ACTIVO");
    EXPECT_EQ(find<QLabel>(dialog, "profile_rfc_value")->text(), "Sin registrar");
    EXPECT_EQ(tryFindWidget(dialog, "copy_rfc_button"), nullptr) << "nothing to copy";
    EXPECT_EQ(find<QLabel>(dialog, "profile_sucursal_value")->text(), "SAN ESTEBAN");
    EXPECT_EQ(find<QLabel>(dialog, "profile_whatsapp_value")->text(), "+52 33 1000 0002");
    click(dialog, "copy_whatsapp_button");
    EXPECT_EQ(platform.clipboard->text, "+52 33 1000 0002");
    EXPECT_EQ(snackText(dialog), "WhatsApp copiado al portapapeles.");
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    click(dialog, "profile_close_button");
    // A zero-millisecond waitForDialog returns at once, so this polls until no profile dialog
    // remains open.
    EXPECT_TRUE(waitFor([] { return waitForDialog<UserProfileDialog>(std::chrono::milliseconds(0)) == nullptr; }));
}

// A collaborator edits their own data through the reduced form. The session user, the chip's
// initials and tooltip, the open profile and the server record all show the new values.
TEST_F(ProfileAgainstDemo, EditingOnesOwnDataSavesAndTheChipFollows) {
    auto* dialog = openProfileAs("colaborador");
    ASSERT_NE(dialog, nullptr);
    click(dialog, "edit_profile_button");
    auto* form = waitForDialog<UserFormDialog>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(tryFindWidget(form, "user_role_dropdown"), nullptr) << "a collaborator gets the reduced form";
    find<QLineEdit>(form, "user_name_field")->setText("Diego Hernández Ruiz");
    find<QLineEdit>(form, "user_rfc_field")->setText("HERD900101AB1");
    click(form, "save_user_button");
    // The success message appears on the profile dialog, not on the form, which has closed by
    // then.
    ASSERT_TRUE(waitForSnack(dialog, "Datos del perfil actualizados correctamente."));
    EXPECT_EQ(session.currentUser().nombre(), "Diego Hernández Ruiz");
    // The initials come from the first and last words of the new name, so the second letter
    // changes from "L" to "R".
    EXPECT_EQ(chip->initials(), "DR");
    EXPECT_TRUE(chip->toolTip().startsWith("Diego Hernández Ruiz (Colaborador)"));
    EXPECT_EQ(find<QLabel>(dialog, "profile_name")->text(), "Diego Hernández Ruiz");
    EXPECT_EQ(find<QLabel>(dialog, "profile_rfc_value")->text(), "HERD900101AB1");
    // Now that an RFC is present, its copy button appears.
    ASSERT_NE(tryFindWidget(dialog, "copy_rfc_button"), nullptr);
    EXPECT_EQ(serverUser(demo["colaborador"].email)["rfc"].toString(), "HERD900101AB1");
}

// An administrator gets the role dropdown. A refused save shows its error inside the form and
// leaves the session, the server and the typed values unchanged. Restoring the role and saving
// again succeeds.
TEST_F(ProfileAgainstDemo, AnAdministratorGetsTheFullFormAndARefusalStaysInItUntilFixed) {
    auto* dialog = openProfileAs("administrador");
    ASSERT_NE(dialog, nullptr);
    click(dialog, "edit_profile_button");
    auto* form = waitForDialog<UserFormDialog>();
    ASSERT_NE(form, nullptr);
    auto* roles = find<QComboBox>(form, "user_role_dropdown");
    ASSERT_NE(roles, nullptr);
    roles->setCurrentIndex(0);  // one's own role cannot change: the server refuses
    find<QLineEdit>(form, "user_puesto_field")->setText("Directora General");
    click(form, "save_user_button");
    auto* box = find<QLabel>(form, "form_save_error");
    // The error label lives inside the form, and its visibility is checked relative to the form.
    ASSERT_TRUE(waitFor([&] { return box->isVisibleTo(form); }));
    EXPECT_TRUE(box->text().startsWith("Error al actualizar el perfil: Bad state: ")) << box->text().toStdString();
    EXPECT_EQ(session.currentUser().rol(), UserRole::administrador);
    EXPECT_EQ(serverUser(demo["administrador"].email)["rol"].toString(), "administrador");
    EXPECT_TRUE(form->isVisible()) << "what was typed stays for another try";
    EXPECT_EQ(roles->currentIndex(), 0);
    EXPECT_EQ(find<QLineEdit>(form, "user_puesto_field")->text(), "Directora General");

    // Role items carry the role's name as item data, so findData locates the administrator item
    // whatever its position.
    roles->setCurrentIndex(roles->findData(UserRole(UserRole::administrador).name()));
    click(form, "save_user_button");
    ASSERT_TRUE(waitForSnack(dialog, "Datos del perfil actualizados correctamente."));
    EXPECT_EQ(serverUser(demo["administrador"].email)["puesto"].toString(), "Directora General");
    // The profile's role tooltip now carries the new job title.
    EXPECT_EQ(find<QLabel>(dialog, "profile_role")->toolTip(), "ADMINISTRADOR • Directora General");
}

// Logging out asks for confirmation. Cancelling keeps both the session and the dialog; confirming
// ends the session and closes the profile.
TEST_F(ProfileAgainstDemo, SignOutAsksFirst) {
    auto* dialog = openProfileAs("contador");
    ASSERT_NE(dialog, nullptr);
    click(dialog, "profile_logout_button");
    // answerDialog presses the named button in the confirmation window that opens.
    answerDialog("cancel_logout_button");
    // Waits for the confirmation window to go away before checking that nothing changed.
    ASSERT_TRUE(waitFor([] { return !windowWith("confirm_logout_button"); }));
    EXPECT_TRUE(session.hasCurrentUser());
    EXPECT_TRUE(dialog->isVisible());

    click(dialog, "profile_logout_button");
    answerDialog("confirm_logout_button");
    ASSERT_TRUE(waitFor([&] { return !session.hasCurrentUser(); }));
    EXPECT_TRUE(waitFor([] { return waitForDialog<UserProfileDialog>(std::chrono::milliseconds(0)) == nullptr; }));
}

}  // namespace
