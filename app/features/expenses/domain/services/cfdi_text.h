#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Byte-level text helpers for reading CFDI documents: the parser works on
// pugixml's UTF-8 views and turns only the fields it keeps into QString.
namespace kovalta::cfdi_text {

// 3 when the text starts with a UTF-8 byte-order mark, else 0.
std::size_t utf8BomLength(std::string_view bytes);

// Offset of the first byte that does not start a valid UTF-8 sequence
// (overlong forms, surrogates and code points past U+10FFFF included).
std::optional<std::size_t> firstInvalidUtf8Byte(std::string_view bytes);

// Only white space (a byte-order mark counts as such).
bool isBlank(const QString& text);

// 1-based line and column (in characters) just past the given UTF-8 text.
std::pair<qsizetype, qsizetype> lineAndColumn(std::string_view before);

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// "cfdi:Comprobante" -> "Comprobante".
std::string_view localName(std::string_view qualifiedName);

// Drops Unicode white space at both ends.
std::string_view trimWhitespace(std::string_view text);

// A plain decimal number ("1160", "-3.5", "1.2e3"); nothing for anything else,
// infinities and NaN included.
std::optional<double> parseDecimal(std::string_view text);

// Appends the full Unicode lower-case form of the text, as UTF-8.
void appendLowerCase(std::string& out, const QString& text);

}  // namespace kovalta::cfdi_text
