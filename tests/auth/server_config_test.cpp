/*
 * Tests how the server address is handled: ServerConfigService's health check against a
 * ScriptedServer that plays queued answers and records requests, the address stored in
 * FakePlatform's preferences, and ServerConfigDialog driven through its widgets. ConnectionTest
 * runs once per HealthCase row. Each row enqueues one answer and compares the resulting message
 * after the measured latency is masked. OpenDialog starts a coroutine that awaits the dialog and
 * stores its answer, so a test acts on the widgets and then waits for that answer to appear.
 * Setting preferences->fail makes storage fail, which checks the fallbacks in both the service and
 * the dialog.
 */
#include "core/services/server_config_service.h"
#include "core/widgets/server_config_dialog.h"
#include "support/fake_platform.h"
#include "support/scripted_server.h"
#include "support/widget_driver.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

// Each row is one scripted health answer, together with the success flag and the message expected
// from it.
struct HealthCase {
    const char* name;
    ScriptedAnswer answer;
    bool success;
    const char* message;  // "{ms}" stands for the measured latency
};

class ConnectionTest : public ::testing::TestWithParam<HealthCase> {};

TEST_P(ConnectionTest, ReportsWhatTheHealthEndpointAnswered) {
    FakePlatform platform;
    ScriptedServer server;
    server.enqueue(GetParam().answer);
    ServerConfigService service;
    // The address has surrounding spaces and a trailing slash. The recorded target is exactly
    // /api/v1/health, so both are stripped before the path is appended.
    const auto result = runTask(service.testConnection("  " + server.baseUrl() + "/  "));
    EXPECT_EQ(result.success, GetParam().success);
    static const QRegularExpression latency("\\d+ms");
    QString message = result.message;
    // Every run of digits before "ms" is masked: "Latencia: 42ms" becomes "Latencia: {ms}ms" and
    // "(42ms)." becomes "({ms}ms).".
    message.replace(latency, "{ms}ms");
    EXPECT_EQ(message, QString::fromUtf8(GetParam().message));
    ASSERT_EQ(server.requestCount(), 1);
    const auto request = server.requests().first();
    EXPECT_EQ(request.target, "/api/v1/health");
    EXPECT_FALSE(request.hasHeader("Authorization"));
}

// The onlyVersion row shows that a missing app name and database status fall back to the same
// values as the full row. A non-JSON 200 gives the generic success message. A 204 fails even
// though it is a 2xx code. The test name comes from each row's name field.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConnectionTest,
    ::testing::Values(
        HealthCase{"fullJson", ScriptedAnswer::json(200, R"({"app":"Kovalta API","version":"3.1.0","database":"ok"})"),
                   true, "Conectado con éxito a Kovalta API (v3.1.0) • DB: ok • Latencia: {ms}ms"},
        HealthCase{"onlyVersion", ScriptedAnswer::json(200, R"({"version":"9.9"})"), true,
                   "Conectado con éxito a Kovalta API (v9.9) • DB: ok • Latencia: {ms}ms"},
        HealthCase{"plainText", ScriptedAnswer::http(200, "OK", {{"Content-Type", "text/plain"}}), true,
                   "Servidor respondió exitosamente ({ms}ms)."},
        HealthCase{"noContent", ScriptedAnswer::http(204), false, "El servidor respondió con código HTTP 204."},
        HealthCase{"serverError", ScriptedAnswer::json(503, R"({"error":"db"})"), false,
                   "El servidor respondió con código HTTP 503."}),
    [](const auto& i) { return std::string(i.param.name); });

// Blank input and an address without a scheme are rejected by the service itself, before any
// server is involved.
TEST(ConnectionTestInput, RejectsBeforeAnyRequest) {
    FakePlatform platform;
    ServerConfigService service;
    EXPECT_EQ(runTask(service.testConnection("   ")).message, "Por favor ingresa una URL de servidor válida.");
    const auto noScheme = runTask(service.testConnection("localhost:8080"));
    EXPECT_FALSE(noScheme.success);
    EXPECT_EQ(noScheme.message, "La URL debe incluir el protocolo (ej. http:// o https://).");
}

