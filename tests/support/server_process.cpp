/*
 * Runs the real kovalta-server binary as a child process for integration tests and talks to it
 * over HTTP. The constructor makes a temporary folder and, if asked, a fresh PostgreSQL database,
 * then starts the server; start() reads the port from the server's stdout and waits for the health
 * endpoint. request() and upload() send through a new httplib client on each call and turn the
 * result into an ApiResponse. Account helpers sit on top: demo sign-ins, a superadmin bootstrapped
 * once, and companies and users with generated unique emails. The destructor stops the process and
 * drops the database it created.
 */
#include "server_process.h"

#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace kovalta::testing {

namespace {

using namespace std::chrono_literals;

// Every setup failure throws, so a test aborts at the step that broke, with the message attached.
[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

QString serverBinary() {
    // The environment variable overrides the compile-time folder, so another binary can be tested.
    const QString fromEnv = qEnvironmentVariable("KOVALTA_BIN_DIR");
    return QDir(fromEnv.isEmpty() ? QStringLiteral(KOVALTA_BIN_DIR) : fromEnv)
        .filePath(QStringLiteral("kovalta-server"));
}

// The server ends with the test process, even one that crashed or was killed
// before its destructors ran.
void endWithParent(QProcess& process) {
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        // Runs in the child before exec: the kernel sends SIGTERM when the parent dies. The
        // getppid check covers a parent that died before prctl took effect, where no signal would
        // come.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
    });
}

QString readFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty, so log() and the port search just see no text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

ApiResponse toResponse(const httplib::Result& result) {
    ApiResponse response;
    // A failed connection returns a default-constructed response, with nothing copied from a
    // reply.
    if (!result) return response;
    response.status = result->status;
    response.body = QByteArray::fromStdString(result->body);
    for (const auto& [name, value] : result->headers)
        response.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    return response;
}

QString describe(const ApiResponse& response) {
    // Only the first 500 bytes of the body go into error messages.
    return QStringLiteral("HTTP %1: %2").arg(response.status).arg(QString::fromUtf8(response.body.left(500)));
}

}  // namespace

QJsonValue ApiResponse::json() const {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // A body that is neither object nor array, unparsable ones included, gives a null value.
    if (doc.isObject()) return doc.object();
    if (doc.isArray()) return doc.array();
    return QJsonValue();
}

QByteArray ApiResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QString ServerProcess::postgresUrl() { return qEnvironmentVariable("KOVALTA_TEST_PG_URL"); }

ServerProcess::ServerProcess(ServerOptions options) : _options(std::move(options)) {
    if (!_dir.isValid()) fail(QStringLiteral("no temporary folder"));
    QDir(_dir.path()).mkpath(QStringLiteral("data"));
    // A shared URL wins over the engine choice; no database is created for it, so _ownedPgDatabase
    // stays empty and nothing is dropped later.
    if (!_options.sharedDatabaseUrl.isEmpty()) {
        _databaseUrl = _options.sharedDatabaseUrl;
    } else if (_options.engine == DatabaseEngine::Postgres) {
        createPostgresDatabase();
    }
    start();
}

ServerProcess::~ServerProcess() {
    // A destructor must not throw, so a failed stop or drop is swallowed.
    try {
        stop();
        dropPostgresDatabase();
    } catch (const std::exception&) {
        // Best effort: the cluster is thrown away after the run anyway.
    }
}

QString ServerProcess::dataDir() const { return QDir(_dir.path()).filePath(QStringLiteral("data")); }

QString ServerProcess::databaseLocation() const {
    // Without a URL the server uses a file database inside the data folder.
    return _databaseUrl.isEmpty() ? QDir(dataDir()).filePath(QStringLiteral("kovalta-server.db")) : _databaseUrl;
}

QString ServerProcess::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_port); }

QString ServerProcess::log() const {
    return readFile(QDir(_dir.path()).filePath(QStringLiteral("stdout.log"))) +
           readFile(QDir(_dir.path()).filePath(QStringLiteral("server.log")));
}

QStringList ServerProcess::commonArguments() const {
    QStringList args{QStringLiteral("--data-dir"), dataDir()};
    if (!_databaseUrl.isEmpty()) args << QStringLiteral("--database") << _databaseUrl;
    // Tests never reach the SAT: those that check invoices point the server at a local fake.
    if (!_options.extraArguments.contains(QStringLiteral("--sat-status-url")) &&
        !_options.environment.contains(QStringLiteral("KOVALTA_SAT_STATUS_URL")))
        args << QStringLiteral("--sat-status-url") << QStringLiteral("off");
    // Lowers the Argon2 cost to 64 KiB and one pass so the many sign-ins in tests stay fast.
    if (_options.cheapPasswordHashing)
        args << QStringLiteral("--argon2-memory-kib") << QStringLiteral("64") << QStringLiteral("--argon2-passes")
             << QStringLiteral("1");
    return args;
}

