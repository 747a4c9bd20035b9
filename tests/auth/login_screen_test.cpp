/*
 * Exercises the login screen through its real widgets, first with a repository stub and then
 * against a started server process. HeldUsersRepository's authenticate suspends until the test
 * fires its release notifier, so the loading state can be inspected while a sign-in is still
 * pending. Screen builds the HTTP client, the session service and the screen in member order,
 * because each later member takes a pointer to an earlier one. Every test that builds widgets or
 * services first creates a FakePlatform. The server tests wait on screen or session state rather
 * than sleeping.
 */
#include "core/network/http_api_client.h"
#include "features/auth/data/repositories/http_users_repository.h"
#include "session/session_service.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "support/fake_platform.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QCoroSignal>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// Holds every sign-in until the test releases it.
class HeldUsersRepository : public UsersRepository {
public:
    // Counts authenticate entries, so a test can prove that validation or an ongoing load kept a
    // request from reaching the repository.
    int calls = 0;
    QString lastName, lastPassword;
    // Every pending authenticate awaits this notifier's changed signal, and one notifyListeners
    // resumes them all.
    ChangeNotifier release;
    // Left empty, so a released sign-in yields nullopt, which the screen reports as wrong
    // credentials.
    std::optional<User> answer;

    // The arguments are recorded before suspending, so a test can check what was sent while the
    // call is still held.
    QCoro::Task<std::optional<User>> authenticate(QString name, QString password) override {
        ++calls;
        lastName = name;
        lastPassword = password;
        // Awaiting a signal waits only for its next emission, so a notify fired before
        // authenticate starts would not release it.
        co_await qCoro(&release, &ChangeNotifier::changed);
        co_return std::optional<User>(answer);
    }
    // These are stubs with fixed empty results.
    QCoro::Task<bool> validatePassword(QString, QString) override { co_return false; }
    QCoro::Task<QList<User>> getUsers(bool) override { co_return {}; }
    QCoro::Task<std::optional<User>> getUserById(QString) override { co_return std::nullopt; }
    QCoro::Task<> createUser(User) override { co_return; }
    QCoro::Task<> updateUser(User) override { co_return; }
    QCoro::Task<> deleteUser(QString) override { co_return; }
};

// Members are built in declaration order and destroyed in reverse, so api outlives session and
// session outlives screen.
struct Screen {
    explicit Screen(UsersRepository* repo, std::function<void()> onChanged = {})
        : session(repo, &api), screen(&session, std::move(onChanged)) {
        // The screen is sized and shown so that visibility and focus checks behave as they would
        // in a real window.
        screen.resize(1000, 700);
        screen.show();
    }
    QLineEdit* name() { return find<QLineEdit>(&screen, "login_username_input"); }
    QLineEdit* password() { return find<QLineEdit>(&screen, "login_password_input"); }
    QPushButton* submit() { return find<QPushButton>(&screen, "login_submit_button"); }
    // Returns an empty string while the error label is hidden, so text left in a hidden label
    // never counts as a banner.
    QString banner() {
        auto* text = find<QLabel>(&screen, "login_error_text");
        return text->isVisibleTo(&screen) ? text->text() : QString();
    }
    HttpApiClient api;
    SessionService session;
    LoginScreen screen;
};

}  // namespace

// Lower-casing applies as the user types and covers non-ASCII letters, such as an accented capital
// becoming its lower-case form.
TEST(LoginScreenForm, NameIsLowerCasedAsTyped) {
    FakePlatform platform;
    HeldUsersRepository repo;
    Screen s(&repo);
    typeText(s.name(), "Ana.LÓPEZ@Empresa.MX");
    EXPECT_EQ(s.name()->text(), "ana.lópez@empresa.mx");
}

TEST(LoginScreenForm, ValidatesNameFirstThenPasswordAndMovesFocus) {
    FakePlatform platform;
    HeldUsersRepository repo;
    Screen s(&repo);
    s.screen.activateWindow();
    typeText(s.password(), "secreta");
    click(&s.screen, "login_submit_button");
    EXPECT_EQ(s.banner(), "Por favor ingresa tu usuario o correo electrónico.");
    // A missing focus window is accepted as well, because on a platform that never activates
    // windows no field can hold focus.
    EXPECT_TRUE(waitFor([&] { return s.name()->hasFocus(); }, std::chrono::milliseconds(500)) ||
                !QGuiApplication::focusWindow());

    // The password is cleared, so the second submit fails only on the missing password.
    s.password()->clear();
    typeText(s.name(), "ana");
    click(&s.screen, "login_submit_button");
    EXPECT_EQ(s.banner(), "Por favor ingresa tu contraseña de acceso.");
    // Neither validation failure reaches the repository.
    EXPECT_EQ(repo.calls, 0);

    click(&s.screen, "login_error_close_button");
    EXPECT_EQ(s.banner(), "");
    EXPECT_EQ(s.name()->text(), "ana") << "closing the banner leaves the fields alone";
}

