#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

namespace kovalta::testing {

// What the server answered; status 0 when nothing came back.
struct ApiResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QJsonValue json() const;
    QJsonObject object() const { return json().toObject(); }
    QJsonArray array() const { return json().toArray(); }
    QString error() const { return object().value(QStringLiteral("error")).toString(); }
    QByteArray header(const QByteArray& name) const;  // first one, case-insensitive
};

struct TestAccount {
    QString id;
    QString email;
    QString password;
    QString rol;
    QString empresaId;  // empty for a superadmin
    QString token;      // of a sign-in made when the account was created
};

struct TestCompany {
    QString id;
    QString nombre;
    TestAccount admin;
};

enum class DatabaseEngine { Sqlite, Postgres };

struct ServerOptions {
    DatabaseEngine engine = DatabaseEngine::Sqlite;
    // Another instance's databaseUrl(): this one then shares its data.
    QString sharedDatabaseUrl;
    QStringList extraArguments;
    QMap<QString, QString> environment;
    // Argon2id at its lowest cost, so that tests creating many accounts stay quick.
    bool cheapPasswordHashing = true;
};

// The real kovalta-server on a free loopback port with a temporary data folder
// (and, for PostgreSQL, a database of its own on KOVALTA_TEST_PG_URL), with
// helpers to call it and to create companies and accounts with known passwords.
// Everything is removed when the object goes away. Failures throw std::runtime_error.
class ServerProcess {
public:
    // KOVALTA_TEST_PG_URL, or empty when no PostgreSQL was provided.
    static QString postgresUrl();
    static bool postgresAvailable() { return !postgresUrl().isEmpty(); }

    explicit ServerProcess(ServerOptions options = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    void start();    // waits until /api/v1/health answers 200
    void stop();     // SIGTERM, then waits
    void kill();     // SIGKILL: the server vanishes mid-flight
    void restart();  // same data, same port
    bool isRunning() const;

    int port() const { return _port; }
    QString baseUrl() const;
    QString dataDir() const;
    QString databaseUrl() const { return _databaseUrl; }
    // Where the data is, for opening it directly: the PostgreSQL address or the SQLite file.
    QString databaseLocation() const;
    QString log() const;  // everything the server wrote to stderr

    ApiResponse request(const QByteArray& method, const QString& path, const QString& token = {},
                        const QJsonValue& body = QJsonValue(QJsonValue::Undefined),
                        const QList<QPair<QByteArray, QByteArray>>& headers = {}) const;
    ApiResponse get(const QString& path, const QString& token = {}) const { return request("GET", path, token); }
    ApiResponse post(const QString& path, const QString& token,
                     const QJsonValue& body = QJsonValue(QJsonValue::Undefined)) const {
        return request("POST", path, token, body);
    }
    ApiResponse put(const QString& path, const QString& token, const QJsonValue& body) const {
        return request("PUT", path, token, body);
    }
    ApiResponse del(const QString& path, const QString& token) const { return request("DELETE", path, token); }
    // Multipart upload under the field "file".
    ApiResponse upload(const QString& token, const QByteArray& content, const QString& fileName,
                       const QByteArray& field = "file") const;

    // Accounts. Passwords are known to the test; tokens come from real sign-ins.
    TestAccount bootstrapSuperadmin(const QString& email, const QString& password);
    const TestAccount& superadmin();  // bootstraps one on first use
    TestCompany createCompany(const QString& nombre);
    TestAccount createUser(const TestCompany& company, const QString& rol, const QString& nombre = {});
    QString login(const QString& emailOrName, const QString& password) const;
    // The accounts a server started with "--demo" printed, by role ("administrador"),
    // read from demo-credentials.txt in its data folder and each signed in once.
    QMap<QString, TestAccount> demoAccounts() const;

private:
    QStringList commonArguments() const;
    void createPostgresDatabase();
    void dropPostgresDatabase();

    ServerOptions _options;
    QTemporaryDir _dir;
    std::unique_ptr<QProcess> _process;
    int _port = 0;
    QString _databaseUrl;
    QString _ownedPgDatabase;  // created by this instance, dropped by it
    std::unique_ptr<TestAccount> _superadmin;
    int _accountCounter = 0;
};

// A started server seeded with its demo company ("--demo").
std::unique_ptr<ServerProcess> startDemoServer();

}  // namespace kovalta::testing
