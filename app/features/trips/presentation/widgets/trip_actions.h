#pragma once

#include "records/trip.h"

#include <functional>

namespace kovalta {

// What the my trips view asks its screen to do.
struct MyTripsActions {
    std::function<void()> create;
    std::function<void(const Trip&)> open;
    std::function<void(const Trip&)> edit;
    std::function<void(const Trip&)> close;
    std::function<void(const Trip&)> remove;
    std::function<void()> retry;
    std::function<void()> dismissError;
};

}  // namespace kovalta
