// The main screen's update checks and about entry against the real server.
#include "core/services/server_config_service.h"
#include "core/widgets/about_kovalta_dialog.h"
#include "core/widgets/app_update_dialog.h"
#include "core/widgets/snack_bar.h"
#include "support/fake_platform.h"
#include "trips/main_screen_harness.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

class MainScreenUpdates : public ::testing::Test {
protected:
    // The server address is stored under the config service's preference key before any screen is
    // built; each test then signs in as a collaborator of a fresh company.
    void SetUp() override {
        server.start();
        platform.prefs().setString(ServerConfigService::kPreferenceKey, server.baseUrl());
        account = server.createUser(server.createCompany("Fletes del Norte"), "colaborador");
    }
    // Writes a version file into the server's data directory announcing a newer release with a
    // Linux package; it must run before the screen opens for the silent check to see it.
    void publishNewerVersion() {
        QFile file(QDir(server.dataDir()).filePath("app-version.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"latest_version", "2.9.0"},
                                             {"downloads", QJsonObject{{"linux_deb", "/downloads/k.deb"}}}})
                       .toJson());
    }
    // Counts only update dialogs that are visible, so a dismissed dialog that still exists is not
    // counted.
    static int visibleUpdateDialogs() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<AppUpdateDialog*>(w) && w->isVisible()) ++count;
        return count;
    }
    // Opens the navigation drawer and waits until it is visible before clicking the entry, so the
    // click never lands before the drawer shows.
    void openDrawerEntry(QWidget* screen, const QString& entry) {
        click(screen, "navigation_menu_button");
        ASSERT_TRUE(waitFor([&] { return findWidget(screen, "navigation_drawer")->isVisible(); }));
        click(screen, entry);
    }

    FakePlatform platform;
    ServerProcess server;
    TestAccount account;
};

TEST_F(MainScreenUpdates, ANewerVersionIsAnnouncedOnceAfterTheScreenOpens) {
    publishNewerVersion();
    MainScreenHarness h(server.baseUrl());
    h.signIn(account);
    auto* screen = h.open();
    // The silent check starts after the screen opens; ten seconds leaves room for the server round
    // trip.
    auto* dialog = waitForDialog<AppUpdateDialog>(std::chrono::seconds(10));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(visibleUpdateDialogs(), 1);
    click(dialog, "dismiss_update_button");
    ASSERT_TRUE(waitFor([&] { return visibleUpdateDialogs() == 0; }));
    // Hiding and showing the same screen must not start a second silent check.
    screen->hide();
    screen->show();
    // This wait is expected to time out; its result is ignored and the count is checked just
    // below.
    waitFor([] { return visibleUpdateDialogs() > 0; }, std::chrono::milliseconds(500));
    EXPECT_EQ(visibleUpdateDialogs(), 0) << "the silent check runs once per screen";
}

TEST_F(MainScreenUpdates, ManualCheckWithTheServerStoppedSaysTheVersionIsCurrent) {
    MainScreenHarness h(server.baseUrl());
    h.signIn(account);
    auto* screen = h.open();
    // Stopped after the screen opened, so the manual check cannot reach the server; the expected
    // snack reports the installed version as current, and no error is shown.
    server.stop();
    openDrawerEntry(screen, "drawer_check_updates_button");
    EXPECT_TRUE(waitFor(
        [&] {
            return SnackBar::of(screen)->currentText() ==
                   "¡Estás al día! Tienes instalada la versión más reciente (v2.7.1).";
        },
        std::chrono::seconds(10)));
    // A failed check must not open the update dialog either.
    EXPECT_EQ(visibleUpdateDialogs(), 0);
}

TEST_F(MainScreenUpdates, TheAboutEntryOpensTheAboutDialog) {
    MainScreenHarness h(server.baseUrl());
    h.signIn(account);
    auto* screen = h.open();
    openDrawerEntry(screen, "trips_about_dialog_button");
    auto* about = waitForDialog<AboutKovaltaDialog>();
    ASSERT_NE(about, nullptr);
    click(about, "close_about_dialog_button");
    // Closing is checked through visibility, since the dialog may remain alive after it closes.
    EXPECT_TRUE(waitFor([&] { return !about->isVisible(); }));
}

}  // namespace
