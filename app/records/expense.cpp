#include "records/expense.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/json_fields.h"

namespace kovalta {

namespace {

bool isFilled(const std::optional<QString>& path) { return path && !path->trimmed().isEmpty(); }

std::optional<QString> changedPath(const std::optional<QString>& current, const std::optional<QString>& given,
                                   bool clear) {
    if (clear) return std::nullopt;
    return given ? given : current;
}

}  // namespace

Expense Expense::create(ExpenseFields f) {
    if (f.viajeId.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("El gasto debe estar vinculado a un viaje válido."));
    if (!(f.monto > 0)) throw ArgumentError(QStringLiteral("El importe del gasto debe ser mayor que cero."));
    if (f.proveedor.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("El proveedor o emisor no puede estar vacío."));
    if (f.categoria.trimmed().isEmpty())
        throw ArgumentError(QStringLiteral("La categoría del gasto no puede estar vacía."));
    return Expense(std::move(f));
}

Expense Expense::fromJson(const QJsonObject& j) {
    using namespace json;
    ExpenseFields f;
    f.id = requiredText(j, QStringLiteral("id"));
    f.viajeId = requiredText(j, QStringLiteral("viaje_id"));
    f.monto = requiredNumber(j, QStringLiteral("monto"));
    f.fecha = requiredDate(j, QStringLiteral("fecha"));
    f.proveedor = requiredText(j, QStringLiteral("proveedor"));
    f.categoria = requiredText(j, QStringLiteral("categoria"));
    f.subcategoria = optionalText(j, QStringLiteral("subcategoria"));
    f.descripcion = optionalText(j, QStringLiteral("descripcion"));
    f.rutaArchivoPdf = optionalText(j, QStringLiteral("ruta_archivo_pdf"));
    f.rutaArchivoXml = optionalText(j, QStringLiteral("ruta_archivo_xml"));
    f.rutaArchivoFoto = optionalText(j, QStringLiteral("ruta_archivo_foto"));
    f.uuidFactura = optionalText(j, {QStringLiteral("uuid_factura"), QStringLiteral("uuid_cfdi")});
    f.isPendingSync = optionalBool(j, QStringLiteral("is_pending_sync")).value_or(false);
    f.createdAt = requiredDate(j, QStringLiteral("created_at"));
    f.updatedAt = requiredDate(j, QStringLiteral("updated_at"));
    return create(std::move(f));
}

Expense Expense::fromMap(const QJsonObject& m) {
    using namespace json;
    ExpenseFields f;
    f.id = requiredText(m, QStringLiteral("id"));
    f.viajeId = requiredText(m, QStringLiteral("viajeId"));
    f.monto = requiredNumber(m, QStringLiteral("monto"));
    f.fecha = requiredDate(m, QStringLiteral("fecha"));
    f.proveedor = requiredText(m, QStringLiteral("proveedor"));
    f.categoria = requiredText(m, QStringLiteral("categoria"));
    f.subcategoria = optionalText(m, QStringLiteral("subcategoria"));
    f.descripcion = optionalText(m, QStringLiteral("descripcion"));
    f.rutaArchivoPdf = optionalText(m, QStringLiteral("rutaArchivoPdf"));
    f.rutaArchivoXml = optionalText(m, QStringLiteral("rutaArchivoXml"));
    f.rutaArchivoFoto = optionalText(m, QStringLiteral("rutaArchivoFoto"));
    f.uuidFactura = optionalText(m, QStringLiteral("uuidFactura"));
    f.isPendingSync = optionalBool(m, QStringLiteral("isPendingSync")).value_or(false);
    f.createdAt = requiredDate(m, QStringLiteral("createdAt"));
    f.updatedAt = requiredDate(m, QStringLiteral("updatedAt"));
    return create(std::move(f));
}

QJsonObject Expense::toMap() const {
    using json::nullable;
    return QJsonObject{
        {QStringLiteral("id"), _f.id},
        {QStringLiteral("viajeId"), _f.viajeId},
        {QStringLiteral("monto"), _f.monto},
        {QStringLiteral("fecha"), toIso8601(_f.fecha)},
        {QStringLiteral("proveedor"), _f.proveedor},
        {QStringLiteral("categoria"), _f.categoria},
        {QStringLiteral("subcategoria"), nullable(_f.subcategoria)},
        {QStringLiteral("descripcion"), nullable(_f.descripcion)},
        {QStringLiteral("rutaArchivoPdf"), nullable(_f.rutaArchivoPdf)},
        {QStringLiteral("rutaArchivoXml"), nullable(_f.rutaArchivoXml)},
        {QStringLiteral("rutaArchivoFoto"), nullable(_f.rutaArchivoFoto)},
        {QStringLiteral("uuidFactura"), nullable(_f.uuidFactura)},
        {QStringLiteral("isPendingSync"), _f.isPendingSync},
        {QStringLiteral("createdAt"), toIso8601(_f.createdAt)},
        {QStringLiteral("updatedAt"), toIso8601(_f.updatedAt)},
    };
}

Expense Expense::copyWith(const ExpenseChanges& c) const {
    ExpenseFields f = _f;
    if (c.monto) f.monto = *c.monto;
    if (c.fecha) f.fecha = *c.fecha;
    if (c.proveedor) f.proveedor = *c.proveedor;
    if (c.categoria) f.categoria = *c.categoria;
    if (c.subcategoria) f.subcategoria = c.subcategoria;
    if (c.descripcion) f.descripcion = c.descripcion;
    f.rutaArchivoPdf = changedPath(_f.rutaArchivoPdf, c.rutaArchivoPdf, c.clearRutaArchivoPdf);
    f.rutaArchivoXml = changedPath(_f.rutaArchivoXml, c.rutaArchivoXml, c.clearRutaArchivoXml);
    f.rutaArchivoFoto = changedPath(_f.rutaArchivoFoto, c.rutaArchivoFoto, c.clearRutaArchivoFoto);
    if (c.isPendingSync) f.isPendingSync = *c.isPendingSync;
    if (c.updatedAt) f.updatedAt = *c.updatedAt;
    return create(std::move(f));
}

bool Expense::hasReceipt() const {
    return isFilled(_f.rutaArchivoPdf) || isFilled(_f.rutaArchivoXml) || isFilled(_f.rutaArchivoFoto);
}

QString Expense::toString() const {
    return QStringLiteral(
               "Expense(id: %1, viajeId: %2, monto: %3, fecha: %4, proveedor: %5, categoria: %6, uuidFactura: %7, "
               "isPendingSync: %8)")
        .arg(_f.id, _f.viajeId, json::numberText(_f.monto), toIso8601(_f.fecha), _f.proveedor, _f.categoria,
             json::textOrNull(_f.uuidFactura), _f.isPendingSync ? QStringLiteral("true") : QStringLiteral("false"));
}

}  // namespace kovalta
