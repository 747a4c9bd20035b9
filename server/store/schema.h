#pragma once

namespace kovalta::server {

class Database;

// Latest schema version this build knows.
int latestSchemaVersion();

// Brings the database to the latest version, one migration per transaction.
// Safe when several instances start at once on one PostgreSQL database.
void migrate(Database& db);
// Stops at the given version (to build older databases in tests).
void migrateTo(Database& db, int version);

}  // namespace kovalta::server
