/*
 * Checks how the client learns of a newer version and offers it. AppVersionInfo is tested alone:
 * comparing a published version with the client's own, choosing a download address for the
 * platform, and reading the JSON record. UpdateAgainstServer starts a real server, points the
 * client's server preference at it and publishes app-version.json in the server's data folder.
 * AppUpdateService then checks that server, and the update and about dialogs act on the result. A
 * scripted server that never answers covers the time limit.
 */
#include "core/common/errors.h"
#include "core/models/app_version_info.h"
#include "core/services/app_update_service.h"
#include "core/services/server_config_service.h"
#include "core/widgets/about_kovalta_dialog.h"
#include "core/widgets/app_update_dialog.h"
#include "core/widgets/snack_bar.h"
#include "support/accessibility.h"
#include "support/fake_platform.h"
#include "support/scripted_server.h"
#include "support/screenshots.h"
#include "support/server_process.h"
#include "support/widget_driver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;
using ::testing::IsEmpty;

namespace {

struct VersionCase {
    const char* name;
    const char* latest;
    bool newer;
};

class VersionComparison : public ::testing::TestWithParam<VersionCase> {};

// isNewerThan without an argument compares with the client's own version, which the other tests
// show as 2.7.1.
TEST_P(VersionComparison, AgainstTheClientsOwnVersion) {
    AppVersionInfo info;
    info.latestVersion = QString::fromUtf8(GetParam().latest);
    EXPECT_EQ(info.isNewerThan(), GetParam().newer) << GetParam().latest;
}

// Only the first three numbers count, after trimming blanks: a +build suffix and a fourth number
// change nothing, a higher major wins even as a pre-release, and a piece that is not a number
// makes the version not newer.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionComparison,
    ::testing::Values(VersionCase{"same", "2.7.1", false}, VersionCase{"patch", "2.7.2", true},
                      VersionCase{"minorTwoPieces", "2.8", true}, VersionCase{"majorPreRelease", "3.0.0-beta.1", true},
                      VersionCase{"sameWithBuildSuffix", "2.7.1+45", false},
                      VersionCase{"fourthNumberIgnored", "2.7.1.9", false}, VersionCase{"older", "2.6.9", false},
                      VersionCase{"letterPiece", "2.x", false}, VersionCase{"blanksAround", "  2.7.3  ", true}),
    [](const auto& i) { return std::string(i.param.name); });

// Builds an AppVersionInfo with only its download entries set, keyed as in the published record.
AppVersionInfo withDownloads(QMap<QString, QString> downloads) {
    AppVersionInfo info;
    info.downloads = std::move(downloads);
    return info;
}

TEST(AppVersionDownloads, EachPlatformTakesItsOwnKeysInItsOrder) {
    const auto all = withDownloads({{"windows_portable", "/downloads/w.zip"},
                                    {"windows_setup", "/downloads/w.exe"},
                                    {"linux_appimage", "/downloads/k.AppImage"},
                                    {"linux_deb", "/downloads/k.deb"}});
    const QString server = QStringLiteral("https://viaticos.example");
    // Keys are tried in the platform list's order, not the map's alphabetical order: Windows picks
    // windows_setup over windows_portable and Linux picks linux_deb over linux_appimage, falling
    // back to the AppImage when it is alone.
    EXPECT_EQ(all.resolveDownloadUrl(server, AppVersionInfo::kWindowsDownloadKeys), server + "/downloads/w.exe");
    EXPECT_EQ(all.resolveDownloadUrl(server, AppVersionInfo::kLinuxDownloadKeys), server + "/downloads/k.deb");
    const auto appImageOnly = withDownloads({{"linux_appimage", "/downloads/k.AppImage"}});
    EXPECT_EQ(appImageOnly.resolveDownloadUrl(server, AppVersionInfo::kLinuxDownloadKeys),
              server + "/downloads/k.AppImage");
    const auto windowsOnly = withDownloads({{"windows_setup", "/downloads/w.exe"}});
    // When none of the platform's keys is present the result is nullopt; entries for other
    // platforms are never used.
    EXPECT_EQ(windowsOnly.resolveDownloadUrl(server, AppVersionInfo::kLinuxDownloadKeys), std::nullopt);
#ifdef Q_OS_LINUX
    EXPECT_EQ(AppVersionInfo::platformDownloadKeys(), AppVersionInfo::kLinuxDownloadKeys);
#endif
}

