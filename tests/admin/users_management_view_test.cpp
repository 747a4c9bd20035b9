// The users section against the demo server, driven by objectName.

#include "admin_test_support.h"
#include "core/common/errors.h"
#include "core/widgets/elided_label.h"
#include "features/auth/presentation/dialogs/user_form_dialog.h"
#include "features/auth/presentation/screens/users_management_view.h"
#include "features/auth/presentation/widgets/user_row_card.h"
#include "support/accessibility.h"
#include "support/loopback_proxy.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <atomic>

#include <gmock/gmock.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

// Every test starts signed in as the demo administrator, with the view shown and its first load
// finished.
class UsersViewAgainstDemo : public DemoServerTest {
protected:
    void SetUp() override {
        DemoServerTest::SetUp();
        signInAs(QStringLiteral("administrador"));
        view = std::make_unique<UsersManagementView>(&users, &session);
        view->resize(1280, 720);
        view->show();
        ASSERT_TRUE(waitFor([&] { return !view->isLoading(); }));
    }

    // Answers the listed user with that email, or nullptr. The tests only compare the result with
    // nullptr.
    const User* listed(const QString& email) const {
        for (const User& u : view->users())
            if (u.email() == email) return &u;
        return nullptr;
    }
    QString idOf(const QString& role) const { return demo[role].id; }

    // Multi-line fields are plain text edits, not line edits. qobject_cast answers null on a type
    // mismatch, and the lookup then falls back to the plain text edit.
    void fill(QWidget* dialog, const QString& name, const QString& text) {
        if (auto* line = qobject_cast<QLineEdit*>(findWidget(dialog, name)))
            line->setText(text);
        else
            find<QPlainTextEdit>(dialog, name)->setPlainText(text);
    }

    // Opens the row's edit form, sets the given fields and saves.
    void editRow(const QString& id, const QList<std::pair<QString, QString>>& values) {
        click(view.get(), QStringLiteral("edit_user_button_") + id);
        auto* form = waitForDialog<UserFormDialog>();
        ASSERT_NE(form, nullptr);
        for (const auto& [name, text] : values) fill(form, name, text);
        click(form, QStringLiteral("save_user_button"));
    }

    std::unique_ptr<UsersManagementView> view;
};

// Fills every field of a new collaborator and then reads the record back from the server, key by
// key. The new email and password must also sign in, shown by HTTP status 200.
TEST_F(UsersViewAgainstDemo, CreatesACollaboratorWithEveryFieldAndTheServerKeepsEachValue) {
    const qsizetype before = view->users().size();
    click(view.get(), QStringLiteral("create_user_button"));
    auto* form = waitForDialog<UserFormDialog>();
    ASSERT_NE(form, nullptr);
    EXPECT_THAT(unnamedControls(form), IsEmpty());
    const QList<std::pair<QString, QString>> values = {
        {"user_name_field", "Mariana Ruiz Soto"},
        {"user_pin_field", "clave1234"},
        {"user_rfc_field", "RUSM900101AB1"},
        {"user_curp_field", "RUSM900101MJCZTR09"},
        {"user_whatsapp_field", "+52 33 1111 2222"},
        {"user_telefono_field", "33 3333 4444"},
        {"user_puesto_field", "Consultora"},
        {"user_departamento_field", "Operaciones"},
        {"user_domicilio_field", "Av. Vallarta 100, Guadalajara"},
        {"user_emergencia_nombre_field", "Pedro Ruiz (Hermano)"},
        {"user_emergencia_telefono_field", "+52 33 9876 5432"},
    };
    for (const auto& [name, text] : values) fill(form, name, text);
    // Typed in mixed case, the email is already lowercase in the field before saving.
    typeText(find<QLineEdit>(form, "user_email_field"), QStringLiteral("Mariana.Ruiz@Demo.example"));
    EXPECT_EQ(find<QLineEdit>(form, "user_email_field")->text(), "mariana.ruiz@demo.example");
    click(form, QStringLiteral("save_user_button"));

    ASSERT_TRUE(waitForSnack(view.get(), QStringLiteral("Usuario creado: Mariana Ruiz Soto")));
    EXPECT_EQ(view->users().size(), before + 1);
    // The record is looked up by the lowercased email, which is the one that was stored.
    const QJsonObject saved = serverUser(QStringLiteral("mariana.ruiz@demo.example"));
    EXPECT_EQ(saved["nombre"].toString(), "Mariana Ruiz Soto");
    EXPECT_EQ(saved["rol"].toString(), "colaborador");
    EXPECT_EQ(saved["empresa_id"].toString(), demo["administrador"].empresaId);
    EXPECT_TRUE(saved["activo"].toBool());
    const QList<std::pair<const char*, const char*>> keys = {{"rfc", "RUSM900101AB1"},
                                                             {"curp", "RUSM900101MJCZTR09"},
                                                             {"whatsapp", "+52 33 1111 2222"},
                                                             {"telefono", "33 3333 4444"},
                                                             {"puesto", "Consultora"},
                                                             {"departamento", "Operaciones"},
                                                             {"domicilio", "Av. Vallarta 100, Guadalajara"},
                                                             {"contacto_emergencia", "Pedro Ruiz (Hermano)"},
                                                             {"contacto_emergencia_telefono", "+52 33 9876 5432"}};
    // Server JSON keys use underscores. Each key is printed when its value differs.
    for (const auto& [key, value] : keys) EXPECT_EQ(saved[key].toString(), value) << key;
    EXPECT_EQ(signInStatus(QStringLiteral("mariana.ruiz@demo.example"), QStringLiteral("clave1234")), 200);
}

