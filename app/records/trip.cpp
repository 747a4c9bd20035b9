/*
 * Validates trip records and converts them between server JSON, the cached JSON form and server
 * write bodies through one shared field table. Every way of getting a Trip ends in create: loading
 * server JSON, loading cache JSON and copyWith. So each loaded or copied trip meets the same
 * checks and may throw ArgumentError. fieldTable is built on first use and then shared by
 * fromDatabaseMap, fromMap and toMap.
 */
#include "records/trip.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/field_table.h"
#include "core/common/json_fields.h"
#include "core/platform/platform.h"

namespace kovalta {

namespace {

// Fallback owner id for the usuarioId entry below. It equals the TripFields default, so a trip
// read without an owner id agrees with a freshly built one.
const QString kDefaultOwner = QStringLiteral("admin-default");

}  // namespace

// The checks run in order and the first failure throws. A name of only spaces counts as blank. A
// budget of 0 passes while -1 fails. Equal start and end times pass, since only an end strictly
// before the start is refused.
Trip Trip::create(TripFields f) {
    if (f.nombre.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("El nombre del viaje no puede estar vacío."));
    if (f.presupuestoAsignado < 0)
        throw ArgumentError(QStringLiteral("El presupuesto asignado no puede ser negativo."));
    if (f.fechaFin < f.fechaInicio)
        throw ArgumentError(QStringLiteral("La fecha de fin no puede ser anterior a la fecha de inicio."));
    return Trip(std::move(f));
}

const fields::FieldTable<TripFields>& Trip::fieldTable() {
    using namespace fields;
    using F = TripFields;
    // Built once, on the first call. Each entry binds a TripFields member to its server JSON key,
    // to the cache key or keys it is read from, and, when .body is given, to its key in server
    // writes. Entries without .body, such as id, estatus, cfdiCancelados and the timestamps, are
    // left out of those writes.
    static const FieldTable<F> table{
        text(&F::id, {.server = {"id"}, .cache = {"id"}}),
        text(&F::nombre, {.server = {"nombre"}, .cache = {"nombre"}, .body = "nombre"}),
        number(&F::presupuestoAsignado,
               {.server = {"presupuesto_asignado"}, .cache = {"presupuestoAsignado"}, .body = "presupuesto_asignado"}),
        date(&F::fechaInicio, {.server = {"fecha_inicio"}, .cache = {"fechaInicio"}, .body = "fecha_inicio"}),
        date(&F::fechaFin, {.server = {"fecha_fin"}, .cache = {"fechaFin"}, .body = "fecha_fin"}),
        date(&F::createdAt, {.server = {"created_at"}, .cache = {"createdAt"}}),
        date(&F::updatedAt, {.server = {"updated_at"}, .cache = {"updatedAt"}}),
        // The notes typed in the trip form are kept on the server too.
        optionalText(&F::notas, {.server = {"notas"}, .cache = {"notas"}, .body = "notas"}),
        // Only a create names the owner; the trips repository adds it to that body.
        textOr(&F::usuarioId, kDefaultOwner, {.server = {"usuario_id"}, .cache = {"usuarioId"}}),
        choice(&F::estatus, {.server = {"estatus"}, .cache = {"estatus"}}),
        optionalDate(&F::cerradoAt, {.server = {"cerrado_at"}, .cache = {"cerradoAt"}}),
        optionalText(&F::motivoReapertura, {.server = {"motivo_reapertura"}, .cache = {"motivoReapertura"}}),
        // Older caches kept these under the server's names.
        optionalText(&F::empresaId, {.server = {"empresa_id"}, .cache = {"empresaId", "empresa_id"}}),
        optionalText(&F::codigo, {.server = {"codigo"}, .cache = {"codigo", "codigo_viaje"}}),
        optionalText(&F::origen, {.server = {"origen"}, .cache = {"origen"}, .body = "origen"}),
        optionalText(&F::destino, {.server = {"destino"}, .cache = {"destino"}, .body = "destino"}),
        choice(&F::ambito, {.server = {"ambito"}, .cache = {"ambito"}, .body = "ambito"}),
        flag(&F::dentro50km, {.server = {"dentro_50km"}, .cache = {"dentro50km"}, .body = "dentro_50km"}),
        // Counted by the server; kept so the audit tray shows it offline too.
        count(&F::cfdiCancelados, {.server = {"cfdi_cancelados"}, .cache = {"cfdiCancelados"}}),
    };
    return table;
}

// The table read is followed by create, so a server record with a blank name or reversed dates
// throws ArgumentError instead of yielding a Trip.
Trip Trip::fromDatabaseMap(const QJsonObject& json) { return create(fieldTable().fromServer(json)); }

Trip Trip::fromMap(const QJsonObject& map) { return create(fieldTable().fromCache(map)); }

QJsonObject Trip::toMap() const { return fieldTable().toCache(_f); }

Trip Trip::copyWith(TripStatus estatus, std::optional<QDateTime> cerradoAt, std::optional<QString> motivoReapertura,
                    std::optional<QDateTime> updatedAt) const {
    // estatus is always replaced. Each optional argument replaces its field only when it holds a
    // value, so a reopen that passes only motivoReapertura keeps the old cerradoAt.
    TripFields f = _f;
    f.estatus = estatus;
    if (cerradoAt) f.cerradoAt = std::move(cerradoAt);
    if (motivoReapertura) f.motivoReapertura = std::move(motivoReapertura);
    if (updatedAt) f.updatedAt = *updatedAt;
    return create(std::move(f));
}

// The comparison is strict: at the exact instant of fechaFin the trip is not yet expired.
bool Trip::isExpired() const { return platform::now() > _f.fechaFin; }

QString Trip::toString() const {
    return QStringLiteral(
               "Trip(id: %1, nombre: %2, origen: %3, destino: %4, usuarioId: %5, estatus: %6, presupuesto: %7, "
               "inicio: %8, fin: %9)")
        .arg(_f.id, _f.nombre, json::textOrNull(_f.origen), json::textOrNull(_f.destino), _f.usuarioId,
             _f.estatus.name(), json::numberText(_f.presupuestoAsignado), toIso8601(_f.fechaInicio),
             toIso8601(_f.fechaFin));
}

}  // namespace kovalta
