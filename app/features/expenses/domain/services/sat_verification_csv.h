#pragma once

#include "records/expense.h"

#include <QList>
#include <QString>

namespace kovalta {

// The package's record of what the SAT answered for each invoice of the trip.
inline const QString kSatVerificationCsvName = QStringLiteral("verificacion_sat.csv");

// One row per expense with a CFDI, in list order, under a header row; written
// as the package's report is (byte-order mark, commas, the same quoting, a
// line feed after every line). Nothing while no invoice was ever checked (a
// server that does not check them): the package is then as it always was.
QString satVerificationCsv(const QList<Expense>& expenses);

}  // namespace kovalta
