#pragma once

#include <QJsonObject>

#include "store/records.h"

namespace kovalta::server {

// The records as the client reads them.
QJsonObject userJson(const UserRecord& user);
QJsonObject companyJson(const CompanyRecord& company);
QJsonObject tripJson(const TripRecord& trip);
QJsonObject expenseJson(const ExpenseRecord& expense);

// JSON null for nothing.
QJsonValue jsonText(const std::optional<QString>& value);

}  // namespace kovalta::server
