#include "http/json_forms.h"

namespace kovalta::server {

QJsonValue jsonText(const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

QJsonObject userJson(const UserRecord& u) {
    QJsonObject json{
        {QStringLiteral("id"), u.id},
        {QStringLiteral("nombre"), u.nombre},
        {QStringLiteral("email"), u.email},
        {QStringLiteral("rol"), roleName(u.rol)},
        {QStringLiteral("activo"), u.activo},
        {QStringLiteral("empresa_id"), jsonText(u.empresaId)},
        {QStringLiteral("empresa_nombre"), jsonText(u.empresaNombre)},
        {QStringLiteral("empresa_rfc"), jsonText(u.empresaRfc)},
        {QStringLiteral("empresa_estatus"), jsonText(u.empresaEstatus)},
        {QStringLiteral("created_at"), u.createdAt},
        {QStringLiteral("updated_at"), u.updatedAt},
    };
    for (size_t i = 0; i < kUserProfileColumns.size(); ++i)
        json.insert(QLatin1String(kUserProfileColumns[i]), jsonText(u.profile[i]));
    // The client reads the emergency contact's name under this shorter key first.
    json.insert(QStringLiteral("contacto_emergencia"), json.value(QStringLiteral("contacto_emergencia_nombre")));
    return json;
}

QJsonObject companyJson(const CompanyRecord& c) {
    return QJsonObject{
        {QStringLiteral("id"), c.id},
        {QStringLiteral("nombre"), c.nombre},
        {QStringLiteral("rfc"), c.rfc},
        {QStringLiteral("telefono"), jsonText(c.telefono)},
        {QStringLiteral("email_contacto"), jsonText(c.emailContacto)},
        {QStringLiteral("estatus"), c.estatus},
        {QStringLiteral("usuarios_activos"), c.usuariosActivos},
        {QStringLiteral("created_at"), c.createdAt},
        {QStringLiteral("updated_at"), c.updatedAt},
    };
}

}  // namespace kovalta::server