TEST(AppVersionDownloads, AbsoluteAddressesStayAndServerPathsFollowTheServerAddress) {
    const QStringList keys = AppVersionInfo::kWindowsDownloadKeys;
    struct Case {
        QString entry, server, expected;
    };
    // Server-relative entries, with or without a leading slash, are joined to the server address
    // with one slash, after blanks and extra trailing slashes are trimmed from it; an absolute
    // address is only trimmed and ignores the server.
    for (const Case& c : {Case{"/downloads/a.zip", "http://srv:8080/", "http://srv:8080/downloads/a.zip"},
                          Case{"downloads/a.zip", "http://srv:8080", "http://srv:8080/downloads/a.zip"},
                          Case{" https://cdn.example/a.zip ", "http://srv:8080/", "https://cdn.example/a.zip"},
                          Case{"/d/a.zip", " http://srv:8080// ", "http://srv:8080/d/a.zip"}})
        EXPECT_EQ(withDownloads({{"windows_portable", c.entry}}).resolveDownloadUrl(c.server, keys), c.expected)
            << c.entry.toStdString();
    // A blank entry yields no address, and the windows_msix entry is not taken in its place.
    EXPECT_EQ(withDownloads({{"windows_setup", "   "}, {"windows_msix", "/x"}}).resolveDownloadUrl("http://s", keys),
              std::nullopt);
}

TEST(AppVersionReading, FieldsDefaultsAndOddValues) {
    const auto info = AppVersionInfo::fromJson(QJsonDocument::fromJson(R"({
        "latest_version": 3, "build_number": "15", "is_mandatory": "true", "release_date": "2026-12-01",
        "download_urls": {"linux_deb": "/downloads/k.deb", "windows_setup": null}})")
                                                   .object());
    EXPECT_EQ(info.latestVersion, "3");
    // A numeric latest_version is read as text and a numeric string build_number as a number; a
    // build_number that is not a number gives 0.
    EXPECT_EQ(info.buildNumber, 15);
    EXPECT_FALSE(info.isMandatory);  // only JSON true counts
    EXPECT_EQ(info.releaseDate, QStringLiteral("2026-12-01"));
    // The null entry is dropped, and download_urls is read as the downloads map.
    EXPECT_EQ(info.downloads, (QMap<QString, QString>{{"linux_deb", "/downloads/k.deb"}}));
    EXPECT_EQ(AppVersionInfo::fromJson(QJsonObject{{"build_number", "siete"}}).buildNumber, 0);

    // An empty record falls back to defaults, and toJson still writes downloads as an object.
    const auto empty = AppVersionInfo::fromJson({});
    EXPECT_EQ(empty.latestVersion, "1.0.0");
    EXPECT_EQ(empty.changelog, "Mejoras y correcciones generales.");
    EXPECT_EQ(empty.releaseDate, std::nullopt);
    EXPECT_TRUE(empty.toJson().value("downloads").isObject());

    // A downloads value that is not an object is a FormatError rather than an empty map.
    EXPECT_THROW(AppVersionInfo::fromJson(QJsonObject{{"downloads", "/downloads/k.deb"}}), FormatError);
}

