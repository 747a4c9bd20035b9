#pragma once

#include <QString>
#include <optional>

#include "sat/cfdi_facts.h"

namespace kovalta::server {

// The total as the expression writes it: rounded half up to six decimals,
// "Trimmed" without trailing zeros but with one decimal at least (1000.00 ->
// 1000.0), "Padded" as CFDI 3.2 wants it (0000001000.000000). Nothing for a
// text that is not a plain non-negative decimal, or too large to pad.
enum class TotalForm { Trimmed, Padded };
std::optional<QString> expressionTotal(const QString& total, TotalForm form);

// The "expresionImpresa" the SAT's status service takes for a CFDI: the
// verification address for 3.3 and 4.0, the short query for 3.2. RFCs are
// written as they are, but for '&', written "&amp;". Nothing for another
// version or a total that cannot be written.
std::optional<QString> satExpression(const CfdiFacts& facts);

}  // namespace kovalta::server
