/*
 * Builds, converts and changes expense records. Every path into an Expense (fromJson, fromMap and
 * copyWith) ends in create, so server data, cached data and edits all pass the same checks. One
 * static field table holds each field's server, cache and write keys, which keeps fromJson,
 * fromMap and toMap in step. The receipt helpers treat a path made only of blanks as absent.
 */
#include "records/expense.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/field_table.h"
#include "core/common/json_fields.h"

namespace kovalta {

namespace {

// A present but blank path such as "  " counts as no receipt.
bool isFilled(const std::optional<QString>& path) { return path && !path->trimmed().isEmpty(); }

// Receipt paths need a separate clear flag because an absent given value cannot express removal;
// it only means no change.
std::optional<QString> changedPath(const std::optional<QString>& current, const std::optional<QString>& given,
                                   bool clear) {
    if (clear) return std::nullopt;
    return given ? given : current;
}

}  // namespace

Expense Expense::create(ExpenseFields f) {
    if (f.viajeId.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("El gasto debe estar vinculado a un viaje válido."));
    // Written as !(monto > 0) so that NaN is refused as well as zero and negatives.
    if (!(f.monto > 0)) throw ArgumentError(QStringLiteral("El importe del gasto debe ser mayor que cero."));
    if (f.proveedor.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("El proveedor o emisor no puede estar vacío."));
    if (f.categoria.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("La categoría del gasto no puede estar vacía."));
    return Expense(std::move(f));
}

const fields::FieldTable<ExpenseFields>& Expense::fieldTable() {
    using namespace fields;
    using F = ExpenseFields;
    // Built on the first call and then shared by every conversion; C++ runs that construction once
    // even with concurrent callers.
    static const FieldTable<F> table{
        text(&F::id, {.server = {"id"}, .cache = {"id"}}),
        // A write names the trip in its address.
        text(&F::viajeId, {.server = {"viaje_id"}, .cache = {"viajeId"}}),
        number(&F::monto, {.server = {"monto"}, .cache = {"monto"}, .body = "monto"}),
        date(&F::fecha, {.server = {"fecha"}, .cache = {"fecha"}, .body = "fecha"}),
        text(&F::proveedor, {.server = {"proveedor"}, .cache = {"proveedor"}, .body = "proveedor"}),
        text(&F::categoria, {.server = {"categoria"}, .cache = {"categoria"}, .body = "categoria"}),
        optionalText(&F::subcategoria, {.server = {"subcategoria"}, .cache = {"subcategoria"}, .body = "subcategoria"}),
        optionalText(&F::descripcion, {.server = {"descripcion"}, .cache = {"descripcion"}, .body = "descripcion"}),
        optionalText(&F::rutaArchivoPdf,
                     {.server = {"ruta_archivo_pdf"}, .cache = {"rutaArchivoPdf"}, .body = "ruta_archivo_pdf"}),
        optionalText(&F::rutaArchivoXml,
                     {.server = {"ruta_archivo_xml"}, .cache = {"rutaArchivoXml"}, .body = "ruta_archivo_xml"}),
        optionalText(&F::rutaArchivoFoto,
                     {.server = {"ruta_archivo_foto"}, .cache = {"rutaArchivoFoto"}, .body = "ruta_archivo_foto"}),
        // Older servers answer with "uuid_cfdi", the name writes still use.
        optionalText(&F::uuidFactura,
                     {.server = {"uuid_factura", "uuid_cfdi"}, .cache = {"uuidFactura"}, .body = "uuid_cfdi"}),
        choice(&F::formaPago, {.server = {"forma_pago"}, .cache = {"formaPago"}, .body = "forma_pago"}),
        date(&F::createdAt, {.server = {"created_at"}, .cache = {"createdAt"}}),
        date(&F::updatedAt, {.server = {"updated_at"}, .cache = {"updatedAt"}}),
        flag(&F::isPendingSync, {.server = {"is_pending_sync"}, .cache = {"isPendingSync"}}),
        // Only the server sets it: a write never carries it.
        nested(&F::sat, {.server = {"sat"}, .cache = {"sat"}}),
    };
    return table;
}

// Server data goes through create, so a server record with a blank proveedor throws ArgumentError
// instead of loading.
Expense Expense::fromJson(const QJsonObject& json) { return create(fieldTable().fromServer(json)); }

Expense Expense::fromMap(const QJsonObject& map) { return create(fieldTable().fromCache(map)); }

QJsonObject Expense::toMap() const { return fieldTable().toCache(_f); }

Expense Expense::copyWith(const ExpenseChanges& c) const {
    ExpenseFields f = _f;
    if (c.monto) f.monto = *c.monto;
    if (c.fecha) f.fecha = *c.fecha;
    if (c.proveedor) f.proveedor = *c.proveedor;
    if (c.categoria) f.categoria = *c.categoria;
    // Unlike monto above, these lines assign the optional itself; it is always engaged here, so a
    // change can set subcategoria or descripcion but never empty them.
    if (c.subcategoria) f.subcategoria = c.subcategoria;
    if (c.descripcion) f.descripcion = c.descripcion;
    f.rutaArchivoPdf = changedPath(_f.rutaArchivoPdf, c.rutaArchivoPdf, c.clearRutaArchivoPdf);
    f.rutaArchivoXml = changedPath(_f.rutaArchivoXml, c.rutaArchivoXml, c.clearRutaArchivoXml);
    f.rutaArchivoFoto = changedPath(_f.rutaArchivoFoto, c.rutaArchivoFoto, c.clearRutaArchivoFoto);
    if (c.formaPago) f.formaPago = *c.formaPago;
    // sat is carried over unchanged as well.
    if (c.isPendingSync) f.isPendingSync = *c.isPendingSync;
    if (c.updatedAt) f.updatedAt = *c.updatedAt;
    // Running create again means an edit that sets monto to 0 throws instead of producing an
    // invalid expense.
    return create(std::move(f));
}

bool Expense::hasReceipt() const {
    return isFilled(_f.rutaArchivoPdf) || isFilled(_f.rutaArchivoXml) || isFilled(_f.rutaArchivoFoto);
}

// An XML receipt counts on its own, even with no UUID stored.
bool Expense::hasCfdi() const { return isFilled(_f.uuidFactura) || isFilled(_f.rutaArchivoXml); }

QString Expense::toString() const {
    return QStringLiteral(
               "Expense(id: %1, viajeId: %2, monto: %3, fecha: %4, proveedor: %5, categoria: %6, uuidFactura: %7, "
               "isPendingSync: %8)")
        .arg(_f.id, _f.viajeId, json::numberText(_f.monto), toIso8601(_f.fecha), _f.proveedor, _f.categoria,
             json::textOrNull(_f.uuidFactura), _f.isPendingSync ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace kovalta
