#pragma once

#include "core/fair_semaphore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace kovalta::server {

enum class Engine { Sqlite, Postgres };

// Where the data lives: a SQLite file, or a PostgreSQL server given as
// postgres://user:password@host:port/database?sslmode=...
struct DatabaseLocation {
    Engine engine = Engine::Sqlite;
    QString sqlitePath;
    QString host;
    int port = 5432;
    QString name;
    QString user;
    QString password;
    QString connectOptions;  // libpq keywords, "key=value;key=value"

    // Throws std::invalid_argument with a Spanish message.
    static DatabaseLocation parse(const QString& urlOrPath);
    // For logs: never carries the password.
    QString describe() const;
};

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QSqlError& error);
    const QSqlError& error() const { return _error; }
    bool isUniqueViolation() const;

private:
    QSqlError _error;
};

// The database cannot be reached at all; answered as 503.
class DatabaseUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Column names of a result, shared by its rows.
struct ResultColumns {
    std::vector<QByteArray> names;
    // -1 when absent. Readers mostly ask in select order, so `hint` (the
    // column after the last one found) is tried first.
    int indexOf(const char* column, int hint = 0) const;
};

// Typed reads of one result row by column name; SQL NULL reads as nothing.
class Row {
public:
    Row(std::shared_ptr<const ResultColumns> columns, std::vector<QVariant> values)
        : _columns(std::move(columns)), _values(std::move(values)) {}
    QString text(const char* column) const;
    std::optional<QString> optionalText(const char* column) const;
    qint64 integer(const char* column) const;
    double number(const char* column) const;
    QByteArray bytes(const char* column) const;
    bool isNull(const char* column) const;

private:
    const QVariant& value(const char* column) const;
    std::shared_ptr<const ResultColumns> _columns;
    std::vector<QVariant> _values;
    mutable int _nextColumn = 0;
};

// NULL of type text, for optional columns.
QVariant textOrNull(const std::optional<QString>& value);

// One connection per thread (opened on first use), each keeping its prepared
// statements. Every statement binds its values; nothing is spliced into SQL.
class Database {
public:
    explicit Database(DatabaseLocation location);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Engine engine() const { return _location.engine; }
    // " FOR UPDATE" or " FOR SHARE" to end a select inside a transaction; nothing on
    // SQLite, whose write transaction already keeps every other writer out.
    QString rowLock(const char* mode) const {
        return engine() == Engine::Postgres ? QStringLiteral(" FOR ") + QLatin1String(mode) : QString();
    }
    const DatabaseLocation& location() const { return _location; }

    std::vector<Row> select(const QString& sql, const QVariantList& params = {});
    std::optional<Row> selectOne(const QString& sql, const QVariantList& params = {});
    // Rows affected.
    int execute(const QString& sql, const QVariantList& params = {});
    // Schema statements, run without preparing (PostgreSQL will not prepare DDL).
    void executeDirect(const QString& sql);

    // Runs work in one transaction (SQLite takes the write lock at once, so
    // concurrent writers queue instead of failing). Nested calls join the outer one.
    // On SQLite, never wait for another thread inside work: writers are serialised.
    template <typename Work>
    decltype(auto) inTransaction(Work&& work) {
        if (!begin()) return work();
        // commit() ends the transaction itself when COMMIT fails: nothing to undo after it.
        if constexpr (std::is_void_v<decltype(work())>) {
            try {
                work();
            } catch (...) {
                rollback();
                throw;
            }
            commit();
        } else {
            auto result = [&] {
                try {
                    return work();
                } catch (...) {
                    rollback();
                    throw;
                }
            }();
            commit();
            return result;
        }
    }

    // True when a trivial query answers.
    bool ping();
    // Closes the calling thread's connection (the next statement reopens it).
    void closeThreadConnection();

private:
    struct ThreadConnection;
    static std::unordered_map<quint64, std::unique_ptr<ThreadConnection>>& connectionsOfThisThread();
    ThreadConnection& threadConnection();
    QSqlQuery& run(const QString& sql, const QVariantList& params);
    static std::vector<Row> readRows(QSqlQuery& query, bool onlyFirst);
    void failed(const QSqlError& error);
    bool begin();
    // Both end the transaction and give the SQLite writer's turn back, once.
    void commit();
    void rollback();
    void releaseWriter(ThreadConnection& connection);

    DatabaseLocation _location;
    quint64 _instanceId;
    // SQLite takes one writer at a time; waiting here, in order, beats its
    // busy handler's sleeps. Held from BEGIN to COMMIT or ROLLBACK.
    FairSemaphore _sqliteWriter{1};
};

}  // namespace kovalta::server
