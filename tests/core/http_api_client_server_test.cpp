/*
 * Runs `HttpApiClient` against a real server process instead of a scripted one. It creates a
 * company and a user, uploads a generated file with the user's token, and downloads the answered
 * path without a token, comparing bytes. It then clears the token and checks that a second upload
 * is refused with a 401 carrying the server's own message.
 */
#include "core/network/http_api_client.h"
#include "support/server_process.h"
#include "support/test_files.h"
#include "support/widget_driver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kovalta;
using namespace kovalta::testing;

// Against the real kovalta-server: what the client uploads is served back,
// byte for byte and without a token, at the address it answered.
TEST(HttpApiClientWithServer, UploadedReceiptIsServedAtTheAnsweredPath) {
    ServerProcess server;
    server.start();
    const TestCompany company = server.createCompany(QStringLiteral("Viajes Subida SA"));
    const TestAccount user = server.createUser(company, QStringLiteral("colaborador"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket-hotel.pdf"));
    QByteArray content("%PDF-1.7\r\n", 10);
    // Multiplying by the odd number 31 modulo 256 visits every byte value across 256 steps. The
    // content therefore holds NUL, CR, LF and high bytes, and any text conversion on the way would
    // show up in the comparison.
    for (int i = 0; i < 4096; ++i) content.append(static_cast<char>(i * 31 % 256));
    writeTestFile(path, content);

    HttpApiClient client;
    // The trailing slash is accepted because `updateConfig` trims it.
    client.updateConfig(server.baseUrl() + QStringLiteral("/"));
    client.token = user.token;
    const QString stored = runTask(client.uploadFile(path));
    ASSERT_TRUE(stored.startsWith(QStringLiteral("/api/v1/files/"))) << stored.toStdString();
    EXPECT_TRUE(stored.endsWith(QStringLiteral("/ticket-hotel.pdf"))) << stored.toStdString();

    const ApiResponse download = server.get(stored);  // no token
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.body, content);

    // Clearing the token makes the next upload go out with no Authorization header.
    client.token.reset();
    const auto error = [&]() -> std::optional<HttpApiException> {
        try {
            runTask(client.uploadFileBytes(content, QStringLiteral("sin-sesion.pdf")));
        } catch (const HttpApiException& e) {
            return e;
        }
        return std::nullopt;
    }();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->statusCode(), 401);
    // The client falls back to "Error HTTP …" only when the body has no usable text, so this shows
    // the server's own error text reached the exception.
    EXPECT_FALSE(error->message().startsWith(QStringLiteral("Error HTTP"))) << error->message().toStdString();
}
