/*
 * Reads and writes trips in the viajes table and issues their codes. Every read goes through
 * kSelectColumns and fromRow, which add a count of the trip's cancelled SAT answers. Every write
 * runs in a transaction that ends by calling changed, so the trips' data version rises with the
 * row. insertWithNewCode draws the next number from the folios_viajes counter for the trip's
 * company and year, inside the same transaction as the insert.
 */
#include "store/trips_store.h"

#include "store/data_versions.h"
#include "store/database.h"

namespace kovalta::server {

namespace {

// The column order matches the eighteen values bound in insertWithNewCode; adding a column means
// adding it here, to those values and to the placeholders.
const QString kColumns = QStringLiteral(
    "id, usuario_id, empresa_id, nombre, presupuesto_asignado, fecha_inicio, fecha_fin, notas, origen, destino, "
    "estatus, codigo, cerrado_at, motivo_reapertura, created_at, updated_at, ambito, dentro_50km");

// Read with every trip: its cancelled invoices. The state is written out, not bound,
// so that both engines use the index that holds the cancelled ones alone.
const QString kSelectColumns =
    kColumns + QStringLiteral(
                   ", (SELECT COUNT(*) FROM verificaciones_sat s WHERE s.viaje_id = viajes.id "
                   "AND s.estado = '%1') AS cfdi_cancelados")
                   .arg(QLatin1String(kSatCancelled));

// Expects a row selected with kSelectColumns. dentro_50km is stored as 0 or 1, and cfdi_cancelados
// comes from the subquery, not from a column.
TripRecord fromRow(const Row& row) {
    TripRecord t;
    t.id = row.text("id");
    t.usuarioId = row.text("usuario_id");
    t.empresaId = row.optionalText("empresa_id");
    t.nombre = row.text("nombre");
    t.presupuestoAsignado = row.number("presupuesto_asignado");
    t.fechaInicio = row.text("fecha_inicio");
    t.fechaFin = row.text("fecha_fin");
    t.notas = row.optionalText("notas");
    t.origen = row.optionalText("origen");
    t.destino = row.optionalText("destino");
    t.estatus = row.text("estatus");
    t.codigo = row.text("codigo");
    t.cerradoAt = row.optionalText("cerrado_at");
    t.motivoReapertura = row.optionalText("motivo_reapertura");
    t.createdAt = row.text("created_at");
    t.updatedAt = row.text("updated_at");
    t.ambito = row.text("ambito");
    t.dentro50km = row.integer("dentro_50km") != 0;
    t.cfdiCancelados = static_cast<int>(row.integer("cfdi_cancelados"));
    return t;
}

}  // namespace

// Both numbers are zero-padded to a minimum width: year 2024 and number 42 give "VIA-2024-000042".
// A number past 999999 simply grows wider.
QString tripCode(int year, qint64 number) {
    return QStringLiteral("VIA-%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(number, 6, 10, QLatin1Char('0'));
}

// An empty company id counts as none, so both map to "local" and share one counter.
QString tripCodeCompanyKey(const std::optional<QString>& empresaId) {
    return empresaId && !empresaId->isEmpty() ? *empresaId : QStringLiteral("local");
}

std::optional<TripRecord> TripsStore::findById(const QString& id) {
    const auto row = _db.selectOne(QStringLiteral("SELECT %1 FROM viajes WHERE id = ?").arg(kSelectColumns), {id});
    if (!row) return std::nullopt;
    return fromRow(*row);
}

std::optional<TripRecord> TripsStore::lockForWrite(const QString& id) {
    const auto row = _db.selectOne(
        QStringLiteral("SELECT %1 FROM viajes WHERE id = ?%2").arg(kSelectColumns, _db.rowLock("UPDATE")), {id});
    if (!row) return std::nullopt;
    return fromRow(*row);
}

// The filters combine with AND, and with neither set every trip is returned. Ordering by secuencia
// keeps creation order even among trips with equal created_at.
std::vector<TripRecord> TripsStore::list(const TripScope& scope) {
    QStringList conditions;
    QVariantList params;
    if (scope.empresaId) {
        conditions << QStringLiteral("empresa_id = ?");
        params << *scope.empresaId;
    }
    if (scope.usuarioId) {
        conditions << QStringLiteral("usuario_id = ?");
        params << *scope.usuarioId;
    }
    const QString where =
        conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    std::vector<TripRecord> trips;
    for (const Row& row : _db.select(
             QStringLiteral("SELECT %1 FROM viajes%2 ORDER BY secuencia DESC").arg(kSelectColumns, where), params))
        trips.push_back(fromRow(row));
    return trips;
}

// Example: the first trip of a company in 2025 inserts the counter row with 1 and gets
// "VIA-2025-000001". The next one hits the conflict, raises the stored value to 2 and gets
// "VIA-2025-000002". Each company and year keep their own count.
void TripsStore::insertWithNewCode(TripRecord& t, int year) {
    _db.inTransaction([&] {
        // The counter row stays locked until commit, so concurrent creators queue here.
        const auto counter = _db.selectOne(
            QStringLiteral("INSERT INTO folios_viajes (empresa_id, anio, ultimo_folio) VALUES (?, ?, 1) "
                           "ON CONFLICT (empresa_id, anio) DO UPDATE SET ultimo_folio = folios_viajes.ultimo_folio + 1 "
                           "RETURNING ultimo_folio"),
            {tripCodeCompanyKey(t.empresaId), year});
        // The upsert always returns a row, since it either inserts or updates. Whatever t.codigo
        // held before is overwritten, and the caller sees the issued code through the reference.
        t.codigo = tripCode(year, counter->integer("ultimo_folio"));
        _db.execute(
            QStringLiteral("INSERT INTO viajes (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(kColumns),
            {t.id, t.usuarioId, textOrNull(t.empresaId), t.nombre, t.presupuestoAsignado, t.fechaInicio, t.fechaFin,
             textOrNull(t.notas), textOrNull(t.origen), textOrNull(t.destino), t.estatus, t.codigo,
             textOrNull(t.cerradoAt), textOrNull(t.motivoReapertura), t.createdAt, t.updatedAt, t.ambito,
             t.dentro50km ? 1 : 0});
        // Raised inside the same transaction as the insert and the counter increment.
        changed(t);
    });
}

void TripsStore::changed(const TripRecord& t) { DataVersions(_db).tripsChanged(t.empresaId); }

// Leaves status, code, company, owner and creation time untouched; the status fields change only
// through updateStatus.
void TripsStore::updateData(const TripRecord& t) {
    _db.inTransaction([&] {
        _db.execute(QStringLiteral("UPDATE viajes SET nombre = ?, presupuesto_asignado = ?, fecha_inicio = ?, "
                                   "fecha_fin = ?, notas = ?, origen = ?, destino = ?, ambito = ?, dentro_50km = ?, "
                                   "updated_at = ? WHERE id = ?"),
                    {t.nombre, t.presupuestoAsignado, t.fechaInicio, t.fechaFin, textOrNull(t.notas),
                     textOrNull(t.origen), textOrNull(t.destino), t.ambito, t.dentro50km ? 1 : 0, t.updatedAt, t.id});
        changed(t);
    });
}

void TripsStore::updateStatus(const TripRecord& t) {
    _db.inTransaction([&] {
        _db.execute(QStringLiteral("UPDATE viajes SET estatus = ?, cerrado_at = ?, motivo_reapertura = ?, "
                                   "updated_at = ? WHERE id = ?"),
                    {t.estatus, textOrNull(t.cerradoAt), textOrNull(t.motivoReapertura), t.updatedAt, t.id});
        changed(t);
    });
}

// changed uses the company on the record passed in, so the caller's copy must carry the trip's
// empresaId.
void TripsStore::remove(const TripRecord& t) {
    _db.inTransaction([&] {
        _db.execute(QStringLiteral("DELETE FROM viajes WHERE id = ?"), {t.id});
        changed(t);
    });
}

}  // namespace kovalta::server