TEST_F(UsersViewAgainstDemo, AUserWhoseAnswerIsLostIsRetriedIntoOneAccount) {
    // The server stores every creation and no answer arrives until the test
    // lets them through: the network stack may resend a request whose
    // connection closed silently, and every resend must land on the same account.
    std::atomic<int> creates{0};
    std::atomic<bool> answersLost{true};
    // Only POST requests to the users endpoint are counted. Their answers are dropped while
    // answersLost is set; every other request is relayed.
    LoopbackProxy proxy(server.port(), [&](const ReceivedRequest& r) {
        const bool create = r.method == "POST" && r.path() == "/api/v1/users";
        if (create) ++creates;
        return create && answersLost ? LoopbackProxy::Fate::Drop : LoopbackProxy::Fate::Relay;
    });
    // From here on the API client talks to the proxy, so the view's requests pass through the
    // callback above.
    api.updateConfig(proxy.baseUrl());
    const qsizetype before = view->users().size();
    click(view.get(), QStringLiteral("create_user_button"));
    // QPointer because the form goes away after a successful save, which is checked later through
    // isNull.
    QPointer<UserFormDialog> form = waitForDialog<UserFormDialog>();
    ASSERT_NE(form, nullptr);
    const QString email = QStringLiteral("lucia.mendez@demo.example");
    fill(form, "user_name_field", "Lucía Méndez");
    fill(form, "user_email_field", email);
    fill(form, "user_pin_field", "clave2468");
    click(form, QStringLiteral("save_user_button"));
    auto* box = find<QLabel>(form, "form_save_error");
    ASSERT_TRUE(waitFor([&] { return box->isVisibleTo(form); }));
    // The creation whose answer was dropped is already stored on the server.
    ASSERT_FALSE(serverUser(email).isEmpty()) << "the server kept it";

    answersLost = false;
    // Taken after the dropped phase, because resends during that phase may already have raised the
    // count.
    const int triesBefore = creates.load();
    click(form, QStringLiteral("save_user_button"));
    ASSERT_TRUE(waitForSnack(view.get(), QStringLiteral("Usuario creado: Lucía Méndez"))) << box->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return form.isNull(); }));
    // The server already holds the first attempt, yet the list grows by only one.
    EXPECT_EQ(view->users().size(), before + 1) << "one account, whatever the retries";
    // Exactly one more creation request reaches the proxy once answers flow again.
    EXPECT_EQ(creates.load(), triesBefore + 1);
}

