#pragma once

#include "records/expense.h"

class QWidget;

namespace kovalta {

class Badge;

// The chips of an expense tile's fiscal row: what its invoice is worth to the
// books. Each answers nullptr when it has nothing to say of the expense.

// "SAT: Vigente", "SAT: Cancelado"... for an expense with a CFDI; its tooltip
// says when it was checked and how its cancellation stands.
Badge* satStatusChip(const Expense& expense, QWidget* parent);
// "Emisor en lista EFOS" when the SAT lists the invoice's issuer.
Badge* efosChip(const Expense& expense, QWidget* parent);

// The chip's tooltip, one line per fact the server kept.
QString satStatusHint(const SatStatus& sat);

}  // namespace kovalta
