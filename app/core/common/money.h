#pragma once

#include <QString>
#include <cstdint>

namespace kovalta {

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
