/*
 * Takes screenshots of the sign-in screen, the company directory, the new-company form (empty and
 * with errors) and the users dialog, in light and dark color schemes at 1280 and 800 pixels wide.
 * It also asserts the layout facts a viewer would check: no horizontal overflow, the four metrics
 * on one row and a form dialog no wider than 500 pixels. A long-named company and a suspended one
 * are created first so these screens have that data to show.
 */
#include <QDir>

#include "web_console_fixture.h"

namespace kovalta::testing {
namespace {

// Joins the build-time KOVALTA_SCREENS_DIR with the name plus ".png", so every shot lands in one
// folder.
QString screenPath(const QString& name) {
    return QDir(QStringLiteral(KOVALTA_SCREENS_DIR)).filePath(name + QStringLiteral(".png"));
}

// Screenshots for people to look at, with the layout checks a look would make.
TEST_F(WebConsoleTest, DirectoryAndRegistrationFormAtBothWidthsInLightAndDark) {
    server.createCompany(QStringLiteral("Transportes y Logística del Pacífico S.A. de C.V."));
    const TestCompany suspended = server.createCompany(QStringLiteral("Constructora Altavista"));
    // Asserted because the users screenshots use this company and should show it suspended.
    ASSERT_EQ(
        server
            .put(QStringLiteral("/api/v1/superadmin/companies/%1/status").arg(suspended.id), server.superadmin().token,
                 QJsonObject{{QStringLiteral("estatus"), QStringLiteral("suspendido")}})
            .status,
        200);
    openConsole();
    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        page.setColorScheme(scheme);
        for (const int width : {1280, 800}) {
            page.setViewport(width, 900);
            // Gives names such as webconsole_sign_in_800_dark, one file for each width and scheme.
            page.screenshot(screenPath(QStringLiteral("webconsole_sign_in_%1_%2").arg(width).arg(scheme)));
        }
    }
    // Resets to light at full width so that signing in starts from a known state.
    page.setColorScheme(QStringLiteral("light"));
    page.setViewport(1280, 900);
    signInAsSuperadmin();
    page.waitUntil(QStringLiteral("document.querySelectorAll('li.company').length === 3"),
                   QStringLiteral("three companies"));

    for (const QString& scheme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        page.setColorScheme(scheme);
        // Confirms the emulated scheme reached the page's media query before anything is captured.
        EXPECT_EQ(page.evaluate(QStringLiteral("matchMedia('(prefers-color-scheme: dark)').matches")).toBool(),
                  scheme == u"dark");
        for (const int width : {1280, 800}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(scheme).arg(width).toStdString());
            page.setViewport(width, 900);
            // Each width is tried after the previous one's dialogs, so scrolling to the top keeps
            // the screenshots comparable.
            page.evaluate(QStringLiteral("window.scrollTo(0, 0)"));
            // Nothing wider than the window, and the four totals in one row.
            EXPECT_LE(page.evaluate(QStringLiteral("document.documentElement.scrollWidth")).toInt(), width);
            // Collects each metric's offsetTop into a Set, so all four on one row gives size 1 and
            // any wrap gives 2 or more.
            EXPECT_EQ(
                page.evaluate(QStringLiteral(
                                  "new Set([...document.querySelectorAll('.metric')].map((m) => m.offsetTop)).size"))
                    .toInt(),
                1);
            page.screenshot(screenPath(QStringLiteral("webconsole_directory_%1_%2").arg(width).arg(scheme)));

            page.click(QStringLiteral("#new_company_button"));
            page.waitForVisible(QStringLiteral("#company_form_dialog"));
            EXPECT_LE(page.evaluate(QStringLiteral(
                                        "document.querySelector('#company_form_dialog').getBoundingClientRect().width"))
                          .toInt(),
                      500);
            page.screenshot(screenPath(QStringLiteral("webconsole_company_form_%1_%2").arg(width).arg(scheme)));
            // Submitting the empty form is meant to bring up its validation errors for the next
            // screenshot.
            page.click(QStringLiteral("#company_form_submit_button"));
            page.screenshot(screenPath(QStringLiteral("webconsole_company_form_errors_%1_%2").arg(width).arg(scheme)));
            page.click(QStringLiteral("#company_form_cancel_button"));
            page.waitForHidden(QStringLiteral("#company_form_dialog"));

            // The dialog is opened for the suspended company, then closed, so the next pass starts
            // from the directory.
            page.click(QStringLiteral("#manage_company_users_button_") + suspended.id);
            page.waitForVisible(QStringLiteral("#users_table"));
            page.screenshot(screenPath(QStringLiteral("webconsole_users_%1_%2").arg(width).arg(scheme)));
            page.click(QStringLiteral("#users_close_button"));
            page.waitForHidden(QStringLiteral("#users_dialog"));
        }
    }
}

}  // namespace
}  // namespace kovalta::testing
