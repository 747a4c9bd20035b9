#include "records/trip.h"

#include "core/common/dates.h"
#include "core/common/errors.h"
#include "core/common/json_fields.h"
#include "core/platform/platform.h"

namespace kovalta {

namespace {

const QString kDefaultOwner = QStringLiteral("admin-default");


}  // namespace

Trip Trip::create(TripFields f) {
    if (f.nombre.trimmed().isEmpty()) throw ArgumentError(QStringLiteral("El nombre del viaje no puede estar vacío."));
    if (f.presupuestoAsignado < 0)
        throw ArgumentError(QStringLiteral("El presupuesto asignado no puede ser negativo."));
    if (f.fechaFin < f.fechaInicio)
        throw ArgumentError(QStringLiteral("La fecha de fin no puede ser anterior a la fecha de inicio."));
    return Trip(std::move(f));
}

Trip Trip::fromDatabaseMap(const QJsonObject& j) {
    using namespace json;
    TripFields f;
    f.id = requiredText(j, QStringLiteral("id"));
    f.nombre = requiredText(j, QStringLiteral("nombre"));
    f.presupuestoAsignado = requiredNumber(j, QStringLiteral("presupuesto_asignado"));
    f.fechaInicio = requiredDate(j, QStringLiteral("fecha_inicio"));
    f.fechaFin = requiredDate(j, QStringLiteral("fecha_fin"));
    f.notas = optionalText(j, QStringLiteral("notas"));
    f.usuarioId = optionalText(j, QStringLiteral("usuario_id")).value_or(kDefaultOwner);
    f.estatus = TripStatus::fromString(optionalText(j, QStringLiteral("estatus")));
    f.cerradoAt = optionalDate(j, QStringLiteral("cerrado_at"));
    f.motivoReapertura = optionalText(j, QStringLiteral("motivo_reapertura"));
    f.empresaId = optionalText(j, QStringLiteral("empresa_id"));
    f.codigo = optionalText(j, QStringLiteral("codigo"));
    f.origen = optionalText(j, QStringLiteral("origen"));
    f.destino = optionalText(j, QStringLiteral("destino"));
    f.createdAt = requiredDate(j, QStringLiteral("created_at"));
    f.updatedAt = requiredDate(j, QStringLiteral("updated_at"));
    return create(std::move(f));
}

Trip Trip::fromMap(const QJsonObject& m) {
    using namespace json;
    TripFields f;
    f.id = requiredText(m, QStringLiteral("id"));
    f.nombre = requiredText(m, QStringLiteral("nombre"));
    f.presupuestoAsignado = requiredNumber(m, QStringLiteral("presupuestoAsignado"));
    f.fechaInicio = requiredDate(m, QStringLiteral("fechaInicio"));
    f.fechaFin = requiredDate(m, QStringLiteral("fechaFin"));
    f.createdAt = requiredDate(m, QStringLiteral("createdAt"));
    f.updatedAt = requiredDate(m, QStringLiteral("updatedAt"));
    f.notas = optionalText(m, QStringLiteral("notas"));
    f.usuarioId = optionalText(m, QStringLiteral("usuarioId")).value_or(kDefaultOwner);
    f.estatus = TripStatus::fromString(optionalText(m, QStringLiteral("estatus")));
    f.cerradoAt = optionalDate(m, QStringLiteral("cerradoAt"));
    f.motivoReapertura = optionalText(m, QStringLiteral("motivoReapertura"));
    f.empresaId = optionalText(m, {QStringLiteral("empresaId"), QStringLiteral("empresa_id")});
    f.codigo = optionalText(m, {QStringLiteral("codigo"), QStringLiteral("codigo_viaje")});
    f.origen = optionalText(m, QStringLiteral("origen"));
    f.destino = optionalText(m, QStringLiteral("destino"));
    return create(std::move(f));
}

QJsonObject Trip::toMap() const {
    using json::nullable;
    return QJsonObject{
        {QStringLiteral("id"), _f.id},
        {QStringLiteral("nombre"), _f.nombre},
        {QStringLiteral("presupuestoAsignado"), _f.presupuestoAsignado},
        {QStringLiteral("fechaInicio"), toIso8601(_f.fechaInicio)},
        {QStringLiteral("fechaFin"), toIso8601(_f.fechaFin)},
        {QStringLiteral("createdAt"), toIso8601(_f.createdAt)},
        {QStringLiteral("updatedAt"), toIso8601(_f.updatedAt)},
        {QStringLiteral("notas"), nullable(_f.notas)},
        {QStringLiteral("usuarioId"), _f.usuarioId},
        {QStringLiteral("estatus"), _f.estatus.name()},
        {QStringLiteral("cerradoAt"), nullable(_f.cerradoAt)},
        {QStringLiteral("motivoReapertura"), nullable(_f.motivoReapertura)},
        {QStringLiteral("empresaId"), nullable(_f.empresaId)},
        {QStringLiteral("codigo"), nullable(_f.codigo)},
        {QStringLiteral("origen"), nullable(_f.origen)},
        {QStringLiteral("destino"), nullable(_f.destino)},
    };
}

Trip Trip::copyWith(TripStatus estatus, std::optional<QDateTime> cerradoAt, std::optional<QString> motivoReapertura,
                    std::optional<QDateTime> updatedAt) const {
    TripFields f = _f;
    f.estatus = estatus;
    if (cerradoAt) f.cerradoAt = std::move(cerradoAt);
    if (motivoReapertura) f.motivoReapertura = std::move(motivoReapertura);
    if (updatedAt) f.updatedAt = *updatedAt;
    return create(std::move(f));
}

bool Trip::isExpired() const { return platform::now() > _f.fechaFin; }

QString Trip::toString() const {
    return QStringLiteral(
               "Trip(id: %1, nombre: %2, origen: %3, destino: %4, usuarioId: %5, estatus: %6, presupuesto: %7, "
               "inicio: %8, fin: %9)")
        .arg(_f.id, _f.nombre, json::textOrNull(_f.origen), json::textOrNull(_f.destino), _f.usuarioId, _f.estatus.name(),
             json::numberText(_f.presupuestoAsignado), toIso8601(_f.fechaInicio), toIso8601(_f.fechaFin));
}

}  // namespace kovalta
