// Health, version record, start-up accounts (bootstrap, settings, demo) and the request log.

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

#include "server_fixture.h"

namespace kovalta::testing {
namespace {

// GetParam() is the database engine under test, and KOVALTA_ON_BOTH_ENGINES at the end of the file
// runs every test below once per engine; server() is the fixture's server for that engine.
class SystemTest : public EngineTest {};

TEST_P(SystemTest, HealthAnswersWithoutATokenAndNamesTheDatabase) {
    // The request carries no token, so a 200 shows the route is open; "database": "ok" is the
    // healthy answer, in contrast with the 503 that the last test provokes.
    const ApiResponse health = server().get(QStringLiteral("/api/v1/health"));
    ASSERT_EQ(health.status, 200);
    EXPECT_EQ(health.object()[QStringLiteral("app")].toString(), QStringLiteral("Kovalta API"));
    EXPECT_EQ(health.object()[QStringLiteral("database")].toString(), QStringLiteral("ok"));
    EXPECT_FALSE(health.object()[QStringLiteral("version")].toString().isEmpty());
    EXPECT_TRUE(health.header("Content-Type").startsWith("application/json"));
}

TEST_P(SystemTest, VersionRecordComesFromTheDataFolderOrADefault) {
    ServerProcess& s = server();
    // Removing the file first makes the first answer come from the built-in record, which the test
    // pins at latest_version 2.7.1 with is_mandatory false.
    QFile::remove(s.dataDir() + QStringLiteral("/app-version.json"));
    const ApiResponse byDefault = s.get(QStringLiteral("/api/v1/app-version"));
    ASSERT_EQ(byDefault.status, 200);
    EXPECT_EQ(byDefault.object()[QStringLiteral("latest_version")].toString(), QStringLiteral("2.7.1"));
    // toBool(true) makes a missing key read as true, so the check passes only when the server
    // sends an explicit false.
    EXPECT_EQ(byDefault.object()[QStringLiteral("is_mandatory")].toBool(true), false);

    // No restart happens between the writes below, so each answer shows the server reading the
    // file again on every request; nested fields such as downloads come back as written.
    QFile file(s.dataDir() + QStringLiteral("/app-version.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"latest_version":"2.8.0","build_number":14,"is_mandatory":true,
                   "downloads":{"windows_setup":"/descargas/kovalta-2.8.0.exe"}})");
    file.close();
    const ApiResponse published = s.get(QStringLiteral("/api/v1/app-version"));
    ASSERT_EQ(published.status, 200);
    EXPECT_EQ(published.object()[QStringLiteral("latest_version")].toString(), QStringLiteral("2.8.0"));
    EXPECT_EQ(published.object()[QStringLiteral("downloads")][QStringLiteral("windows_setup")].toString(),
              QStringLiteral("/descargas/kovalta-2.8.0.exe"));

    // Truncate replaces the whole file with text that is not JSON; the server must answer 500 with
    // an error that names the file, not fall back to the default record.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ roto");
    file.close();
    const ApiResponse broken = s.get(QStringLiteral("/api/v1/app-version"));
    EXPECT_EQ(broken.status, 500);
    EXPECT_TRUE(broken.error().contains(QStringLiteral("app-version.json")));
    // Removing the file leaves the data folder as the first request in this test found it.
    QFile::remove(file.fileName());
}

TEST_P(SystemTest, UnknownRoutesAndMalformedBodiesAnswerJsonErrors) {
    ServerProcess& s = server();
    const ApiResponse missing = s.get(QStringLiteral("/api/v1/no-existe"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.error().isEmpty());
    // An undefined QJsonValue as the body, together with a JSON Content-Type, gives content that
    // does not parse, which must produce 400 with the parse message.
    const ApiResponse malformed = s.request("POST", QStringLiteral("/api/v1/auth/login"), {},
                                            QJsonValue(QJsonValue::Undefined), {{"Content-Type", "application/json"}});
    EXPECT_EQ(malformed.status, 400);
    EXPECT_EQ(malformed.error(), QStringLiteral("El cuerpo de la solicitud no es un JSON válido."));
    // Valid JSON that is an array, not an object, gets its own 400 message.
    const ApiResponse notObject = s.post(QStringLiteral("/api/v1/auth/login"), {}, QJsonArray{1, 2});
    EXPECT_EQ(notObject.status, 400);
    EXPECT_EQ(notObject.error(), QStringLiteral("El cuerpo de la solicitud debe ser un objeto JSON."));
}

TEST_P(SystemTest, BootstrapCreatesTheFirstSuperadminOnlyOnce) {
    ServerProcess& s = server();
    // bootstrapSuperadmin throws std::runtime_error when the server refuses, which the two
    // EXPECT_THROW checks below catch.
    const TestAccount root =
        s.bootstrapSuperadmin(QStringLiteral("primero@pruebas.example"), QStringLiteral("Raiz-12345"));
    EXPECT_FALSE(root.token.isEmpty());
    EXPECT_FALSE(root.id.isEmpty());
    // Same address, new password: once a superadmin exists, a second bootstrap is refused.
    EXPECT_THROW(s.bootstrapSuperadmin(QStringLiteral("primero@pruebas.example"), QStringLiteral("Otra-12345")),
                 std::runtime_error);
    // A three-letter password is also refused.
    EXPECT_THROW(s.bootstrapSuperadmin(QStringLiteral("corto@pruebas.example"), QStringLiteral("abc")),
                 std::runtime_error);
}

TEST_P(SystemTest, RequestLogNamesRequestsButNeverSecrets) {
    ServerProcess& s = server();
    const TestCompany company = s.createCompany(QStringLiteral("Bitácora S.A."));
    // The query string sent here is expected to be left out of the logged path, as the pattern
    // below requires the bare /api/v1/users.
    s.get(QStringLiteral("/api/v1/users?include_inactive=true"), company.admin.token);
    // The uploaded file's content is a marker string that must never be written to the log.
    s.upload(company.admin.token, "CONTENIDO-SECRETO", QStringLiteral("recibo.pdf"));
    const QString log = s.log();
    // Each log line is expected to hold the method, the path without its query, the status and the
    // elapsed milliseconds, e.g. GET /api/v1/users 200 3.4 ms.
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral("GET /api/v1/users 200 [0-9.]+ ms"))));
    EXPECT_TRUE(log.contains(QStringLiteral("POST /api/v1/auth/login 200")));
    // Neither the admin's password nor their bearer token may appear anywhere in the log.
    EXPECT_FALSE(log.contains(company.admin.password));
    EXPECT_FALSE(log.contains(company.admin.token));
    EXPECT_FALSE(log.contains(QStringLiteral("CONTENIDO-SECRETO")));
}

