/*
 * Builds the rows of the deductibility CSV from the trip's expenses and their per-expense
 * deductibility results. Expenses and results are paired by index. Free-text cells pass through
 * the accounting package's CSV quoting; dates, cent amounts and the payment method are written as
 * they come.
 */
#include "features/expenses/domain/services/deductibility_csv.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "features/expenses/domain/services/accounting_package_service.h"

namespace kovalta {

QString DeductibilityCsv::generate(const QList<Expense>& expenses, const TripDeductibility& d) {
    // The header starts with U+FEFF and names nine columns, which every row keeps.
    QStringList lines{
        QStringLiteral("\uFEFFID_Gasto,Fecha,Proveedor,Categoria,Monto,Forma_Pago,Deducible,No_Deducible,Motivos")};
    const auto cell = &AccountingPackageService::csvTextCell;
    // Pairing stops at the shorter of the two lists, so unmatched entries on either side produce
    // no row.
    for (int i = 0; i < expenses.size() && i < static_cast<int>(d.expenses.size()); ++i) {
        const Expense& e = expenses[i];
        const ExpenseDeductibility& x = d.expenses[static_cast<size_t>(i)];
        lines << QStringList{cell(e.id()),
                             formatDate(e.fecha()),
                             cell(e.proveedor()),
                             cell(e.categoria()),
                             formatPlainCents(x.montoCents),
                             e.formaPago().name(),
                             formatPlainCents(x.deducibleCents),
                             formatPlainCents(x.noDeducibleCents),
                             cell(x.motivos.join(QStringLiteral(" | ")))}
                     .join(u',');
    }
    // The empty cells keep the totals under the Monto, Deducible and No_Deducible columns, giving
    // nine fields.
    lines << QStringLiteral("TOTAL,,,,%1,,%2,%3,")
                 .arg(formatPlainCents(d.totalCents), formatPlainCents(d.deducibleCents),
                      formatPlainCents(d.noDeducibleCents));
    // A newline also follows the last row.
    return lines.join(u'\n') + u'\n';
}

}  // namespace kovalta
