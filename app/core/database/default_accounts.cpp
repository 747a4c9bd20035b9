/*
 * Builds the seed rows for three demonstration user accounts and writes them into the usuarios
 * table. Each row is a list of column/value pairs, and its PIN comes from a per-role environment
 * variable and is stored as a libsodium Argon2id hash, cached for the life of the process.
 * seedDefaultUsers first inserts each row if it is absent, then overwrites every column except id
 * and created_at. Both statements use only the columns the table really has. hashPin and
 * pinMatches are the pair that writes and checks the stored hashes.
 */
#include "core/database/default_accounts.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/database/app_database.h"
#include "core/database/sql_executor.h"
#include "core/platform/platform.h"

#include <QHash>

#include <sodium.h>

namespace kovalta {

namespace {

// One seed account as UTF-8 literals; defaultAccountRecords writes telefono into both the telefono
// and whatsapp columns.
struct DefaultAccount {
    const char* id;
    const char* nombre;
    const char* email;
    const char* rol;
    const char* rfc;
    const char* curp;
    const char* telefono;
    const char* domicilio;
    const char* puesto;
    const char* departamento;
    const char* sucursal;
    const char* contactoNombre;
    const char* contactoTelefono;
};

// Demonstration data only: a local mail domain, placeholder tax ids and 555
// phone numbers that reach nobody.
const DefaultAccount kAccounts[] = {
    {"admin-default", "Administrador General", "admin@kovalta.local", "administrador", "DEMO800101AA1",
     "DEMO800101HGTXXX01", "4775550101", "Av. Demostración 100, Centro, San Esteban, Gto.",
     "Director de Administración", "Dirección General", "SAN ESTEBAN", "Contacto de Prueba Uno", "4775550191"},
    {"contador-default", "Contador Corporativo", "contador@kovalta.local", "contador", "DEMO800202BB2",
     "DEMO800202MGTXXX02", "4775550102", "Calle Ejemplo 200, Centro, San Esteban, Gto.", "Contador General",
     "Finanzas y Contabilidad", "SAN ESTEBAN", "Contacto de Prueba Dos", "4775550192"},
    {"colaborador-default", "Colaborador de Viajes", "colaborador@kovalta.local", "colaborador", "DEMO800303CC3",
     "DEMO800303HGTXXX03", "4775550103", "Calle Muestra 300, Centro, León, Gto.", "Ing. Soporte Técnico",
     "Ventas y Operaciones", "LEÓN", "Contacto de Prueba Tres", "4775550193"},
};

// Decoding as UTF-8 keeps accented literals such as "LEÓN" intact.
QVariant text(const char* value) { return QString::fromUtf8(value); }

// Hashing is slow on purpose; creating or migrating a file seeds twice in one
// start, so each PIN is hashed once per process.
QVariant pinFor(const QString& role) {
    // The PIN is cached beside its hash, so changing the environment value within one process
    // forces a new hash instead of reusing a stale one.
    static QHash<QString, QPair<QString, QString>> hashedByRole;  // role -> (PIN, hash)
    const QString pin = qEnvironmentVariable(pinSettingFor(role).toUtf8().constData());
    // A null QString-typed value, so the pin column receives NULL rather than a hash of an empty
    // string.
    if (pin.isEmpty()) return QVariant(QMetaType(QMetaType::QString));
    auto it = hashedByRole.constFind(role);
    // A salted hash differs on every call, so reusing the cached one also keeps the stored value
    // identical across both seeds in one start.
    if (it == hashedByRole.constEnd() || it->first != pin) it = hashedByRole.insert(role, {pin, hashPin(pin)});
    return it->second;
}

}  // namespace

// The role is upper-cased, so "contador" gives KOVALTA_PIN_CONTADOR.
QString pinSettingFor(const QString& role) { return QStringLiteral("KOVALTA_PIN_") + role.toUpper(); }

QString hashPin(const QString& pin) {
    // sodium_init returns 0 on first success and 1 when already initialised, so only a negative
    // result is a failure and calling it on every hash is harmless.
    if (sodium_init() < 0) throw StateError(QStringLiteral("No se pudo iniciar libsodium para proteger el PIN"));
    const QByteArray bytes = pin.toUtf8();
    // crypto_pwhash_argon2id_STRBYTES is the size of the longest encoded string, including its
    // terminating NUL.
    char hash[crypto_pwhash_argon2id_STRBYTES];
    // Argon2id with 19 MiB and two passes: the common minimum for stored
    // secrets, cheap enough to run at every start.
    if (crypto_pwhash_argon2id_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()), 2,
                                   19u * 1024u * 1024u) != 0)
        throw StateError(QStringLiteral("No hubo memoria suficiente para proteger el PIN"));
    // The encoded hash is plain ASCII, so the Latin-1 conversion loses nothing; pinMatches
    // reverses it with toLatin1.
    return QString::fromLatin1(hash);
}

