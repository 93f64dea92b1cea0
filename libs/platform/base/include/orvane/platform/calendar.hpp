// Calendar fields of an instant, in the process's time zone (TZ applies) or in UTC.
#pragma once

#include <ctime>
#include <optional>

namespace orvane::platform {

// None when the system cannot convert the instant.
std::optional<std::tm> local_calendar_time(std::time_t seconds) noexcept;
std::optional<std::tm> utc_calendar_time(std::time_t seconds) noexcept;

}  // namespace orvane::platform
