#pragma once

#include "shell/trips_screen.h"
#include "signed_in_screen.h"

#include <stdexcept>

namespace kovalta::testing {

// The user's trips as the signed-in window's my trips section holds them.
inline const TripsSections& myTrips(const TripsScreen* screen) {
    const auto* trips = screen->findChild<TripsSections*>();
    if (!trips) throw std::runtime_error("the window has no trips sections");
    return *trips;
}

}  // namespace kovalta::testing
