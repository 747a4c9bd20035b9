#pragma once

#include "core/widgets/page_stack.h"
#include "features/trips/domain/models/trip.h"

namespace kovalta {

// Stands where the trip detail screen goes: the trip's name and a way back.
class TripDetailPlaceholder : public StackPage {
    Q_OBJECT
public:
    explicit TripDetailPlaceholder(const Trip& trip, QWidget* parent = nullptr);
};

}  // namespace kovalta
