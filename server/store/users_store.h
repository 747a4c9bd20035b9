#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "store/records.h"

namespace kovalta::server {

class Database;

// Normalised keys that sign-in looks users up by.
QString emailKey(const QString& email);     // trimmed, lower case
QString userNameKey(const QString& email);  // the part before '@', lower case

// Which users a listing covers.
struct UserScope {
    std::optional<QString> empresaId;  // only this company
    std::optional<QString> userId;     // only this user
    bool includeInactive = false;
};

class UsersStore {
public:
    explicit UsersStore(Database& db) : _db(db) {}

    std::optional<UserRecord> findById(const QString& id);
    // These two also read the password hash, for sign-in.
    std::optional<UserRecord> findByEmail(const QString& email);
    std::vector<UserRecord> findByUserName(const QString& name);
    std::vector<UserRecord> list(const UserScope& scope);
    bool emailTaken(const QString& email, const std::optional<QString>& exceptUserId = std::nullopt);

    void insert(const UserRecord& user);
    void update(const UserRecord& user);  // every column but id, created_at and the password hash
    void setPasswordHash(const QString& id, const QString& hash);
    void remove(const QString& id);
    bool ownsTrips(const QString& id);

private:
    std::vector<UserRecord> query(const QString& where, const QVariantList& params, bool withPasswordHash = false);
    Database& _db;
};

}  // namespace kovalta::server
