#pragma once

#include "records/user.h"
#include "records/trip.h"

#include <QString>

namespace kovalta {

// Whether this computer may open the local receipt files (paths on disk, not
// server references) of the expenses of `trip`: only when the trip belongs to
// the signed-in user. A local path on anyone else's expense was recorded on
// another computer, or crafted, and must never pull in a file of this one.
// Everything that opens a receipt's local path asks here first.
bool mayReadLocalReceipts(const Trip& trip, const User& signedIn);

// What the screens show for a local receipt of someone else's trip.
inline const QString kOwnersComputerNotice = QStringLiteral("Archivo en el equipo de quien lo registró");

// Why a local receipt of someone else's trip is left out.
inline const QString kForeignLocalReceiptCause = QStringLiteral("Archivo local registrado en otro equipo");

}  // namespace kovalta
