#include "core/database/app_database.h"

#include "core/common/errors.h"
#include "core/database/sql_executor.h"
#include "core/platform/platform.h"

#include <QDir>
#include <QFileInfo>

namespace kovalta {

namespace {
const QString kConnectionName = QStringLiteral("kovalta_local_database");
}

AppDatabase& AppDatabase::instance() {
    static AppDatabase database;
    return database;
}

bool AppDatabase::isOpen() const {
    // Passing false to database() looks the connection up without trying to open it.
    return QSqlDatabase::contains(kConnectionName) && QSqlDatabase::database(kConnectionName, false).isOpen();
}

QSqlDatabase AppDatabase::initialize() {
    // An open connection is returned as is, so schema preparation and seeding run once per
    // opening.
    if (isOpen()) return QSqlDatabase::database(kConnectionName, false);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        throw StateError(QStringLiteral("No se pudo cargar SQLite: falta el controlador QSQLITE de Qt"));
    // Removing any leftover connection first keeps addDatabase from meeting the same name twice.
    close();  // a connection left closed by an earlier failure
    const QString path = _resolveDatabasePath();
    try {
        QSqlDatabase db = open(path);
        prepareSchema(db);
        // Seeding runs on every opening, old files included, so the default accounts are restored
        // at each start.
        SqlExecutor(db, QStringLiteral("guardar las cuentas predeterminadas en la base de datos local"))
            .inTransaction([&] { seedDefaultUsers(db); });
        return db;
    } catch (...) {
        close();
        throw;
    }
}

void AppDatabase::close() {
    if (!QSqlDatabase::contains(kConnectionName)) return;
    QSqlDatabase::database(kConnectionName, false).close();
    QSqlDatabase::removeDatabase(kConnectionName);
}

QString AppDatabase::_resolveDatabasePath() {
    auto folders = platform::Platform::current().standardFolders;
    if (!folders)
        throw StateError(
            QStringLiteral("No se pudo ubicar la carpeta de documentos: el servicio de carpetas no está disponible"));
    const QString documents = folders->documentsFolder();
    const QString folder = QDir(documents).filePath(QStringLiteral("Kovalta"));
    // mkpath also succeeds when the folder already exists; on failure, the message depends on
    // whether the documents folder is writable.
    if (!QDir().mkpath(folder)) {
        const QString reason = QFileInfo(documents).isWritable()
                                   ? QStringLiteral("No se pudo crear la carpeta de la base de datos local")
                                   : QStringLiteral(
                                         "No se pudo crear la carpeta de la base de datos local: la carpeta de "
                                         "documentos no permite escribir");
        throw FileSystemError(reason, folder);
    }
    return QDir(folder).filePath(QStringLiteral("kovalta.db"));
}

QSqlDatabase AppDatabase::open(const QString& path) {
    // One named connection: every user of the file shares it.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
    db.setDatabaseName(path);
    if (!db.open())
        throw FileSystemError(
            QStringLiteral("No se pudo abrir la base de datos local: %1").arg(sqlErrorReason(db.lastError())), path);
    return db;
}

void AppDatabase::_onConfigure(QSqlDatabase& db) {
    // SQLite keeps foreign_keys per connection and off by default, so it is set on each open,
    // before migrations rely on references and cascades.
    SqlExecutor(db, QStringLiteral("configurar la base de datos local"))
        .exec(QStringLiteral("PRAGMA foreign_keys = ON"));
}

// Configure, then create or migrate by the stored version. A file written by a
// newer program runs no step and is marked with this program's version.
void AppDatabase::prepareSchema(QSqlDatabase& db) {
    _onConfigure(db);
    SqlExecutor sql(db, QStringLiteral("leer la versión de la base de datos local"));
    const int stored = sql.intValue(QStringLiteral("PRAGMA user_version"));
    if (stored == 0)
        _onCreate(db, kSchemaVersion);
    else if (stored < kSchemaVersion)
        _onUpgrade(db, stored, kSchemaVersion);
    // After a create or upgrade this repeats the last mark; for a newer file, say version 9, it
    // sets 8.
    if (stored != kSchemaVersion)
        SqlExecutor(db, QStringLiteral("guardar la versión de la base de datos local"))
            .exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
}

}  // namespace kovalta