// Uses an email that already belongs to a demo account. The refusal appears inside the form, the
// typed values stay, and after changing the email a second save creates the user and closes the
// form.
TEST_F(UsersViewAgainstDemo, AnEmailInUseIsToldInTheFormWhichKeepsWhatWasTypedUntilTheRetrySaves) {
    const qsizetype before = view->users().size();
    click(view.get(), QStringLiteral("create_user_button"));
    QPointer<UserFormDialog> form = waitForDialog<UserFormDialog>();
    ASSERT_NE(form, nullptr);
    const QString taken = demo["colaborador"].email;
    const QList<std::pair<QString, QString>> typed = {{"user_name_field", "Rocío Pérez Lara"},
                                                      {"user_email_field", taken},
                                                      {"user_pin_field", "clave5678"},
                                                      {"user_puesto_field", "Auditora"},
                                                      {"user_domicilio_field", "Calle 5 de Mayo 12, León"}};
    for (const auto& [name, text] : typed) fill(form, name, text);
    click(form, QStringLiteral("save_user_button"));

    // While the server has it the form waits, and closing it is refused.
    EXPECT_TRUE(form->isSaving());
    EXPECT_FALSE(find<QPushButton>(form, "save_user_button")->isEnabled());
    EXPECT_FALSE(find<QPushButton>(form, "cancel_user_button")->isEnabled());
    // Asking the form to close during a save is refused, and it stays on screen.
    form->close();
    EXPECT_TRUE(form->isVisible());

    auto* box = find<QLabel>(form, "form_save_error");
    ASSERT_TRUE(waitFor([&] { return box->isVisibleTo(form); }));
    EXPECT_TRUE(box->text().startsWith("Error al crear usuario: ")) << box->text().toStdString();
    // The label's tone property marks it as an error.
    EXPECT_EQ(box->property("tone"), "error");
    EXPECT_TRUE(form->isVisible());
    for (const auto& [name, text] : typed) {
        // Each typed field is read back from whichever kind of editor it is.
        auto* line = qobject_cast<QLineEdit*>(findWidget(form, name));
        EXPECT_EQ(line ? line->text() : find<QPlainTextEdit>(form, name)->toPlainText(), text) << name.toStdString();
    }
    EXPECT_TRUE(find<QPushButton>(form, "save_user_button")->isEnabled());
    // An empty snack text means the view showed no message of its own.
    EXPECT_EQ(snackText(view.get()), "") << "the failure is told once, in the form";

    fill(form, "user_email_field", "rocio.perez@demo.example");
    click(form, QStringLiteral("save_user_button"));
    // The retry keeps the other typed fields; the saved job title is checked below.
    ASSERT_TRUE(waitForSnack(view.get(), QStringLiteral("Usuario creado: Rocío Pérez Lara")));
    EXPECT_TRUE(waitFor([&] { return form.isNull(); }));
    EXPECT_EQ(view->users().size(), before + 1);
    const QJsonObject saved = serverUser(QStringLiteral("rocio.perez@demo.example"));
    EXPECT_EQ(saved["puesto"].toString(), "Auditora");
    EXPECT_EQ(serverUser(taken)["nombre"].toString(), "Diego Hernández Luna") << "the account in use is untouched";
}

// Editing without typing a password leaves the old one working. Typing a new one replaces it and
// invalidates the user's existing token.
TEST_F(UsersViewAgainstDemo, EditingKeepsThePinUnlessANewOneIsTyped) {
    const TestAccount diego = demo["colaborador"];
    // Only the job title changes.
    editRow(diego.id, {{"user_puesto_field", "Líder de Soporte"}});
    ASSERT_TRUE(waitForSnack(view.get(), QStringLiteral("Usuario \"Diego Hernández Luna\" actualizado.")));
    EXPECT_EQ(serverUser(diego.email)["puesto"].toString(), "Líder de Soporte");
    EXPECT_EQ(signInStatus(diego.email, diego.password), 200) << "the old password still signs in";

    SnackBar::of(view.get())->hideCurrent();  // the next save says the same
    editRow(diego.id, {{"user_pin_field", "nuevo-pin-9"}});
    // Signing in before the save lands would count as failures and lock the account.
    ASSERT_TRUE(waitForSnack(view.get(), QStringLiteral("Usuario \"Diego Hernández Luna\" actualizado.")));
    EXPECT_EQ(signInStatus(diego.email, QStringLiteral("nuevo-pin-9")), 200);
    EXPECT_NE(signInStatus(diego.email, diego.password), 200);
    // The old token is refused with 401.
    EXPECT_EQ(server.get(QStringLiteral("/api/v1/trips"), diego.token).status, 401) << "a reset ends their sessions";
}

