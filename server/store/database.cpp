#include "store/database.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QUrl>
#include <QUrlQuery>
#include <QRegularExpression>
#include <atomic>
#include <memory>
#include <unordered_map>

namespace kovalta::server {

// ---- location ---------------------------------------------------------------

DatabaseLocation DatabaseLocation::parse(const QString& urlOrPath) {
    DatabaseLocation location;
    const QString text = urlOrPath.trimmed();
    if (text.startsWith(u"postgres://") || text.startsWith(u"postgresql://")) {
        const QUrl url(text);
        if (!url.isValid() || url.host().isEmpty())
            throw std::invalid_argument(
                "La dirección de PostgreSQL no es válida (postgres://usuario@servidor:puerto/base).");
        location.engine = Engine::Postgres;
        location.host = url.host();
        location.port = url.port(5432);
        location.name = url.path().mid(1);
        location.user = url.userName();
        location.password = url.password();
        if (location.name.isEmpty())
            throw std::invalid_argument("Indica el nombre de la base de datos en la dirección de PostgreSQL.");
        QStringList options;
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            // Only plain libpq keywords pass: a value cannot smuggle in another option.
            static const QRegularExpression keyword(QStringLiteral("^[a-z_]+$"));
            if (!keyword.match(key).hasMatch() || value.contains(u';'))
                throw std::invalid_argument("Opción no válida en la dirección de PostgreSQL.");
            options << key + u'=' + value;
        }
        if (!options.join(u';').contains(u"connect_timeout")) options << QStringLiteral("connect_timeout=5");
        location.connectOptions = options.join(u';');
        return location;
    }
    location.engine = Engine::Sqlite;
    location.sqlitePath = text.startsWith(u"sqlite://") ? text.mid(9) : text;
    if (location.sqlitePath.isEmpty()) throw std::invalid_argument("Indica la ruta del archivo SQLite.");
    return location;
}

QString DatabaseLocation::describe() const {
    if (engine == Engine::Sqlite) return QStringLiteral("SQLite %1").arg(sqlitePath);
    return QStringLiteral("PostgreSQL %1@%2:%3/%4").arg(user, host).arg(port).arg(name);
}

// ---- errors and rows ----------------------------------------------------------

DatabaseError::DatabaseError(const QSqlError& error) : std::runtime_error(error.text().toStdString()), _error(error) {}

bool DatabaseError::isUniqueViolation() const {
    const QString code = _error.nativeErrorCode();
    // PostgreSQL unique_violation; SQLite SQLITE_CONSTRAINT_UNIQUE / _PRIMARYKEY.
    return code == u"23505" || code == u"2067" || code == u"1555" ||
           (code == u"19" && _error.databaseText().contains(u"UNIQUE"));
}

int ResultColumns::indexOf(const char* column, int hint) const {
    const int count = static_cast<int>(names.size());
    for (int step = 0; step < count; ++step) {
        const int i = (hint + step) % count;
        if (qstrcmp(names[static_cast<size_t>(i)].constData(), column) == 0) return i;
    }
    return -1;
}

const QVariant& Row::value(const char* column) const {
    static const QVariant missing;
    const int index = _columns->indexOf(column, _nextColumn);
    if (index < 0) return missing;
    _nextColumn = index + 1;
    return _values[static_cast<size_t>(index)];
}

QString Row::text(const char* column) const { return value(column).toString(); }

std::optional<QString> Row::optionalText(const char* column) const {
    const QVariant& v = value(column);
    if (v.isNull()) return std::nullopt;
    return v.toString();
}

qint64 Row::integer(const char* column) const { return value(column).toLongLong(); }
double Row::number(const char* column) const { return value(column).toDouble(); }
QByteArray Row::bytes(const char* column) const { return value(column).toByteArray(); }
bool Row::isNull(const char* column) const { return value(column).isNull(); }

QVariant textOrNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<QString>());
}

// ---- per-thread connections ----------------------------------------------------

struct Database::ThreadConnection {
    QString name;
    QSqlDatabase db;
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> statements;
    int transactionDepth = 0;
    bool holdsWriter = false;  // this connection's transaction has the SQLite writer's turn

