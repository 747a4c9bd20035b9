#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "store/expenses_store.h"

namespace kovalta::server {

struct ServerContext;

// Ids of the files stored here that the expenses point at.
QStringList storedReceiptIds(const std::vector<ExpenseRecord>& expenses);

// Deletes the company's stored receipts among `fileIds` that no expense
// references any more. Run once the change that dropped them has committed;
// a failure is logged and never fails the request, whose change stands.
void removeOrphanedReceipts(ServerContext& server, const QStringList& fileIds, const std::optional<QString>& empresaId);

}  // namespace kovalta::server
