#pragma once

#include <QString>

#include <array>

namespace kovalta {

// The three receipts an expense can carry, in the order they are shown.
enum class ReceiptKind { pdf, xml, photo };
inline constexpr std::array<ReceiptKind, 3> kReceiptKinds = {ReceiptKind::pdf, ReceiptKind::xml, ReceiptKind::photo};
inline constexpr std::size_t indexOf(ReceiptKind kind) { return static_cast<std::size_t>(kind); }

}  // namespace kovalta