// Deactivating needs a confirmation. It ends the user's token and blocks sign-in, and the user
// stays listed. Reactivating uses a different confirmation title and restores sign-in.
TEST_F(UsersViewAgainstDemo, DeactivatingEndsTheSessionAndRefusesSignInUntilReactivated) {
    const TestAccount carlos = demo["contador"];
    click(view.get(), QStringLiteral("toggle_active_user_button_") + carlos.id);
    QWidget* confirm = waitForWindowWith(QStringLiteral("confirm_toggle_user_button"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), "¿Desactivar colaborador?");
    click(confirm, QStringLiteral("confirm_toggle_user_button"));
    ASSERT_TRUE(waitForSnack(view.get(), QStringLiteral("Usuario \"Carlos Méndez Villalobos\" desactivado.")));
    EXPECT_FALSE(serverUser(carlos.email)["activo"].toBool());
    EXPECT_EQ(server.get(QStringLiteral("/api/v1/trips"), carlos.token).status, 401);
    EXPECT_NE(signInStatus(carlos.email, carlos.password), 200);
    ASSERT_NE(listed(carlos.email), nullptr) << "an administrator's list includes inactive users";

    click(view.get(), QStringLiteral("toggle_active_user_button_") + carlos.id);
    QWidget* reactivate = waitForWindowWith(QStringLiteral("confirm_toggle_user_button"));
    ASSERT_NE(reactivate, nullptr);
    EXPECT_EQ(reactivate->windowTitle(), "¿Reactivar colaborador?");
    click(reactivate, QStringLiteral("confirm_toggle_user_button"));
    ASSERT_TRUE(waitForSnack(view.get(), QStringLiteral("Usuario \"Carlos Méndez Villalobos\" reactivado.")));
    EXPECT_EQ(signInStatus(carlos.email, carlos.password), 200);
}

// The server refuses to delete a user with trips, and the snack carries that reason. A user
// created without trips can be deleted after a cancelled first attempt.
TEST_F(UsersViewAgainstDemo, DeletesAUserWithoutTripsAndShowsTheRefusalForOneWithTrips) {
    const TestAccount diego = demo["colaborador"];
    click(view.get(), QStringLiteral("delete_user_button_") + diego.id);
    answerDialog(QStringLiteral("confirm_delete_user_button"));
    // The server's refusal text follows the fixed prefix.
    ASSERT_TRUE(waitFor([&] { return snackText(view.get()).startsWith("Error al eliminar usuario: Bad state: "); }));
    EXPECT_THAT(snackText(view.get()).toStdString(), ::testing::HasSubstr("tiene viajes registrados"));
    EXPECT_FALSE(serverUser(diego.email).isEmpty()) << "nothing deleted";
    EXPECT_NE(listed(diego.email), nullptr);

    // The new user belongs to the administrator's company, so the view will list it.
    TestCompany company{demo["administrador"].empresaId, {}, demo["administrador"]};
    const TestAccount newcomer =
        server.createUser(company, QStringLiteral("colaborador"), QStringLiteral("Sin Viajes"));
    // The user was created directly on the server, so the view must reload before its row exists.
    runTask(view->refresh());
    click(view.get(), QStringLiteral("delete_user_button_") + newcomer.id);
    // Cancelling at the confirmation sends no delete.
    answerDialog(QStringLiteral("cancel_button"));
    ASSERT_TRUE(waitFor([&] { return !windowWith(QStringLiteral("confirm_delete_user_button")); }));
    EXPECT_FALSE(serverUser(newcomer.email).isEmpty()) << "cancelled";

    click(view.get(), QStringLiteral("delete_user_button_") + newcomer.id);
    QWidget* confirm = waitForWindowWith(QStringLiteral("confirm_delete_user_button"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), "¿Eliminar usuario?");
    click(confirm, QStringLiteral("confirm_delete_user_button"));
    ASSERT_TRUE(waitForSnack(view.get(), QStringLiteral("Usuario \"Sin Viajes\" eliminado correctamente.")));
    EXPECT_TRUE(serverUser(newcomer.email).isEmpty());
    EXPECT_EQ(listed(newcomer.email), nullptr);
}

