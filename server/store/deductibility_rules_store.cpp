#include "store/deductibility_rules_store.h"

#include "store/database.h"

namespace kovalta::server {

namespace {

QVariant numberOrNull(const std::optional<double>& value) {
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

std::optional<double> optionalNumber(const Row& row, const char* column) {
    if (row.isNull(column)) return std::nullopt;
    return row.number(column);
}

}  // namespace

std::vector<DeductibilityRulesRecord> DeductibilityRulesStore::list(const QString& empresaId) {
    std::vector<DeductibilityRulesRecord> rules;
    for (const Row& row : _db.select(
             QStringLiteral("SELECT vigente_desde, alimentos_nacional, alimentos_extranjero, hospedaje_nacional, "
                            "hospedaje_extranjero, renta_auto, pago_efectivo_maximo FROM reglas_deducibilidad "
                            "WHERE empresa_id = ? ORDER BY vigente_desde"),
             {empresaId})) {
        DeductibilityRulesRecord r;
        r.vigenteDesde = row.text("vigente_desde");
        r.alimentosNacional = row.number("alimentos_nacional");
        r.alimentosExtranjero = row.number("alimentos_extranjero");
        r.hospedajeNacional = optionalNumber(row, "hospedaje_nacional");
        r.hospedajeExtranjero = optionalNumber(row, "hospedaje_extranjero");
        r.rentaAuto = row.number("renta_auto");
        r.pagoEfectivoMaximo = row.number("pago_efectivo_maximo");
        rules.push_back(r);
    }
    return rules;
}

void DeductibilityRulesStore::replace(const QString& empresaId, const std::vector<DeductibilityRulesRecord>& rules) {
    _db.inTransaction([&] {
        _db.execute(QStringLiteral("DELETE FROM reglas_deducibilidad WHERE empresa_id = ?"), {empresaId});
        for (const DeductibilityRulesRecord& r : rules)
            _db.execute(QStringLiteral("INSERT INTO reglas_deducibilidad (empresa_id, vigente_desde, "
                                       "alimentos_nacional, alimentos_extranjero, hospedaje_nacional, "
                                       "hospedaje_extranjero, renta_auto, pago_efectivo_maximo) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {empresaId, r.vigenteDesde, r.alimentosNacional, r.alimentosExtranjero,
                         numberOrNull(r.hospedajeNacional), numberOrNull(r.hospedajeExtranjero), r.rentaAuto,
                         r.pagoEfectivoMaximo});
    });
}

}  // namespace kovalta::server