void ServerProcess::start() {
    // Does nothing while running. Otherwise it asks to listen on _port again, so a restart asks
    // for the port the server reported before, with the same data folder and database.
    if (isRunning()) return;
    const QString stdoutPath = QDir(_dir.path()).filePath(QStringLiteral("stdout.log"));
    // Removing the old stdout log keeps the port search from matching a previous run's line.
    QFile::remove(stdoutPath);
    _process = std::make_unique<QProcess>();
    _process->setProgram(serverBinary());
    endWithParent(*_process);
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(_port)};
    args << commonArguments() << _options.extraArguments;
    _process->setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = _options.environment.begin(); it != _options.environment.end(); ++it)
        env.insert(it.key(), it.value());
    _process->setProcessEnvironment(env);
    _process->setStandardOutputFile(stdoutPath);
    // stderr is appended, so server.log keeps every run while stdout.log holds only the latest.
    _process->setStandardErrorFile(QDir(_dir.path()).filePath(QStringLiteral("server.log")), QIODevice::Append);
    _process->start();
    if (!_process->waitForStarted(10000)) fail(QStringLiteral("kovalta-server did not start: ") + serverBinary());

    // The port is taken from the address the server prints, not from the one requested.
    static const QRegularExpression listening(QStringLiteral("escuchando en http://127\\.0\\.0\\.1:(\\d+)"));
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (true) {
        const auto match = listening.match(readFile(stdoutPath));
        if (match.hasMatch()) {
            _port = match.captured(1).toInt();
            break;
        }
        // A process that exited, or 60 seconds without that line, fails with both logs in the
        // message.
        if (_process->state() == QProcess::NotRunning || std::chrono::steady_clock::now() > deadline)
            fail(QStringLiteral("kovalta-server did not listen:\n") + log());
        // Acts as a 50 ms sleep that returns early if the process exits.
        _process->waitForFinished(50);
    }
    // Up to 200 tries, 50 ms apart, for the health endpoint to answer 200.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (get(QStringLiteral("/api/v1/health")).status == 200) return;
        std::this_thread::sleep_for(50ms);
    }
    fail(QStringLiteral("/api/v1/health never answered 200:\n") + log());
}

void ServerProcess::stop() {
    if (!_process) return;
    if (_process->state() != QProcess::NotRunning) {
        // SIGTERM first with 15 seconds to exit, then SIGKILL with 5 more.
        _process->terminate();
        if (!_process->waitForFinished(15000)) {
            _process->kill();
            _process->waitForFinished(5000);
        }
    }
    _process.reset();
}

// Kills at once, without the grace period stop() gives.
void ServerProcess::kill() {
    if (!_process) return;
    _process->kill();
    _process->waitForFinished(5000);
    _process.reset();
}

void ServerProcess::restart() {
    stop();
    start();
}

bool ServerProcess::isRunning() const { return _process && _process->state() != QProcess::NotRunning; }

ApiResponse ServerProcess::request(const QByteArray& method, const QString& path, const QString& token,
                                   const QJsonValue& body, const QList<QPair<QByteArray, QByteArray>>& headers) const {
    // A new client per call: 5 s to connect, 60 s to read.
    httplib::Client client("127.0.0.1", _port);
    client.set_connection_timeout(5);
    client.set_read_timeout(60);
    httplib::Request request;
    request.method = method.toStdString();
    request.path = path.toStdString();
    if (!token.isEmpty()) request.headers.emplace("Authorization", "Bearer " + token.toStdString());
    for (const auto& [name, value] : headers) request.headers.emplace(name.toStdString(), value.toStdString());
    // An undefined body sends neither a body nor a Content-Type.
    if (!body.isUndefined()) {
        // Anything not an array is sent as an object; a value that is not an object, such as a
        // string, becomes an empty object.
        const QJsonDocument doc = body.isArray() ? QJsonDocument(body.toArray()) : QJsonDocument(body.toObject());
        request.body = doc.toJson(QJsonDocument::Compact).toStdString();
        request.headers.emplace("Content-Type", "application/json");
    }
    return toResponse(client.send(request));
}

ApiResponse ServerProcess::upload(const QString& token, const QByteArray& content, const QString& fileName,
                                  const QByteArray& field) const {
    httplib::Client client("127.0.0.1", _port);
    client.set_connection_timeout(5);
    client.set_read_timeout(60);
    httplib::Headers headers;
    if (!token.isEmpty()) headers.emplace("Authorization", "Bearer " + token.toStdString());
    httplib::MultipartFormDataItems items{
        {field.toStdString(), content.toStdString(), fileName.toStdString(), "application/octet-stream"}};
    // A single multipart part under the given field name, typed as octet-stream.
    return toResponse(client.Post("/api/v1/upload", headers, items));
}