// A client pointed at a real server whose data folder publishes a version.
class UpdateAgainstServer : public ::testing::Test {
protected:
    // The preference makes the services created in the test talk to this server.
    void SetUp() override {
        server.start();
        platform.prefs().setString(ServerConfigService::kPreferenceKey, server.baseUrl());
    }
    // The record is written as the file the server serves; a later check sees it, as the first
    // test shows by publishing between two checks.
    void publish(const QJsonObject& record) {
        QFile file(QDir(server.dataDir()).filePath("app-version.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(record).toJson());
    }
    void publishNewer(bool mandatory) {
        publish({{"latest_version", "2.8.0"},
                 {"is_mandatory", mandatory},
                 {"changelog", "Importación de CFDI más rápida."},
                 {"downloads", QJsonObject{{"linux_deb", "/downloads/kovalta_2.8.0_amd64.deb"},
                                           {"windows_setup", "/downloads/kovalta-2.8.0.exe"}}}});
    }

    // Checks the server as the program does and opens the dialog for what it
    // publishes (kept in `checked`); null when nothing newer is published.
    AppUpdateDialog* checkAndOpenDialog(QWidget& window) {
        AppUpdateService service;
        // runTask waits for the check to finish; the result is kept so the screenshot can build a
        // dialog of its own.
        checked = runTask(service.checkForUpdates());
        if (!checked.info) return nullptr;
        AppUpdateDialog::show(&window, *checked.info, checked.serverUrl);
        return waitForDialog<AppUpdateDialog>();
    }

    FakePlatform platform;
    ServerProcess server;
    UpdateCheckResult checked;
};

TEST_F(UpdateAgainstServer, NoPublishedVersionMeansNoUpdateAndANewerOneIsReported) {
    AppUpdateService service;
    auto result = runTask(service.checkForUpdates());
    // With no published file the check still reports the client's version and the server it asked,
    // but no update.
    EXPECT_EQ(result.currentVersion, "2.7.1");
    EXPECT_FALSE(result.hasUpdate);
    EXPECT_EQ(result.serverUrl, server.baseUrl());

    publishNewer(false);
    result = runTask(service.checkForUpdates());
    EXPECT_TRUE(result.hasUpdate);
    ASSERT_TRUE(result.info);
    EXPECT_EQ(result.info->latestVersion, "2.8.0");
}

TEST_F(UpdateAgainstServer, DownloadOpensTheResolvedAddressWhichTheServerServesAsADownload) {
    publishNewer(false);
    QDir(server.dataDir()).mkpath("downloads");
    QFile package(QDir(server.dataDir()).filePath("downloads/kovalta_2.8.0_amd64.deb"));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write("paquete de prueba");
    package.close();

    QWidget window;
    window.show();
    AppUpdateDialog* dialog = checkAndOpenDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    click(dialog, "confirm_download_update_button");
    // The fake platform records opened addresses, so exactly one launch is expected; here the
    // Linux package is the one chosen.
    ASSERT_EQ(platform.urls->launched.size(), 1);
    const QUrl opened = platform.urls->launched.first();
    EXPECT_EQ(opened.toString(), server.baseUrl() + "/downloads/kovalta_2.8.0_amd64.deb");
    EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }));
    EXPECT_EQ(SnackBar::of(&window)->currentText(), "Descarga iniciada desde el servidor corporativo.");

    // The same path fetched from the server returns the package as an attachment, with headers
    // that keep a browser from sniffing or running it.
    const ApiResponse download = server.get(opened.path());
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, "paquete de prueba");
    EXPECT_EQ(download.header("Content-Disposition"), R"(attachment; filename="kovalta_2.8.0_amd64.deb")");
    EXPECT_EQ(download.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(download.header("Content-Security-Policy"), "sandbox");
    // Parent references, missing files and hidden names all answer 404.
    for (const char* path : {"/downloads/..", "/downloads/nada.deb", "/downloads/.oculto"})
        EXPECT_EQ(server.get(path).status, 404) << path;
}

