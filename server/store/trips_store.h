#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "store/records.h"

namespace kovalta::server {

class Database;

// "VIA-2024-000001": year of creation and a number per company and year.
QString tripCode(int year, qint64 number);
// Counter key of a trip's company; trips without one count together.
QString tripCodeCompanyKey(const std::optional<QString>& empresaId);

struct TripScope {
    std::optional<QString> empresaId;
    std::optional<QString> usuarioId;
};

class TripsStore {
public:
    explicit TripsStore(Database& db) : _db(db) {}

    std::optional<TripRecord> findById(const QString& id);
    std::vector<TripRecord> list(const TripScope& scope);  // newest first
    // Within a transaction, locks the trip's row until it ends (PostgreSQL;
    // SQLite write transactions are exclusive already). Nothing when absent.
    std::optional<TripRecord> lockForWrite(const QString& id);

    // Every change raises the trips' data versions (DataVersions) in its transaction.
    // Issues the next code of the trip's company and year and stores the trip
    // with it, in one transaction: two creations never share a number, also
    // across instances on one PostgreSQL.
    void insertWithNewCode(TripRecord& trip, int year);
    void updateData(const TripRecord& trip);    // name, budget, dates, notes, places
    void updateStatus(const TripRecord& trip);  // status, closing time, reopening reason
    void remove(const TripRecord& trip);        // its expenses go with it

private:
    void changed(const TripRecord& trip);  // raises the data versions of its lists
    Database& _db;
};

}  // namespace kovalta::server
