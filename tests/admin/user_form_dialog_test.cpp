// The user form by itself: its rules, what it answers, and which controls it offers.

#include "admin_test_support.h"
#include "features/auth/presentation/dialogs/user_form_dialog.h"
#include "support/accessibility.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Builds a user as if already saved, with a fixed id, company id, branch, company name and
// creation time. Edit tests can then check which of these the form passes through unchanged and
// which it drops. Only the role and the optional stored password vary between calls.
User stored(UserRole role, std::optional<QString> password = std::nullopt) {
    UserFields f;
    f.id = "u1";
    f.nombre = "Laura Gómez";
    f.email = "laura@norte.example";
    f.rol = role;
    f.password = password;
    f.empresaId = "e1";
    f.sucursal = "MATRIZ";
    f.empresaNombre = "Norte";
    // A fixed creation time makes two calls to stored() compare equal, which the edit test relies
    // on when it checks that createdAt survives a save.
    f.createdAt = QDateTime(QDate(2025, 1, 2), QTime(8, 0));
    return User::create(f);
}

// Each test opens the dialog through submit. After submit returns, the last dialog pointer and the
// refused field messages stay in the fixture for the test to inspect.
class UserForm : public ::testing::Test {
protected:
    // Opens the form, lets the test fill it, presses save; answers what the form returned (if it closed).
    std::optional<User> submit(UserFormOptions options, const std::function<void(UserFormDialog*)>& fill) {
        // The host lives on this stack frame, so submit must not return while the dialog coroutine
        // is still running. That is why the refused path cancels and waits before returning.
        QWidget host;
        host.show();
        // Two layers of optional. The outer one is empty until the dialog coroutine has finished.
        // The inner one is empty when the dialog finished without a user, as on cancel.
        std::optional<std::optional<User>> outcome;
        // The lambda captures nothing and takes everything as parameters. Parameters are copied
        // into the coroutine frame, while captures would belong to the temporary lambda object and
        // be gone once the coroutine suspends.
        auto run = [](QWidget* h, UserFormOptions o, std::optional<std::optional<User>>* out) -> QCoro::Task<> {
            *out = co_await UserFormDialog::show(h, std::move(o));
        };
        // The returned task is discarded. The test relies on the call running far enough to open
        // the dialog, which the next line then looks for.
        run(&host, std::move(options), &outcome);
        dialog = waitForDialog<UserFormDialog>();
        // If no dialog appears there is nothing to fill or press, and the test sees no user.
        if (!dialog) return std::nullopt;
        fill(dialog);
        click(dialog, "save_user_button");
        // A valid form closes at once, so 300 ms is enough. A refused form stays open, the wait
        // times out, and the refused branch below runs.
        waitFor([&] { return outcome.has_value(); }, std::chrono::milliseconds(300));
        if (!outcome) {
            // Cleared so that messages from an earlier submit in the same test cannot leak into
            // this one.
            errors.clear();
            // Field messages are labels whose "role" property is "fieldError". Only those visible
            // within the dialog are collected, in child order, so hidden message labels for valid
            // fields are skipped.
            for (QLabel* l : dialog->findChildren<QLabel*>())
                if (l->property("role") == "fieldError" && l->isVisibleTo(dialog)) errors << l->text();
            // Cancelling lets the dialog coroutine finish with an empty inner result. The outcome
            // becomes set and the host can then be destroyed safely.
            click(dialog, "cancel_user_button");
            waitFor([&] { return outcome.has_value(); });
            return std::nullopt;
        }
        // Holds a User when the save closed the form.
        return *outcome;
    }
    // setText replaces the text without simulated key presses. Tests call typeText instead where
    // the typing itself should be exercised.
    static void set(UserFormDialog* d, const char* name, const QString& text) {
        find<QLineEdit>(d, name)->setText(text);
    }
    // Fills only the three fields the rules require. The name is padded with spaces so that saved
    // users also show trimming: "  Nuevo Usuario  " is saved as "Nuevo Usuario".
    static void fillRequired(UserFormDialog* d) {
        set(d, "user_name_field", "  Nuevo Usuario  ");
        set(d, "user_email_field", "nuevo@norte.example");
        set(d, "user_pin_field", "1234");
    }

    // Supplies the fake clock whose current time becomes a new user's createdAt.
    FakePlatform platform;
    // QPointer turns null if the dialog is destroyed after closing, so the fixture never holds a
    // dangling pointer.
    QPointer<UserFormDialog> dialog;
    // Visible field messages from the last refused submit, in the order the labels are found.
    QStringList errors;
};

// One refusal case. name becomes the test-name suffix, and errors lists every message expected, in
// order.
struct RuleCase {
    const char* name;
    const char* nombre;
    const char* email;
    const char* pin;
    QStringList errors;
};
class UserFormRules : public UserForm, public ::testing::WithParamInterface<RuleCase> {};

