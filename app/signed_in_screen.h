#pragma once

#include "features/trips/presentation/trips_sections.h"

class QWidget;

namespace kovalta {

class TripsScreen;

// The signed-in window with every feature's section, in drawer order, and the
// parts of its frame the features provide.
TripsScreen* buildTripsScreen(const TripsSections::Services& services, QWidget* parent = nullptr);

}  // namespace kovalta