// The administrator sees only the three users of their own company. The role dropdown offers no
// superadmin option, and the server refuses a hand-made request for that role with 403.
TEST_F(UsersViewAgainstDemo, AnAdministratorSeesOnlyTheirCompanyAndCannotGiveTheSuperadminRole) {
    ASSERT_EQ(view->users().size(), 3);
    for (const User& u : view->users())
        EXPECT_EQ(u.empresaId(), demo["administrador"].empresaId) << u.email().toStdString();
    EXPECT_EQ(listed(demo["superadmin"].email), nullptr);

    click(view.get(), QStringLiteral("edit_user_button_") + demo["colaborador"].id);
    auto* form = waitForDialog<UserFormDialog>();
    ASSERT_NE(form, nullptr);
    auto* roles = find<QComboBox>(form, "user_role_dropdown");
    QStringList offered;
    for (int i = 0; i < roles->count(); ++i) offered << roles->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Colaborador", "Contador", "Administrador"}));
    click(form, QStringLiteral("cancel_user_button"));

    // Even a hand-made request is refused by the server.
    const ApiResponse refused = server.put(QStringLiteral("/api/v1/users/") + demo["colaborador"].id,
                                           demo["administrador"].token, QJsonObject{{"rol", "superadmin"}});
    EXPECT_EQ(refused.status, 403);
}

TEST_F(UsersViewAgainstDemo, OwnRowIsProtectedAndEveryControlIsNamed) {
    const QString self = demo["administrador"].id;
    auto* ownRow = find<UserRowCard>(view.get(), QStringLiteral("user_row_") + self);
    ASSERT_NE(ownRow, nullptr);
    EXPECT_EQ(ownRow->accessibleName(), "Alejandra Ramírez Ortega");
    // The own row's delete button exists but is not visible.
    EXPECT_EQ(tryFindWidget(view.get(), QStringLiteral("delete_user_button_") + self)->isVisible(), false);
    // Its other icons stay where every row has them.
    const QString other = demo["colaborador"].id;
    // Comparing x positions with another row shows that the hidden delete button does not shift
    // the other icons.
    for (const char* icon : {"toggle_active_user_button_", "edit_user_button_"})
        EXPECT_EQ(findWidget(view.get(), QLatin1String(icon) + self)->x(),
                  findWidget(view.get(), QLatin1String(icon) + other)->x())
            << icon;
    // The own toggle is refused with a snack straight away. No confirmation opens and the server
    // is not called.
    click(view.get(), QStringLiteral("toggle_active_user_button_") + self);
    EXPECT_EQ(snackText(view.get()), "Por seguridad, no puedes desactivar tu propia cuenta activa.");
    EXPECT_EQ(windowWith(QStringLiteral("confirm_toggle_user_button")), nullptr) << "no confirmation";
    EXPECT_TRUE(serverUser(demo["administrador"].email)["activo"].toBool());
    EXPECT_THAT(unnamedControls(view.get()), IsEmpty());
}

// With the server stopped, a reload fails. The view keeps the message and shows it in the error
// banner.
TEST_F(UsersViewAgainstDemo, ALoadFailureIsShownInPlaceOfTheList) {
    server.stop();
    runTask(view->refresh());
    ASSERT_TRUE(view->errorMessage().has_value());
    EXPECT_TRUE(view->errorMessage()->startsWith("Error al cargar usuarios: "));
    EXPECT_EQ(find<QLabel>(view.get(), "error_banner_message")->text(), *view->errorMessage());
    EXPECT_TRUE(find<QLabel>(view.get(), "error_banner_message")->isVisible());
}

