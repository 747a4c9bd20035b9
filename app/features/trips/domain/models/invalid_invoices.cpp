/*
 * Keeps, in order, the expenses that have a CFDI whose SAT state counts as invalid, with their
 * uuid, provider and state.
 */
#include "features/trips/domain/models/invalid_invoices.h"

namespace kovalta {

QList<InvalidInvoice> invalidInvoicesOf(const QList<Expense>& expenses) {
    QList<InvalidInvoice> invoices;
    for (const Expense& expense : expenses)
        if (expense.hasCfdi() && expense.sat().estado.isInvalidInvoice())
            invoices.append({expense.uuidFactura(), expense.proveedor(), expense.sat().estado});
    return invoices;
}

}  // namespace kovalta