TEST(ConnectionTestInput, RefusedAndSilentServersFail) {
    FakePlatform platform;
    ServerConfigService service;
    // The port has nothing listening, so the connection is refused, and the message must start
    // with the fixed text that embeds this address.
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(unusedLoopbackPort());
    const auto down = runTask(service.testConnection(refused));
    EXPECT_FALSE(down.success);
    EXPECT_TRUE(down.message.startsWith("No se pudo conectar al servidor (" + refused +
                                        "). Verifica que Docker/el servidor esté ejecutándose: "))
        << down.message.toStdString();

    ScriptedServer silent;
    // A hung answer never replies. The bounds show that the attempt ends on the transfer timeout
    // near five seconds, allowing the 5 % early firing, and not on runTask's 15 s limit.
    silent.enqueue(ScriptedAnswer::hang());
    QElapsedTimer timer;
    timer.start();
    const auto hung = runTask(service.testConnection(silent.baseUrl()), std::chrono::seconds(15));
    EXPECT_FALSE(hung.success);
    EXPECT_TRUE(hung.message.startsWith("No se pudo conectar al servidor")) << hung.message.toStdString();
    // Qt's transfer timeout runs on a coarse timer, which may fire up to 5 % early;
    // a busy machine may be late by seconds, but the test's own 15 s never decides.
    EXPECT_GE(timer.elapsed(), 4700);
    EXPECT_LT(timer.elapsed(), 14000);
}

// Surrounding spaces and all three trailing slashes are dropped before storing. A fresh service
// reads the value back, so it lives in the preferences and not in the instance.
TEST(ServerAddressSetting, StoredTrimmedWithoutSlashesAndRefusedWithoutStore) {
    FakePlatform platform;
    ServerConfigService service;
    EXPECT_EQ(runTask(service.getServerUrl()), ServerConfigService::defaultServerUrl());
    EXPECT_TRUE(runTask(service.setServerUrl("  https://api.empresa.mx///  ")));
    EXPECT_EQ(platform.prefs().getString("kovalta_server_url"), "https://api.empresa.mx");
    EXPECT_EQ(runTask(ServerConfigService().getServerUrl()), "https://api.empresa.mx");

    // When the store fails, the getter falls back to the default instead of the stored value, the
    // setter returns false, and the earlier value stays untouched.
    platform.preferences->fail = true;
    ServerConfigService withoutStore;
    EXPECT_EQ(runTask(withoutStore.getServerUrl()), ServerConfigService::defaultServerUrl());
    EXPECT_FALSE(runTask(withoutStore.setServerUrl("http://otro")));
    EXPECT_EQ(platform.prefs().getString("kovalta_server_url"), "https://api.empresa.mx");
}

namespace {
// The window width decides whether the dialog uses its narrow layout. In result, the outer
// optional stays empty while the dialog is open. The inner value is nullopt after Escape, false
// after cancel or close, and true after a save.
struct OpenDialog {
    explicit OpenDialog(int windowWidth) {
        window.resize(windowWidth, 700);
        window.show();
        // The runner captures nothing; the window and the result slot arrive as parameters, so
        // they are kept in the coroutine frame, and the tests watch result for the answer.
        auto runner = [](QWidget* parent, std::optional<std::optional<bool>>* out) -> QCoro::Task<> {
            *out = co_await ServerConfigDialog::show(parent);
        };
        runner(&window, &result);
        // The dialog is looked up after it opens, and the tests check it for null.
        dialog = waitForDialog<ServerConfigDialog>();
    }
    QWidget window;
    std::optional<std::optional<bool>> result;
    ServerConfigDialog* dialog = nullptr;
};
}  // namespace

// The field fills with the current address asynchronously. Cancel then answers false and stores
// nothing, even though the field was edited.
TEST(ServerConfigDialogFlow, CancelStoresNothingAndAnswersFalse) {
    FakePlatform platform;
    OpenDialog open(1000);
    ASSERT_NE(open.dialog, nullptr);
    EXPECT_EQ(find<QPushButton>(open.dialog, "save_server_config_button")->text(), "Guardar configuración");
    auto* url = find<QLineEdit>(open.dialog, "server_url_input");
    ASSERT_TRUE(waitFor([&] { return url->text() == ServerConfigService::defaultServerUrl(); }));
    url->setText("http://cambiado:9000");
    click(open.dialog, "cancel_server_config_button");
    ASSERT_TRUE(waitFor([&] { return open.result.has_value(); }));
    EXPECT_EQ(*open.result, std::optional<bool>(false));
    EXPECT_FALSE(platform.prefs().getString("kovalta_server_url").has_value());
}

