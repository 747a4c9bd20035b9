/*
 * Splits pending changes by their refused flag, counts each side by expense, and words the counts
 * in Spanish with singular and plural forms.
 */
#include "features/trips/domain/models/change_counts.h"

#include <QStringList>

namespace kovalta {

ChangeCounts ChangeCounts::of(const QList<PendingChange>& changes) {
    QList<PendingChange> waiting;
    QList<PendingChange> refused;
    // Each change goes to exactly one of the two lists.
    for (const PendingChange& change : changes) (change.refused ? refused : waiting).append(change);
    return {SyncService::expensesConcerned(waiting), SyncService::expensesConcerned(refused)};
}

QString ChangeCounts::waitingText(int count) {
    // For example 1 gives "1 cambio sin enviar" and 0 gives "0 cambios sin enviar".
    return count == 1 ? QStringLiteral("1 cambio sin enviar") : QStringLiteral("%1 cambios sin enviar").arg(count);
}

QString ChangeCounts::refusedText(int count) {
    return count == 1 ? QStringLiteral("1 cambio rechazado") : QStringLiteral("%1 cambios rechazados").arg(count);
}

QString ChangeCounts::text() const {
    QStringList parts;
    if (refused > 0) parts << refusedText(refused);
    if (waiting > 0) parts << waitingText(waiting);
    // With both counts at zero nothing is added and the result is empty.
    return parts.join(QStringLiteral(" · "));
}

}  // namespace kovalta
