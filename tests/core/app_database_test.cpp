/*
 * Exercises the local SQLite file that AppDatabase::instance().initialize() creates, migrates and
 * seeds under the fake documents folder. Helpers run SQL through QSqlQuery and turn results into
 * strings, and snapshot captures schema, every row and user_version so whole files can be
 * compared. The LocalDatabase fixture closes the singleton around each test. It writes
 * older-version fixtures through its own connection, which is removed before the singleton opens
 * the same path, and restart imitates a new program start. Tests cover a new file, migration from
 * versions 1 and 4, rerunning steps, newer files, account restoring, PIN hashing, rollback of a
 * failed step and open failures.
 */
#include "core/common/errors.h"
#include "core/database/app_database.h"
#include "core/database/default_accounts.h"
#include "support/fake_platform.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kovalta;
using namespace kovalta::testing;

namespace {

// The protected creation and migration steps, for running them again by hand.
struct AppDatabaseSteps : AppDatabase {
    using AppDatabase::_onUpgrade;
};

// Query results as standard strings, so that failures print readably.
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;
using Column = std::vector<std::string>;

// Runs sql and returns every row as strings; a failed query is recorded as a non-fatal failure and
// yields no rows, and SQL NULL becomes <null> so it is never confused with an empty text.
Rows rows(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    Rows out;
    while (q.next()) {
        Row row;
        for (int i = 0; i < q.record().count(); ++i)
            row.push_back(q.value(i).isNull() ? "<null>" : q.value(i).toString().toStdString());
        out.push_back(row);
    }
    return out;
}

std::string single(const QSqlDatabase& db, const QString& sql) {
    const auto r = rows(db, sql);
    return r.empty() ? "<none>" : r.front().at(0);
}

// Collects the first column of each row, in the query's order.
Column column(const QSqlDatabase& db, const QString& sql) {
    Column out;
    for (const auto& r : rows(db, sql)) out.push_back(r.at(0));
    return out;
}

// Everything in the file: schema, every table's rows, the version.
Rows snapshot(const QSqlDatabase& db) {
    // Schema comes first, ordered by name so creation order does not matter; the sql text makes a
    // changed column or index show up as a difference.
    Rows all = rows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    for (const auto& table : column(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        // The table name on a row of its own separates each table's rows, so a row moved between
        // tables cannot compare equal.
        all.push_back({table});
        // Ordering by rowid keeps the comparison stable between two reads of the same unchanged
        // table.
        for (auto& r : rows(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QString::fromStdString(table))))
            all.push_back(r);
    }
    // The version comes last, so a step that changes only user_version still changes the snapshot.
    all.push_back({single(db, "PRAGMA user_version")});
    return all;
}

bool contains(const Column& c, const std::string& value) { return std::find(c.begin(), c.end(), value) != c.end(); }

// Sets an environment variable for the life of the object and unsets it afterwards, without
// restoring any earlier value; only the pointer to the name is kept, so the name must outlive the
// object, as the string literals used here do.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : _name(name) { qputenv(name, value); }
    ~ScopedEnv() { qunsetenv(_name); }

private:
    const char* _name;
};