TEST(ServerConfigDialogFlow, EscapeLeavesWithoutAnAnswerAndTheCloseButtonAnswersFalse) {
    FakePlatform platform;
    struct Case {
        bool escape;
        std::optional<bool> answer;
    };
    // Each case opens its own dialog. Escape gives an answer with no value, while the close button
    // answers false.
    for (const Case& expected : {Case{true, std::nullopt}, Case{false, false}}) {
        OpenDialog open(1000);
        ASSERT_NE(open.dialog, nullptr);
        if (expected.escape)
            pressKey(open.dialog, Qt::Key_Escape);
        else
            click(open.dialog, "server_config_close_button");
        ASSERT_TRUE(waitFor([&] { return open.result.has_value(); })) << "escape " << expected.escape;
        EXPECT_EQ(*open.result, expected.answer) << "escape " << expected.escape;
    }
}

// A blank address shows an inline message and keeps the dialog open. A later save drops the
// trailing slash and answers true.
TEST(ServerConfigDialogFlow, EmptyAddressIsRefusedThenSaveAnswersTrue) {
    FakePlatform platform;
    OpenDialog open(1000);
    auto* url = find<QLineEdit>(open.dialog, "server_url_input");
    url->setText("   ");
    click(open.dialog, "save_server_config_button");
    EXPECT_EQ(find<QLabel>(open.dialog, "server_test_result_text")->text(), "Ingresa una URL válida.");
    EXPECT_FALSE(open.result.has_value());

    url->setText("http://servidor.local:8080/");
    click(open.dialog, "save_server_config_button");
    ASSERT_TRUE(waitFor([&] { return open.result.has_value(); }));
    EXPECT_EQ(*open.result, std::optional<bool>(true));
    EXPECT_EQ(platform.prefs().getString("kovalta_server_url"), "http://servidor.local:8080");
}

// A failed store shows a message, keeps the typed address, and restores the save button's label
// and enabled state. Once failing is switched off, the same dialog saves.
TEST(ServerConfigDialogFlow, AnAddressThisComputerCannotKeepIsToldAndTheDialogStays) {
    FakePlatform platform;
    platform.preferences->fail = true;  // the data folder cannot be opened
    OpenDialog open(1000);
    auto* url = find<QLineEdit>(open.dialog, "server_url_input");
    ASSERT_TRUE(waitFor([&] { return url->text() == ServerConfigService::defaultServerUrl(); }));
    url->setText("http://servidor.local:8080");
    click(open.dialog, "save_server_config_button");
    auto* result = find<QLabel>(open.dialog, "server_test_result_text");
    ASSERT_TRUE(waitFor([&] { return result->text().startsWith("No se pudo guardar la URL en este equipo."); }));
    EXPECT_FALSE(open.result.has_value());
    EXPECT_EQ(url->text(), "http://servidor.local:8080");
    auto* save = find<QPushButton>(open.dialog, "save_server_config_button");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(save->text(), "Guardar configuración");

    platform.preferences->fail = false;
    click(open.dialog, "save_server_config_button");
    ASSERT_TRUE(waitFor([&] { return open.result.has_value(); }));
    EXPECT_EQ(*open.result, std::optional<bool>(true));
    EXPECT_EQ(platform.prefs().getString("kovalta_server_url"), "http://servidor.local:8080");
}

// At width 420 the dialog is narrow, shows the short save label and fits inside the window. The
// test button is enabled again after its result appears.
TEST(ServerConfigDialogFlow, NarrowWindowUsesShortLabelAndTestShowsResult) {
    FakePlatform platform;
    ScriptedServer server;
    server.enqueue(ScriptedAnswer::json(200, R"({"version":"2.7.1"})"));
    OpenDialog open(420);
    ASSERT_TRUE(open.dialog->isNarrow());
    EXPECT_EQ(find<QPushButton>(open.dialog, "save_server_config_button")->text(), "Guardar");
    EXPECT_LE(open.dialog->width(), 420);
    auto* url = find<QLineEdit>(open.dialog, "server_url_input");
    url->setText(server.baseUrl());
    click(open.dialog, "test_server_connection_button");
    auto* result = find<QLabel>(open.dialog, "server_test_result_text");
    ASSERT_TRUE(waitFor([&] { return result->isVisibleTo(open.dialog) && !result->text().isEmpty(); }));
    EXPECT_TRUE(result->text().startsWith("Conectado con éxito a Kovalta API (v2.7.1)"))
        << result->text().toStdString();
    EXPECT_TRUE(find<QPushButton>(open.dialog, "test_server_connection_button")->isEnabled());
    click(open.dialog, "server_config_close_button");
    // Closing and waiting for the answer lets the dialog's coroutine finish before the test's
    // locals are destroyed.
    ASSERT_TRUE(waitFor([&] { return open.result.has_value(); }));
}