// The form must refuse, so submit returns no user, and it must show exactly the listed messages
// and no others.
TEST_P(UserFormRules, RefusesWithTheFieldsMessage) {
    const RuleCase& c = GetParam();
    EXPECT_FALSE(submit({}, [&](UserFormDialog* d) {
        set(d, "user_name_field", c.nombre);
        set(d, "user_email_field", c.email);
        set(d, "user_pin_field", c.pin);
    }));
    EXPECT_EQ(errors, c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserFormRules,
    ::testing::Values(
        RuleCase{"everything_blank",
                 " ",
                 "",
                 "",
                 {"El nombre del usuario es obligatorio.", "El correo electrónico es obligatorio.",
                  "La contraseña de acceso es obligatoria."}},
        RuleCase{
            "pin_of_three", "Ana", "ana@norte.example", "abc", {"La contraseña debe tener al menos 4 caracteres."}},
        RuleCase{"pin_of_spaces_is_blank",
                 "Ana",
                 "ana@norte.example",
                 "      ",
                 {"La contraseña de acceso es obligatoria."}},
        RuleCase{"no_dot_in_domain", "Ana", "ana@norte", "1234", {"Ingresa un formato de correo electrónico válido."}},
        RuleCase{
            "one_letter_ending", "Ana", "ana@norte.x", "1234", {"Ingresa un formato de correo electrónico válido."}}),
    [](const auto& info) { return std::string(info.param.name); });

// A new user with no role or company chosen. The saved record is trimmed and case-normalised, gets
// the collaborator role, is active, gets a generated id, and takes the fake clock's time as
// createdAt.
TEST_F(UserForm, ANewUserIsNormalisedOnSave) {
    const auto user = submit({}, [](UserFormDialog* d) {
        fillRequired(d);
        // The email set by fillRequired is cleared and retyped in mixed case. A lowercase result
        // therefore comes from the form, not from the input.
        typeText(find<QLineEdit>(d, "user_email_field"), "");
        find<QLineEdit>(d, "user_email_field")->clear();
        typeText(find<QLineEdit>(d, "user_email_field"), "NUEVO@Norte.example");
        // Typed in lowercase, the RFC is expected back in capitals.
        typeText(find<QLineEdit>(d, "user_rfc_field"), "gola850101ab1");
        set(d, "user_curp_field", "   ");
        set(d, "user_puesto_field", "  Analista ");
        set(d, "user_pin_field", " 4321 ");
    });
    ASSERT_TRUE(user);
    EXPECT_EQ(user->nombre(), "Nuevo Usuario");
    EXPECT_EQ(user->email(), "nuevo@norte.example");
    EXPECT_EQ(user->rfc(), "GOLA850101AB1");
    EXPECT_EQ(user->curp(), std::nullopt);
    EXPECT_EQ(user->puesto(), "Analista");
    EXPECT_EQ(user->password(), "4321");
    EXPECT_EQ(user->rol(), UserRole::colaborador);
    EXPECT_TRUE(user->activo());
    // Only the length of the generated id is checked, since its value differs on each run.
    EXPECT_EQ(user->id().size(), 36);
    EXPECT_EQ(user->createdAt(), platform.clock->current);
}

// Editing a user whose stored password is "9999" without typing a password. The id, password and
// creation time are kept. The branch, which has no field in the form, passes through. The company
// name is dropped.
TEST_F(UserForm, EditingWithoutAPinKeepsTheStoredOneAndTheOtherFields) {
    const auto user = submit({.userToEdit = stored(UserRole::contador, "9999")}, [](UserFormDialog* d) {
        // The form opens pre-filled from the user being edited.
        EXPECT_EQ(find<QLineEdit>(d, "user_name_field")->text(), "Laura Gómez");
        set(d, "user_telefono_field", "33 1234 5678");
        find<QCheckBox>(d, "user_active_switch")->setChecked(false);
    });
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id(), "u1");
    EXPECT_EQ(user->password(), "9999");
    EXPECT_EQ(user->telefono(), "33 1234 5678");
    EXPECT_EQ(user->sucursal(), "MATRIZ") << "no field, passed through";
    EXPECT_FALSE(user->activo());
    EXPECT_EQ(user->empresaNombre(), std::nullopt) << "company details are not copied";
    // A second stored() call yields the same fixed creation time, so this checks that the original
    // time was kept.
    EXPECT_EQ(user->createdAt(), stored(UserRole::contador).createdAt());
}

