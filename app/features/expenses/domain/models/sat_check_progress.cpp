/*
 * Remembers each invoice's SAT status when a check is asked, then counts the invoices whose status
 * now is a real answer that is new or differs from the one remembered.
 */
#include "features/expenses/domain/models/sat_check_progress.h"

namespace kovalta {

SatCheckProgress::SatCheckProgress(const QList<Expense>& before) {
    for (const Expense& expense : before)
        if (expense.hasCfdi()) _before.insert(expense.id(), expense.sat());
}

int SatCheckProgress::answered(const QList<Expense>& now) const {
    int count = 0;
    for (const Expense& expense : now) {
        if (!expense.hasCfdi() || expense.sat().estado == SatState::sinVerificar) continue;
        const auto before = _before.constFind(expense.id());
        // An invoice absent before, say one added since, counts as answered once it has any status
        // other than sinVerificar.
        if (before == _before.constEnd() || *before != expense.sat()) ++count;
    }
    return count;
}

}  // namespace kovalta
