/*
 * Runs SQL on one borrowed connection and turns any failure into a StateError that carries the
 * executor's purpose, the database name and the driver's reason. Every statement goes through run:
 * with values it is prepared and bound positionally, without values it is executed directly. exec,
 * select and tryExec differ only in how they treat failure. The schema helpers are built on
 * select.
 */
#include "core/database/sql_executor.h"

#include "core/common/errors.h"

namespace kovalta {

// databaseText is the driver's message; Qt's combined text is used only when that is blank.
QString sqlErrorReason(const QSqlError& error) {
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

void SqlExecutor::fail(const QString& reason) const {
    throw StateError(QStringLiteral("No se pudo %1 (%2): %3").arg(_purpose, _db.databaseName(), reason));
}

QSqlQuery SqlExecutor::run(const QString& sql, const QVariantList& values, bool* ok) {
    QSqlQuery query(_db);
    // Callers only step forward with next(), so the driver need not keep earlier rows.
    query.setForwardOnly(true);
    if (values.isEmpty()) {
        *ok = query.exec(sql);
    } else {
        *ok = query.prepare(sql);
        // Values bind in list order, one per "?" placeholder.
        for (const auto& value : values) query.addBindValue(value);
        *ok = *ok && query.exec();
    }
    return query;
}

void SqlExecutor::exec(const QString& sql, const QVariantList& values) {
    bool ok = false;
    auto query = run(sql, values, &ok);
    if (!ok) fail(sqlErrorReason(query.lastError()));
}

bool SqlExecutor::tryExec(const QString& sql, const QVariantList& values) {
    bool ok = false;
    run(sql, values, &ok);
    return ok;
}

QSqlQuery SqlExecutor::select(const QString& sql, const QVariantList& values) {
    bool ok = false;
    auto query = run(sql, values, &ok);
    if (!ok) fail(sqlErrorReason(query.lastError()));
    return query;
}

int SqlExecutor::intValue(const QString& sql) {
    auto query = select(sql);
    // An empty result gives 0, which cannot be told apart from a real 0.
    return query.next() ? query.value(0).toInt() : 0;
}

bool SqlExecutor::tableExists(const QString& table) {
    auto query = select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
    return query.next();
}

QStringList SqlExecutor::columns(const QString& table) {
    // PRAGMA arguments cannot be bound; the table-valued form can.
    auto query = select(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    QStringList names;
    while (query.next()) names << query.value(0).toString();
    return names;
}

bool SqlExecutor::addColumnIfMissing(const QString& table, const QString& column, const QString& definition) {
    if (columns(table).contains(column)) return false;
    // Table, column and definition are pasted into the text because ALTER TABLE takes no
    // placeholders for them.
    exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, definition));
    return true;
}

void SqlExecutor::begin() {
    if (!_db.transaction()) fail(sqlErrorReason(_db.lastError()));
}

void SqlExecutor::commit() {
    if (!_db.commit()) {
        // The reason is read before rollback, which can replace lastError, and the rollback keeps
        // the connection from staying inside a transaction.
        const QString reason = sqlErrorReason(_db.lastError());
        _db.rollback();
        fail(reason);
    }
}

}  // namespace kovalta
