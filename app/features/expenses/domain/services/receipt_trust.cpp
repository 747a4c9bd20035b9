/*
 * Grants local receipt access only when a non-empty signed-in id equals the trip owner's id.
 */
#include "features/expenses/domain/services/receipt_trust.h"

namespace kovalta {

bool mayReadLocalReceipts(const Trip& trip, const User& signedIn) {
    return !signedIn.id().isEmpty() && trip.usuarioId() == signedIn.id();
}

}  // namespace kovalta