// Fixture files of earlier versions.
const QStringList kVersion1 = {
    "CREATE TABLE viajes (id TEXT PRIMARY KEY NOT NULL, nombre TEXT NOT NULL, presupuesto_asignado REAL NOT NULL "
    "DEFAULT 0.0, "
    "fecha_inicio TEXT NOT NULL, fecha_fin TEXT NOT NULL, notas TEXT, empresa_id TEXT, created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL)",
    "CREATE TABLE gastos (id TEXT PRIMARY KEY NOT NULL, viaje_id TEXT NOT NULL REFERENCES viajes(id) ON DELETE "
    "CASCADE, "
    "monto REAL NOT NULL, fecha TEXT NOT NULL, proveedor TEXT NOT NULL, categoria TEXT NOT NULL, descripcion TEXT, "
    "ruta_archivo_pdf TEXT, ruta_archivo_xml TEXT, uuid_factura TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT "
    "NULL)",
    // Inserted out of creation order; company ids came with the server's records.
    "INSERT INTO viajes (id, nombre, fecha_inicio, fecha_fin, empresa_id, created_at, updated_at) VALUES "
    "('e1-2024', 'Monterrey', '2024-01-10', '2024-01-12', 'E1', '2024-01-10T09:00:00', '2024-01-10T09:00:00'),"
    "('b-e1', 'Querétaro', '2023-05-01', '2023-05-02', 'E1', '2023-05-01T10:00:00', '2023-05-01T10:00:00'),"
    "('a-e1', 'Puebla', '2023-05-01', '2023-05-03', 'E1', '2023-05-01T10:00:00', '2023-05-01T10:00:00'),"
    "('e1-first', 'CDMX', '2023-03-01', '2023-03-02', 'E1', '2023-03-01T08:00:00', '2023-03-01T08:00:00'),"
    "('e2-2023', 'Guadalajara', '2023-04-01', '2023-04-02', 'E2', '2023-04-01T08:00:00', '2023-04-01T08:00:00'),"
    "('sin-empresa', 'León', '2023-02-01', '2023-02-02', NULL, '2023-02-01T08:00:00', '2023-02-01T08:00:00'),"
    "('empresa-vacia', 'Celaya', '2023-06-01', '2023-06-02', '', '2023-06-01 08:00:00Z', '2023-06-01T08:00:00'),"
    "('fecha-rara', 'Irapuato', '2023-07-01', '2023-07-02', NULL, 'ayer', 'ayer')",
    "INSERT INTO gastos (id, viaje_id, monto, fecha, proveedor, categoria, created_at, updated_at) VALUES "
    "('g1', 'a-e1', 350.5, '2023-05-01', 'Hotel Centro', 'Hospedaje', '2023-05-01T10:00:00', '2023-05-01T10:00:00')",
    "PRAGMA user_version = 1",
};

// A version 4 file where trips already carry codes. For company E the highest code with a
// four-digit year is 7, so e-new must become 000008 although E's counter says 2; VIA-23-000099
// does not fit that form and is neither changed nor counted. For F the counter at 10 is ahead of
// any code, so f-new becomes 000011. The empty code on e-2024 is treated as missing.
const QStringList kVersion4 = {
    "CREATE TABLE usuarios (id TEXT PRIMARY KEY NOT NULL, nombre TEXT NOT NULL, email TEXT UNIQUE NOT NULL, rol TEXT "
    "NOT NULL, "
    "pin TEXT, activo INTEGER NOT NULL DEFAULT 1, rfc TEXT, curp TEXT, telefono TEXT, whatsapp TEXT, domicilio TEXT, "
    "puesto TEXT, departamento TEXT, contacto_emergencia_nombre TEXT, contacto_emergencia_telefono TEXT, "
    "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, empresa_id TEXT, empresa_nombre TEXT, empresa_rfc TEXT, "
    "empresa_estatus TEXT)",
    "INSERT INTO usuarios (id, nombre, email, rol, created_at, updated_at) VALUES "
    "('u1', 'Ana', 'ana@empresa.test', 'colaborador', '2023-01-01', '2023-01-01')",
    "CREATE TABLE viajes (id TEXT PRIMARY KEY NOT NULL, nombre TEXT NOT NULL, presupuesto_asignado REAL NOT NULL "
    "DEFAULT 0.0, "
    "fecha_inicio TEXT NOT NULL, fecha_fin TEXT NOT NULL, notas TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT "
    "NULL, "
    "usuario_id TEXT REFERENCES usuarios(id), estatus TEXT NOT NULL DEFAULT 'activo', cerrado_at TEXT, "
    "motivo_reapertura TEXT, empresa_id TEXT, codigo TEXT)",
    "CREATE TABLE gastos (id TEXT PRIMARY KEY NOT NULL, viaje_id TEXT NOT NULL REFERENCES viajes(id) ON DELETE "
    "CASCADE, "
    "monto REAL NOT NULL, fecha TEXT NOT NULL, proveedor TEXT NOT NULL, categoria TEXT NOT NULL, descripcion TEXT, "
    "ruta_archivo_pdf TEXT, ruta_archivo_xml TEXT, uuid_factura TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT "
    "NULL)",
    // A counter table some files already carry: F is ahead of its codes, E behind.
    "CREATE TABLE folios_viajes (empresa_id TEXT NOT NULL, anio INTEGER NOT NULL, ultimo_folio INTEGER NOT NULL, "
    "PRIMARY KEY (empresa_id, anio))",
    "INSERT INTO folios_viajes VALUES ('F', 2023, 10), ('E', 2023, 2)",
    "INSERT INTO viajes (id, nombre, fecha_inicio, fecha_fin, created_at, updated_at, usuario_id, empresa_id, codigo) "
    "VALUES "
    "('e-3', 'A', '2023-01-05', '2023-01-06', '2023-01-05T08:00:00', '2023-01-05T08:00:00', 'u1', 'E', "
    "'VIA-2023-000003'),"
    "('e-7', 'B', '2023-02-05', '2023-02-06', '2023-02-05T08:00:00', '2023-02-05T08:00:00', 'u1', 'E', "
    "'VIA-2023-000007'),"
    "('e-odd', 'C', '2023-02-07', '2023-02-08', '2023-02-07T08:00:00', '2023-02-07T08:00:00', 'u1', 'E', "
    "'VIA-23-000099'),"
    "('e-new', 'D', '2023-09-01', '2023-09-02', '2023-09-01T08:00:00', '2023-09-01T08:00:00', 'u1', 'E', NULL),"
    "('e-2024', 'E', '2024-02-01', '2024-02-02', '2024-02-01T08:00:00', '2024-02-01T08:00:00', 'u1', 'E', ''),"
    "('f-new', 'F', '2023-03-01', '2023-03-02', '2023-03-01T08:00:00', '2023-03-01T08:00:00', 'u1', 'F', NULL)",
    "PRAGMA user_version = 4",
};

