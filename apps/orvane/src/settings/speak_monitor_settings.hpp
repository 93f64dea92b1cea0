// The speak monitor's stored volume: the rule the monitor card's handlers share.
#pragma once

#include <algorithm>
#include <cstdint>

namespace orvane {

// A slider value as the settings hold it: below 0 gives 0, above 100 gives 100.
constexpr std::uint8_t clamp_monitor_volume(int volume) {
    return static_cast<std::uint8_t>(std::clamp(volume, 0, 100));
}

}  // namespace orvane
