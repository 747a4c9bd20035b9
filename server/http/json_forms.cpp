/*
 * Writes each record in the JSON form clients read. Every overload opens and closes its own object
 * on the given writer and touches nothing else, so the objects can be placed inside an array or
 * another object, as jsonListOf and the expense UUID look-up do. The keys are Spanish names that
 * clients parse: renaming one, or changing the order inside the sat object, changes what they
 * receive, while a nested object must be closed before its parent.
 */
#include "http/json_forms.h"

namespace kovalta::server {

// Optional fields are written even when empty; how an empty one appears is up to JsonWriter's
// field overloads.
void write(JsonWriter& json, const UserRecord& u) {
    json.beginObject()
        .field("id", u.id)
        .field("nombre", u.nombre)
        .field("email", u.email)
        .field("rol", roleName(u.rol))
        .field("activo", u.activo);
    // Each column name is paired with the profile value at the same index, so profile must hold at
    // least as many entries as kUserProfileColumns, in the same order.
    for (size_t i = 0; i < kUserProfileColumns.size(); ++i) json.field(kUserProfileColumns[i], u.profile[i]);
    // The client reads the emergency contact's name under this shorter key first.
    json.field("contacto_emergencia", u.profile[kEmergencyNameIndex])
        .field("empresa_id", u.empresaId)
        .field("empresa_nombre", u.empresaNombre)
        .field("empresa_rfc", u.empresaRfc)
        .field("empresa_estatus", u.empresaEstatus)
        .field("created_at", u.createdAt)
        .field("updated_at", u.updatedAt)
        .endObject();
}

// usuarios_activos is written as the record carries it; nothing is counted here.
void write(JsonWriter& json, const CompanyRecord& c) {
    json.beginObject()
        .field("id", c.id)
        .field("nombre", c.nombre)
        .field("rfc", c.rfc)
        .field("telefono", c.telefono)
        .field("email_contacto", c.emailContacto)
        .field("estatus", c.estatus)
        .field("usuarios_activos", c.usuariosActivos)
        .field("created_at", c.createdAt)
        .field("updated_at", c.updatedAt)
        .endObject();
}

// The trip's status fields estatus, cerrado_at and motivo_reapertura are sent as stored, with no
// derived open or closed flag.
void write(JsonWriter& json, const TripRecord& t) {
    json.beginObject()
        .field("id", t.id)
        .field("nombre", t.nombre)
        .field("presupuesto_asignado", t.presupuestoAsignado)
        .field("fecha_inicio", t.fechaInicio)
        .field("fecha_fin", t.fechaFin)
        .field("notas", t.notas)
        .field("usuario_id", t.usuarioId)
        .field("estatus", t.estatus)
        .field("cerrado_at", t.cerradoAt)
        .field("motivo_reapertura", t.motivoReapertura)
        .field("empresa_id", t.empresaId)
        .field("codigo", t.codigo)
        .field("origen", t.origen)
        .field("destino", t.destino)
        .field("ambito", t.ambito)
        .field("dentro_50km", t.dentro50km)
        .field("cfdi_cancelados", t.cfdiCancelados)
        .field("created_at", t.createdAt)
        .field("updated_at", t.updatedAt)
        .endObject();
}

// The SAT check is a nested object opened after key("sat"); the first endObject closes it and the
// second closes the expense, so dropping either leaves the output unbalanced.
void write(JsonWriter& json, const ExpenseRecord& e) {
    // The fiscal UUID goes out under both uuid_factura and uuid_cfdi, matching readExpense, which
    // takes whichever of the two the body has.
    json.beginObject()
        .field("id", e.id)
        .field("viaje_id", e.viajeId)
        .field("monto", e.monto)
        .field("fecha", e.fecha)
        .field("proveedor", e.proveedor)
        .field("categoria", e.categoria)
        .field("subcategoria", e.subcategoria)
        .field("descripcion", e.descripcion)
        .field("ruta_archivo_pdf", e.rutaArchivoPdf)
        .field("ruta_archivo_xml", e.rutaArchivoXml)
        .field("ruta_archivo_foto", e.rutaArchivoFoto)
        // Clients read the fiscal UUID under either name.
        .field("uuid_factura", e.uuidFactura)
        .field("uuid_cfdi", e.uuidFactura)
        .field("forma_pago", e.formaPago)
        .field("created_at", e.createdAt)
        .field("updated_at", e.updatedAt)
        .key("sat")
        .beginObject()
        .field("estado", e.sat.estado)
        .field("codigo_estatus", e.sat.codigoEstatus)
        .field("es_cancelable", e.sat.esCancelable)
        .field("estatus_cancelacion", e.sat.estatusCancelacion)
        .field("validacion_efos", e.sat.validacionEfos)
        .field("verificado_en", e.sat.verificadoEn)
        .endObject()
        .endObject();
}

}  // namespace kovalta::server
