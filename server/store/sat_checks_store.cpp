/*
 * Keeps one verificaciones_sat row per expense with the SAT's last answer, when the next check is
 * due, a count of failed attempts and a lease naming the worker holding the check. Writing an
 * expense resets its row through expenseWritten; queueTrip and queueRecheck make rows due; a
 * worker leases the earliest due row with claimNext and stores the outcome with record, which
 * lands only while the lease is still its own. Whenever a trip's cancelled count may change,
 * DataVersions renews the trips version. claimRecheck elects one caller for the periodic recheck.
 */
#include "store/sat_checks_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "files/file_names.h"
#include "store/data_versions.h"
#include "store/database.h"

namespace kovalta::server {

namespace {

// The ajustes row holding when the periodic recheck last ran; claimRecheck writes it.
const QString kRecheckSetting = QStringLiteral("sat_ultima_revision");

QVariant orNull(const std::optional<QString>& value) { return textOrNull(value); }

bool isCancelled(const QString& estado) { return estado == QLatin1String(kSatCancelled); }

}  // namespace

// False when there is no path or parseStoredFilePath does not accept it.
bool isServerXml(const std::optional<QString>& rutaArchivoXml) {
    return rutaArchivoXml && parseStoredFilePath(*rutaArchivoXml).has_value();
}

SatStatus uncheckedSatStatus(const std::optional<QString>& rutaArchivoXml) {
    SatStatus status;
    status.estado = QString::fromLatin1(isServerXml(rutaArchivoXml) ? kSatUnchecked : kSatNotVerifiable);
    return status;
}

bool SatChecksStore::expenseWritten(const ExpenseRecord& e, const std::optional<QString>& previousXml,
                                    const QString& now) {
    const auto known =
        _db.selectOne(QStringLiteral("SELECT estado FROM verificaciones_sat WHERE gasto_id = ?"), {e.id});
    // An existing row with the same XML keeps its answer and queue state; a new expense always
    // gets a row, even with no XML.
    if (known && previousXml == e.rutaArchivoXml) return false;
    const bool checkable = isServerXml(e.rutaArchivoXml);
    // The trips lists count cancelled invoices, and this one is no longer known as such.
    if (known && isCancelled(known->text("estado"))) DataVersions(_db).tripsChanged(e.empresaId);
    // Clearing the lease drops the answer of a check of the former XML still in flight.
    _db.execute(
        QStringLiteral("INSERT INTO verificaciones_sat (gasto_id, viaje_id, estado, proxima_consulta, intentos) "
                       "VALUES (?, ?, ?, ?, 0) ON CONFLICT (gasto_id) DO UPDATE SET estado = excluded.estado, "
                       "uuid = NULL, codigo_estatus = NULL, es_cancelable = NULL, estatus_cancelacion = NULL, "
                       "validacion_efos = NULL, verificado_en = NULL, proxima_consulta = excluded.proxima_consulta, "
                       "intentos = 0, tomada_por = NULL, tomada_hasta = NULL"),
        {e.id, e.viajeId, uncheckedSatStatus(e.rutaArchivoXml).estado,
         checkable ? QVariant(now) : QVariant(QMetaType::fromType<QString>())});
    // Only a server XML got proxima_consulta = now; the others stay with a NULL due time, which
    // claimNext never picks.
    return checkable;
}

// Upserts each row due now with intentos reset, keeping any estado and answer already stored; rows
// already due count again in the result.
int SatChecksStore::queueTrip(const QString& tripId, const QString& now) {
    int queued = 0;
    _db.inTransaction([&] {
        const auto rows =
            _db.select(QStringLiteral("SELECT id, ruta_archivo_xml FROM gastos WHERE viaje_id = ?"), {tripId});
        for (const Row& row : rows) {
            if (!isServerXml(row.optionalText("ruta_archivo_xml"))) continue;
            _db.execute(QStringLiteral("INSERT INTO verificaciones_sat (gasto_id, viaje_id, estado, proxima_consulta, "
                                       "intentos) VALUES (?, ?, ?, ?, 0) ON CONFLICT (gasto_id) DO UPDATE SET "
                                       "proxima_consulta = excluded.proxima_consulta, intentos = 0"),
                        {row.text("id"), tripId, QString::fromLatin1(kSatUnchecked), now});
            ++queued;
        }
    });
    return queued;
}

// The LIKE on the stored-file prefix picks server XMLs in SQL. New rows are inserted; an existing
// row is made due only when it has no due time and is not cancelled, so a pending check keeps its
// retry time.
int SatChecksStore::queueRecheck(const QString& closedSince, const QString& now) {
    return _db.execute(
        QStringLiteral("INSERT INTO verificaciones_sat (gasto_id, viaje_id, estado, proxima_consulta, intentos) "
                       "SELECT g.id, g.viaje_id, ?, ?, 0 FROM gastos g JOIN viajes v ON v.id = g.viaje_id "
                       "WHERE g.ruta_archivo_xml LIKE ? AND (v.estatus = ? OR v.cerrado_at >= ?) "
                       "ON CONFLICT (gasto_id) DO UPDATE SET proxima_consulta = excluded.proxima_consulta "
                       "WHERE verificaciones_sat.proxima_consulta IS NULL AND verificaciones_sat.estado <> ?"),
        {QString::fromLatin1(kSatUnchecked), now, QLatin1String(kStoredFilePrefix) + u'%',
         QString::fromLatin1(kTripOpen), closedSince, QString::fromLatin1(kSatCancelled)});
}

// The upsert's update fires only when the stored time is at or before notAfter, and RETURNING
// yields a row only when it wrote. Stored 09:00, notAfter 10:00, now 11:00: this caller writes
// 11:00 and gets true; a second caller with the same notAfter sees 11:00 and gets false. With no
// row yet, the insert succeeds.
bool SatChecksStore::claimRecheck(const QString& notAfter, const QString& now) {
    return _db.inTransaction([&] {
        return _db
            .selectOne(QStringLiteral("INSERT INTO ajustes (clave, valor) VALUES (?, ?) ON CONFLICT (clave) "
                                      "DO UPDATE SET valor = excluded.valor WHERE ajustes.valor <= ? RETURNING valor"),
                       {kRecheckSetting, now, notAfter})
            .has_value();
    });
}

std::optional<SatCheckJob> SatChecksStore::claimNext(const QString& worker, const QString& now,
                                                     const QString& leaseUntil) {
    return _db.inTransaction([&]() -> std::optional<SatCheckJob> {
        // SKIP LOCKED: instances claiming together each take a different row instead of queueing on one.
        const QString lock = _db.engine() == Engine::Postgres ? QStringLiteral(" FOR UPDATE SKIP LOCKED") : QString();
        // Takes the earliest due row whose lease is absent or expired and sets the lease in the
        // same statement; engines other than Postgres get no lock clause.
        const auto claimed = _db.selectOne(
            QStringLiteral("UPDATE verificaciones_sat SET tomada_por = ?, tomada_hasta = ? WHERE gasto_id = ("
                           "SELECT gasto_id FROM verificaciones_sat WHERE proxima_consulta IS NOT NULL "
                           "AND proxima_consulta <= ? AND (tomada_hasta IS NULL OR tomada_hasta < ?) "
                           "ORDER BY proxima_consulta LIMIT 1%1) RETURNING gasto_id")
                .arg(lock),
            {worker, leaseUntil, now, now});
        if (!claimed) return std::nullopt;
        const auto row = _db.selectOne(
            QStringLiteral("SELECT v.gasto_id, v.estado, v.codigo_estatus, v.es_cancelable, v.estatus_cancelacion, "
                           "v.validacion_efos, v.verificado_en, v.intentos, g.ruta_archivo_xml, g.empresa_id "
                           "FROM verificaciones_sat v JOIN gastos g ON g.id = v.gasto_id WHERE v.gasto_id = ?"),
            {claimed->text("gasto_id")});
        // When the join finds no expense for the leased row, no job is returned.
        if (!row) return std::nullopt;
        // The previous answer travels with the job so record can tell whether the cancelled state
        // changed.
        SatCheckJob job;
        job.gastoId = row->text("gasto_id");
        job.worker = worker;
        job.previous.estado = row->text("estado");
        job.previous.codigoEstatus = row->optionalText("codigo_estatus");
        job.previous.esCancelable = row->optionalText("es_cancelable");
        job.previous.estatusCancelacion = row->optionalText("estatus_cancelacion");
        job.previous.validacionEfos = row->optionalText("validacion_efos");
        job.previous.verificadoEn = row->optionalText("verificado_en");
        job.failedAttempts = static_cast<int>(row->integer("intentos"));
        job.rutaArchivoXml = row->optionalText("ruta_archivo_xml");
        job.empresaId = row->optionalText("empresa_id");
        return job;
    });
}

// The match on tomada_por fails when expenseWritten cleared the lease or another worker took it
// after expiry; then nothing is written and the result is false. A null uuid keeps the stored one,
// a null retryAt leaves the row undue, and the lease is released.
bool SatChecksStore::record(const SatCheckJob& job, const SatStatus& s, const std::optional<QString>& uuid,
                            const std::optional<QString>& retryAt, int failedAttempts) {
    return _db.inTransaction([&] {
        const bool recorded =
            _db.execute(
                QStringLiteral("UPDATE verificaciones_sat SET estado = ?, uuid = COALESCE(?, uuid), "
                               "codigo_estatus = ?, es_cancelable = ?, estatus_cancelacion = ?, validacion_efos = ?, "
                               "verificado_en = ?, proxima_consulta = ?, intentos = ?, tomada_por = NULL, "
                               "tomada_hasta = NULL WHERE gasto_id = ? AND tomada_por = ?"),
                {s.estado, orNull(uuid), orNull(s.codigoEstatus), orNull(s.esCancelable), orNull(s.estatusCancelacion),
                 orNull(s.validacionEfos), orNull(s.verificadoEn), orNull(retryAt), failedAttempts, job.gastoId,
                 job.worker}) > 0;
        // Only a change of the cancelled count renews the trips lists: the other answers leave them as they are.
        if (recorded && isCancelled(s.estado) != isCancelled(job.previous.estado))
            DataVersions(_db).tripsChanged(job.empresaId);
        return recorded;
    });
}

// Only an expense read as cancelled lowers a trip's cancelled count when it goes.
void SatChecksStore::expenseRemoved(const ExpenseRecord& e) {
    if (isCancelled(e.sat.estado)) DataVersions(_db).tripsChanged(e.empresaId);
}

// Lists cancelled and not-found checks in date then secuencia order, taking the uuid the check
// recorded and falling back to the expense's own; expenses with no verificaciones_sat row are
// absent.
std::vector<InvalidInvoice> SatChecksStore::invalidInvoices(const QString& tripId) {
    std::vector<InvalidInvoice> invoices;
    for (const Row& row :
         _db.select(QStringLiteral(
                        "SELECT COALESCE(v.uuid, g.uuid_factura) AS uuid, g.proveedor, v.estado FROM gastos g "
                        "JOIN verificaciones_sat v ON v.gasto_id = g.id WHERE g.viaje_id = ? AND v.estado IN (?, ?) "
                        "ORDER BY g.fecha, g.secuencia"),
                    {tripId, QString::fromLatin1(kSatCancelled), QString::fromLatin1(kSatNotFound)}))
        invoices.push_back({row.optionalText("uuid"), row.text("proveedor"), row.text("estado")});
    return invoices;
}

// Each acknowledgement inserts a new row, the invoices stored as a compact JSON array of uuid,
// proveedor and estado objects, uuid null when unknown.
void SatChecksStore::recordAcknowledgement(const QString& tripId, const QString& userId, const QString& at,
                                           const std::vector<InvalidInvoice>& invoices) {
    QJsonArray list;
    for (const InvalidInvoice& i : invoices)
        list.append(QJsonObject{{QStringLiteral("uuid"), i.uuid ? QJsonValue(*i.uuid) : QJsonValue()},
                                {QStringLiteral("proveedor"), i.proveedor},
                                {QStringLiteral("estado"), i.estado}});
    _db.execute(QStringLiteral("INSERT INTO reconocimientos_cfdi (viaje_id, usuario_id, reconocido_at, comprobantes) "
                               "VALUES (?, ?, ?, ?)"),
                {tripId, userId, at, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
}

}  // namespace kovalta::server
