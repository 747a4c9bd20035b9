/*
 * Reads a trip's ambito from wire text.
 */
#include "records/trip_ambito.h"

namespace kovalta {

TripAmbito TripAmbito::fromString(const std::optional<QString>& text) {
    if (!text) return nacional;
    // Trimming and lowercasing come first, so " EXTRANJERO " reads as abroad here, though
    // parseExact alone refuses it.
    return parseExact(text->trimmed().toLower()).value_or(nacional);
}

std::optional<TripAmbito> TripAmbito::parseExact(const QString& text) {
    if (text == u"nacional") return nacional;
    if (text == u"extranjero") return extranjero;
    return std::nullopt;
}

}  // namespace kovalta
