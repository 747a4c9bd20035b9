#pragma once

namespace kovalta {

// Room a list leaves below its last row for the main screen's floating
// buttons, so that they never cover it once scrolled to the end.
inline constexpr int kFloatingButtonRoom = 96;

}  // namespace kovalta
