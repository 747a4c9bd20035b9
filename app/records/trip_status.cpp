/*
 * Turns wire text into a TripStatus, defaulting every other value to activo.
 */
#include "records/trip_status.h"

namespace kovalta {

TripStatus TripStatus::fromString(const std::optional<QString>& text) {
    if (text && text->trimmed().toLower() == u"cerrado") return cerrado;
    return activo;
}

}  // namespace kovalta
