/*
 * Creates and upgrades the database schema through a fixed list of numbered migrations kept in
 * ascending order. migrate and migrateTo call applyPending. It first makes sure the
 * esquema_migraciones table exists, then walks the list and runs each unrecorded step in its own
 * transaction: shared statements first, then those for the connected engine with {BLOB} rewritten
 * by forEngine, then a row recording the version. On PostgreSQL the walk runs under an advisory
 * lock so instances starting together take turns; on SQLite it runs directly. The list must stay
 * ascending, because the walk stops at the first version above the target and the latest version
 * is read from the last entry.
 */
#include "store/schema.h"

#include <QString>
#include <QStringList>
#include <vector>

#include "core/clock.h"
#include "store/database.h"

namespace kovalta::server {

namespace {

// One schema step. The shared statements run on every engine, then the list for the connected
// engine; both engine lists default to empty, so most entries fill only the shared list.
struct Migration {
    // Must be larger than the previous entry's version; it is the value stored in
    // esquema_migraciones once the step has run.
    int version;
    std::vector<const char*> statements;  // {BLOB} stands for the engine's binary type
    // Also used for any engine other than PostgreSQL, since applyPending picks postgresOnly only
    // for Engine::Postgres.
    std::vector<const char*> sqliteOnly = {};
    std::vector<const char*> postgresOnly = {};
};

// Built on the first call and returned by reference, so later callers and latestSchemaVersion read
// the same vector. Step 8 copies each existing answer's trip from its expense, so the
// cancelled-invoice index also covers rows written before the column existed.
const std::vector<Migration>& migrations() {
    // In step 4 the engines number new rows differently. On SQLite the trigger fires only when an
    // insert leaves secuencia null, and sets it to the highest value plus one; MAX skips the new
    // row's null, so with rows 1 to 3 the next insert gets 4. On PostgreSQL, setval with false
    // makes the next nextval return exactly that value: three backfilled trips give setval 4, so
    // the next trip gets 4. The column can then become NOT NULL because the backfill numbered
    // every existing row.
    static const std::vector<Migration> all = {
        {1,
         {
             R"(CREATE TABLE empresas (
                 id TEXT PRIMARY KEY,
                 nombre TEXT NOT NULL,
                 rfc TEXT NOT NULL,
                 telefono TEXT,
                 email_contacto TEXT,
                 estatus TEXT NOT NULL DEFAULT 'activo',
                 created_at TEXT NOT NULL,
                 updated_at TEXT NOT NULL))",
             R"(CREATE TABLE usuarios (
                 id TEXT PRIMARY KEY,
                 empresa_id TEXT REFERENCES empresas(id),
                 nombre TEXT NOT NULL,
                 email TEXT NOT NULL,
                 email_clave TEXT NOT NULL UNIQUE,
                 nombre_usuario TEXT NOT NULL,
                 rol TEXT NOT NULL,
                 activo INTEGER NOT NULL DEFAULT 1,
                 password_hash TEXT NOT NULL,
                 rfc TEXT,
                 curp TEXT,
                 telefono TEXT,
                 whatsapp TEXT,
                 domicilio TEXT,
                 puesto TEXT,
                 departamento TEXT,
                 sucursal TEXT,
                 contacto_emergencia_nombre TEXT,
                 contacto_emergencia_telefono TEXT,
                 created_at TEXT NOT NULL,
                 updated_at TEXT NOT NULL))",
             "CREATE INDEX idx_usuarios_empresa ON usuarios (empresa_id, nombre)",
             "CREATE INDEX idx_usuarios_nombre_usuario ON usuarios (nombre_usuario)",
             R"(CREATE TABLE sesiones (
                 token_hash TEXT PRIMARY KEY,
                 usuario_id TEXT NOT NULL REFERENCES usuarios(id) ON DELETE CASCADE,
                 created_at TEXT NOT NULL,
                 expires_at TEXT NOT NULL))",
             "CREATE INDEX idx_sesiones_usuario ON sesiones (usuario_id)",
             R"(CREATE TABLE archivos (
                 id TEXT PRIMARY KEY,
                 nombre TEXT NOT NULL,
                 tamano BIGINT NOT NULL,
                 empresa_id TEXT,
                 usuario_id TEXT,
                 contenido {BLOB} NOT NULL,
                 created_at TEXT NOT NULL))",
             R"(CREATE TABLE intentos_login (
                 clave TEXT PRIMARY KEY,
                 fallos INTEGER NOT NULL,
                 primer_fallo_at TEXT NOT NULL,
                 bloqueado_hasta TEXT))",
             R"(CREATE TABLE ajustes (
                 clave TEXT PRIMARY KEY,
                 valor TEXT NOT NULL))",
         }},
        {2,
         {
             R"(CREATE TABLE viajes (
                 id TEXT PRIMARY KEY,
                 usuario_id TEXT NOT NULL REFERENCES usuarios(id),
                 empresa_id TEXT REFERENCES empresas(id),
                 nombre TEXT NOT NULL,
                 presupuesto_asignado DOUBLE PRECISION NOT NULL,
                 fecha_inicio TEXT NOT NULL,
                 fecha_fin TEXT NOT NULL,
                 notas TEXT,
                 origen TEXT,
                 destino TEXT,
                 estatus TEXT NOT NULL DEFAULT 'activo',
                 codigo TEXT NOT NULL,
                 cerrado_at TEXT,
                 motivo_reapertura TEXT,
                 created_at TEXT NOT NULL,
                 updated_at TEXT NOT NULL))",
             // A code is unique within a company; trips without one count as one company.
             "CREATE UNIQUE INDEX idx_viajes_empresa_codigo ON viajes (COALESCE(empresa_id, ''), codigo)",
             "CREATE INDEX idx_viajes_usuario ON viajes (usuario_id, created_at)",
             "CREATE INDEX idx_viajes_empresa ON viajes (empresa_id, created_at)",
             R"(CREATE TABLE gastos (
                 id TEXT PRIMARY KEY,
                 viaje_id TEXT NOT NULL REFERENCES viajes(id) ON DELETE CASCADE,
                 empresa_id TEXT,
                 monto DOUBLE PRECISION NOT NULL,
                 fecha TEXT NOT NULL,
                 proveedor TEXT NOT NULL,
                 categoria TEXT NOT NULL,
                 subcategoria TEXT,
                 descripcion TEXT,
                 ruta_archivo_pdf TEXT,
                 ruta_archivo_xml TEXT,
                 ruta_archivo_foto TEXT,
                 uuid_factura TEXT,
                 uuid_clave TEXT,
                 created_at TEXT NOT NULL,
                 updated_at TEXT NOT NULL))",
             "CREATE INDEX idx_gastos_viaje ON gastos (viaje_id, fecha, created_at)",
             "CREATE INDEX idx_gastos_uuid ON gastos (empresa_id, uuid_clave)",
             // Last trip code number issued per company ("local" for none) and year.
             R"(CREATE TABLE folios_viajes (
                 empresa_id TEXT NOT NULL,
                 anio INTEGER NOT NULL,
                 ultimo_folio INTEGER NOT NULL,
                 PRIMARY KEY (empresa_id, anio)))",
             // What the first request with an Idempotency-Key answered.
             R"(CREATE TABLE claves_idempotencia (
                 empresa_id TEXT NOT NULL,
                 clave TEXT NOT NULL,
                 viaje_id TEXT NOT NULL,
                 respuesta TEXT NOT NULL,
                 created_at TEXT NOT NULL,
                 PRIMARY KEY (empresa_id, clave)))",
         }},
        {3,
         {
             // Raised with every change to the data behind a list answer (see DataVersions).
             R"(CREATE TABLE versiones_datos (
                 clave TEXT PRIMARY KEY,
                 version BIGINT NOT NULL))",
         }},
        // Insertion sequence: creation order survives records made within one tick of the
        // clock. Existing rows are numbered in the order they were listed in until now.
        {4,
         {
             "ALTER TABLE viajes ADD COLUMN secuencia BIGINT",
             "ALTER TABLE gastos ADD COLUMN secuencia BIGINT",
             R"(UPDATE viajes SET secuencia = o.n
                FROM (SELECT id, ROW_NUMBER() OVER (ORDER BY created_at, id DESC) AS n FROM viajes) AS o
                WHERE viajes.id = o.id)",
             R"(UPDATE gastos SET secuencia = o.n
                FROM (SELECT id, ROW_NUMBER() OVER (ORDER BY created_at, id) AS n FROM gastos) AS o
                WHERE gastos.id = o.id)",
             "CREATE UNIQUE INDEX idx_viajes_secuencia ON viajes (secuencia)",
             "CREATE UNIQUE INDEX idx_gastos_secuencia ON gastos (secuencia)",
             "DROP INDEX idx_viajes_usuario",
             "DROP INDEX idx_viajes_empresa",
             "DROP INDEX idx_gastos_viaje",
             "CREATE INDEX idx_viajes_usuario ON viajes (usuario_id, secuencia)",
             "CREATE INDEX idx_viajes_empresa ON viajes (empresa_id, secuencia)",
             "CREATE INDEX idx_gastos_viaje ON gastos (viaje_id, fecha, secuencia)",
         },
         // Writers take turns on SQLite, so the next number is the highest plus one.
         {
             R"(CREATE TRIGGER viajes_secuencia AFTER INSERT ON viajes FOR EACH ROW WHEN NEW.secuencia IS NULL
                BEGIN UPDATE viajes SET secuencia = (SELECT COALESCE(MAX(secuencia), 0) + 1 FROM viajes)
                WHERE rowid = NEW.rowid; END)",
             R"(CREATE TRIGGER gastos_secuencia AFTER INSERT ON gastos FOR EACH ROW WHEN NEW.secuencia IS NULL
                BEGIN UPDATE gastos SET secuencia = (SELECT COALESCE(MAX(secuencia), 0) + 1 FROM gastos)
                WHERE rowid = NEW.rowid; END)",
         },
         {
             "CREATE SEQUENCE viajes_secuencia OWNED BY viajes.secuencia",
             "CREATE SEQUENCE gastos_secuencia OWNED BY gastos.secuencia",
             "SELECT setval('viajes_secuencia', COALESCE((SELECT MAX(secuencia) FROM viajes), 0) + 1, false)",
             "SELECT setval('gastos_secuencia', COALESCE((SELECT MAX(secuencia) FROM gastos), 0) + 1, false)",
             "ALTER TABLE viajes ALTER COLUMN secuencia SET DEFAULT nextval('viajes_secuencia')",
             "ALTER TABLE gastos ALTER COLUMN secuencia SET DEFAULT nextval('gastos_secuencia')",
             "ALTER TABLE viajes ALTER COLUMN secuencia SET NOT NULL",
             "ALTER TABLE gastos ALTER COLUMN secuencia SET NOT NULL",
         }},
        {5,
         {
             // What the first creation of a trip or user with an Idempotency-Key answered, per caller.
             R"(CREATE TABLE claves_creacion (
                 recurso TEXT NOT NULL,
                 usuario_id TEXT NOT NULL,
                 clave TEXT NOT NULL,
                 respuesta TEXT NOT NULL,
                 created_at TEXT NOT NULL,
                 PRIMARY KEY (recurso, usuario_id, clave)))",
         }},
        // The SAT's answer per expense and the queue of checks to make: due at
        // proxima_consulta, leased to one worker (tomada_por) until tomada_hasta.
        {6,
         {
             R"(CREATE TABLE verificaciones_sat (
                 gasto_id TEXT PRIMARY KEY REFERENCES gastos(id) ON DELETE CASCADE,
                 estado TEXT NOT NULL,
                 uuid TEXT,
                 codigo_estatus TEXT,
                 es_cancelable TEXT,
                 estatus_cancelacion TEXT,
                 validacion_efos TEXT,
                 verificado_en TEXT,
                 proxima_consulta TEXT,
                 intentos INTEGER NOT NULL DEFAULT 0,
                 tomada_por TEXT,
                 tomada_hasta TEXT))",
             "CREATE INDEX idx_verificaciones_sat_pendientes ON verificaciones_sat (proxima_consulta) "
             "WHERE proxima_consulta IS NOT NULL",
             // Who closed a trip knowing that these invoices were cancelled or unknown to the SAT.
             R"(CREATE TABLE reconocimientos_cfdi (
                 viaje_id TEXT NOT NULL REFERENCES viajes(id) ON DELETE CASCADE,
                 usuario_id TEXT NOT NULL,
                 reconocido_at TEXT NOT NULL,
                 comprobantes TEXT NOT NULL))",
             "CREATE INDEX idx_reconocimientos_cfdi_viaje ON reconocimientos_cfdi (viaje_id, reconocido_at)",
         }},
        // What the deductibility rules read; rows written before keep the defaults.
        {7,
         {
             "ALTER TABLE viajes ADD COLUMN ambito TEXT NOT NULL DEFAULT 'nacional'",
             "ALTER TABLE viajes ADD COLUMN dentro_50km INTEGER NOT NULL DEFAULT 0",
             "ALTER TABLE gastos ADD COLUMN forma_pago TEXT NOT NULL DEFAULT 'sin_especificar'",
             // A company's limits from a date on; none stored: the client's defaults. A null
             // lodging cap is no cap.
             R"(CREATE TABLE reglas_deducibilidad (
                 empresa_id TEXT NOT NULL REFERENCES empresas(id) ON DELETE CASCADE,
                 vigente_desde TEXT NOT NULL,
                 alimentos_nacional DOUBLE PRECISION NOT NULL,
                 alimentos_extranjero DOUBLE PRECISION NOT NULL,
                 hospedaje_nacional DOUBLE PRECISION,
                 hospedaje_extranjero DOUBLE PRECISION,
                 renta_auto DOUBLE PRECISION NOT NULL,
                 pago_efectivo_maximo DOUBLE PRECISION NOT NULL,
                 PRIMARY KEY (empresa_id, vigente_desde)))",
         }},
        // Every read of a trip counts its cancelled invoices: the answers name their trip, and an
        // index holds the cancelled ones alone (expenses never change trips).
        {8,
         {
             "ALTER TABLE verificaciones_sat ADD COLUMN viaje_id TEXT",
             "UPDATE verificaciones_sat SET viaje_id = (SELECT g.viaje_id FROM gastos g "
             "WHERE g.id = verificaciones_sat.gasto_id)",
             "CREATE INDEX idx_verificaciones_sat_canceladas ON verificaciones_sat (viaje_id) "
             "WHERE estado = 'cancelado'",
         }},
    };
    return all;
}

