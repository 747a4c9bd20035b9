#pragma once

#include <QString>
#include <optional>

namespace kovalta::server {

class Database;

// Failed sign-ins per key (a sign-in name or a client address), kept in the
// database so that every instance sees the same count.
class LoginAttemptsStore {
public:
    explicit LoginAttemptsStore(Database& db) : _db(db) {}

    // When the key is locked, the moment the lock ends.
    std::optional<QString> lockedUntil(const QString& key, const QString& now);
    // Counts a failure within a window of windowSeconds; at maxFailures the key
    // is locked for lockSeconds.
    void recordFailure(const QString& key, int maxFailures, qint64 windowSeconds, qint64 lockSeconds);
    void clear(const QString& key);

private:
    Database& _db;
};

}  // namespace kovalta::server
