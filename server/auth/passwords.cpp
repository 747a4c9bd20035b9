/*
 * Hashes and verifies passwords with libsodium's Argon2id, and a process-wide semaphore sized to
 * the CPU count caps how many run at once. The constructor raises the cost to libsodium's minimums
 * and precomputes a decoy hash that is checked when there is no account.
 */
#include "auth/passwords.h"

#include <sodium.h>

#include <QByteArray>
#include <algorithm>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace kovalta::server {

namespace {

std::counting_semaphore<64>& hashingSlots() {
    static std::counting_semaphore<64> slots(
        std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(std::thread::hardware_concurrency()), 2, 64));
    return slots;
}

struct SlotGuard {
    SlotGuard() { hashingSlots().acquire(); }
    ~SlotGuard() { hashingSlots().release(); }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
};

}  // namespace

PasswordHasher::PasswordHasher(PasswordCost cost) : _cost(cost) {
    _cost.passes = std::max<unsigned long long>(_cost.passes, crypto_pwhash_OPSLIMIT_MIN);
    // The plus one keeps the byte limit, KiB times 1024, at or above libsodium's minimum after the
    // division rounds down.
    _cost.memoryKib = std::max<size_t>(_cost.memoryKib, crypto_pwhash_MEMLIMIT_MIN / 1024 + 1);
    _decoy = hash(QStringLiteral("decoy"));
}

QString PasswordHasher::hash(const QString& password) const {
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    SlotGuard slot;
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), _cost.passes,
                              _cost.memoryKib * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString& storedHash, const QString& password) const {
    const QByteArray stored = storedHash.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    SlotGuard slot;
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool PasswordHasher::needsRehash(const QString& storedHash) const {
    const QByteArray stored = storedHash.toLatin1();
    // Nonzero also covers a stored string libsodium cannot parse (-1), which is then treated as
    // needing a new hash.
    return crypto_pwhash_str_needs_rehash(stored.constData(), _cost.passes, _cost.memoryKib * 1024) != 0;
}

// Does the same work as a real check against a fixed hash and discards the result, so a request
// with no account costs about as much as one with an account.
void PasswordHasher::verifyNothing(const QString& password) const { (void)verify(_decoy, password); }

}  // namespace kovalta::server