// Example: "contenido {BLOB} NOT NULL" becomes "contenido BYTEA NOT NULL" on PostgreSQL and
// "contenido BLOB NOT NULL" elsewhere; statements without the placeholder pass through unchanged.
QString forEngine(const char* statement, Engine engine) {
    QString sql = QString::fromUtf8(statement);
    sql.replace(QStringLiteral("{BLOB}"),
                engine == Engine::Postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
    return sql;
}

// Returns 0 for a database with no recorded migration, because MAX over an empty table yields a
// null; a missing row is treated the same way.
int currentVersion(Database& db) {
    const auto row = db.selectOne(QStringLiteral("SELECT MAX(version) AS version FROM esquema_migraciones"));
    return row && !row->isNull("version") ? static_cast<int>(row->integer("version")) : 0;
}

void applyPending(Database& db, int upTo) {
    // Created before the first currentVersion call so that reading the version works on an empty
    // database; IF NOT EXISTS makes this a no-op on later starts.
    db.executeDirect(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS esquema_migraciones (version INTEGER PRIMARY KEY, aplicada_at TEXT NOT NULL)"));
    for (const Migration& migration : migrations()) {
        // Uses break rather than skipping, which relies on the list being ascending: with upTo 3,
        // steps 1 to 3 run and the loop stops at 4.
        if (migration.version > upTo) break;
        // Each step gets its own transaction, matching the one-migration-per-transaction rule, so
        // earlier steps stay committed on their own.
        db.inTransaction([&] {
            // Read inside the transaction: another instance may have just applied it.
            if (currentVersion(db) >= migration.version) return;
            // Any engine other than PostgreSQL takes the SQLite list.
            const auto& own = db.engine() == Engine::Postgres ? migration.postgresOnly : migration.sqliteOnly;
            // Shared statements run before the engine's own because the engine's own depend on
            // them: step 4's triggers and sequences refer to the secuencia column that the shared
            // statements add.
            for (const auto* list : {&migration.statements, &own})
                for (const char* statement : *list) db.executeDirect(forEngine(statement, db.engine()));
            // The version row is written in the same transaction as the statements it follows, and
            // the next currentVersion check then skips this step.
            db.execute(QStringLiteral("INSERT INTO esquema_migraciones (version, aplicada_at) VALUES (?, ?)"),
                       {migration.version, nowIso()});
        });
    }
}

}  // namespace

// Reads the last entry, so the list must be non-empty and end with its highest version.
int latestSchemaVersion() { return migrations().back().version; }

void migrate(Database& db) { migrateTo(db, latestSchemaVersion()); }

void migrateTo(Database& db, int version) {
    // SQLite skips the advisory lock, which is a PostgreSQL function.
    if (db.engine() == Engine::Sqlite) {
        applyPending(db, version);
        return;
    }
    // Instances starting together take turns; the lock ends with the session at the latest.
    constexpr qint64 kMigrationLock = 0x4B6F76616C7461;  // "Kovalta"
    // pg_advisory_lock blocks until no other session holds the same key. A second instance
    // therefore waits here, then finds the steps already recorded. Every instance passes the same
    // fixed key.
    db.executeDirect(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kMigrationLock));
    try {
        applyPending(db, version);
    } catch (...) {
        // Released before rethrowing so that a failed migration does not leave this session
        // holding the key while its connection stays open.
        db.executeDirect(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kMigrationLock));
        throw;
    }
    db.executeDirect(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kMigrationLock));
}

}  // namespace kovalta::server
