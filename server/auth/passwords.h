#pragma once

#include <QString>

namespace kovalta::server {

// Argon2id cost. The default is libsodium's "interactive" level.
struct PasswordCost {
    unsigned long long passes = 2;
    size_t memoryKib = 64 * 1024;
};

// Argon2id hashing. At most a few hashes run at once, since each one takes
// its full memory cost.
class PasswordHasher {
public:
    explicit PasswordHasher(PasswordCost cost = {});

    QString hash(const QString& password) const;
    bool verify(const QString& storedHash, const QString& password) const;
    bool needsRehash(const QString& storedHash) const;
    // Spends the same effort as a real check, for names that match no account.
    void verifyNothing(const QString& password) const;

private:
    PasswordCost _cost;
    QString _decoy;
};

}  // namespace kovalta::server
