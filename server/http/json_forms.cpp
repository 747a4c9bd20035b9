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

QJsonObject tripJson(const TripRecord& t) {
    return QJsonObject{
        {QStringLiteral("id"), t.id},
        {QStringLiteral("nombre"), t.nombre},
        {QStringLiteral("presupuesto_asignado"), t.presupuestoAsignado},
        {QStringLiteral("fecha_inicio"), t.fechaInicio},
        {QStringLiteral("fecha_fin"), t.fechaFin},
        {QStringLiteral("notas"), jsonText(t.notas)},
        {QStringLiteral("usuario_id"), t.usuarioId},
        {QStringLiteral("estatus"), t.estatus},
        {QStringLiteral("cerrado_at"), jsonText(t.cerradoAt)},
        {QStringLiteral("motivo_reapertura"), jsonText(t.motivoReapertura)},
        {QStringLiteral("empresa_id"), jsonText(t.empresaId)},
        {QStringLiteral("codigo"), t.codigo},
        {QStringLiteral("origen"), jsonText(t.origen)},
        {QStringLiteral("destino"), jsonText(t.destino)},
        {QStringLiteral("created_at"), t.createdAt},
        {QStringLiteral("updated_at"), t.updatedAt},
    };
}

QJsonObject expenseJson(const ExpenseRecord& e) {
    return QJsonObject{
        {QStringLiteral("id"), e.id},
        {QStringLiteral("viaje_id"), e.viajeId},
        {QStringLiteral("monto"), e.monto},
        {QStringLiteral("fecha"), e.fecha},
        {QStringLiteral("proveedor"), e.proveedor},
        {QStringLiteral("categoria"), e.categoria},
        {QStringLiteral("subcategoria"), jsonText(e.subcategoria)},
        {QStringLiteral("descripcion"), jsonText(e.descripcion)},
        {QStringLiteral("ruta_archivo_pdf"), jsonText(e.rutaArchivoPdf)},
        {QStringLiteral("ruta_archivo_xml"), jsonText(e.rutaArchivoXml)},
        {QStringLiteral("ruta_archivo_foto"), jsonText(e.rutaArchivoFoto)},
        // Older clients read the fiscal UUID under either name.
        {QStringLiteral("uuid_factura"), jsonText(e.uuidFactura)},
        {QStringLiteral("uuid_cfdi"), jsonText(e.uuidFactura)},
        {QStringLiteral("created_at"), e.createdAt},
        {QStringLiteral("updated_at"), e.updatedAt},
    };
}

}  // namespace kovalta::server
