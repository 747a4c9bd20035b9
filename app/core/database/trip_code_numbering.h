#pragma once

#include <QString>

namespace kovalta {

class SqlExecutor;

// Trip codes "VIA-<year>-<number padded to six digits>", numbered per company
// (trips without one count as "local") and per year of creation.
extern const QString kCreateFoliosViajes;
extern const QString kCreateTripCodeIndex;

QString formatTripCode(int year, qint64 number);

// Gives a code to every trip that has none, in creation order, continuing
// after the highest code already issued for its company and year, and writes
// the last numbers back to folios_viajes.
void numberTripCodes(SqlExecutor& sql);

}  // namespace kovalta
