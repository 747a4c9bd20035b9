#pragma once

#include <QString>
#include <optional>

namespace kovalta::server {

class Database;

// A counter per kind of data, raised in the same transaction as every change
// to it. Answers built from that data can be reused while the counter stays
// put; since the counter lives in the database, every instance sees a change
// made through any other.
class DataVersions {
public:
    explicit DataVersions(Database& db) : _db(db) {}

    static QString users() { return QStringLiteral("usuarios"); }  // users and companies
    static QString allTrips() { return QStringLiteral("viajes"); }
    static QString tripsOf(const std::optional<QString>& empresaId);

    qint64 current(const QString& key);
    void bump(const QString& key);
    // Raises every trips list that may hold a trip of this company.
    void tripsChanged(const std::optional<QString>& empresaId);

private:
    Database& _db;
};

}  // namespace kovalta::server
