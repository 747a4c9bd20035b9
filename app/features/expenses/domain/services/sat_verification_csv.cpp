/*
 * Builds the SAT verification CSV. It returns an empty string unless at least one CFDI expense has
 * a state other than sinVerificar; otherwise it writes one comma-joined row per CFDI expense under
 * a header.
 */
#include "features/expenses/domain/services/sat_verification_csv.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "features/expenses/domain/services/accounting_package_service.h"

#include <QStringList>

#include <algorithm>

namespace kovalta {

QString satVerificationCsv(const QList<Expense>& expenses) {
    // Only CFDI expenses count, so a list whose invoices are all sinVerificar gives nothing.
    const bool anyChecked = std::any_of(expenses.cbegin(), expenses.cend(), [](const Expense& e) {
        return e.hasCfdi() && e.sat().estado != SatState::sinVerificar;
    });
    if (!anyChecked) return {};
    const auto cell = [](const std::optional<QString>& text) { return AccountingPackageService::csvTextCell(text); };
    QStringList lines;
    for (const Expense& e : expenses) {
        if (!e.hasCfdi()) continue;
        const SatStatus& sat = e.sat();
        // Text cells go through the package's CSV quoting. The amount and the state name are
        // written raw, and a missing verification time leaves the last column empty.
        lines << QStringList{cell(e.uuidFactura()),
                             cell(e.proveedor()),
                             formatPlainCents(toCents(e.monto())),
                             sat.estado.name(),
                             cell(sat.esCancelable),
                             cell(sat.estatusCancelacion),
                             cell(sat.validacionEfos),
                             sat.verificadoEn ? toIso8601(*sat.verificadoEn) : QString()}
                     .join(u',');
    }
    // The BOM sits at the start of the header cell. Joining with line feeds and adding one more
    // ends every line with a line feed, the last row included.
    lines.prepend(QStringLiteral(
        "\uFEFFUUID,proveedor,monto,estado,es_cancelable,estatus_cancelacion,validacion_efos,verificado_en"));
    return lines.join(u'\n') + u'\n';
}

}  // namespace kovalta
