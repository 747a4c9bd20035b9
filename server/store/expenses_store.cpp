#include "store/expenses_store.h"

#include "core/clock.h"
#include "store/database.h"
#include "store/sat_checks_store.h"

#include <algorithm>
#include <iterator>

namespace kovalta::server {

namespace {

const QString kColumns = QStringLiteral(
    "id, viaje_id, empresa_id, monto, fecha, proveedor, categoria, subcategoria, descripcion, ruta_archivo_pdf, "
    "ruta_archivo_xml, ruta_archivo_foto, uuid_factura, created_at, updated_at, forma_pago");

// The SAT's last answer, read with the expense.
const QString kSatColumns = QStringLiteral(
    "s.estado AS sat_estado, s.codigo_estatus, s.es_cancelable, s.estatus_cancelacion, s.validacion_efos, "
    "s.verificado_en");

// Without the answers' trip, which would make the expense's own viaje_id ambiguous.
const QString kSatAnswers = QStringLiteral(
    "(SELECT gasto_id, estado, codigo_estatus, es_cancelable, estatus_cancelacion, validacion_efos, verificado_en "
    "FROM verificaciones_sat)");

SatStatus satFromRow(const Row& row, const std::optional<QString>& rutaArchivoXml) {
    SatStatus sat = uncheckedSatStatus(rutaArchivoXml);
    // No row yet: an expense stored before the checks existed.
    if (const auto estado = row.optionalText("sat_estado")) sat.estado = *estado;
    sat.codigoEstatus = row.optionalText("codigo_estatus");
    sat.esCancelable = row.optionalText("es_cancelable");
    sat.estatusCancelacion = row.optionalText("estatus_cancelacion");
    sat.validacionEfos = row.optionalText("validacion_efos");
    sat.verificadoEn = row.optionalText("verificado_en");
    return sat;
}

ExpenseRecord fromRow(const Row& row) {
    ExpenseRecord e;
    e.id = row.text("id");
    e.viajeId = row.text("viaje_id");
    e.empresaId = row.optionalText("empresa_id");
    e.monto = row.number("monto");
    e.fecha = row.text("fecha");
    e.proveedor = row.text("proveedor");
    e.categoria = row.text("categoria");
    e.subcategoria = row.optionalText("subcategoria");
    e.descripcion = row.optionalText("descripcion");
    e.rutaArchivoPdf = row.optionalText("ruta_archivo_pdf");
    e.rutaArchivoXml = row.optionalText("ruta_archivo_xml");
    e.rutaArchivoFoto = row.optionalText("ruta_archivo_foto");
    e.uuidFactura = row.optionalText("uuid_factura");
    e.createdAt = row.text("created_at");
    e.updatedAt = row.text("updated_at");
    e.formaPago = row.text("forma_pago");
    e.sat = satFromRow(row, e.rutaArchivoXml);
    return e;
}

QVariant uuidKeyOrNull(const std::optional<QString>& uuid) {
    return uuid ? QVariant(fiscalUuidKey(*uuid)) : QVariant(QMetaType::fromType<QString>());
}

}  // namespace

QString fiscalUuidKey(const QString& uuid) { return uuid.trimmed().toUpper(); }

std::vector<ExpenseRecord> ExpensesStore::query(const QString& whereAndOrder, const QVariantList& params) {
    std::vector<ExpenseRecord> expenses;
    const QString select = QStringLiteral("SELECT %1, %2 FROM gastos LEFT JOIN %3 s ON s.gasto_id = gastos.id ")
                               .arg(kColumns, kSatColumns, kSatAnswers);
    for (const Row& row : _db.select(select + whereAndOrder, params)) expenses.push_back(fromRow(row));
    return expenses;
}

std::vector<ExpenseRecord> ExpensesStore::listForTrip(const QString& tripId) {
    return query(QStringLiteral("WHERE viaje_id = ? ORDER BY fecha, secuencia"), {tripId});
}

std::optional<ExpenseRecord> ExpensesStore::findById(const QString& id) {
    auto found = query(QStringLiteral("WHERE id = ?"), {id});
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<ExpenseRecord> ExpensesStore::findByFiscalUuid(const QString& uuid, const std::optional<QString>& empresaId,
                                                           bool everywhere) {
    return findByFiscalUuids({uuid}, empresaId, everywhere);
}

std::vector<ExpenseRecord> ExpensesStore::findByFiscalUuids(const QStringList& uuids,
                                                            const std::optional<QString>& empresaId, bool everywhere) {
    // Chunks keep each statement under the engines' limits on bound parameters.
    constexpr qsizetype kChunk = 500;
    std::vector<ExpenseRecord> found;
    for (qsizetype start = 0; start < uuids.size(); start += kChunk) {
        QVariantList params;
        if (!everywhere && empresaId) params << *empresaId;
        const qsizetype end = std::min(uuids.size(), start + kChunk);
        for (qsizetype i = start; i < end; ++i) params << fiscalUuidKey(uuids[i]);
        QString placeholders = QStringLiteral("?, ").repeated(end - start);
        placeholders.chop(2);
        const QString company = everywhere  ? QString()
                                : empresaId ? QStringLiteral("empresa_id = ? AND ")
                                            : QStringLiteral("empresa_id IS NULL AND ");
        auto chunk =
            query(QStringLiteral("WHERE %1uuid_clave IN (%2) ORDER BY secuencia").arg(company, placeholders), params);
        std::move(chunk.begin(), chunk.end(), std::back_inserter(found));
    }
    return found;
}

void ExpensesStore::insert(const ExpenseRecord& e) {
    _db.execute(
        QStringLiteral("INSERT INTO gastos (%1, uuid_clave) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .arg(kColumns),
        {e.id, e.viajeId, textOrNull(e.empresaId), e.monto, e.fecha, e.proveedor, e.categoria,
         textOrNull(e.subcategoria), textOrNull(e.descripcion), textOrNull(e.rutaArchivoPdf),
         textOrNull(e.rutaArchivoXml), textOrNull(e.rutaArchivoFoto), textOrNull(e.uuidFactura), e.createdAt,
         e.updatedAt, e.formaPago, uuidKeyOrNull(e.uuidFactura)});
}

bool ExpensesStore::update(const ExpenseRecord& e) {
    return _db.execute(
               QStringLiteral("UPDATE gastos SET monto = ?, fecha = ?, proveedor = ?, categoria = ?, subcategoria = ?, "
                              "descripcion = ?, ruta_archivo_pdf = ?, ruta_archivo_xml = ?, ruta_archivo_foto = ?, "
                              "uuid_factura = ?, uuid_clave = ?, forma_pago = ?, updated_at = ? WHERE id = ?"),
               {e.monto, e.fecha, e.proveedor, e.categoria, textOrNull(e.subcategoria), textOrNull(e.descripcion),
                textOrNull(e.rutaArchivoPdf), textOrNull(e.rutaArchivoXml), textOrNull(e.rutaArchivoFoto),
                textOrNull(e.uuidFactura), uuidKeyOrNull(e.uuidFactura), e.formaPago, e.updatedAt, e.id}) > 0;
}

void ExpensesStore::remove(const QString& id) { _db.execute(QStringLiteral("DELETE FROM gastos WHERE id = ?"), {id}); }

std::optional<IdempotentAnswer> IdempotencyStore::find(const QString& companyKey, const QString& key) {
    const auto row = _db.selectOne(
        QStringLiteral("SELECT viaje_id, respuesta FROM claves_idempotencia WHERE empresa_id = ? AND clave = ?"),
        {companyKey, key});
    if (!row) return std::nullopt;
    return IdempotentAnswer{row->text("viaje_id"), row->text("respuesta")};
}

bool IdempotencyStore::claim(const QString& companyKey, const QString& key, const IdempotentAnswer& answer) {
    return _db.execute(
               QStringLiteral("INSERT INTO claves_idempotencia (empresa_id, clave, viaje_id, respuesta, created_at) "
                              "VALUES (?, ?, ?, ?, ?) ON CONFLICT (empresa_id, clave) DO NOTHING"),
               {companyKey, key, answer.viajeId, answer.respuesta, nowIso()}) == 1;
}

}  // namespace kovalta::server
