// Wall-clock instants as the session archive stores them, and their local-time texts.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// An instant in UTC with nanosecond resolution, limited to the years 0000 to 9999 that an
// RFC 3339 text can carry. A plain value.
struct UtcTime {
    std::int64_t seconds = 0;       // since 1970-01-01T00:00:00Z
    std::uint32_t nanoseconds = 0;  // 0 to 999'999'999

    // The system's real-time clock.
    static UtcTime now();
    // Milliseconds since the Unix epoch.
    static UtcTime from_unix_ms(std::uint64_t unix_ms);

    friend auto operator<=>(const UtcTime&, const UtcTime&) = default;
};

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z as seconds since the epoch.
inline constexpr std::int64_t kEarliestUtcSeconds = -62167219200;
inline constexpr std::int64_t kLatestUtcSeconds = 253402300799;

// Reads an RFC 3339 date-time with any UTC offset ("2025-01-02T03:04:05+08:00",
// "2025-01-02t03:04:05.5z") and converts it to UTC. Fraction digits past the ninth are dropped;
// a leap second (:60) counts as the last nanosecond of its minute. None for anything else, and
// for instants outside the years 0000 to 9999 once converted.
std::optional<UtcTime> parse_rfc3339(std::string_view text);

// "2025-01-02T03:04:05Z", with a fraction of 3, 6 or 9 digits only when the sub-second part is
// not zero, as many as it needs ("...:05.120Z", "...:05.000001Z").
std::string format_rfc3339(UtcTime time);

// "20250102T030405.123Z": UTC, milliseconds always present (truncated), as record ids begin.
std::string format_compact_utc_ms(UtcTime time);

// `time` plus `milliseconds`; none when the sum falls outside the years 0000 to 9999.
std::optional<UtcTime> add_milliseconds(UtcTime time, std::uint64_t milliseconds);

// Whole seconds from `from` to `to`, rounded toward zero (negative when `to` is earlier).
std::int64_t whole_seconds_between(UtcTime from, UtcTime to);

// A local calendar date and clock time.
struct LocalDateTime {
    int year = 1970;
    unsigned month = 1;  // 1 to 12
    unsigned day = 1;    // 1 to 31
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
};

// The instant in the process's time zone (the platform's local calendar, so TZ and tzset() apply), with the
// offset in force at that instant. Falls back to UTC if the system cannot convert it.
LocalDateTime to_local(UtcTime time);

// "%H:%M:%S" and "%H:%M" of a local time.
std::string format_hms(const LocalDateTime& time);
std::string format_hm(const LocalDateTime& time);
// "%Y-%m-%d %H:%M:%S".
std::string format_date_time(const LocalDateTime& time);
// "%b %d" in the C locale ("Mar 07"), whatever locale the process runs under.
std::string format_month_day_english(const LocalDateTime& time);

}  // namespace orvane
