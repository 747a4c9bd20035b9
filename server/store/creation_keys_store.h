#pragma once

#include <QString>
#include <optional>

namespace kovalta::server {

class Database;

// What the first create with an Idempotency-Key answered, per kind of record
// ("viaje", "usuario"), caller and key. Expenses keep theirs per company and
// trip in the IdempotencyStore.
class CreationKeysStore {
public:
    explicit CreationKeysStore(Database& db) : _db(db) {}

    std::optional<QString> find(const QString& recurso, const QString& usuarioId, const QString& key);
    // False when the key was taken already (a concurrent holder is waited for).
    bool claim(const QString& recurso, const QString& usuarioId, const QString& key, const QString& answer);

private:
    Database& _db;
};

}  // namespace kovalta::server
