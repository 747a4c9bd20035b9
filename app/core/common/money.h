#pragma once

#include <QString>
#include <cstdint>

namespace kovalta {

// The largest amount whose cents a double still holds exactly; the server
// refuses larger amounts and budgets.
inline constexpr double kLargestAmount = 90071992547409.91;
// "El importe no puede ser mayor que $90,071,992,547,409.91." with the field's name.
QString tooLargeAmountMessage(const QString& subject);

// Whole cents, halves away from zero: every sum of money goes through here.
std::int64_t toCents(double amount);
double fromCents(std::int64_t cents);

// "$1,234.50", "-$1,234.50".
QString formatMoney(double amount);
QString formatCents(std::int64_t cents);
// "1234.50", "-0.50": two decimals, a point, no symbol or grouping (CSV cells).
QString formatPlainCents(std::int64_t cents);
// "$1,234.50 MXN".
QString formatMoneyMxn(double amount);

}  // namespace kovalta
