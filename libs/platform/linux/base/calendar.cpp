// The Linux implementation of calendar time: the C library's reentrant conversions.
#include "orvane/platform/calendar.hpp"

#include <time.h>

namespace orvane::platform {

std::optional<std::tm> local_calendar_time(std::time_t seconds) noexcept {
    std::tm fields{};
    if (::localtime_r(&seconds, &fields) == nullptr) return std::nullopt;
    return fields;
}

std::optional<std::tm> utc_calendar_time(std::time_t seconds) noexcept {
    std::tm fields{};
    if (::gmtime_r(&seconds, &fields) == nullptr) return std::nullopt;
    return fields;
}

}  // namespace orvane::platform
