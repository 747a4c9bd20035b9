#pragma once

#include "records/expense.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kovalta {

// How far a check of a trip's invoices with the SAT has come, read from the
// expenses as they were when it was asked and as they are now. The server
// keeps an invoice's last answer until a new one comes, so an answer counts
// when it differs from the one held before.
class SatCheckProgress {
public:
    explicit SatCheckProgress(const QList<Expense>& before);

    // The invoices with a newer answer than when the check was asked.
    int answered(const QList<Expense>& now) const;

private:
    QHash<QString, SatStatus> _before;
};

}  // namespace kovalta
