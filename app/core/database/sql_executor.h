#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kovalta {

// SQLite's own words for a failure, else Qt's.
QString sqlErrorReason(const QSqlError& error);

// Runs statements on one connection for one purpose ("crear la base de datos
// local", "migrar ... a la versión 5"); a failing statement throws StateError
// naming that purpose, the file and SQLite's own reason.
class SqlExecutor {
public:
    SqlExecutor(QSqlDatabase& db, QString purpose) : _db(db), _purpose(std::move(purpose)) {}

    void exec(const QString& sql, const QVariantList& values = {});
    // True when the statement ran; a failure is left to the caller.
    bool tryExec(const QString& sql, const QVariantList& values = {});
    // A query positioned before its first row.
    QSqlQuery select(const QString& sql, const QVariantList& values = {});
    int intValue(const QString& sql);

    bool tableExists(const QString& table);
    // Empty when the table does not exist.
    QStringList columns(const QString& table);
    // Adds the column when the table lacks it; true when it was added.
    bool addColumnIfMissing(const QString& table, const QString& column, const QString& definition);

    // Runs body in one transaction: committed when it returns, rolled back
    // when it throws.
    template <typename Body>
    void inTransaction(Body&& body) {
        begin();
        try {
            body();
        } catch (...) {
            _db.rollback();
            throw;
        }
        commit();
    }

    [[noreturn]] void fail(const QString& reason) const;

private:
    void begin();
    void commit();
    QSqlQuery run(const QString& sql, const QVariantList& values, bool* ok);

    QSqlDatabase& _db;
    QString _purpose;
};

}  // namespace kovalta
