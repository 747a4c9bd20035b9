#pragma once

#include <QString>
#include <optional>

#include "store/records.h"

namespace kovalta::server {

class Database;

// Uploaded files live in the database, so every instance on a shared
// database serves every file.
class FilesStore {
public:
    explicit FilesStore(Database& db) : _db(db) {}

    void insert(const StoredFile& file, const QString& userId, const QString& createdAt);
    std::optional<StoredFile> find(const QString& id);      // with its content
    std::optional<StoredFile> describe(const QString& id);  // without it
    // Inside a transaction that writes an expense naming the file: described,
    // and kept from removal until the transaction ends.
    std::optional<StoredFile> lockForReference(const QString& id);
    // Deletes the file unless some expense points at it, by its server path
    // or by a full address ending in it; true when it was deleted.
    bool removeIfUnreferenced(const QString& id);

private:
    std::optional<StoredFile> describe(const QString& id, const QString& lock);
    Database& _db;
};

class SettingsStore {
public:
    explicit SettingsStore(Database& db) : _db(db) {}
    std::optional<QString> get(const QString& key);
    void set(const QString& key, const QString& value);

private:
    Database& _db;
};

}  // namespace kovalta::server