QString ServerProcess::login(const QString& emailOrName, const QString& password) const {
    const ApiResponse response =
        post(QStringLiteral("/api/v1/auth/login"), {},
             QJsonObject{{QStringLiteral("username_or_email"), emailOrName}, {QStringLiteral("password"), password}});
    const QString token = response.object().value(QStringLiteral("token")).toString();
    // A 200 without a token also counts as a failed sign-in.
    if (response.status != 200 || token.isEmpty())
        fail(QStringLiteral("sign-in of %1 failed: %2").arg(emailOrName, describe(response)));
    return token;
}

QMap<QString, TestAccount> ServerProcess::demoAccounts() const {
    QFile file(QDir(dataDir()).filePath(QStringLiteral("demo-credentials.txt")));
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("no demo credentials in ") + dataDir());
    QMap<QString, TestAccount> accounts;
    // Lines must have exactly three tab-separated fields; the email and password are the second
    // and third, the first is unused, and other lines are skipped.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() != 3) continue;
        TestAccount account;
        account.email = parts[1].trimmed();
        account.password = parts[2].trimmed();
        const ApiResponse response = post(QStringLiteral("/api/v1/auth/login"), {},
                                          QJsonObject{{QStringLiteral("username_or_email"), account.email},
                                                      {QStringLiteral("password"), account.password}});
        if (response.status != 200) fail(QStringLiteral("demo sign-in failed: ") + describe(response));
        const QJsonObject user = response.object().value(QStringLiteral("user")).toObject();
        account.token = response.object().value(QStringLiteral("token")).toString();
        account.id = user.value(QStringLiteral("id")).toString();
        account.rol = user.value(QStringLiteral("rol")).toString();
        account.empresaId = user.value(QStringLiteral("empresa_id")).toString();
        // Keyed by role, so of two accounts with the same role only the last is kept.
        accounts.insert(account.rol, account);
    }
    return accounts;
}

TestAccount ServerProcess::bootstrapSuperadmin(const QString& email, const QString& password) {
    QProcess bootstrap;
    bootstrap.setProgram(serverBinary());
    endWithParent(bootstrap);
    // The bootstrap-superadmin command gets the same data folder and database as the running
    // server.
    bootstrap.setArguments(QStringList{QStringLiteral("bootstrap-superadmin"), QStringLiteral("--email"), email}
                           << commonArguments());
    bootstrap.start();
    // The password goes in on stdin; closing the channel gives the command its end of input.
    bootstrap.write(password.toUtf8() + "\n");
    bootstrap.closeWriteChannel();
    if (!bootstrap.waitForFinished(60000) || bootstrap.exitCode() != 0)
        fail(QStringLiteral("bootstrap-superadmin failed: ") + QString::fromUtf8(bootstrap.readAllStandardError()));
    TestAccount account;
    account.email = email;
    account.password = password;
    account.rol = QStringLiteral("superadmin");
    account.token = login(email, password);
    // The id is looked up by email in the full user list, inactive users included; with no match
    // it stays empty.
    const ApiResponse me = get(QStringLiteral("/api/v1/users?include_inactive=true"), account.token);
    for (const QJsonValue& user : me.array())
        if (user[QStringLiteral("email")].toString() == email) account.id = user[QStringLiteral("id")].toString();
    return account;
}

// Created on first use and cached, so the bootstrap runs once per ServerProcess.
const TestAccount& ServerProcess::superadmin() {
    if (!_superadmin)
        _superadmin = std::make_unique<TestAccount>(
            bootstrapSuperadmin(QStringLiteral("root@pruebas.example"), QStringLiteral("Sup3r-Secreto!")));
    return *_superadmin;
}