// The cost and salt are read back from the stored string, so hashes made with other parameters
// still verify; a malformed hash or a libsodium start failure gives false.
bool pinMatches(const QString& storedHash, const QString& pin) {
    if (sodium_init() < 0) return false;
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray bytes = pin.toUtf8();
    return crypto_pwhash_argon2id_str_verify(hash.constData(), bytes.constData(),
                                             static_cast<unsigned long long>(bytes.size())) == 0;
}

// Rows follow kAccounts order, and created_at and updated_at both receive the same timestamp.
QList<AccountRecord> defaultAccountRecords(const QString& timestamp) {
    QList<AccountRecord> records;
    for (const auto& a : kAccounts) {
        // pinFor can put a typed null in the pin column, which seedDefaultUsers binds as NULL.
        records << AccountRecord{
            {QStringLiteral("id"), text(a.id)},
            {QStringLiteral("nombre"), text(a.nombre)},
            {QStringLiteral("email"), text(a.email)},
            {QStringLiteral("rol"), text(a.rol)},
            {QStringLiteral("pin"), pinFor(QString::fromUtf8(a.rol))},
            {QStringLiteral("activo"), 1},
            {QStringLiteral("rfc"), text(a.rfc)},
            {QStringLiteral("curp"), text(a.curp)},
            {QStringLiteral("telefono"), text(a.telefono)},
            {QStringLiteral("whatsapp"), text(a.telefono)},
            {QStringLiteral("domicilio"), text(a.domicilio)},
            {QStringLiteral("puesto"), text(a.puesto)},
            {QStringLiteral("departamento"), text(a.departamento)},
            {QStringLiteral("sucursal"), text(a.sucursal)},
            {QStringLiteral("contacto_emergencia_nombre"), text(a.contactoNombre)},
            {QStringLiteral("contacto_emergencia_telefono"), text(a.contactoTelefono)},
            {QStringLiteral("created_at"), timestamp},
            {QStringLiteral("updated_at"), timestamp},
        };
    }
    return records;
}

// Each start restores the accounts to their seed values and keeps their
// creation time; an account whose e-mail another row already uses is skipped.
void AppDatabase::seedDefaultUsers(QSqlDatabase& executor) {
    // The purpose text becomes part of any StateError this executor throws.
    SqlExecutor sql(executor, QStringLiteral("guardar las cuentas predeterminadas en la base de datos local"));
    const QString timestamp = toIso8601(platform::now());
    const auto records = defaultAccountRecords(timestamp);
    // Reading the live column list lets seeding run against an older schema, since pairs for
    // columns the table lacks are dropped; a missing table gives an empty list.
    const QStringList columns = sql.columns(QStringLiteral("usuarios"));

    for (const auto& record : records) {
        QStringList names;
        QVariantList values;
        QVariant id;
        QStringList assignments;
        QVariantList updateValues;
        for (const auto& [column, value] : record) {
            if (!columns.contains(column)) continue;
            names << column;
            values << value;
            // id is kept for the WHERE clause, and created_at is left out of SET so an existing
            // account keeps its creation time.
            if (column == u"id") {
                id = value;
            } else if (column != u"created_at") {
                assignments << column + QStringLiteral(" = ?");
                updateValues << value;
            }
        }
        // Happens only when the table has none of the record's columns, for example when it does
        // not exist.
        if (names.isEmpty()) continue;
        // With three columns this becomes "(id, nombre, email) VALUES (?, ?, ?)"; a row whose id
        // or unique column already exists is left untouched.
        sql.exec(QStringLiteral("INSERT OR IGNORE INTO usuarios (%1) VALUES (%2)")
                     .arg(names.join(QStringLiteral(", ")),
                          QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                 values);
        // An update needs both an id to match and at least one other column to set.
        if (assignments.isEmpty() || !id.isValid()) continue;
        // updateValues << id appends the id last, matching the final placeholder in WHERE id = ?.
        sql.exec(
            QStringLiteral("UPDATE OR IGNORE usuarios SET %1 WHERE id = ?").arg(assignments.join(QStringLiteral(", "))),
            updateValues << id);
    }
}

}  // namespace kovalta
