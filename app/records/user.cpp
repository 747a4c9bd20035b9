#include "records/user.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/json_fields.h"

namespace kovalta {

namespace {

// "activo" is true only for true or the number 1; anything else, absence included, is false.
bool activeFlag(const QJsonValue& value) {
    if (value.isBool()) return value.toBool();
    return value.isDouble() && value.toDouble() == 1.0;
}


}  // namespace

User User::create(UserFields f) {
    if (f.id.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("El ID de usuario no puede estar vacío."));
    if (f.nombre.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("El nombre del usuario no puede estar vacío."));
    if (f.email.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("El correo electrónico no puede estar vacío."));
    return User(std::move(f));
}

User User::fromJson(const QJsonObject& j) {
    using namespace json;
    UserFields f;
    f.id = requiredText(j, QStringLiteral("id"));
    f.nombre = requiredText(j, QStringLiteral("nombre"));
    f.email = requiredText(j, QStringLiteral("email"));
    f.rol = UserRole::fromString(optionalText(j, QStringLiteral("rol")));
    f.activo = activeFlag(j.value(QStringLiteral("activo")));
    f.rfc = optionalText(j, QStringLiteral("rfc"));
    f.curp = optionalText(j, QStringLiteral("curp"));
    f.telefono = optionalText(j, QStringLiteral("telefono"));
    f.whatsapp = optionalText(j, QStringLiteral("whatsapp"));
    f.domicilio = optionalText(j, QStringLiteral("domicilio"));
    f.puesto = optionalText(j, QStringLiteral("puesto"));
    f.departamento = optionalText(j, QStringLiteral("departamento"));
    f.sucursal = optionalText(j, QStringLiteral("sucursal"));
    f.contactoEmergenciaNombre =
        optionalText(j, {QStringLiteral("contacto_emergencia"), QStringLiteral("contacto_emergencia_nombre")});
    f.contactoEmergenciaTelefono = optionalText(j, QStringLiteral("contacto_emergencia_telefono"));
    f.empresaId = optionalText(j, QStringLiteral("empresa_id"));
    f.empresaNombre = optionalText(j, QStringLiteral("empresa_nombre"));
    f.empresaRfc = optionalText(j, QStringLiteral("empresa_rfc"));
    f.empresaEstatus = optionalText(j, QStringLiteral("empresa_estatus"));
    f.createdAt = requiredDate(j, QStringLiteral("created_at"));
    f.updatedAt = requiredDate(j, QStringLiteral("updated_at"));
    return create(std::move(f));
}

User User::fromMap(const QJsonObject& m) {
    using namespace json;
    UserFields f;
    f.id = requiredText(m, QStringLiteral("id"));
    f.nombre = requiredText(m, QStringLiteral("nombre"));
    f.email = requiredText(m, QStringLiteral("email"));
    f.rol = UserRole::fromString(optionalText(m, QStringLiteral("rol")));
    f.password = optionalText(m, {QStringLiteral("password"), QStringLiteral("pin")});
    f.activo = activeFlag(m.value(QStringLiteral("activo")));
    f.rfc = optionalText(m, QStringLiteral("rfc"));
    f.curp = optionalText(m, QStringLiteral("curp"));
    f.telefono = optionalText(m, QStringLiteral("telefono"));
    f.whatsapp = optionalText(m, QStringLiteral("whatsapp"));
    f.domicilio = optionalText(m, QStringLiteral("domicilio"));
    f.puesto = optionalText(m, QStringLiteral("puesto"));
    f.departamento = optionalText(m, QStringLiteral("departamento"));
    f.sucursal = optionalText(m, QStringLiteral("sucursal"));
    f.contactoEmergenciaNombre = optionalText(m, QStringLiteral("contactoEmergenciaNombre"));
    f.contactoEmergenciaTelefono = optionalText(m, QStringLiteral("contactoEmergenciaTelefono"));
    f.empresaId = optionalText(m, {QStringLiteral("empresaId"), QStringLiteral("empresa_id")});
    f.empresaNombre = optionalText(m, {QStringLiteral("empresaNombre"), QStringLiteral("empresa_nombre")});
    f.empresaRfc = optionalText(m, {QStringLiteral("empresaRfc"), QStringLiteral("empresa_rfc")});
    f.empresaEstatus = optionalText(m, {QStringLiteral("empresaEstatus"), QStringLiteral("empresa_estatus")});
    f.createdAt = requiredDate(m, QStringLiteral("createdAt"));
    f.updatedAt = requiredDate(m, QStringLiteral("updatedAt"));
    return create(std::move(f));
}

QJsonObject User::toMap() const {
    using json::nullable;
    return QJsonObject{
        {QStringLiteral("id"), _f.id},
        {QStringLiteral("nombre"), _f.nombre},
        {QStringLiteral("email"), _f.email},
        {QStringLiteral("rol"), _f.rol.name()},
        {QStringLiteral("password"), QJsonValue::Null},
        {QStringLiteral("pin"), QJsonValue::Null},
        {QStringLiteral("activo"), _f.activo},
        {QStringLiteral("rfc"), nullable(_f.rfc)},
        {QStringLiteral("curp"), nullable(_f.curp)},
        {QStringLiteral("telefono"), nullable(_f.telefono)},
        {QStringLiteral("whatsapp"), nullable(_f.whatsapp)},
        {QStringLiteral("domicilio"), nullable(_f.domicilio)},
        {QStringLiteral("puesto"), nullable(_f.puesto)},
        {QStringLiteral("departamento"), nullable(_f.departamento)},
        {QStringLiteral("sucursal"), nullable(_f.sucursal)},
        {QStringLiteral("contactoEmergenciaNombre"), nullable(_f.contactoEmergenciaNombre)},
        {QStringLiteral("contactoEmergenciaTelefono"), nullable(_f.contactoEmergenciaTelefono)},
        {QStringLiteral("empresaId"), nullable(_f.empresaId)},
        {QStringLiteral("empresaNombre"), nullable(_f.empresaNombre)},
        {QStringLiteral("empresaRfc"), nullable(_f.empresaRfc)},
        {QStringLiteral("empresaEstatus"), nullable(_f.empresaEstatus)},
        {QStringLiteral("createdAt"), toIso8601(_f.createdAt)},
        {QStringLiteral("updatedAt"), toIso8601(_f.updatedAt)},
    };
}

User User::copyWith(std::optional<bool> activo, std::optional<QDateTime> updatedAt) const {
    UserFields f = _f;
    if (activo) f.activo = *activo;
    if (updatedAt) f.updatedAt = *updatedAt;
    return create(std::move(f));
}

QString User::toString() const {
    return QStringLiteral("User(id: %1, nombre: %2, email: %3, rol: %4, puesto: %5, sucursal: %6, empresa: %7, activo: %8)")
        .arg(_f.id, _f.nombre, _f.email, _f.rol.name(), json::textOrNull(_f.puesto), json::textOrNull(_f.sucursal),
             json::textOrNull(_f.empresaNombre), _f.activo ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace kovalta