TEST_P(SystemTest, SuperadminFromSettingsIsCreatedWhenAbsent) {
    // Settings come from environment variables passed to a server of this test's own, so the
    // account can only be the work of its first start.
    ServerOptions options;
    options.engine = GetParam();
    options.environment = {{QStringLiteral("KOVALTA_SUPERADMIN_EMAIL"), QStringLiteral("ops@pruebas.example")},
                           {QStringLiteral("KOVALTA_SUPERADMIN_PASSWORD"), QStringLiteral("Operaciones-2024")}};
    ServerProcess s(options);
    // login returns a token, so a non-empty result means the credentials from the settings were
    // accepted.
    EXPECT_FALSE(s.login(QStringLiteral("ops@pruebas.example"), QStringLiteral("Operaciones-2024")).isEmpty());
    s.restart();  // present now: nothing is created again and the start succeeds
    // Only the part before the @ is given here; the test expects the login to accept it just as it
    // accepts the full address.
    EXPECT_FALSE(s.login(QStringLiteral("ops"), QStringLiteral("Operaciones-2024")).isEmpty());
}

TEST_P(SystemTest, DemoCreatesAccountsOnceWithPrivateCredentials) {
    // --demo makes the server seed accounts and write their passwords to demo-credentials.txt in
    // its data folder.
    ServerProcess s(optionsWith({QStringLiteral("--demo")}));
    const QString path = s.dataDir() + QStringLiteral("/demo-credentials.txt");
    ASSERT_TRUE(QFileInfo::exists(path));
    // Masking the file's permissions with the group and other read bits must leave nothing, so
    // only the owner can read the passwords.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString credentials = QString::fromUtf8(file.readAll());
    QMap<QString, QString> passwords;
    // A line yields one pair when its last two whitespace-separated words are an address
    // containing @ and a password; MultilineOption makes $ match at every line end.
    static const QRegularExpression line(QStringLiteral("(\\S+@\\S+)\\s+(\\S+)\\s*$"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(credentials); it.hasNext();) {
        const auto match = it.next();
        passwords[match.captured(1)] = match.captured(2);
    }
    // Four distinct addresses are expected; a repeated address would overwrite its entry and
    // shrink the map.
    ASSERT_EQ(passwords.size(), 4);
    for (auto it = passwords.begin(); it != passwords.end(); ++it)
        EXPECT_FALSE(s.login(it.key(), it.value()).isEmpty());
    // QMap keeps its keys sorted, so first() is the password of the alphabetically first address.
    EXPECT_TRUE(s.log().contains(passwords.first()));  // shown once at creation

    // After a restart the file must be unchanged, byte for byte, showing that the demo seed does
    // not run again.
    s.restart();
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(again.readAll()), credentials);
    const QString adminToken =
        s.login(QStringLiteral("admin"), passwords.value(QStringLiteral("admin@kovalta-demo.example")));
    // The demo admin's user list is expected to hold three accounts.
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/users"), adminToken).array().size(), 3);
}

