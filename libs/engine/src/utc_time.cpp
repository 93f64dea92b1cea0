/*
 * Converts UTC instants, held as whole seconds since 1970 plus nanoseconds, to and from text, and
 * makes them from the clock or Unix milliseconds. The nanoseconds count forward from the second,
 * before 1970 too, and the arithmetic here relies on their staying below one billion. Parsing and
 * UTC formatting share the std::chrono calendar, with no time zone of the machine involved. Local
 * display goes through to_local first, and the short formatters then work on its fields alone.
 */
#include "orvane/engine/utc_time.hpp"

#include <array>
#include <chrono>
#include <ctime>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "orvane/platform/calendar.hpp"

namespace orvane {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::uint32_t kNanosPerSecond = 1'000'000'000;

// Does not check the date itself; parse_rfc3339 calls it only after ok() has passed.
std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
    return sys_days(year_month_day(year(y), month(m), day(d))).time_since_epoch().count();
}

year_month_day civil_from_seconds(std::int64_t seconds, std::int64_t* second_of_day) {
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t rest = seconds % kSecondsPerDay;
    // Division rounds toward zero, so times before 1970 need a step back: -1 gives day 0 and rest
    // -1, which become day -1 and 86399, that is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    *second_of_day = rest;
    return year_month_day(sys_days(std::chrono::days(days)));
}

// Reads exactly `count` decimal digits at `at`.
bool read_digits(std::string_view text, std::size_t at, std::size_t count, unsigned* value) {
    // `value` is written only once all the digits have been read; a sign or a space fails.
    if (at + count > text.size()) return false;
    unsigned result = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') return false;
        result = result * 10 + static_cast<unsigned>(c - '0');
    }
    *value = result;
    return true;
}

}  // namespace

UtcTime UtcTime::now() {
    // The standard clock reads the system's wall clock (nanoseconds here, 100 ns units on Windows).
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // Rounding down keeps the remainder from going negative: half a second before 1970 becomes
    // second -1 plus 500,000,000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(since_epoch);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
    return UtcTime{static_cast<std::int64_t>(seconds.count()), static_cast<std::uint32_t>(nanos.count())};
}

UtcTime UtcTime::from_unix_ms(std::uint64_t unix_ms) {
    // 1500 gives 1 s and 500,000,000 ns. The remainder is at most 999, so the product fits 32
    // bits.
    return UtcTime{static_cast<std::int64_t>(unix_ms / 1000), static_cast<std::uint32_t>(unix_ms % 1000) * 1'000'000};
}

std::optional<UtcTime> parse_rfc3339(std::string_view text) {
    // YYYY-MM-DD T hh:mm:ss [.fraction] (Z | +hh:mm | -hh:mm)
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The chain stops at its first failure, so the length test guards the fixed positions read
    // after it.
    if (!read_digits(text, 0, 4, &y) || text.size() < 19 || text[4] != '-' || !read_digits(text, 5, 2, &mo) ||
        text[7] != '-' || !read_digits(text, 8, 2, &d) || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') ||
        !read_digits(text, 11, 2, &h) || text[13] != ':' || !read_digits(text, 14, 2, &mi) || text[16] != ':' ||
        !read_digits(text, 17, 2, &s)) {
        return std::nullopt;
    }
    const year_month_day date(year(static_cast<int>(y)), month(mo), day(d));
    // ok() turns away days the month lacks, such as 29 February 2023. Second 60 passes here, in
    // whatever minute, and is handled below.
    if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;

    std::size_t at = 19;
    std::uint32_t nanos = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t first = at;
        // The first digit is worth 100,000,000 ns, so ".25" adds 200,000,000 and 50,000,000. After
        // nine digits the scale is 0, and further digits are read but add nothing.
        std::uint32_t scale = kNanosPerSecond / 10;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            nanos += static_cast<std::uint32_t>(text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == first) return std::nullopt;
    }
    if (s == 60) {
        // UTC instants cannot name a leap second; keep it inside its minute.
        s = 59;
        // The fraction read is replaced by the last nanosecond, so 23:59:60.2 does not come out
        // earlier than 23:59:59.5.
        nanos = kNanosPerSecond - 1;
    }

    std::int64_t offset_seconds = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const bool negative = text[at] == '-';
        unsigned oh = 0, om = 0;
        if (!read_digits(text, at + 1, 2, &oh) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !read_digits(text, at + 4, 2, &om) || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset_seconds = (static_cast<std::int64_t>(oh) * 3600 + om * 60) * (negative ? -1 : 1);
        at += 6;
    } else {
        // A time without a zone is refused, not taken as UTC or local.
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;

    const std::int64_t local_seconds =
        days_from_civil(static_cast<int>(y), mo, d) * kSecondsPerDay + h * 3600 + mi * 60 + s;
    // Local time runs ahead of UTC by the offset: 12:00+02:00 is 10:00 UTC. The bounds are tested
    // on this value, since an offset can move a date across them.
    const std::int64_t utc_seconds = local_seconds - offset_seconds;
    if (utc_seconds < kEarliestUtcSeconds || utc_seconds > kLatestUtcSeconds) return std::nullopt;
    return UtcTime{utc_seconds, nanos};
}