TEST(LoginScreenForm, LoadingDisablesEverythingAndIgnoresASecondSubmit) {
    FakePlatform platform;
    HeldUsersRepository repo;
    Screen s(&repo);
    // The repository receives "ana", so the name is trimmed before the sign-in call.
    typeText(s.name(), "  ana  ");
    typeText(s.password(), "   ");  // blanks pass the screen's check
    pressKey(s.password(), Qt::Key_Return);
    ASSERT_TRUE(s.screen.isLoading());
    EXPECT_FALSE(s.submit()->isEnabled());
    EXPECT_FALSE(s.name()->isEnabled());
    EXPECT_FALSE(s.password()->isEnabled());
    EXPECT_EQ(s.submit()->text(), "Iniciando sesión...");
    // A click while loading is ignored, so calls stays at 1.
    click(&s.screen, "login_submit_button");
    EXPECT_EQ(repo.calls, 1);
    EXPECT_EQ(repo.lastName, "ana");

    repo.release.notifyListeners();  // answered: wrong credentials
    // The release resumes the coroutine asynchronously, so the test must wait before the loading
    // state clears.
    ASSERT_TRUE(waitFor([&] { return !s.screen.isLoading(); }));
    EXPECT_EQ(s.banner(), "Credenciales incorrectas. Verifica tu usuario y contraseña.");
    EXPECT_TRUE(s.submit()->isEnabled());
    EXPECT_EQ(s.submit()->text(), "Iniciar Sesión");
}

TEST(LoginScreenForm, PasswordVisibilityTogglesWithTheMouseOrTheKeyboard) {
    FakePlatform platform;
    HeldUsersRepository repo;
    Screen s(&repo);
    EXPECT_EQ(s.password()->echoMode(), QLineEdit::Password);
    // The visibility toggle is a QAction child of the password field, found by object name.
    auto* toggle = s.password()->findChild<QAction*>("login_password_visibility_toggle");
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    EXPECT_EQ(s.password()->echoMode(), QLineEdit::Normal);
    toggle->trigger();
    EXPECT_EQ(s.password()->echoMode(), QLineEdit::Password);

    // Tab from the password reaches the toggle, named after what it does; Space presses it.
    s.screen.activateWindow();
    // Unlike the focus check above, keyboard navigation needs an active window, so this test
    // requires one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.screen));
    s.password()->setFocus();
    pressKey(s.password(), Qt::Key_Tab);
    auto* button = qobject_cast<QToolButton*>(QApplication::focusWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), "Mostrar contraseña");
    pressKey(button, Qt::Key_Space);
    EXPECT_EQ(s.password()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(button->accessibleName(), "Ocultar contraseña");
    // Both rectangles are in the field's coordinates, so containment means the button sits inside
    // the line edit.
    EXPECT_TRUE(s.password()->rect().contains(button->geometry())) << "inside the field";
}

// Leading prefixes are removed one after another: "Exception: Bad state: x" loses both and leaves
// "x". Text without a known prefix comes back unchanged.
TEST(LoginScreenForm, ErrorTextLosesOnlyTheLeadingWords) {
    EXPECT_EQ(LoginScreen::cleanErrorText("Bad state: Error HTTP 500"), "Error HTTP 500");
    EXPECT_EQ(LoginScreen::cleanErrorText("Exception: Bad state: x"), "x");
    EXPECT_EQ(LoginScreen::cleanErrorText("StateError: y"), "y");
    EXPECT_EQ(LoginScreen::cleanErrorText("Connection refused"), "Connection refused");
}

// SetUp starts the server and creates one company with one user whose credentials the tests type
// in.
class LoginScreenAgainstServer : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        company = server.createCompany("Viajes Sur");
        user = server.createUser(company, "colaborador", "Beto Díaz");
    }
    FakePlatform platform;
    ServerProcess server;
    TestCompany company;
    TestAccount user;
};

TEST_F(LoginScreenAgainstServer, WrongPasswordThenRightOneSignsIn) {
    HttpApiClient api;
    api.updateConfig(server.baseUrl());
    HttpUsersRepository repo(&api);
    SessionService session(&repo, &api);
    LoginScreen screen(&session, {});
    screen.show();
    auto* name = find<QLineEdit>(&screen, "login_username_input");
    auto* password = find<QLineEdit>(&screen, "login_password_input");
    // The upper-case email still signs in, because the screen lower-cases it as it is typed.
    typeText(name, user.email.toUpper());
    typeText(password, "incorrecta");
    click(&screen, "login_submit_button");
    // Waiting for both conditions avoids reading the message before the failed request has
    // finished.
    ASSERT_TRUE(waitFor([&] { return !screen.isLoading() && !screen.errorMessage().isEmpty(); }));
    EXPECT_EQ(screen.errorMessage(), "Credenciales incorrectas. Verifica tu usuario y contraseña.");

    password->clear();
    typeText(password, user.password);
    click(&screen, "login_submit_button");
    ASSERT_TRUE(waitFor([&] { return session.hasCurrentUser(); }));
    EXPECT_EQ(session.currentUser().id(), user.id);
}

TEST_F(LoginScreenAgainstServer, ServerDownShowsTheConnectionErrorWithoutPrefixes) {
    HttpApiClient api;
    api.updateConfig(server.baseUrl());
    // The client is configured first and the server is then stopped, so the request goes to an
    // address where nothing listens.
    server.stop();
    HttpUsersRepository repo(&api);
    SessionService session(&repo, &api);
    LoginScreen screen(&session, {});
    screen.show();
    typeText(find<QLineEdit>(&screen, "login_username_input"), "alguien");
    typeText(find<QLineEdit>(&screen, "login_password_input"), "clave");
    click(&screen, "login_submit_button");
    ASSERT_TRUE(waitFor([&] { return !screen.isLoading() && !screen.errorMessage().isEmpty(); }));
    EXPECT_FALSE(screen.errorMessage().startsWith("Bad state:"));
    EXPECT_FALSE(screen.errorMessage().startsWith("Exception:"));
    // Either wording of the refusal is accepted, and the full message is printed if neither
    // matches.
    EXPECT_TRUE(screen.errorMessage().contains("refused", Qt::CaseInsensitive) ||
                screen.errorMessage().contains("rechaz", Qt::CaseInsensitive))
        << screen.errorMessage().toStdString();
}
