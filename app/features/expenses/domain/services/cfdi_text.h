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

// The part after the first colon ("cfdi:Comprobante" -> "Comprobante"), or
// all of the name when it has none.
inline const char* localName(const char* qualifiedName) {
    const char* colon = std::strchr(qualifiedName, ':');
    return colon ? colon + 1 : qualifiedName;
}

// Whether a name equals the given ASCII name, ignoring case. Stops at the
// first difference: it runs for every attribute and element the parser
// looks at, and most differ at once.
inline bool nameEqualsIgnoringAsciiCase(const char* text, std::string_view name) {
    for (const char c : name) {
        const char t = *text++;  // a shorter text differs at its terminator
        if (t != c && asciiLower(t) != asciiLower(c)) return false;
    }
    return *text == '\0';
}

inline bool localNameEquals(const char* qualifiedName, std::string_view name) {
    return nameEqualsIgnoringAsciiCase(localName(qualifiedName), name);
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

// Full Unicode lower-case form of a UTF-8 text, as UTF-8.
std::string toLowerCase(std::string_view text);

}  // namespace kovalta::cfdi_text
