/*
 * Validates user records and converts them between server JSON, the session's stored JSON copy and
 * server write bodies through one shared field table. fromJson, fromMap and copyWith all end in
 * create. So each of them throws ArgumentError when id, nombre or email is blank. The table is
 * built on first use and shared by both readers and by toMap.
 */
#include "records/user.h"

#include "core/common/errors.h"
#include "core/common/field_table.h"
#include "core/common/json_fields.h"

namespace kovalta {

// Blank means empty after trimming, so an email of only spaces is refused. The checks run id,
// nombre, email in that order, and the first failure throws.
User User::create(UserFields f) {
    if (f.id.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("El ID de usuario no puede estar vacío."));
    if (f.nombre.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("El nombre del usuario no puede estar vacío."));
    if (f.email.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("El correo electrónico no puede estar vacío."));
    return User(std::move(f));
}

const fields::FieldTable<UserFields>& User::fieldTable() {
    using namespace fields;
    using F = UserFields;
    // Built once, on the first call. password has cache and body keys but no server key, so
    // fromServer never fills it. The contact name is read from either of two server names but
    // written as contacto_emergencia. Entries without .body are left out of server write bodies:
    // activo, the company name, RFC and status, and the timestamps.
    static const FieldTable<F> table{
        text(&F::id, {.server = {"id"}, .cache = {"id"}}),
        text(&F::nombre, {.server = {"nombre"}, .cache = {"nombre"}, .body = "nombre"}),
        text(&F::email, {.server = {"email"}, .cache = {"email"}, .body = "email"}),
        choice(&F::rol, {.server = {"rol"}, .cache = {"rol"}, .body = "rol"}),
        // "pin" is where older copies kept it.
        secret(&F::password, {.cache = {"password", "pin"}, .body = "password"}),
        // Only an update sets it; the users repository adds it to that body.
        trueOrOne(&F::activo, {.server = {"activo"}, .cache = {"activo"}}),
        optionalText(&F::rfc, {.server = {"rfc"}, .cache = {"rfc"}, .body = "rfc"}),
        optionalText(&F::curp, {.server = {"curp"}, .cache = {"curp"}, .body = "curp"}),
        optionalText(&F::telefono, {.server = {"telefono"}, .cache = {"telefono"}, .body = "telefono"}),
        optionalText(&F::whatsapp, {.server = {"whatsapp"}, .cache = {"whatsapp"}, .body = "whatsapp"}),
        optionalText(&F::domicilio, {.server = {"domicilio"}, .cache = {"domicilio"}, .body = "domicilio"}),
        optionalText(&F::puesto, {.server = {"puesto"}, .cache = {"puesto"}, .body = "puesto"}),
        optionalText(&F::departamento, {.server = {"departamento"}, .cache = {"departamento"}, .body = "departamento"}),
        optionalText(&F::sucursal, {.server = {"sucursal"}, .cache = {"sucursal"}, .body = "sucursal"}),
        optionalText(&F::contactoEmergenciaNombre, {.server = {"contacto_emergencia", "contacto_emergencia_nombre"},
                                                    .cache = {"contactoEmergenciaNombre"},
                                                    .body = "contacto_emergencia"}),
        optionalText(&F::contactoEmergenciaTelefono, {.server = {"contacto_emergencia_telefono"},
                                                      .cache = {"contactoEmergenciaTelefono"},
                                                      .body = "contacto_emergencia_telefono"}),
        // Older stored copies used the server's names for the company.
        optionalText(&F::empresaId,
                     {.server = {"empresa_id"}, .cache = {"empresaId", "empresa_id"}, .body = "empresa_id"}),
        optionalText(&F::empresaNombre, {.server = {"empresa_nombre"}, .cache = {"empresaNombre", "empresa_nombre"}}),
        optionalText(&F::empresaRfc, {.server = {"empresa_rfc"}, .cache = {"empresaRfc", "empresa_rfc"}}),
        optionalText(&F::empresaEstatus,
                     {.server = {"empresa_estatus"}, .cache = {"empresaEstatus", "empresa_estatus"}}),
        date(&F::createdAt, {.server = {"created_at"}, .cache = {"createdAt"}}),
        date(&F::updatedAt, {.server = {"updated_at"}, .cache = {"updatedAt"}}),
    };
    return table;
}

// Any FormatError from the table read surfaces before create runs its checks.
User User::fromJson(const QJsonObject& json) { return create(fieldTable().fromServer(json)); }

User User::fromMap(const QJsonObject& map) { return create(fieldTable().fromCache(map)); }

QJsonObject User::toMap() const { return fieldTable().toCache(_f); }

User User::copyWith(std::optional<bool> activo, std::optional<QDateTime> updatedAt) const {
    UserFields f = _f;
    // Only activo and updatedAt can change. Every other field, password included, is copied
    // unchanged before create checks the record again.
    if (activo) f.activo = *activo;
    if (updatedAt) f.updatedAt = *updatedAt;
    return create(std::move(f));
}

QString User::toString() const {
    // password, rfc, curp and the contact fields are left out. Absent optional values go through
    // json::textOrNull, and activo prints as true or false.
    return QStringLiteral(
               "User(id: %1, nombre: %2, email: %3, rol: %4, puesto: %5, sucursal: %6, empresa: %7, activo: %8)")
        .arg(_f.id, _f.nombre, _f.email, _f.rol.name(), json::textOrNull(_f.puesto), json::textOrNull(_f.sucursal),
             json::textOrNull(_f.empresaNombre), _f.activo ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace kovalta
