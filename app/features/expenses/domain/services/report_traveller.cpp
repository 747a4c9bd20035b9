/*
 * Resolves whom a report is for: the signed-in user if they own the trip, else a repository
 * lookup, else the owner id the trip carries.
 */
#include "features/expenses/domain/services/report_traveller.h"

#include "core/common/debug_log.h"
#include "core/common/errors.h"
#include "records/users_repository.h"

namespace kovalta {

QCoro::Task<ReportTraveller> findReportTraveller(Trip trip, User signedIn, UsersRepository* users) {
    if (trip.usuarioId() == signedIn.id()) co_return ReportTraveller(signedIn);
    if (users) {
        try {
            // Lookup errors are logged and swallowed. A null repository and an unknown user both
            // fall through to fromTrip.
            const std::optional<User> owner = co_await users->getUserById(trip.usuarioId());
            if (owner) co_return ReportTraveller(*owner);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("Titular del viaje %1 no disponible: %2").arg(trip.id(), errorText(e)));
        }
    }
    co_return ReportTraveller::fromTrip(trip);
}

}  // namespace kovalta
