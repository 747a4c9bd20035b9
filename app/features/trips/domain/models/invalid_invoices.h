#pragma once

#include "records/expense.h"

#include <QList>
#include <QString>

#include <optional>

namespace kovalta {

// An invoice of a trip that the SAT cancelled or does not know: not
// deductible, and whoever closes the trip must say they know it.
struct InvalidInvoice {
    std::optional<QString> uuid;
    QString proveedor;
    SatState estado;

    bool operator==(const InvalidInvoice&) const = default;
};

// Those among the expenses, in their order.
QList<InvalidInvoice> invalidInvoicesOf(const QList<Expense>& expenses);

}  // namespace kovalta