std::string format_rfc3339(UtcTime time) {
    std::int64_t second_of_day = 0;
    const year_month_day date = civil_from_seconds(time.seconds, &second_of_day);
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
    const std::uint32_t nanos = time.nanoseconds;
    if (nanos != 0) {
        // Takes the shortest of three, six or nine digits that loses nothing: 500,000,000 gives
        // .500, 250,000 gives .000250 and 1,500 gives .000001500.
        if (nanos % 1'000'000 == 0) {
            text += fmt::format(".{:03}", nanos / 1'000'000);
        } else if (nanos % 1000 == 0) {
            text += fmt::format(".{:06}", nanos / 1000);
        } else {
            text += fmt::format(".{:09}", nanos);
        }
    }
    text += 'Z';
    return text;
}

std::string format_compact_utc_ms(UtcTime time) {
    std::int64_t second_of_day = 0;
    const year_month_day date = civil_from_seconds(time.seconds, &second_of_day);
    // Milliseconds are cut, not rounded, so 999,999,999 ns gives .999 and does not spill into the
    // next second.
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}.{:03}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), second_of_day / 3600,
                       second_of_day / 60 % 60, second_of_day % 60, time.nanoseconds / 1'000'000);
}

std::optional<UtcTime> add_milliseconds(UtcTime time, std::uint64_t milliseconds) {
    const std::uint64_t whole_seconds = milliseconds / 1000;
    // Past this no sum can stay inside the year 9999, and the additions below cannot overflow.
    if (whole_seconds > static_cast<std::uint64_t>(kLatestUtcSeconds - kEarliestUtcSeconds)) return std::nullopt;
    std::int64_t seconds = time.seconds + static_cast<std::int64_t>(whole_seconds);
    // Two parts below one billion sum to less than two billion, which fits 32 bits and needs one
    // carry at most: 0.9 s plus 250 ms is 1,150,000,000 ns, so 1 s and 150,000,000 ns.
    std::uint32_t nanos = time.nanoseconds + static_cast<std::uint32_t>(milliseconds % 1000) * 1'000'000;
    if (nanos >= kNanosPerSecond) {
        nanos -= kNanosPerSecond;
        ++seconds;
    }
    if (seconds > kLatestUtcSeconds) return std::nullopt;
    return UtcTime{seconds, nanos};
}

std::int64_t whole_seconds_between(UtcTime from, UtcTime to) {
    std::int64_t seconds = to.seconds - from.seconds;
    const std::int64_t nanos = static_cast<std::int64_t>(to.nanoseconds) - static_cast<std::int64_t>(from.nanoseconds);
    // Drops the fraction toward zero in both directions: from 1.9 s to 3.1 s the seconds differ by
    // 2 and the result is 1; the other way round, -2 becomes -1.
    if (seconds > 0 && nanos < 0) --seconds;
    if (seconds < 0 && nanos > 0) ++seconds;
    return seconds;
}

LocalDateTime to_local(UtcTime time) {
    const std::time_t seconds = static_cast<std::time_t>(time.seconds);
    std::optional<std::tm> fields = platform::local_calendar_time(seconds);
    // Without local fields the UTC ones stand in, and failing those a default LocalDateTime; the
    // caller is not told which it got.
    if (!fields) fields = platform::utc_calendar_time(seconds);
    if (!fields) return LocalDateTime{};
    const std::tm& tm = *fields;
    // std::tm counts years from 1900 and months from 0.
    return LocalDateTime{tm.tm_year + 1900,
                         static_cast<unsigned>(tm.tm_mon + 1),
                         static_cast<unsigned>(tm.tm_mday),
                         static_cast<unsigned>(tm.tm_hour),
                         static_cast<unsigned>(tm.tm_min),
                         static_cast<unsigned>(tm.tm_sec)};
}

std::string format_hms(const LocalDateTime& time) {
    return fmt::format("{:02}:{:02}:{:02}", time.hour, time.minute, time.second);
}

std::string format_hm(const LocalDateTime& time) { return fmt::format("{:02}:{:02}", time.hour, time.minute); }

std::string format_date_time(const LocalDateTime& time) {
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", time.year, time.month, time.day, time.hour, time.minute,
                       time.second);
}

std::string format_month_day_english(const LocalDateTime& time) {
    // Our own table rather than strftime's %b, which follows the process locale.
    static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The range test keeps a month of 0 or above 12 from indexing outside the table. The day is
    // padded, as in "Mar 05".
    const std::string_view name = time.month >= 1 && time.month <= 12 ? kMonths[time.month - 1] : "???";
    return fmt::format("{} {:02}", name, time.day);
}

}  // namespace orvane
