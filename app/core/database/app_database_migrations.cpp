/*
 * Brings the local schema to the current version. _onCreate builds every table and index of a new
 * file in one transaction. _onUpgrade runs, in version order, each step newer than the file, each
 * in its own transaction that also records the step's version. The creation statements describe
 * the same shape the steps give an old file. Steps check for existing tables and columns, so
 * running one against a partly changed file adds only what is missing.
 */
#include "core/database/app_database.h"
#include "core/database/sql_executor.h"
#include "core/database/trip_code_numbering.h"

#include <functional>

namespace kovalta {

namespace {

// Created first in _onCreate because viajes references usuarios(id).
const QString kCreateUsuarios = QStringLiteral(
    "CREATE TABLE usuarios ("
    "id TEXT PRIMARY KEY NOT NULL, nombre TEXT NOT NULL, email TEXT UNIQUE NOT NULL, rol TEXT NOT NULL, "
    "pin TEXT, activo INTEGER NOT NULL DEFAULT 1, rfc TEXT, curp TEXT, telefono TEXT, whatsapp TEXT, "
    "domicilio TEXT, puesto TEXT, departamento TEXT, sucursal TEXT, "
    "contacto_emergencia_nombre TEXT, contacto_emergencia_telefono TEXT, "
    "empresa_id TEXT, empresa_nombre TEXT, empresa_rfc TEXT, empresa_estatus TEXT, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL)");

// A new file gets usuario_id with the 'admin-default' default; old files get the column with a
// NULL default and a backfill in addOwnersAndStatus.
const QString kCreateViajes = QStringLiteral(
    "CREATE TABLE viajes ("
    "id TEXT PRIMARY KEY NOT NULL, "
    "usuario_id TEXT NOT NULL DEFAULT 'admin-default' REFERENCES usuarios(id), "
    "nombre TEXT NOT NULL, presupuesto_asignado REAL NOT NULL DEFAULT 0.0, "
    "fecha_inicio TEXT NOT NULL, fecha_fin TEXT NOT NULL, notas TEXT, origen TEXT, destino TEXT, "
    "estatus TEXT NOT NULL DEFAULT 'activo', codigo TEXT, cerrado_at TEXT, motivo_reapertura TEXT, "
    "empresa_id TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)");

// ON DELETE CASCADE removes a trip's expenses with it, and acts only because _onConfigure turns
// foreign keys on.
const QString kCreateGastos = QStringLiteral(
    "CREATE TABLE gastos ("
    "id TEXT PRIMARY KEY NOT NULL, "
    "viaje_id TEXT NOT NULL REFERENCES viajes(id) ON DELETE CASCADE, "
    "monto REAL NOT NULL, fecha TEXT NOT NULL, proveedor TEXT NOT NULL, categoria TEXT NOT NULL, "
    "subcategoria TEXT, descripcion TEXT, ruta_archivo_pdf TEXT, ruta_archivo_xml TEXT, ruta_archivo_foto TEXT, "
    "uuid_factura TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)");

const QString kCreateGastosIndexes[] = {
    QStringLiteral("CREATE INDEX idx_gastos_viaje_id ON gastos(viaje_id)"),
    QStringLiteral("CREATE INDEX idx_gastos_uuid ON gastos(uuid_factura)"),
};

// Users as they were at version 2: no branch and no company columns.
const QString kCreateUsuariosVersion2 = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS usuarios ("
    "id TEXT PRIMARY KEY NOT NULL, nombre TEXT NOT NULL, email TEXT UNIQUE NOT NULL, rol TEXT NOT NULL, "
    "pin TEXT, activo INTEGER NOT NULL DEFAULT 1, rfc TEXT, curp TEXT, telefono TEXT, whatsapp TEXT, "
    "domicilio TEXT, puesto TEXT, departamento TEXT, "
    "contacto_emergencia_nombre TEXT, contacto_emergencia_telefono TEXT, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL)");

// Set inside each step's transaction, so that a start cut short resumes after
// the last completed step instead of repeating or skipping one.
void markVersion(SqlExecutor& sql, int version) { sql.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)); }

// Older files may already hold some of these columns; such an addition is
// skipped and the rest still run.
void addColumnsTolerantly(SqlExecutor& sql, const QString& table, const QStringList& columns) {
    for (const auto& column : columns) {
        // Columns are reread on each pass, so a name listed twice is added once.
        if (sql.columns(table).contains(column)) continue;
        // Every column added here is TEXT.
        sql.tryExec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT").arg(table, column));
    }
}