// A repository over a fixed list, for the cases the demo data does not hold.
class ListedUsers : public UsersRepository {
public:
    // What getUsers returns.
    QList<User> list;
    // Every user passed to createUser, in call order.
    QList<User> created;
    std::optional<QString> failure;  // set: listing fails with it
    // Counts every getUsers call, failed ones included.
    int loads = 0;
    // The remaining methods answer fixed values: no user, false, or nothing at all.
    QCoro::Task<std::optional<User>> authenticate(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return false; }
    QCoro::Task<QList<User>> getUsers(bool) override {
        ++loads;
        // The exception leaves the coroutine and reaches whoever awaits it. The view then shows
        // the thrown message after "Bad state: ".
        if (failure) throw StateError(*failure);
        // Returns a copy, so later changes to list do not affect a load already answered.
        co_return QList<User>(list);
    }
    QCoro::Task<std::optional<User>> getUserById(QString) override { co_return std::nullopt; }
    // Records the user and completes at once, with no server involved.
    QCoro::Task<> createUser(User u) override {
        created << u;
        co_return;
    }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

// A minimal user with an id, name, email and company, which defaults to "e1". Every other field is
// left at its default.
User person(const QString& id, const QString& nombre, const QString& email, const QString& empresa = "e1") {
    UserFields f;
    f.id = id;
    f.nombre = nombre;
    f.email = email;
    f.empresaId = empresa;
    return User::create(f);
}

// Four users: one with id "admin-default", two whose names differ only in case and accents, and
// one in company "e2".
class UsersViewWithList : public ::testing::Test {
protected:
    void SetUp() override {
        repo.list = {person("admin-default", "Administrador", "admin@kovalta.example"),
                     person("u1", "José Álvarez", "jose@norte.example"),
                     person("u2", "jose alvarez", "otro@norte.example"),
                     person("u3", "Ana Pérez", "ana.perez@sur.example", "e2")};
    }
    FakePlatform platform;
    HttpApiClient api;
    ListedUsers repo;
    // Declared after repo and api, so both exist when the session is built: members are
    // initialised in declaration order.
    SessionService session{&repo, &api};
};

// ids lists the expected users in list order.
struct SearchCase {
    const char* name;
    const char* query;
    QStringList ids;
};
class UsersSearch : public UsersViewWithList, public ::testing::WithParamInterface<SearchCase> {};

// Types the query into the search field and compares the ids the view keeps. Case is folded but
// accents are not, so "JOSE ALV" finds only the unaccented name. A query of only spaces shows
// every user.
TEST_P(UsersSearch, MatchesNameOrEmailFoldingCaseOnly) {
    UsersManagementView view(&repo, &session);
    view.show();
    ASSERT_TRUE(waitFor([&] { return !view.isLoading(); }));
    typeText(find<QLineEdit>(&view, "users_search_field"), QString::fromUtf8(GetParam().query));
    QStringList ids;
    for (const User& u : view.filteredUsers()) ids << u.id();
    EXPECT_EQ(ids, GetParam().ids);
}

INSTANTIATE_TEST_SUITE_P(Cases, UsersSearch,
                         ::testing::Values(SearchCase{"upper_case_finds_lower", "JOSE ALV", {"u2"}},
                                           SearchCase{"accent_matches_only_accent", "José", {"u1"}},
                                           SearchCase{"part_of_an_email", "perez@sur", {"u3"}},
                                           SearchCase{
                                               "only_spaces_shows_all", "   ", {"admin-default", "u1", "u2", "u3"}},
                                           SearchCase{"nothing_found", "zzz", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The user with id "admin-default" has no visible delete button. Calling deleteUser directly
// bypasses the button and is still refused with a snack. A search with no match shows the
// empty-list message.
TEST_F(UsersViewWithList, TheDefaultAdministratorCannotBeDeletedAndNothingFoundSaysSo) {
    UsersManagementView view(&repo, &session);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(waitFor([&] { return !view.isLoading(); }));
    EXPECT_FALSE(findWidget(&view, "delete_user_button_admin-default")->isVisible());
    EXPECT_TRUE(findWidget(&view, "delete_user_button_u1")->isVisible());
    runTask(view.deleteUser(repo.list[0]));
    EXPECT_EQ(snackText(&view), "No se permite eliminar al usuario administrador predeterminado.");
    typeText(find<QLineEdit>(&view, "users_search_field"), QStringLiteral("nadie"));
    EXPECT_EQ(find<QLabel>(&view, "users_message")->text(), "No se encontraron usuarios registrados.");
}

// A failed load shows the repository's message in the banner with a retry button. Clearing the
// failure and retrying loads the list, for two loads in all.
TEST_F(UsersViewWithList, AFailedLoadOffersARetryThatLoadsTheList) {
    repo.failure = QStringLiteral("Servidor no disponible");
    UsersManagementView view(&repo, &session);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(waitFor([&] { return !view.isLoading(); }));
    EXPECT_EQ(find<QLabel>(&view, "error_banner_message")->text(),
              "Error al cargar usuarios: Bad state: Servidor no disponible");
    ASSERT_TRUE(findWidget(&view, "error_banner_retry_button")->isVisible());

    repo.failure.reset();
    click(&view, "error_banner_retry_button");
    ASSERT_TRUE(waitFor([&] { return !view.isLoading() && view.users().size() == 4; }));
    // One initial load plus one retry.
    EXPECT_EQ(repo.loads, 2);
    EXPECT_FALSE(view.errorMessage().has_value());
    EXPECT_TRUE(findWidget(&view, "users_list")->isVisible());
}

// A view built for one company lists only that company's users, adds the company name to its
// title, and preselects that company for new users.
TEST_F(UsersViewWithList, ForOneCompanyListsItsUsersAndNewUsersDefaultToIt) {
    const QList<Company> companies = {Company::create({.id = "e1", .nombre = "Norte"}),
                                      Company::create({.id = "e2", .nombre = "Sur"})};
    UsersManagementView view(&repo, &session, QStringLiteral("e2"), QStringLiteral("Sur"), companies);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(waitFor([&] { return !view.isLoading(); }));
    ASSERT_EQ(view.users().size(), 1);
    EXPECT_EQ(view.users()[0].id(), "u3");
    EXPECT_EQ(find<ElidedLabel>(&view, "users_title")->text(), "Usuarios · Sur");

    click(&view, "create_user_button");
    auto* form = waitForDialog<UserFormDialog>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(find<QComboBox>(form, "user_company_dropdown")->currentText(), "Sur");
    find<QLineEdit>(form, "user_name_field")->setText("Nuevo");
    find<QLineEdit>(form, "user_email_field")->setText("nuevo@sur.example");
    find<QLineEdit>(form, "user_pin_field")->setText("1234");
    click(form, "save_user_button");
    // createUser records the user at once, so the wait ends as soon as the form has saved.
    ASSERT_TRUE(waitFor([&] { return !repo.created.isEmpty(); }));
    EXPECT_EQ(repo.created[0].empresaId(), "e2");
}

// At 600 pixels wide the header uses the short title and button text. At 900 it uses the long
// ones.
TEST_F(UsersViewWithList, NarrowHeaderShortensTitleAndButton) {
    UsersManagementView view(&repo, &session);
    view.resize(600, 600);
    view.show();
    EXPECT_EQ(find<QPushButton>(&view, "create_user_button")->text(), "Nuevo");
    EXPECT_EQ(find<ElidedLabel>(&view, "users_title")->text(), "Directorio de Usuarios");
    view.resize(900, 600);
    // Lets the resize be handled before reading the texts again.
    QApplication::processEvents();
    EXPECT_EQ(find<QPushButton>(&view, "create_user_button")->text(), "Nuevo usuario");
    EXPECT_EQ(find<ElidedLabel>(&view, "users_title")->text(), "Directorio y Roles de Usuarios");
}

// Cancelling the creation form sends nothing to the repository and shows no snack.
TEST_F(UsersViewWithList, CancellingTheFormSendsNothing) {
    UsersManagementView view(&repo, &session);
    view.show();
    ASSERT_TRUE(waitFor([&] { return !view.isLoading(); }));
    click(&view, "create_user_button");
    answerDialog("cancel_user_button");
    ASSERT_TRUE(waitFor([] { return waitForDialog<UserFormDialog>(std::chrono::milliseconds(0)) == nullptr; }));
    EXPECT_TRUE(repo.created.isEmpty());
    EXPECT_EQ(snackText(&view), "");
}

}  // namespace
