#pragma once

#include <QString>

#include <cstddef>
#include <cstring>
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
// The same for valid UTF-8.
bool isBlank(std::string_view utf8);

// 1-based line and column (in characters) just past the given UTF-8 text.
std::pair<qsizetype, qsizetype> lineAndColumn(std::string_view before);

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Whether the part after the prefix ("cfdi:Comprobante" -> "Comprobante")
// equals the given ASCII name, ignoring case. Inline: it runs for every
// attribute and element the parser looks at.
inline bool localNameEquals(std::string_view qualifiedName, std::string_view name) {
    // Matched from the end: the name must close the qualified name and stand
    // right after its first colon, or be all of it.
    if (qualifiedName.size() < name.size()) return false;
    const std::size_t at = qualifiedName.size() - name.size();
    if (at != 0 && qualifiedName[at - 1] != ':') return false;
    if (!equalsIgnoringAsciiCase(qualifiedName.substr(at), name)) return false;
    return at == 0 || qualifiedName.substr(0, at - 1).find(':') == std::string_view::npos;
}

inline bool localNameEquals(const char* qualifiedName, std::string_view name) {
    return localNameEquals(std::string_view(qualifiedName), name);
}

// Drops Unicode white space at both ends.
std::string_view trimWhitespace(std::string_view text);

// A plain decimal number ("1160", "-3.5", "1.2e3"); nothing for anything else,
// infinities and NaN included.
std::optional<double> parseDecimal(std::string_view text);

// Full Unicode upper-case form of a UTF-8 text (ASCII without a detour).
QString toUpperCase(std::string_view text);

// "1160.00": exactly two decimals, no thousands separator.
QString formatFixed2(double value);

// Appends UTF-8 text in its full Unicode lower-case form.
void appendLowerCase(std::string& out, std::string_view text);

}  // namespace kovalta::cfdi_text
