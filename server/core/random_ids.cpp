/*
 * Produces random identifiers and tokens from libsodium's generator, plus a one-way hash for
 * storing tokens, each as Latin-1 text. newSessionToken and hashToken work as a pair: the first
 * gives the value handed out, the second the 64-hex-digit BLAKE2b digest kept in its place.
 */
#include "core/random_ids.h"

#include <sodium.h>

#include <QByteArray>
#include <QRegularExpression>
#include <array>

namespace kovalta::server {

// Each byte becomes two lower-case hex digits, so 16 bytes give 32 characters.
QString randomHex(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), static_cast<size_t>(raw.size()));
    return QString::fromLatin1(raw.toHex());
}

QString newId() {
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data(), b.size());
    // Sets the version nibble to 4 and the top two bits of byte 8 to 10, the marks of a random
    // UUID.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    const QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size())).toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' + hex.mid(20);
}

bool hasIdForm(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return form.match(text).hasMatch();
}

QString newSessionToken() {
    std::array<unsigned char, 32> raw{};
    randombytes_buf(raw.data(), raw.size());
    // The length macro counts the trailing NUL, so 32 bytes give 43 characters plus the terminator
    // that fromLatin1 stops at.
    char encoded[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(encoded, sizeof encoded, raw.data(), raw.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return QString::fromLatin1(encoded);
}

QString hashToken(const QString& token) {
    const QByteArray utf8 = token.toUtf8();
    std::array<unsigned char, 32> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                       static_cast<unsigned long long>(utf8.size()), nullptr, 0);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest.data()), static_cast<int>(digest.size())).toHex());
}

}  // namespace kovalta::server
