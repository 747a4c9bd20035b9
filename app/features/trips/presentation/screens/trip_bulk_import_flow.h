#pragma once

#include "features/trips/presentation/screens/trip_expense_flows.h"

#include <QStringList>
#include <QCoroTask>

#include <optional>

namespace kovalta {

// Who imports: named when one of their own expenses already holds an invoice,
// and whose company's RFC the invoices' receiver must match.
struct BulkImportPerson {
    QString name{};
    std::optional<QString> companyRfc{};
};

// The files, folders and ZIPs picked (when none were dropped) read into the
// bulk import dialog, which saves the ticked rows as expenses of the trip.
QCoro::Task<> importManyCfdi(TripExpenseFlowContext context, BulkImportPerson person, QStringList inputs);

}  // namespace kovalta
