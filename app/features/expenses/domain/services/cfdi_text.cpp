/*
 * Byte-level UTF-8 helpers used by the CFDI parser: validation, trimming, blank tests, position
 * reporting, number parsing and case changes. The hot paths scan ASCII directly and hand over to
 * QString only when a non-ASCII byte appears. firstInvalidUtf8Byte is the strict gate; decodeAt is
 * a lenient decoder for the trimming code, which runs on text that has already passed that gate.
 */
#include "features/expenses/domain/services/cfdi_text.h"

#include <QChar>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kovalta::cfdi_text {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool isWhitespace(char32_t codePoint) { return codePoint == 0xFEFF || QChar::isSpace(codePoint); }

// Decodes the sequence starting at `text[i]`; a broken one reads as U+FFFD.
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t* length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length. A lone continuation byte (0x80–0xBF) gets 0 and is
    // treated as broken.
    std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // A sequence running past the end decodes as U+FFFD with length 1, so callers always make
    // progress.
    if (n == 0 || i + n > text.size()) {
        *length = 1;
        return 0xFFFD;
    }
    char32_t cp = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
        const auto byte = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(byte)) {
            *length = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte & 0x3F);
    }
    *length = n;
    return cp;
}

// Invoices are almost all ASCII: the run of it at the start, found a block
// at a time (may stop a little short of the first non-ASCII byte).
std::size_t asciiPrefixLength(const unsigned char* bytes, std::size_t size) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four unaligned 16-byte loads are ORed together. movemask is nonzero if any of the 64 bytes
    // has its high bit set.
    for (; i + 64 <= size; i += 64) {
        const auto* block = reinterpret_cast<const __m128i*>(bytes + i);
        const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                         _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
#endif
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if (word & 0x8080808080808080u) break;
    }
    // For example, 70 ASCII bytes give 64 from the blocks; 64 + 8 exceeds 70, so 64 is returned
    // and the caller checks the rest byte by byte.
    return i;
}

}  // namespace

std::size_t utf8BomLength(std::string_view bytes) { return bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

std::optional<std::size_t> firstInvalidUtf8Byte(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        i += asciiPrefixLength(b + i, n - i);
        if (i == n) break;
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Allowed range of the second byte and the number of continuation bytes.
        unsigned char lo = 0x80, hi = 0xBF;
        std::size_t extra = 0;
        // The byte ranges follow the UTF-8 standard. Narrowing the second byte for E0 and F0
        // rejects overlong forms, ED's upper bound rejects surrogates, and F4's caps code points
        // at U+10FFFF; C0, C1 and F5 and above are rejected outright.
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c == 0xE0)
            extra = 2, lo = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            extra = 2;
        else if (c == 0xED)
            extra = 2, hi = 0x9F;
        else if (c == 0xF0)
            extra = 3, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            extra = 3;
        else if (c == 0xF4)
            extra = 3, hi = 0x8F;
        else
            return i;
        // A sequence cut off by the end of the text is reported at its lead byte. For example, a
        // three-byte lead with only one byte after it fails here.
        if (i + extra >= n) return i;
        if (b[i + 1] < lo || b[i + 1] > hi) return i;
        for (std::size_t k = 2; k <= extra; ++k)
            if (!isContinuation(b[i + k])) return i;
        i += extra + 1;
    }
    return std::nullopt;
}

bool isBlank(const QString& text) {
    for (const QChar c : text)
        if (!c.isSpace() && c.unicode() != 0xFEFF) return false;
    return true;
}

bool isBlank(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Past the first non-ASCII byte, the rest goes to the QString overload, which also counts
        // U+FEFF as blank.
        if (c >= 0x80) return isBlank(QString::fromUtf8(utf8.data() + i, qsizetype(utf8.size() - i)));
        if (!QChar::isSpace(c)) return false;
    }
    return true;
}

std::pair<qsizetype, qsizetype> lineAndColumn(std::string_view before) {
    qsizetype line = 1, column = 1;
    for (const char c : before) {
        if (c == '\n') {
            ++line;
            column = 1;
        } else if (!isContinuation(static_cast<unsigned char>(c))) {
            ++column;
        }
    }
    return {line, column};
}

std::string_view trimWhitespace(std::string_view text) {
    const auto plainEnd = [](char c) {
        return static_cast<unsigned char>(c) > ' ' && static_cast<unsigned char>(c) < 0x80;
    };
    // When both ends are printable ASCII there is nothing to trim, and no decoding is done.
    if (text.empty() || (plainEnd(text.front()) && plainEnd(text.back()))) return text;
    std::size_t length = 0;
    while (!text.empty() && isWhitespace(decodeAt(text, 0, &length))) text.remove_prefix(length);
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && isContinuation(static_cast<unsigned char>(text[start]))) --start;
        const char32_t last = decodeAt(text, start, &length);
        // A last sequence that is broken, or does not end exactly at the end of the text, stops
        // the trimming.
        if (start + length != text.size() || !isWhitespace(last)) break;
        text.remove_suffix(length);
    }
    return text;
}

std::optional<double> parseDecimal(std::string_view text) {
    // from_chars does not accept a leading '+', so one is dropped here. "+-5" is still rejected.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters, out-of-range values, and "inf" or "nan" (which from_chars accepts) all
    // give nothing.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString toUpperCase(std::string_view text) {
    QString upper(qsizetype(text.size()), Qt::Uninitialized);
    QChar* out = upper.data();
    for (const char c : text) {
        // At the first non-ASCII byte the whole text is redone with Qt's full Unicode
        // upper-casing.
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper();
        *out++ = QChar(c >= 'a' && c <= 'z' ? char16_t(c - ('a' - 'A')) : char16_t(c));
    }
    return upper;
}

QString formatFixed2(double value) {
    // The largest finite double has 309 integer digits. With a sign, a point and two decimals that
    // is 313 characters, well inside 400.
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (error != std::errc()) return QString::number(value, 'f', 2);
    return QString::fromLatin1(buffer, end - buffer);
}

std::string toLowerCase(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toStdString();
}

}  // namespace kovalta::cfdi_text