// The superadmin option is offered only while the edited user still has that role selected. Once
// another role is chosen it leaves the list and a hint appears. For an administrator it is never
// offered.
TEST_F(UserForm, TheSuperadminRoleCanBeKeptOrTakenAwayButNeverGiven) {
    // Collects the role item texts in their list order.
    auto offered = [](UserFormDialog* d) {
        QStringList texts;
        auto* roles = find<QComboBox>(d, "user_role_dropdown");
        for (int i = 0; i < roles->count(); ++i) texts << roles->itemText(i);
        return texts;
    };
    auto kept = submit({.userToEdit = stored(UserRole::superadmin)}, [&](UserFormDialog* d) {
        EXPECT_EQ(offered(d), (QStringList{"Colaborador", "Contador", "Administrador", "Super Administrador"}));
        EXPECT_EQ(find<QComboBox>(d, "user_role_dropdown")->currentText(), "Super Administrador");
    });
    // Saved unchanged, the superadmin keeps the role.
    EXPECT_EQ(kept->rol(), UserRole::superadmin);

    auto taken = submit({.userToEdit = stored(UserRole::superadmin)}, [&](UserFormDialog* d) {
        // Index 2 of the four-item list is the administrator role. Selecting it removes the
        // superadmin item.
        find<QComboBox>(d, "user_role_dropdown")->setCurrentIndex(2);
        EXPECT_EQ(offered(d), (QStringList{"Colaborador", "Contador", "Administrador"}));
        EXPECT_TRUE(findWidget(d, "user_admin_role_hint")->isVisible());
    });
    EXPECT_EQ(taken->rol(), UserRole::administrador);

    // Only the offered list matters here; the result of this submit is ignored.
    submit({.userToEdit = stored(UserRole::administrador)}, [&](UserFormDialog* d) {
        EXPECT_EQ(offered(d), (QStringList{"Colaborador", "Contador", "Administrador"}));
    });
}

// Editing one's own record uses a different title and leaves out the company, role and active
// controls entirely. The saved user still keeps the stored role, active flag and company id, even
// though a company list was supplied.
TEST_F(UserForm, SelfEditingHidesCompanyRoleAndActiveAndKeepsThem) {
    const QList<Company> companies = {Company::create({.id = "e1", .nombre = "Norte"})};
    const auto user =
        submit({.userToEdit = stored(UserRole::contador), .isSelfEditing = true, .availableCompanies = companies},
               [](UserFormDialog* d) {
                   EXPECT_EQ(d->windowTitle(), "Editar mi ficha de empleado");
                   for (const char* name : {"user_company_dropdown", "user_role_dropdown", "user_active_switch"})
                       EXPECT_EQ(tryFindWidget(d, name), nullptr) << name;
                   // Every control left in the reduced form must still carry an objectName.
                   EXPECT_THAT(unnamedControls(d), IsEmpty());
               });
    ASSERT_TRUE(user);
    EXPECT_EQ(user->rol(), UserRole::contador);
    EXPECT_TRUE(user->activo());
    EXPECT_EQ(user->empresaId(), "e1");
}

// A default company id that is not in the list ("e9") leaves the dropdown with no selection (index
// -1). Saving is then refused with only the company message, because the required fields are
// filled.
TEST_F(UserForm, ACompanyOutsideTheListIsNotPreselected) {
    const QList<Company> companies = {Company::create({.id = "e1", .nombre = "Norte"}),
                                      Company::create({.id = "e2", .nombre = "Sur"})};
    EXPECT_FALSE(submit({.availableCompanies = companies, .defaultEmpresaId = "e9"}, [](UserFormDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Nuevo usuario corporativo");
        EXPECT_EQ(find<QComboBox>(d, "user_company_dropdown")->currentIndex(), -1);
        fillRequired(d);
    }));
    EXPECT_EQ(errors, QStringList{"Selecciona una empresa."});

    const auto user = submit({.availableCompanies = companies, .defaultEmpresaId = "e9"}, [](UserFormDialog* d) {
        fillRequired(d);
        // Index 1 is the second company in the list, so the saved company id is "e2".
        find<QComboBox>(d, "user_company_dropdown")->setCurrentIndex(1);
    });
    EXPECT_EQ(user->empresaId(), "e2");
}

// The password starts masked. The reveal action switches it to plain text and relabels itself. For
// a new user the save button reads as a creation button and is the default button, so Return
// activates it.
TEST_F(UserForm, ThePinIsMaskedUntilShownAndEnterSaves) {
    const auto user = submit({}, [](UserFormDialog* d) {
        auto* pin = find<QLineEdit>(d, "user_pin_field");
        EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
        auto* reveal = d->findChild<QAction*>("user_pin_visibility_action");
        reveal->trigger();
        EXPECT_EQ(pin->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(reveal->text(), "Ocultar contraseña");
        EXPECT_EQ(find<QPushButton>(d, "save_user_button")->text(), "Crear usuario");
        EXPECT_TRUE(find<QPushButton>(d, "save_user_button")->isDefault());
        fillRequired(d);
    });
    EXPECT_TRUE(user);
}

}  // namespace
