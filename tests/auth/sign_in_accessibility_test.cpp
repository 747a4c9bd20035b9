// The sign-in screen and the server dialog as a screen reader and a keyboard user meet them.
#include "app.h"
#include "core/widgets/server_config_dialog.h"
#include "features/auth/presentation/screens/login_screen.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/qt_printers.h"
#include "support/widget_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

TEST(SignInAccessibility, EveryControlHasANameAndTypingGoesToTheNameField) {
    FakePlatform platform;
    KovaltaApp app;
    app.resize(1280, 720);
    app.show();
    // The window is both activated and set as the application's active window, since keyboard
    // focus, and so QApplication::focusWidget, only settles on a widget inside the active window.
    app.activateWindow();
    QApplication::setActiveWindow(&app);
    auto* login = qobject_cast<LoginScreen*>(app.currentScreen());
    ASSERT_NE(login, nullptr);
    EXPECT_THAT(unnamedControls(login), IsEmpty());
    auto* name = find<QLineEdit>(login, "login_username_input");
    EXPECT_EQ(name->accessibleName(), "Usuario o correo electrónico");
    EXPECT_EQ(find<QLineEdit>(login, "login_password_input")->accessibleName(), "Contraseña");
    // Initial focus can arrive only after events are processed, so it is polled; on failure the
    // message names the object holding focus, or nothing.
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == name; }))
        << "focus on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

    click(login, "open_server_config_button");
    auto* dialog = waitForDialog<ServerConfigDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->windowTitle().isEmpty());
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    // Rejecting closes the dialog before the app that owns the screen goes out of scope.
    dialog->reject();
}