TEST_P(SystemTest, DemoTripsCarryExpensesAndReceiptsInEveryCategory) {
    ServerProcess s(optionsWith({QStringLiteral("--demo")}));
    QFile file(s.dataDir() + QStringLiteral("/demo-credentials.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the first line containing colaborador@ is read, and the word after the address is taken
    // as the password.
    static const QRegularExpression line(QStringLiteral("colaborador@\\S+\\s+(\\S+)"));
    const QString password = line.match(QString::fromUtf8(file.readAll())).captured(1);
    const QString token = s.login(QStringLiteral("colaborador"), password);

    const QJsonArray trips = s.get(QStringLiteral("/api/v1/trips"), token).array();
    // Three trips are expected: one closed, one past its end date, and the third counted as
    // neither.
    ASSERT_EQ(trips.size(), 3);
    QSet<QString> categories;
    int closed = 0, expired = 0, xml = 0, pdf = 0, photos = 0;
    // ISO dates are fixed-width YYYY-MM-DD, so comparing the strings below orders them as dates.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (const QJsonValue& trip : trips) {
        if (trip[QStringLiteral("estatus")].toString() == QStringLiteral("cerrado")) {
            ++closed;
            // A closed demo trip must also carry a reopening reason.
            EXPECT_FALSE(trip[QStringLiteral("motivo_reapertura")].toString().isEmpty());
        } else if (trip[QStringLiteral("fecha_fin")].toString() < today) {
            ++expired;
        }
        const QJsonArray expenses =
            s.get(QStringLiteral("/api/v1/trips/%1/expenses").arg(trip[QStringLiteral("id")].toString()), token)
                .array();
        for (const QJsonValue& e : expenses) {
            categories.insert(e[QStringLiteral("categoria")].toString());
            // Receipt paths are fetched as plain GETs; an XML receipt must declare Version="4.0"
            // and contain the expense's own uuid_cfdi.
            if (const QString x = e[QStringLiteral("ruta_archivo_xml")].toString(); !x.isEmpty()) {
                ++xml;
                const QByteArray invoice = s.get(x).body;
                EXPECT_TRUE(invoice.contains("Version=\"4.0\"")) << x.toStdString();
                EXPECT_TRUE(invoice.contains(e[QStringLiteral("uuid_cfdi")].toString().toUtf8())) << x.toStdString();
            }
            if (const QString p = e[QStringLiteral("ruta_archivo_pdf")].toString(); !p.isEmpty()) {
                ++pdf;
                // The %PDF-1.4 header and, below, the PNG signature check that each stored file
                // really is a document of its kind.
                EXPECT_TRUE(s.get(p).body.startsWith("%PDF-1.4"));
            }
            if (const QString f = e[QStringLiteral("ruta_archivo_foto")].toString(); !f.isEmpty()) {
                ++photos;
                EXPECT_TRUE(s.get(f).body.startsWith("\x89PNG"));
            }
        }
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(expired, 1);
    // Taken together, the demo expenses must use exactly these five categories, no more and no
    // fewer.
    EXPECT_EQ(categories,
              (QSet<QString>{QStringLiteral("Alimentos"), QStringLiteral("Combustible"), QStringLiteral("Transporte"),
                             QStringLiteral("Hospedaje"), QStringLiteral("Otros")}));
    EXPECT_GT(xml, 0);
    EXPECT_GT(pdf, 0);
    EXPECT_GT(photos, 0);
}

TEST_P(SystemTest, HealthReportsAnUnreachableDatabaseAndRecovers) {
    // Only Postgres runs this test; the skip happens before any server is started.
    if (GetParam() != DatabaseEngine::Postgres) GTEST_SKIP() << "a SQLite file cannot go away under a running server";
    // The test gets a server of its own, so blocking that server's database cannot affect the
    // shared servers.
    ServerProcess s(optionsWith({}));
    ASSERT_EQ(s.get(QStringLiteral("/api/v1/health")).status, 200);

    const QUrl admin(ServerProcess::postgresUrl());
    // own is the server's database name, which is the URL path without its leading slash; e.g.
    // /kovalta_abc gives kovalta_abc.
    const QString own = QUrl(s.databaseUrl()).path().mid(1);
    // A named connection keeps this test off Qt's default connection; at the end it is closed, its
    // handle is dropped and only then removed, because removeDatabase expects no QSqlDatabase
    // handle to remain.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("health-test"));
    db.setHostName(admin.host());
    db.setPort(admin.port());
    db.setUserName(admin.userName());
    db.setDatabaseName(admin.path().mid(1));
    ASSERT_TRUE(db.open());
    auto sql = [&](const QString& statement) { EXPECT_TRUE(QSqlQuery(db).exec(statement)) << statement.toStdString(); };
    // New connections are barred before the existing ones are killed; in the other order the
    // server could reconnect between the two statements.
    sql(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(own));
    sql(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'").arg(own));

    // With no way to connect, health must answer 503 with an error message.
    const ApiResponse down = s.get(QStringLiteral("/api/v1/health"));
    EXPECT_EQ(down.status, 503);
    EXPECT_FALSE(down.error().isEmpty());

    // Allowing connections again must bring health back to 200 without a restart.
    sql(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(own));
    EXPECT_EQ(s.get(QStringLiteral("/api/v1/health")).status, 200);
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("health-test"));
}

KOVALTA_ON_BOTH_ENGINES(SystemTest);

}  // namespace
}  // namespace kovalta::testing
