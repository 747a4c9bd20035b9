#include "core/common/errors.h"
#include "core/platform/qt_facilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace kovalta::platform {

namespace {
// Created readable by its owner only before SQLite opens it; SQLite gives its
// journal the same permissions.
void ownerOnly(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnlyFile)) file.close();
    } else {
        file.setPermissions(kOwnerOnlyFile);
    }
}

class SqlitePreferencesStore : public PreferencesStore {
public:
    explicit SqlitePreferencesStore(const QString& path)
        : _connection(QStringLiteral("kovalta_prefs_") + QUuid::createUuid().toString(QUuid::Id128)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ownerOnly(path);
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
        db.setDatabaseName(path);
        if (!db.open()) fail(db.lastError().text(), path);
        QSqlQuery q(db);
        // Write-ahead log with FULL sync: a committed write is on disk before setString
        // returns, at the cost of one sync of the log per commit.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous=FULL")) ||
            !q.exec(
                QStringLiteral("CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY, value TEXT NOT NULL)")))
            fail(q.lastError().text(), path);
    }

    ~SqlitePreferencesStore() override {
        {
            auto db = QSqlDatabase::database(_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(_connection);
    }

    std::optional<QString> getString(const QString& key) override {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT value FROM preferences WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec() || !q.next()) return std::nullopt;
        return q.value(0).toString();
    }

    void setString(const QString& key, const QString& value) override {
        QSqlQuery q(db());
        q.prepare(
            QStringLiteral("INSERT INTO preferences (key, value) VALUES (?, ?) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
        q.addBindValue(key);
        q.addBindValue(value);
        if (!q.exec())
            throw StateError(QStringLiteral("No se pudo guardar la preferencia %1: %2").arg(key, q.lastError().text()));
    }

    void remove(const QString& key) override {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("DELETE FROM preferences WHERE key = ?"));
        q.addBindValue(key);
        if (!q.exec())
            throw StateError(QStringLiteral("No se pudo borrar la preferencia %1: %2").arg(key, q.lastError().text()));
    }

    QStringList keysWithPrefix(const QString& prefix) override {
        QSqlQuery q(db());
        // A plain comparison: LIKE would read "_" and "%" in the prefix as wildcards.
        q.prepare(QStringLiteral("SELECT key FROM preferences WHERE substr(key, 1, length(?)) = ? ORDER BY key"));
        q.addBindValue(prefix);
        q.addBindValue(prefix);
        QStringList keys;
        if (!q.exec()) return keys;
        while (q.next()) keys << q.value(0).toString();
        return keys;
    }

    void relaxDurability(bool relaxed) override {
        // NORMAL in WAL mode: commits reach the log without waiting for the disk; the
        // next FULL commit syncs the log, and with it every frame before.
        QSqlQuery q(db());
        q.exec(relaxed ? QStringLiteral("PRAGMA synchronous=NORMAL") : QStringLiteral("PRAGMA synchronous=FULL"));
    }

private:
    QSqlDatabase db() const { return QSqlDatabase::database(_connection, false); }
    [[noreturn]] void fail(const QString& reason, const QString& path) {
        QSqlDatabase::database(_connection, false).close();
        throw FileSystemError(QStringLiteral("No se pudo abrir el almacén de preferencias: ") + reason, path);
    }
    QString _connection;
};
}  // namespace

SqlitePreferencesProvider::SqlitePreferencesProvider(QString filePath) : _filePath(std::move(filePath)) {}

QCoro::Task<std::shared_ptr<PreferencesStore>> SqlitePreferencesProvider::obtain() {
    if (!_store) {
        const QString path = _filePath.isEmpty() ? userDataFolder() + QStringLiteral("/preferences.sqlite") : _filePath;
        _store = std::make_shared<SqlitePreferencesStore>(path);
    }
    co_return std::shared_ptr<PreferencesStore>(_store);  // a copy: QCoro moves from lvalues it returns
}

}  // namespace kovalta::platform