void addOwnersAndStatus(QSqlDatabase& db, SqlExecutor& sql) {
    // IF NOT EXISTS keeps an existing users table, which later steps widen with profile, company
    // and branch columns.
    sql.exec(kCreateUsuariosVersion2);
    // Users are seeded before the UPDATE below points trips without an owner at 'admin-default'.
    AppDatabase::seedDefaultUsers(db);
    // With foreign keys on, an added reference column must default to NULL.
    sql.addColumnIfMissing(QStringLiteral("viajes"), QStringLiteral("usuario_id"),
                           QStringLiteral("TEXT REFERENCES usuarios(id)"));
    // Existing rows take the 'activo' default, which lets the column be NOT NULL.
    sql.addColumnIfMissing(QStringLiteral("viajes"), QStringLiteral("estatus"),
                           QStringLiteral("TEXT NOT NULL DEFAULT 'activo'"));
    sql.addColumnIfMissing(QStringLiteral("viajes"), QStringLiteral("cerrado_at"), QStringLiteral("TEXT"));
    sql.addColumnIfMissing(QStringLiteral("viajes"), QStringLiteral("motivo_reapertura"), QStringLiteral("TEXT"));
    // Backfills trips from before owners existed, since the added column starts NULL.
    sql.exec(QStringLiteral("UPDATE viajes SET usuario_id = 'admin-default' WHERE usuario_id IS NULL"));
    sql.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_viajes_usuario_id ON viajes(usuario_id)"));
    sql.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_viajes_estatus ON viajes(estatus)"));
}

void addUserProfileColumns(SqlExecutor& sql) {
    addColumnsTolerantly(
        sql, QStringLiteral("usuarios"),
        {QStringLiteral("rfc"), QStringLiteral("curp"), QStringLiteral("telefono"), QStringLiteral("whatsapp"),
         QStringLiteral("domicilio"), QStringLiteral("puesto"), QStringLiteral("departamento"),
         QStringLiteral("contacto_emergencia_nombre"), QStringLiteral("contacto_emergencia_telefono")});
}

void addCompanyColumns(SqlExecutor& sql) {
    addColumnsTolerantly(sql, QStringLiteral("usuarios"),
                         {QStringLiteral("empresa_id"), QStringLiteral("empresa_nombre"), QStringLiteral("empresa_rfc"),
                          QStringLiteral("empresa_estatus")});
    addColumnsTolerantly(sql, QStringLiteral("viajes"), {QStringLiteral("empresa_id")});
}

void addPlacesAndBranch(SqlExecutor& sql) {
    if (sql.tableExists(QStringLiteral("viajes"))) {
        sql.addColumnIfMissing(QStringLiteral("viajes"), QStringLiteral("origen"), QStringLiteral("TEXT"));
        sql.addColumnIfMissing(QStringLiteral("viajes"), QStringLiteral("destino"), QStringLiteral("TEXT"));
    }
    if (sql.tableExists(QStringLiteral("usuarios")))
        sql.addColumnIfMissing(QStringLiteral("usuarios"), QStringLiteral("sucursal"), QStringLiteral("TEXT"));
}

void addExpenseColumn(SqlExecutor& sql, const QString& column) {
    if (sql.tableExists(QStringLiteral("gastos")))
        sql.addColumnIfMissing(QStringLiteral("gastos"), column, QStringLiteral("TEXT"));
}

}  // namespace

// Order matters: usuarios and its seed come before viajes, which references it, and viajes comes
// before gastos. The version is marked in the same transaction as the tables, so a creation that
// stops part way leaves version 0 and the next start creates again.
void AppDatabase::_onCreate(QSqlDatabase& db, int version) {
    SqlExecutor sql(db, QStringLiteral("crear la base de datos local (versión %1)").arg(version));
    sql.inTransaction([&] {
        sql.exec(kCreateUsuarios);
        seedDefaultUsers(db);
        sql.exec(kCreateViajes);
        sql.exec(kCreateGastos);
        sql.exec(kCreateFoliosViajes);
        sql.exec(kCreateTripCodeIndex);
        for (const auto& statement : kCreateGastosIndexes) sql.exec(statement);
        markVersion(sql, version);
    });
}

void AppDatabase::_onUpgrade(QSqlDatabase& db, int oldVersion, int newVersion) {
    struct Step {
        int version;  // the step runs when the file is older than this
        std::function<void(SqlExecutor&)> run;
    };
    // Kept in ascending version order because a step may depend on an earlier one; for example,
    // step 6 adds usuarios.sucursal to the table step 2 creates.
    const Step steps[] = {
        {2, [&](SqlExecutor& sql) { addOwnersAndStatus(db, sql); }},
        {3, addUserProfileColumns},
        {4, addCompanyColumns},
        {5, numberTripCodes},
        {6, addPlacesAndBranch},
        {7, [](SqlExecutor& sql) { addExpenseColumn(sql, QStringLiteral("subcategoria")); }},
        {8, [](SqlExecutor& sql) { addExpenseColumn(sql, QStringLiteral("ruta_archivo_foto")); }},
    };
    for (const auto& step : steps) {
        // Example: a file at version 5 upgraded to 8 runs steps 6, 7 and 8; one at version 1 runs
        // all seven.
        if (oldVersion >= step.version || step.version > newVersion) continue;
        // A fresh executor per step is labelled with that step's target version.
        SqlExecutor sql(db, QStringLiteral("migrar la base de datos local a la versión %1").arg(step.version));
        sql.inTransaction([&] {
            // The step and its version mark commit together, so a file never records a step it
            // lacks.
            step.run(sql);
            markVersion(sql, step.version);
        });
    }
}

}  // namespace kovalta
