// Upload and the stored-file route.

#include "server_fixture.h"

namespace kovalta::testing {
namespace {

class FilesTest : public EngineTest {
protected:
    // EXPECT rather than ASSERT lets the test go on after a failed upload. In that case the url
    // read is an empty string, and the later checks on it fail too.
    QString uploadAs(const QString& token, const QByteArray& content, const QString& name) {
        const ApiResponse response = server().upload(token, content, name);
        EXPECT_EQ(response.status, 201) << response.body.toStdString();
        return response.object()[QStringLiteral("url")].toString();
    }
};

TEST_P(FilesTest, StoredFilesAreServedWithoutATokenAsSafeDownloads) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Recibos S.A."));
    QByteArray pdf("%PDF-1.4\n");
    // The body mixes a PDF header, 3000 zero bytes and high non-text bytes, so the equality check
    // below shows the file comes back byte for byte.
    pdf.append(QByteArray(3000, '\0')).append("\xff\xfe binario");
    const QString url = uploadAs(company.admin.token, pdf, QStringLiteral("Factura Enero ñ.pdf"));
    // The expected address is a 32-hex-digit directory followed by the name reduced to
    // "Factura_Enero_n.pdf": the space becomes '_' and 'ñ' becomes 'n'.
    static const QRegularExpression shape(QStringLiteral("^/api/v1/files/[0-9a-f]{32}/Factura_Enero_n\\.pdf$"));
    EXPECT_TRUE(shape.match(url).hasMatch()) << url.toStdString();

    // No token is passed: the stored-file route is fetched without a session.
    const ApiResponse file = s.get(url);
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body, pdf);
    EXPECT_EQ(file.header("Content-Type"), "application/pdf");
    // Attachment disposition, nosniff and a sandbox policy are the standard headers that make a
    // browser download the file rather than render or run it in place.
    EXPECT_TRUE(file.header("Content-Disposition").startsWith("attachment"));
    EXPECT_EQ(file.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(file.header("Content-Security-Policy"), "sandbox");

    // An .html upload is not served with an HTML type. The upper-case ".PNG" extension still maps
    // to image/png.
    const QString page = uploadAs(company.admin.token, "<script>alert(1)</script>", QStringLiteral("pagina.html"));
    EXPECT_EQ(s.get(page).header("Content-Type"), "application/octet-stream");
    const QString photo = uploadAs(company.admin.token, "\x89PNG....", QStringLiteral("foto.PNG"));
    EXPECT_EQ(s.get(photo).header("Content-Type"), "image/png");
}

TEST_P(FilesTest, TwoUploadsOfTheSameNameGetDifferentAddresses) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Duplicados S.A."));
    // The name is the same but the content differs; each upload gets its own address, and each
    // address returns its own bytes.
    const QString first = uploadAs(company.admin.token, "uno", QStringLiteral("recibo.xml"));
    const QString second = uploadAs(company.admin.token, "dos", QStringLiteral("recibo.xml"));
    EXPECT_NE(first, second);
    EXPECT_EQ(s.get(first).body, "uno");
    EXPECT_EQ(s.get(second).body, "dos");
}

TEST_P(FilesTest, UploadNeedsASessionAndTheFileField) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Campos S.A."));
    // An empty token gives 401, a multipart field named "archivo" instead of "file" gives 400 with
    // an error naming "file", and an empty file gives 400.
    EXPECT_EQ(s.upload({}, "x", QStringLiteral("a.pdf")).status, 401);
    const ApiResponse wrongField = s.upload(company.admin.token, "x", QStringLiteral("a.pdf"), "archivo");
    EXPECT_EQ(wrongField.status, 400);
    EXPECT_TRUE(wrongField.error().contains(QStringLiteral("file")));
    EXPECT_EQ(s.upload(company.admin.token, "", QStringLiteral("vacio.pdf")).status, 400);
}

TEST_P(FilesTest, TraversalAndGuessesAnswer404) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Rutas S.A."));
    const QString url = uploadAs(company.admin.token, "secreto", QStringLiteral("nota.pdf"));
    // For "/api/v1/files/<id>/nota.pdf", section 0 is the empty text before the first '/', then
    // "api", "v1" and "files", so section 4 is the id.
    const QString id = url.section(u'/', 4, 4);
    // The attempts use plain or percent-encoded dot segments, another file name, an all-zero id,
    // the id in upper case, and the id with no file name. Each must answer 404.
    const QStringList attempts = {
        QStringLiteral("/api/v1/files/%1/../nota.pdf").arg(id),
        QStringLiteral("/api/v1/files/../../etc/passwd"),
        QStringLiteral("/api/v1/files/%1/..%2Fnota.pdf").arg(id),
        QStringLiteral("/api/v1/files/%1%2F..%2F%2Fnota.pdf").arg(id),
        QStringLiteral("/api/v1/files/%2e%2e/%2e%2e/kovalta-server.db"),
        QStringLiteral("/api/v1/files/%1/otra.pdf").arg(id),
        QStringLiteral("/api/v1/files/%1/nota.pdf").arg(QStringLiteral("0").repeated(32)),
        QStringLiteral("/api/v1/files/%1/nota.pdf").arg(id.toUpper()),
        QStringLiteral("/api/v1/files/%1").arg(id),
    };
    for (const QString& attempt : attempts) {
        const ApiResponse response = s.get(attempt);
        EXPECT_EQ(response.status, 404) << attempt.toStdString();
        // The body is checked as well, so a 404 that still carried the file's content fails.
        EXPECT_NE(response.body, "secreto") << attempt.toStdString();
    }
    // The real address still serves the file, so the 404s above come from the paths and not from a
    // failed upload.
    EXPECT_EQ(s.get(url).body, "secreto");
}

TEST_P(FilesTest, UploadsAboveTheLimitAnswer413) {
    // A separate server with --max-upload-kb 64. Exactly 64 * 1024 = 65536 bytes is accepted and
    // 65537 is refused, so the limit is inclusive.
    ServerProcess s(optionsWith({QStringLiteral("--max-upload-kb"), QStringLiteral("64")}));
    const QString token = s.superadmin().token;
    EXPECT_EQ(s.upload(token, QByteArray(64 * 1024, 'a'), QStringLiteral("justo.pdf")).status, 201);
    const ApiResponse over = s.upload(token, QByteArray(64 * 1024 + 1, 'a'), QStringLiteral("pasado.pdf"));
    EXPECT_EQ(over.status, 413);
    EXPECT_TRUE(over.error().contains(QStringLiteral("tamaño máximo")));
    // A 2 MiB body, far past the limit, gets the same 413 error text. The health check afterwards
    // shows the server still answers.
    const ApiResponse far = s.upload(token, QByteArray(2 * 1024 * 1024, 'a'), QStringLiteral("enorme.pdf"));
    EXPECT_EQ(far.status, 413);
    EXPECT_TRUE(far.error().contains(QStringLiteral("tamaño máximo")));
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/health")).status, 200);
}

KOVALTA_ON_BOTH_ENGINES(FilesTest);

}  // namespace
}  // namespace kovalta::testing