TestCompany ServerProcess::createCompany(const QString& nombre) {
    const int n = ++_accountCounter;
    // The counter plus six random characters keeps emails unique across calls and across servers
    // sharing a database, e.g. counter 3 gives "e3-" and six characters.
    const QString slug = QStringLiteral("e%1-%2").arg(n).arg(QUuid::createUuid().toString(QUuid::Id128).left(6));
    TestCompany company;
    company.nombre = nombre;
    company.admin.email = QStringLiteral("admin.%1@pruebas.example").arg(slug);
    company.admin.password = QStringLiteral("Clave-%1!").arg(slug);
    company.admin.rol = QStringLiteral("administrador");
    // The RFC suffix is the counter modulo 100000, padded to five digits: counter 7 gives 00007.
    const ApiResponse response =
        post(QStringLiteral("/api/v1/superadmin/companies"), superadmin().token,
             QJsonObject{{QStringLiteral("nombre_empresa"), nombre},
                         {QStringLiteral("rfc"), QStringLiteral("PRU0101%1").arg(n % 100000, 5, 10, QLatin1Char('0'))},
                         {QStringLiteral("telefono"), QStringLiteral("33 1234 5678")},
                         {QStringLiteral("nombre_admin"), QStringLiteral("Admin de ") + nombre},
                         {QStringLiteral("email_admin"), company.admin.email},
                         {QStringLiteral("email_contacto"), QStringLiteral("contacto.%1@pruebas.example").arg(slug)},
                         {QStringLiteral("password"), company.admin.password},
                         {QStringLiteral("estatus"), QStringLiteral("activo")}});
    if (response.status != 201) fail(QStringLiteral("company creation failed: ") + describe(response));
    // Both ids come from the nested empresa and administrador objects of the 201 answer.
    company.id = response.object()[QStringLiteral("empresa")][QStringLiteral("id")].toString();
    company.admin.id = response.object()[QStringLiteral("administrador")][QStringLiteral("id")].toString();
    company.admin.empresaId = company.id;
    company.admin.token = login(company.admin.email, company.admin.password);
    return company;
}

TestAccount ServerProcess::createUser(const TestCompany& company, const QString& rol, const QString& nombre) {
    const int n = ++_accountCounter;
    TestAccount account;
    account.rol = rol;
    account.empresaId = company.id;
    account.email = QStringLiteral("%1.%2@pruebas.example").arg(rol).arg(n);
    // The first six characters of the company id go just before '@', so the same role and counter
    // in two companies still give different emails.
    account.email.insert(account.email.indexOf(u'@'), QStringLiteral("-") + company.id.left(6));
    account.password = QStringLiteral("Pw-%1-%2").arg(rol).arg(n);
    const ApiResponse response = post(
        QStringLiteral("/api/v1/users"), company.admin.token,
        QJsonObject{
            {QStringLiteral("nombre"), nombre.isEmpty() ? QStringLiteral("Usuario %1 %2").arg(rol).arg(n) : nombre},
            {QStringLiteral("email"), account.email},
            {QStringLiteral("password"), account.password},
            {QStringLiteral("rol"), rol},
            {QStringLiteral("empresa_id"), company.id}});
    if (response.status != 201) fail(QStringLiteral("user creation failed: ") + describe(response));
    account.id = response.object()[QStringLiteral("id")].toString();
    account.token = login(account.email, account.password);
    return account;
}

namespace {
// The maintenance database the URL names, under its own connection name; open unless unreachable.
QSqlDatabase openPostgres(const QUrl& url, const QString& connection) {
    // Each caller passes its own connection name, so the named connections Qt keeps do not clash;
    // the database name is the URL path without its leading slash.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setUserName(url.userName());
    db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
    // An open failure stays on the handle; callers check isOpen().
    db.open();
    return db;
}
}  // namespace

void ServerProcess::createPostgresDatabase() {
    const QString base = postgresUrl();
    if (base.isEmpty()) fail(QStringLiteral("PostgreSQL requested but KOVALTA_TEST_PG_URL is not set"));
    const QUrl url(base);
    // A random 16-character name gives each server its own database.
    const QString name = QStringLiteral("kovalta_t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    const QString connection = QStringLiteral("server-process-") + name;
    {
        QSqlDatabase db = openPostgres(url, connection);
        if (!db.isOpen()) fail(QStringLiteral("cannot reach PostgreSQL: ") + db.lastError().text());
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
            fail(QStringLiteral("CREATE DATABASE failed: ") + query.lastError().text());
    }
    // Removed after the block, once the QSqlDatabase and query using the connection are gone.
    QSqlDatabase::removeDatabase(connection);
    QUrl own(url);
    own.setPath(u'/' + name);
    // The server gets the base URL with only the database path changed.
    _databaseUrl = own.toString();
    _ownedPgDatabase = name;
}

void ServerProcess::dropPostgresDatabase() {
    if (_ownedPgDatabase.isEmpty()) return;
    const QUrl url(postgresUrl());
    const QString connection = QStringLiteral("server-process-drop-") + _ownedPgDatabase;
    {
        QSqlDatabase db = openPostgres(url, connection);
        // WITH (FORCE) ends sessions still connected to it; if PostgreSQL cannot be reached, the
        // drop is skipped without a word.
        if (db.isOpen())
            QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(_ownedPgDatabase));
    }
    QSqlDatabase::removeDatabase(connection);
    _ownedPgDatabase.clear();
}

std::unique_ptr<ServerProcess> startDemoServer() {
    ServerOptions options;
    options.extraArguments = {QStringLiteral("--demo")};
    auto server = std::make_unique<ServerProcess>(options);
    // The constructor already started the server, so this start() returns at once.
    server->start();
    return server;
}

}  // namespace kovalta::testing
