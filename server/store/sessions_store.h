#pragma once

#include <QString>
#include <optional>

#include "store/records.h"

namespace kovalta::server {

class Database;

// Sessions are kept by the hash of their token, never the token itself.
class SessionsStore {
public:
    explicit SessionsStore(Database& db) : _db(db) {}

    void create(const QString& tokenHash, const QString& userId, const QString& createdAt, const QString& expiresAt);
    // The user of an unexpired session, active and in an active company (or in none).
    std::optional<UserRecord> activeUser(const QString& tokenHash, const QString& now);
    void endToken(const QString& tokenHash);
    void endForUser(const QString& userId);
    void endForCompany(const QString& empresaId);
    void purgeExpired(const QString& now);

private:
    Database& _db;
};

}  // namespace kovalta::server
