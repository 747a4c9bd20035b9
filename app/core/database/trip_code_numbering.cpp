/*
 * Gives each trip a sequential code, numbered per company and per year of creation, during schema
 * setup. numberTripCodes first ensures the codigo column and the folios_viajes counter table
 * exist. It then reads every trip in creation order along with the stored counters, and raises
 * each counter to the highest well-formed code already present. Trips with a blank code then get
 * the next number, and the counters are written back. The unique index is created last, after
 * blank codes have been filled.
 */
#include "core/database/trip_code_numbering.h"

#include "core/common/dates.h"
#include "core/database/sql_executor.h"
#include "core/platform/platform.h"

#include <QRegularExpression>

#include <map>
#include <utility>
#include <vector>

namespace kovalta {

// One counter row per company and year, with the primary key preventing duplicates.
const QString kCreateFoliosViajes = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS folios_viajes ("
    "empresa_id TEXT NOT NULL, anio INTEGER NOT NULL, ultimo_folio INTEGER NOT NULL, "
    "PRIMARY KEY (empresa_id, anio))");

// An empty company counts as no company.
const QString kCreateTripCodeIndex = QStringLiteral(
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_viajes_empresa_codigo "
    "ON viajes (COALESCE(NULLIF(empresa_id, ''), ''), codigo) WHERE codigo IS NOT NULL");

// formatTripCode(2024, 37) gives "VIA-2024-000037"; numbers above 999999 simply grow wider.
QString formatTripCode(int year, qint64 number) {
    return QStringLiteral("VIA-%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(number, 6, 10, QLatin1Char('0'));
}

namespace {

using CounterKey = std::pair<QString, int>;  // company, year

struct TripRow {
    QString id;
    QString company;  // "local" when the trip has none
    QString createdAt;
    QString code;
};

// Counters use "local" for a missing company, while the unique index uses the empty string; both
// treat null and empty alike.
QString companyOf(const QVariant& empresaId) {
    const QString company = empresaId.toString();
    return company.isEmpty() ? QStringLiteral("local") : company;
}

std::vector<TripRow> readTrips(SqlExecutor& sql) {
    auto query = sql.select(
        QStringLiteral("SELECT id, empresa_id, created_at, codigo FROM viajes ORDER BY created_at ASC, id ASC"));
    std::vector<TripRow> trips;
    while (query.next())
        trips.push_back({query.value(0).toString(), companyOf(query.value(1)), query.value(2).toString(),
                         query.value(3).toString()});
    return trips;
}

std::map<CounterKey, qint64> readCounters(SqlExecutor& sql) {
    auto query = sql.select(QStringLiteral("SELECT empresa_id, anio, ultimo_folio FROM folios_viajes"));
    std::map<CounterKey, qint64> counters;
    while (query.next()) counters[{query.value(0).toString(), query.value(1).toInt()}] = query.value(2).toLongLong();
    return counters;
}

// Existing codes move the counters up so that no new code repeats one.
void raiseToExistingCodes(const std::vector<TripRow>& trips, std::map<CounterKey, qint64>& counters) {
    // The year must be exactly four digits, while the number may have any length.
    static const QRegularExpression pattern(QStringLiteral("^VIA-([0-9]{4})-([0-9]+)$"));
    for (const auto& trip : trips) {
        const auto match = pattern.match(trip.code);
        if (!match.hasMatch()) continue;
        bool ok = false;
        const qint64 number = match.captured(2).toLongLong(&ok);
        // toLongLong fails on a value that overflows qint64, and such a code is ignored.
        if (!ok) continue;
        const CounterKey key{trip.company, match.captured(1).toInt()};
        auto it = counters.find(key);
        // Counters only rise: with a stored 5, the code VIA-2024-000003 leaves 5 and
        // VIA-2024-000009 makes it 9.
        if (it == counters.end() || it->second < number) counters[key] = number;
    }
}

int yearOfCreation(const TripRow& trip) {
    const auto created = tryParseIso8601(trip.createdAt);
    // An unparseable created_at counts as the current year.
    return (created ? *created : platform::now()).date().year();
}

}  // namespace

void numberTripCodes(SqlExecutor& sql) {
    sql.addColumnIfMissing(QStringLiteral("viajes"), QStringLiteral("codigo"), QStringLiteral("TEXT"));
    sql.exec(kCreateFoliosViajes);

    const auto trips = readTrips(sql);
    auto counters = readCounters(sql);
    raiseToExistingCodes(trips, counters);

    for (const auto& trip : trips) {
        // A code of only spaces counts as none and is replaced.
        if (!trip.code.trimmed().isEmpty()) continue;
        const int year = yearOfCreation(trip);
        // operator[] starts an unseen company/year at 0, so its first code is number 1.
        const qint64 number = ++counters[{trip.company, year}];
        sql.exec(QStringLiteral("UPDATE viajes SET codigo = ? WHERE id = ?"), {formatTripCode(year, number), trip.id});
    }
    // Every counter is written, including ones only raised by existing codes, so later numbering
    // continues past them.
    for (const auto& [key, last] : counters)
        sql.exec(
            QStringLiteral("INSERT OR REPLACE INTO folios_viajes (empresa_id, anio, ultimo_folio) VALUES (?, ?, ?)"),
            {key.first, key.second, last});

    sql.exec(kCreateTripCodeIndex);
}

}  // namespace kovalta