// Every test starts and ends with the singleton closed, because initialize on an open database
// returns the existing connection without running any start-up work.
class LocalDatabase : public ::testing::Test {
protected:
    void SetUp() override { AppDatabase::instance().close(); }
    void TearDown() override { AppDatabase::instance().close(); }

    // Where the program's file is expected: its own folder inside the fake documents folder.
    QString databasePath() const { return fake.folders->documents + "/Kovalta/kovalta.db"; }

    // Writes a file as an older program would have left it.
    void writeFixture(const QStringList& statements) {
        // The folder must exist first, since SQLite creates the file but not its parent folders.
        QDir().mkpath(QFileInfo(databasePath()).absolutePath());
        {
            // A separately named connection writes the fixture without touching the singleton; the
            // inner block destroys db and q before removeDatabase, which otherwise warns that the
            // connection is still in use.
            auto db = QSqlDatabase::addDatabase("QSQLITE", "fixture");
            db.setDatabaseName(databasePath());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            for (const auto& s : statements)
                ASSERT_TRUE(q.exec(s)) << s.toStdString() << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase("fixture");
    }

    // Closes and opens again, as a new start of the program does.
    static void restart(QSqlDatabase& db) {
        // The caller's handle is released before closing, so no copy keeps the old connection
        // alive; initialize then runs the start-up work again as on a real start.
        db = QSqlDatabase();
        AppDatabase::instance().close();
        db = AppDatabase::instance().initialize();
    }

    // Built with the fixture, before SetUp runs, and supplies the documents folder and the clock
    // the database code reads.
    FakePlatform fake;
};

// The three seeded accounts, in id order as the queries sort them.
const Column kDefaultIds = {"admin-default", "colaborador-default", "contador-default"};

TEST_F(LocalDatabase, NewFileHasSchemaVersion8TablesIndexesAndDefaultAccounts) {
    auto db = AppDatabase::instance().initialize();
    EXPECT_EQ(db.databaseName(), databasePath());
    EXPECT_TRUE(QFile::exists(databasePath()));
    // A new file is created directly at the current version, 8.
    EXPECT_EQ(single(db, "PRAGMA user_version"), "8");
    // Foreign keys are a per-connection setting in SQLite, so the connection itself must turn them
    // on; the cascade and owner checks in the next test depend on it.
    EXPECT_EQ(single(db, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(column(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
              Column({"folios_viajes", "gastos", "usuarios", "viajes"}));
    // sql IS NOT NULL leaves out the automatic indexes SQLite makes for PRIMARY KEY and UNIQUE
    // constraints.
    EXPECT_EQ(column(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
              Column({"idx_gastos_uuid", "idx_gastos_viaje_id", "idx_viajes_empresa_codigo"}));
    // Column order is checked too: a new file has sucursal right after departamento and the
    // empresa columns before the timestamps.
    EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('usuarios')"), Column({"id",
                                                                                    "nombre",
                                                                                    "email",
                                                                                    "rol",
                                                                                    "pin",
                                                                                    "activo",
                                                                                    "rfc",
                                                                                    "curp",
                                                                                    "telefono",
                                                                                    "whatsapp",
                                                                                    "domicilio",
                                                                                    "puesto",
                                                                                    "departamento",
                                                                                    "sucursal",
                                                                                    "contacto_emergencia_nombre",
                                                                                    "contacto_emergencia_telefono",
                                                                                    "empresa_id",
                                                                                    "empresa_nombre",
                                                                                    "empresa_rfc",
                                                                                    "empresa_estatus",
                                                                                    "created_at",
                                                                                    "updated_at"}));

    // Defaults are seeded without PIN or company, with both timestamps taken from the fake clock
    // at first start.
    EXPECT_EQ(
        rows(db,
             "SELECT id, nombre, rol, puesto, departamento, sucursal, activo, pin, empresa_id, created_at, "
             "updated_at FROM usuarios ORDER BY id"),
        Rows({{"admin-default", "Administrador General", "administrador", "Director de Administración",
               "Dirección General", "SAN ESTEBAN", "1", "<null>", "<null>", "2026-06-15T12:00:00.000",
               "2026-06-15T12:00:00.000"},
              {"colaborador-default", "Colaborador de Viajes", "colaborador", "Ing. Soporte Técnico",
               "Ventas y Operaciones", "LEÓN", "1", "<null>", "<null>", "2026-06-15T12:00:00.000",
               "2026-06-15T12:00:00.000"},
              {"contador-default", "Contador Corporativo", "contador", "Contador General", "Finanzas y Contabilidad",
               "SAN ESTEBAN", "1", "<null>", "<null>", "2026-06-15T12:00:00.000", "2026-06-15T12:00:00.000"}}));
    EXPECT_EQ(single(db, "SELECT COUNT(DISTINCT email) FROM usuarios WHERE email LIKE '%@kovalta.local'"), "3");
    // Each account has whatsapp equal to telefono and non-empty identity and emergency-contact
    // fields.
    EXPECT_EQ(single(db,
                     "SELECT COUNT(*) FROM usuarios WHERE whatsapp = telefono AND rfc <> '' AND curp <> '' "
                     "AND domicilio <> '' AND contacto_emergencia_nombre <> '' AND contacto_emergencia_telefono <> ''"),
              "3");
}

TEST_F(LocalDatabase, NewFileEnforcesOwnersAndOneCodePerCompany) {
    auto db = AppDatabase::instance().initialize();
    QSqlQuery q(db);
    const QString insert =
        "INSERT INTO viajes (id, usuario_id, nombre, fecha_inicio, fecha_fin, empresa_id, codigo, "
        "created_at, updated_at) VALUES ('%1', '%2', 'x', '2024-01-01', '2024-01-02', %3, %4, 'c', 'u')";
    // Codes are unique per company: t2 repeats t1's company and code and is refused, while t3 with
    // company F and t4 with no company reuse the same code.
    EXPECT_TRUE(q.exec(insert.arg("t1", "admin-default", "'E'", "'VIA-2024-000001'")));
    EXPECT_FALSE(q.exec(insert.arg("t2", "admin-default", "'E'", "'VIA-2024-000001'"))) << "same code, same company";
    EXPECT_TRUE(q.exec(insert.arg("t3", "admin-default", "'F'", "'VIA-2024-000001'")));
    EXPECT_TRUE(q.exec(insert.arg("t4", "admin-default", "NULL", "'VIA-2024-000001'")));
    // t5 clashes with t4: an empty company counts as none, so its code collides with the one t4
    // already holds without a company.
    EXPECT_FALSE(q.exec(insert.arg("t5", "admin-default", "''", "'VIA-2024-000001'"))) << "empty company is no company";
    EXPECT_TRUE(q.exec(insert.arg("t6", "admin-default", "'E'", "NULL")));
    // NULL codes never clash, so any number of trips of one company may lack a code.
    EXPECT_TRUE(q.exec(insert.arg("t7", "admin-default", "'E'", "NULL"))) << "trips without code do not collide";
    // usuario_id references usuarios, and no account has the id nadie.
    EXPECT_FALSE(q.exec(insert.arg("t8", "nadie", "'E'", "NULL"))) << "owner must exist";
    EXPECT_TRUE(
        q.exec("INSERT INTO gastos (id, viaje_id, monto, fecha, proveedor, categoria, created_at, updated_at) "
               "VALUES ('g', 't1', 1, '2024-01-01', 'p', 'c', 'c', 'u')"));
    // Deleting the trip removes its expense through ON DELETE CASCADE.
    EXPECT_TRUE(q.exec("DELETE FROM viajes WHERE id = 't1'"));
    EXPECT_EQ(single(db, "SELECT COUNT(*) FROM gastos"), "0") << "expenses go with their trip";
}

TEST_F(LocalDatabase, SecondInitializeWhileOpenDoesNothing) {
    auto db = AppDatabase::instance().initialize();
    QSqlQuery(db).exec("UPDATE usuarios SET nombre = 'Cambiado' WHERE id = 'admin-default'");
    auto again = AppDatabase::instance().initialize();
    // The second call hands back the same connection and reseeds nothing, so the renamed
    // administrator keeps its new name, unlike after a restart.
    EXPECT_EQ(again.connectionName(), db.connectionName());
    EXPECT_EQ(single(again, "SELECT nombre FROM usuarios WHERE id = 'admin-default'"), "Cambiado");
}

TEST_F(LocalDatabase, Version1FileGetsOwnersCodesPerCompanyAndYearAndCounters) {
    writeFixture(kVersion1);
    auto db = AppDatabase::instance().initialize();
    EXPECT_EQ(single(db, "PRAGMA user_version"), "8");
    // All trips get the administrator as owner and the default status. Codes count per company and
    // year of created_at, with trips lacking a company, NULL or empty, in one local group:
    // e1-first, then a-e1 and b-e1, which share a creation time, become E1 numbers 1 to 3 in 2023
    // and e1-2024 is 1 in 2024; sin-empresa and empresa-vacia, whose created_at uses a space and
    // Z, become local 1 and 2; fecha-rara's unreadable created_at falls back to the clock's year.
    EXPECT_EQ(rows(db, "SELECT id, usuario_id, estatus, codigo FROM viajes ORDER BY id"),
              Rows({{"a-e1", "admin-default", "activo", "VIA-2023-000002"},
                    {"b-e1", "admin-default", "activo", "VIA-2023-000003"},
                    {"e1-2024", "admin-default", "activo", "VIA-2024-000001"},
                    {"e1-first", "admin-default", "activo", "VIA-2023-000001"},
                    {"e2-2023", "admin-default", "activo", "VIA-2023-000001"},
                    {"empresa-vacia", "admin-default", "activo", "VIA-2023-000002"},
                    {"fecha-rara", "admin-default", "activo", "VIA-2026-000001"},
                    {"sin-empresa", "admin-default", "activo", "VIA-2023-000001"}}));
    // Each counter holds the last number given in its company and year, with local as the company
    // of trips that have none.
    EXPECT_EQ(rows(db, "SELECT empresa_id, anio, ultimo_folio FROM folios_viajes ORDER BY empresa_id, anio"),
              Rows({{"E1", "2023", "3"},
                    {"E1", "2024", "1"},
                    {"E2", "2023", "1"},
                    {"local", "2023", "2"},
                    {"local", "2026", "1"}}));
    // A migrated file ends with the owner and status indexes and without the expense indexes a new
    // file has.
    EXPECT_EQ(column(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name"),
              Column({"idx_viajes_empresa_codigo", "idx_viajes_estatus", "idx_viajes_usuario_id"}));
    EXPECT_EQ(column(db, "SELECT id FROM usuarios ORDER BY id"), kDefaultIds);
    // sucursal is added and filled in for the default accounts.
    EXPECT_EQ(single(db, "SELECT sucursal FROM usuarios WHERE id = 'colaborador-default'"), "LEÓN");
    for (const char* c : {"origen", "destino", "cerrado_at", "motivo_reapertura"})
        EXPECT_TRUE(contains(column(db, "SELECT name FROM pragma_table_info('viajes')"), c)) << c;
    EXPECT_TRUE(contains(column(db, "SELECT name FROM pragma_table_info('usuarios')"), "empresa_estatus"));
    // The existing expense survives with its amount, and the added columns are NULL.
    EXPECT_EQ(rows(db, "SELECT id, monto, subcategoria, ruta_archivo_foto FROM gastos"),
              Rows({{"g1", "350.5", "<null>", "<null>"}}));
}

TEST_F(LocalDatabase, Version4FileContinuesAfterTheHighestCodeOfEachCompany) {
    writeFixture(kVersion4);
    auto db = AppDatabase::instance().initialize();
    EXPECT_EQ(rows(db, "SELECT id, codigo FROM viajes ORDER BY id"), Rows({{"e-2024", "VIA-2024-000001"},
                                                                           {"e-3", "VIA-2023-000003"},
                                                                           {"e-7", "VIA-2023-000007"},
                                                                           {"e-new", "VIA-2023-000008"},
                                                                           {"e-odd", "VIA-23-000099"},
                                                                           {"f-new", "VIA-2023-000011"}}));
    // Counters end at the numbers just given, so E moves from 2 to 8 and a row for the later year
    // is added.
    EXPECT_EQ(rows(db, "SELECT empresa_id, anio, ultimo_folio FROM folios_viajes ORDER BY empresa_id, anio"),
              Rows({{"E", "2023", "8"}, {"E", "2024", "1"}, {"F", "2023", "11"}}));
    // The user already in the file is kept, and the defaults are added beside it.
    EXPECT_EQ(single(db, "SELECT nombre FROM usuarios WHERE id = 'u1'"), "Ana");
    EXPECT_EQ(column(db, "SELECT id FROM usuarios WHERE id LIKE '%-default' ORDER BY id"), kDefaultIds);
    // The column exists exactly once after the version 4 steps.
    EXPECT_EQ(single(db, "SELECT COUNT(*) FROM pragma_table_info('usuarios') WHERE name = 'sucursal'"), "1");
}

// One older fixture: a name for the generated test, its statements, and the user_version they set,
// which is where the repeated steps start.
struct OlderFile {
    const char* name;
    const QStringList* statements;
    int version;
};

class RepeatedMigration : public LocalDatabase, public ::testing::WithParamInterface<OlderFile> {};

// After a normal start, every step from the fixture's version to the current one runs again
// directly through the protected _onUpgrade. The whole snapshot must stay the same, so no step may
// duplicate a column, code, counter or account, and a further start must not change it either.
TEST_P(RepeatedMigration, RunningEveryStepAgainChangesNothing) {
    writeFixture(*GetParam().statements);
    auto db = AppDatabase::instance().initialize();
    const Rows migrated = snapshot(db);
    AppDatabaseSteps::_onUpgrade(db, GetParam().version, AppDatabase::kSchemaVersion);
    EXPECT_EQ(snapshot(db), migrated);
    restart(db);
    EXPECT_EQ(snapshot(db), migrated);
}

// The last argument names each instance after its fixture, as in Version1.
INSTANTIATE_TEST_SUITE_P(Fixtures, RepeatedMigration,
                         ::testing::Values(OlderFile{"Version1", &kVersion1, 1}, OlderFile{"Version4", &kVersion4, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file marked version 9 is opened as it is: no step adds tables or columns, yet user_version is
// written back as 8.
TEST_F(LocalDatabase, NewerFileIsOpenedWithoutStepsAndMarkedVersion8) {
    writeFixture({
        "CREATE TABLE usuarios (id TEXT PRIMARY KEY NOT NULL, nombre TEXT NOT NULL, email TEXT UNIQUE NOT NULL, "
        "rol TEXT NOT NULL, pin TEXT, activo INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL, updated_at TEXT NOT "
        "NULL, "
        "apodo TEXT)",
        "CREATE TABLE viajes (id TEXT PRIMARY KEY NOT NULL, created_at TEXT)",
        "INSERT INTO viajes VALUES ('v', '2023-01-01')",
        "CREATE TABLE gastos (id TEXT PRIMARY KEY NOT NULL)",
        "PRAGMA user_version = 9",
    });
    auto db = AppDatabase::instance().initialize();
    EXPECT_EQ(single(db, "PRAGMA user_version"), "8");
    EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('viajes')"), Column({"id", "created_at"}));
    EXPECT_EQ(column(db, "SELECT name FROM pragma_table_info('gastos')"), Column({"id"}));
    EXPECT_EQ(single(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'folios_viajes'"), "0");
    // Accounts are seeded into whatever columns usuarios has, so the unknown apodo column stays
    // NULL and the columns this table lacks are left out.
    EXPECT_EQ(rows(db, "SELECT id, apodo FROM usuarios ORDER BY id"),
              Rows({{"admin-default", "<null>"}, {"colaborador-default", "<null>"}, {"contador-default", "<null>"}}))
        << "only the columns the file has are seeded";
}

TEST_F(LocalDatabase, EveryStartRestoresTheDefaultAccounts) {
    auto db = AppDatabase::instance().initialize();
    {
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec("UPDATE usuarios SET nombre = 'Otro', activo = 0, email = 'otro@x.test', rol = 'superadmin' "
                   "WHERE id = 'admin-default'"));
        ASSERT_TRUE(q.exec("DELETE FROM usuarios WHERE id = 'colaborador-default'"));
    }
    // Moving the clock makes the restart's writes visible in updated_at.
    fake.clock->current = QDateTime(QDate(2026, 7, 1), QTime(9, 30));
    restart(db);
    // The restart restores the administrator's name, active flag, address and role while keeping
    // its created_at, and it recreates the deleted account with both timestamps set to the new
    // time.
    EXPECT_EQ(rows(db, "SELECT id, nombre, activo, email, rol, created_at, updated_at FROM usuarios ORDER BY id"),
              Rows({{"admin-default", "Administrador General", "1", "admin@kovalta.local", "administrador",
                     "2026-06-15T12:00:00.000", "2026-07-01T09:30:00.000"},
                    {"colaborador-default", "Colaborador de Viajes", "1", "colaborador@kovalta.local", "colaborador",
                     "2026-07-01T09:30:00.000", "2026-07-01T09:30:00.000"},
                    {"contador-default", "Contador Corporativo", "1", "contador@kovalta.local", "contador",
                     "2026-06-15T12:00:00.000", "2026-07-01T09:30:00.000"}}));
}

TEST_F(LocalDatabase, AccountWhoseEmailIsTakenIsSkippedWithoutFailing) {
    auto db = AppDatabase::instance().initialize();
    {
        QSqlQuery q(db);
        // Another row holds the accountant's address; the administrator's is taken while it uses another.
        ASSERT_TRUE(q.exec("DELETE FROM usuarios WHERE id = 'contador-default'"));
        ASSERT_TRUE(q.exec("UPDATE usuarios SET email = 'jefe@x.test', nombre = 'Jefe' WHERE id = 'admin-default'"));
        ASSERT_TRUE(
            q.exec("INSERT INTO usuarios (id, nombre, email, rol, created_at, updated_at) VALUES "
                   "('ext-1', 'Externo', 'contador@kovalta.local', 'contador', 'c', 'u'),"
                   "('ext-2', 'Externa', 'admin@kovalta.local', 'colaborador', 'c', 'u')"));
    }
    // Restoring must not break the unique email: the accountant is not recreated because ext-1 has
    // its address, and the administrator keeps Jefe and its changed address because ext-2 holds
    // its usual one.
    restart(db);
    EXPECT_EQ(rows(db, "SELECT id, nombre, email FROM usuarios ORDER BY id"),
              Rows({{"admin-default", "Jefe", "jefe@x.test"},
                    {"colaborador-default", "Colaborador de Viajes", "colaborador@kovalta.local"},
                    {"ext-1", "Externo", "contador@kovalta.local"},
                    {"ext-2", "Externa", "admin@kovalta.local"}}));
}

TEST_F(LocalDatabase, PinsFromTheSettingsAreStoredOnlyAsSaltedHashes) {
    // The administrator's setting sits in an optional so it can be removed in the middle of the
    // test; an empty setting counts as no PIN.
    std::optional<ScopedEnv> admin(std::in_place, "KOVALTA_PIN_ADMINISTRADOR", "2468");
    ScopedEnv contador("KOVALTA_PIN_CONTADOR", "2468");
    ScopedEnv empty("KOVALTA_PIN_COLABORADOR", "");
    auto db = AppDatabase::instance().initialize();
    const QString adminHash = QString::fromStdString(single(db, "SELECT pin FROM usuarios WHERE id = 'admin-default'"));
    const QString contadorHash =
        QString::fromStdString(single(db, "SELECT pin FROM usuarios WHERE id = 'contador-default'"));
    EXPECT_TRUE(adminHash.startsWith("$argon2id$")) << adminHash.toStdString();
    EXPECT_FALSE(adminHash.contains("2468"));
    // Equal PINs give different hashes, yet both verify with pinMatches, and a wrong PIN does not.
    EXPECT_NE(adminHash, contadorHash) << "each hash has its own salt";
    EXPECT_TRUE(pinMatches(adminHash, "2468"));
    EXPECT_TRUE(pinMatches(contadorHash, "2468"));
    EXPECT_FALSE(pinMatches(adminHash, "2469"));
    EXPECT_EQ(single(db, "SELECT pin FROM usuarios WHERE id = 'colaborador-default'"), "<null>");

    // The variable is unset before the restart reads the settings again.
    admin.reset();
    restart(db);
    EXPECT_EQ(single(db, "SELECT pin FROM usuarios WHERE id = 'admin-default'"), "<null>")
        << "without the setting the account has no PIN";
}

TEST_F(LocalDatabase, FailedStepRollsBackAndLeavesTheLastCompletedVersion) {
    QStringList fixture = kVersion1;
    // Two trips of E1 with one code: the unique code index of version 5 cannot be built.
    fixture.insert(fixture.size() - 1, "ALTER TABLE viajes ADD COLUMN codigo TEXT");
    fixture.insert(fixture.size() - 1, "UPDATE viajes SET codigo = 'VIA-2023-000001' WHERE id IN ('e1-first', 'b-e1')");
    writeFixture(fixture);
    try {
        AppDatabase::instance().initialize();
        FAIL() << "a failing migration must stop the opening";
    } catch (const StateError& e) {
        // The error names the version that failed and the file's path.
        EXPECT_TRUE(e.message().contains("No se pudo migrar la base de datos local a la versión 5")) << e.what();
        EXPECT_TRUE(e.message().contains(databasePath())) << e.what();
    }
    EXPECT_FALSE(AppDatabase::instance().isOpen());
    {
        // The file is inspected through a separate connection, which is closed and removed before
        // the singleton opens it again.
        auto db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(databasePath());
        ASSERT_TRUE(db.open());
        EXPECT_EQ(single(db, "PRAGMA user_version"), "4") << "steps up to version 4 completed";
        EXPECT_EQ(single(db, "SELECT COUNT(*) FROM usuarios"), "3");
        EXPECT_EQ(single(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'folios_viajes'"), "0");
        // Step 5 left nothing behind: there is no counter table, and a-e1 still has no code.
        EXPECT_EQ(single(db, "SELECT codigo FROM viajes WHERE id = 'a-e1'"), "<null>");
        // Clearing one of the duplicate codes mends the file.
        QSqlQuery(db).exec("UPDATE viajes SET codigo = NULL WHERE id = 'b-e1'");
        db.close();
    }
    QSqlDatabase::removeDatabase("inspect");
    auto db = AppDatabase::instance().initialize();
    // The next start resumes at step 5: e1-first keeps its manual code and the other E1 trips of
    // that year follow it.
    EXPECT_EQ(rows(db, "SELECT id, codigo FROM viajes WHERE empresa_id = 'E1' ORDER BY codigo"),
              Rows({{"e1-first", "VIA-2023-000001"},
                    {"a-e1", "VIA-2023-000002"},
                    {"b-e1", "VIA-2023-000003"},
                    {"e1-2024", "VIA-2024-000001"}}))
        << "once the file is mended the next start resumes";
}

// arrange breaks the fake platform before opening; message is a substring the error's text must
// contain.
struct OpenFailure {
    const char* name;
    std::function<void(FakePlatform&)> arrange;
    const char* message;
};

class UnopenableDatabase : public LocalDatabase, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(UnopenableDatabase, FailsWithTheReasonAndLosesNothing) {
    GetParam().arrange(fake);
    // Any existing file is read first, so the failure can be shown not to change it.
    QByteArray before;
    if (QFileInfo(databasePath()).isFile()) {
        QFile f(databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }
    try {
        AppDatabase::instance().initialize();
        FAIL() << "expected a failure";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.toString().contains(GetParam().message)) << e.toString().toStdString();
    }
    EXPECT_FALSE(AppDatabase::instance().isOpen());
    // Only checked when a non-empty file existed before.
    if (!before.isEmpty()) {
        QFile f(databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

// The cases fail at successive stages: creating the documents folder, creating the program's
// folder where a plain file has that name, opening a database path that is a folder, and reading
// the version of a file filled with bytes that are not a database.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnopenableDatabase,
    ::testing::Values(OpenFailure{"NoDocumentsFolder", [](FakePlatform& p) { p.folders->fail = true; },
                                  "FileSystemException: No se pudo crear la carpeta de documentos"},
                      OpenFailure{"FolderTakenByAFile",
                                  [](FakePlatform& p) { writeTestFile(p.folders->documents + "/Kovalta", "x"); },
                                  "No se pudo crear la carpeta de la base de datos local"},
                      OpenFailure{"DatabaseIsAFolder",
                                  [](FakePlatform& p) { QDir().mkpath(p.folders->documents + "/Kovalta/kovalta.db"); },
                                  "No se pudo abrir la base de datos local"},
                      OpenFailure{"NotADatabase",
                                  [](FakePlatform& p) {
                                      writeTestFile(p.folders->documents + "/Kovalta/kovalta.db",
                                                    QByteArray(4096, 'k'));
                                  },
                                  "Bad state: No se pudo leer la versión de la base de datos local"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
