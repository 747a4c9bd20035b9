#pragma once

#include "features/expenses/data/sync/sync_service.h"

#include <QList>
#include <QString>

namespace kovalta {

// Changes of this computer the server does not hold yet, counted by expense.
struct ChangeCounts {
    int waiting = 0;
    int refused = 0;

    static ChangeCounts of(const QList<PendingChange>& changes);
    bool isEmpty() const { return waiting == 0 && refused == 0; }
    // "1 cambio sin enviar", "3 cambios rechazados"; both joined by " · ",
    // the refused first; empty for none.
    QString text() const;
    static QString waitingText(int count);
    static QString refusedText(int count);
};

}  // namespace kovalta