TEST_F(UpdateAgainstServer, ARequiredUpdateCannotBeDismissed) {
    publishNewer(true);
    QWidget window;
    window.show();
    AppUpdateDialog* dialog = checkAndOpenDialog(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(tryFindWidget(dialog, "dismiss_update_button"), nullptr);
    EXPECT_TRUE(findWidget(dialog, "update_required_notice")->isVisible());
    // Escape, close and reject are all tried, and none of them hides the required dialog.
    pressKey(dialog, Qt::Key_Escape);
    dialog->close();
    dialog->reject();
    click(dialog, "confirm_download_update_button");  // the download starts, the dialog stays
    EXPECT_EQ(platform.urls->launched.size(), 1);
    EXPECT_TRUE(dialog->isVisible());
    dialog->done(QDialog::Accepted);  // lets the test end

    // The screenshot uses a new dialog built from the kept check result, at a fixed size.
    saveScreenshots("update-required", [&] { return new AppUpdateDialog(*checked.info, checked.serverUrl, nullptr); },
                    {QSize(440, 460)});
}

TEST(UpdateCheck, ASilentServerGivesNoRecordWithinTheLimit) {
    FakePlatform platform;
    ScriptedServer silent;
    // Every request hangs, so only the service's own time limit ends the check.
    silent.setResponder([](const ReceivedRequest&) { return ScriptedAnswer::hang(); });
    platform.prefs().setString(ServerConfigService::kPreferenceKey, silent.baseUrl());
    AppUpdateService service;
    QElapsedTimer timer;
    timer.start();
    const auto result = runTask(service.checkForUpdates());
    EXPECT_FALSE(result.hasUpdate);
    EXPECT_FALSE(result.info);
    EXPECT_LT(timer.elapsed(), AppUpdateService::kTimeoutMs + 5000);  // generous: only "it gave up"
    // The update check is sent without credentials.
    EXPECT_FALSE(silent.requests().first().hasHeader("Authorization"));
}

class AboutDialogTest : public UpdateAgainstServer {
protected:
    // Opens the dialog through its static show and waits for it to appear.
    AboutKovaltaDialog* open(QWidget* window) {
        AboutKovaltaDialog::show(window);
        return waitForDialog<AboutKovaltaDialog>();
    }
};

// The licence the desktop metadata declares for the installed program.
QString declaredProjectLicence() {
    // The licence is read from the desktop metadata template in the source tree; the fallback
    // texts make a failed substring match say why.
    QFile metainfo(QStringLiteral(KOVALTA_SOURCE_DIR "/host/linux/mx.kovalta.Kovalta.metainfo.xml.in"));
    if (!metainfo.open(QIODevice::ReadOnly)) return QStringLiteral("(sin metainfo)");
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("<project_license>([^<]+)</project_license>"))
            .match(QString::fromUtf8(metainfo.readAll()));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("(sin project_license)");
}

TEST_F(AboutDialogTest, ShowsTheProductAndItsServerAndSaysTheVersionIsCurrentWhenTheServerIsDown) {
    QWidget window;
    window.resize(1280, 720);
    window.show();
    auto* dialog = open(&window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_THAT(unnamedControls(dialog), IsEmpty());
    EXPECT_THAT(find<QLabel>(dialog, "about_server_address")->text().toStdString(),
                ::testing::HasSubstr(server.baseUrl().toStdString()));
    EXPECT_EQ(find<QLabel>(dialog, "about_version_chip")->text(), "v2.7.1");
    EXPECT_THAT(find<QLabel>(dialog, "about_licence")->text().toStdString(),
                ::testing::HasSubstr(declaredProjectLicence().toStdString()));

    // With the server stopped, the failed check is reported as already having the latest version.
    server.stop();
    click(dialog, "check_updates_about_dialog_button");
    EXPECT_TRUE(
        waitFor([&] { return SnackBar::of(dialog)->currentText() == "Tienes la versión más reciente (v2.7.1)."; },
                std::chrono::seconds(10)));
    click(dialog, "close_about_dialog_button");
    EXPECT_TRUE(waitFor([&] { return !dialog->isVisible(); }));

    saveScreenshots("about", [&] { return new AboutKovaltaDialog(server.baseUrl(), nullptr); }, {QSize(560, 640)});
}

TEST_F(AboutDialogTest, CheckWithANewerVersionReplacesItByTheUpdateDialog) {
    publishNewer(false);
    QWidget window;
    window.show();
    auto* about = open(&window);
    ASSERT_NE(about, nullptr);
    click(about, "check_updates_about_dialog_button");
    // The about dialog gives way to the update dialog; waiting up to ten seconds covers the server
    // round trip.
    auto* update = waitForDialog<AppUpdateDialog>(std::chrono::seconds(10));
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(find<QLabel>(update, "update_title")->text(), "Nueva versión v2.8.0");
    EXPECT_FALSE(about->isVisible());
    // Without is_mandatory the dismiss button exists and closes the dialog.
    click(update, "dismiss_update_button");
    EXPECT_TRUE(waitFor([&] { return !update->isVisible(); }));
}

}  // namespace