    ~ThreadConnection() {
        statements.clear();
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

namespace {

std::atomic<quint64> nextInstanceId{1};
std::atomic<quint64> nextConnectionId{1};

}  // namespace

// Connections of the calling thread, per Database instance; closed when the thread ends.
std::unordered_map<quint64, std::unique_ptr<Database::ThreadConnection>>& Database::connectionsOfThisThread() {
    thread_local std::unordered_map<quint64, std::unique_ptr<ThreadConnection>> connections;
    return connections;
}

Database::Database(DatabaseLocation location) : _location(std::move(location)), _instanceId(nextInstanceId++) {}

Database::~Database() { closeThreadConnection(); }

void Database::closeThreadConnection() { connectionsOfThisThread().erase(_instanceId); }

Database::ThreadConnection& Database::threadConnection() {
    auto& map = connectionsOfThisThread();
    auto it = map.find(_instanceId);
    if (it != map.end() && it->second->db.isOpen()) return *it->second;
    if (it != map.end()) map.erase(it);

    auto connection = std::make_unique<ThreadConnection>();
    connection->name = QStringLiteral("kovalta-%1-%2").arg(_instanceId).arg(nextConnectionId++);
    const bool sqlite = _location.engine == Engine::Sqlite;
    connection->db =
        QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), connection->name);
    if (sqlite) {
        connection->db.setDatabaseName(_location.sqlitePath);
        connection->db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        connection->db.setHostName(_location.host);
        connection->db.setPort(_location.port);
        connection->db.setDatabaseName(_location.name);
        connection->db.setUserName(_location.user);
        connection->db.setPassword(_location.password);
        connection->db.setConnectOptions(_location.connectOptions);
    }
    if (!connection->db.open()) {
        const QString reason = connection->db.lastError().text();
        throw DatabaseUnavailable(QStringLiteral("No se pudo abrir la base de datos (%1): %2")
                                      .arg(_location.describe(), reason)
                                      .toStdString());
    }
    if (!sqlite) {
        // Notices ("already exists, skipping") are not worth a line in the server's log.
        QSqlQuery q(connection->db);
        q.exec(QStringLiteral("SET client_min_messages TO warning"));
    }
    if (sqlite) {
        for (const char* pragma :
             {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
            QSqlQuery q(connection->db);
            if (!q.exec(QString::fromLatin1(pragma))) throw DatabaseError(q.lastError());
        }
    }
    auto& stored = map[_instanceId];
    stored = std::move(connection);
    return *stored;
}

QSqlQuery& Database::run(const QString& sql, const QVariantList& params) {
    ThreadConnection& connection = threadConnection();
    auto it = connection.statements.find(sql);
    if (it == connection.statements.end()) {
        auto query = std::make_unique<QSqlQuery>(connection.db);
        query->setForwardOnly(true);
        if (!query->prepare(sql)) {
            const QSqlError error = query->lastError();
            failed(error);
            throw DatabaseError(error);
        }
        it = connection.statements.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = *it->second;
    for (int i = 0; i < params.size(); ++i) query.bindValue(i, params[i]);
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        failed(error);
        throw DatabaseError(error);
    }
    return query;
}

void Database::failed(const QSqlError& error) {
    // A PostgreSQL connection that broke is dropped outside transactions, so
    // the next request reconnects; inside one, rollback decides.
    if (_location.engine != Engine::Postgres) return;
    auto& map = connectionsOfThisThread();
    auto it = map.find(_instanceId);
    if (it == map.end() || it->second->transactionDepth > 0) return;
    QSqlQuery probe(it->second->db);
    if (error.type() == QSqlError::ConnectionError || !probe.exec(QStringLiteral("SELECT 1"))) map.erase(it);
}

std::vector<Row> Database::readRows(QSqlQuery& query, bool onlyFirst) {
    std::vector<Row> rows;
    std::shared_ptr<ResultColumns> columns;
    while (query.next()) {
        if (!columns) {  // names once per result, values by position
            columns = std::make_shared<ResultColumns>();
            const QSqlRecord record = query.record();
            for (int i = 0; i < record.count(); ++i) columns->names.push_back(record.fieldName(i).toUtf8());
        }
        std::vector<QVariant> values;
        values.reserve(columns->names.size());
        for (size_t i = 0; i < columns->names.size(); ++i) values.push_back(query.value(static_cast<int>(i)));
        rows.emplace_back(columns, std::move(values));
        if (onlyFirst) break;
    }
    query.finish();
    return rows;
}

std::vector<Row> Database::select(const QString& sql, const QVariantList& params) {
    return readRows(run(sql, params), false);
}

std::optional<Row> Database::selectOne(const QString& sql, const QVariantList& params) {
    auto rows = readRows(run(sql, params), true);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

int Database::execute(const QString& sql, const QVariantList& params) {
    std::unique_lock<FairSemaphore> writer;
    if (_location.engine == Engine::Sqlite && threadConnection().transactionDepth == 0)
        writer = std::unique_lock(_sqliteWriter);
    QSqlQuery& query = run(sql, params);
    const int affected = query.numRowsAffected();
    query.finish();
    return affected;
}

void Database::executeDirect(const QString& sql) {
    QSqlQuery query(threadConnection().db);
    if (!query.exec(sql)) throw DatabaseError(query.lastError());
}

bool Database::begin() {
    ThreadConnection& connection = threadConnection();
    if (connection.transactionDepth++ > 0) return false;
    const bool sqlite = _location.engine == Engine::Sqlite;
    if (sqlite) {
        _sqliteWriter.lock();
        connection.holdsWriter = true;
    }
    QSqlQuery query(connection.db);
    if (!query.exec(sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"))) {
        connection.transactionDepth = 0;
        releaseWriter(connection);
        const QSqlError error = query.lastError();
        failed(error);
        throw DatabaseError(error);
    }
    return true;
}

void Database::commit() {
    ThreadConnection& connection = threadConnection();
    QSqlQuery query(connection.db);
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const QSqlError error = query.lastError();
        rollback();
        throw DatabaseError(error);
    }
    connection.transactionDepth = 0;
    releaseWriter(connection);
}

void Database::rollback() {
    auto& map = connectionsOfThisThread();
    auto it = map.find(_instanceId);
    if (it == map.end()) return;
    ThreadConnection& connection = *it->second;
    connection.transactionDepth = 0;
    for (auto& [sql, statement] : connection.statements) statement->finish();
    QSqlQuery query(connection.db);
    const bool rolledBack = query.exec(QStringLiteral("ROLLBACK"));
    releaseWriter(connection);
    if (!rolledBack) map.erase(it);  // the connection is unusable: reopen later
}

void Database::releaseWriter(ThreadConnection& connection) {
    if (!connection.holdsWriter) return;
    connection.holdsWriter = false;
    _sqliteWriter.unlock();
}

bool Database::ping() {
    try {
        return selectOne(QStringLiteral("SELECT 1 AS ok")).has_value();
    } catch (const std::exception&) {
        closeThreadConnection();
        return false;
    }
}

}  // namespace kovalta::server
