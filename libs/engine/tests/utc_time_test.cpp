/*
 * Checks how UTC instants are read from RFC 3339 text, written back, moved and compared, and how
 * they turn into local time. A table drives the parser and the formatter together, so an accepted
 * input is judged by the text its instant is written as. The other tests build their instants from
 * text with a helper and check one operation each at its edges: cut fractions, the last writable
 * year, negative differences and a daylight-saving zone.
 */
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "orvane/engine/utc_time.hpp"

namespace orvane {
namespace {

using testing::ScopedTimeZone;
using testing::utc;

TEST(Rfc3339, ReadsOffsetsIntoUtcAndWritesTheShortestFraction) {
    struct Case {
        std::string_view input;
        std::optional<std::string_view> written;  // none: the input is refused
    };
    // The offset is subtracted: 03:04:05+08:00 is 19:04:05 on the day before. Fractions are
    // written with none, three, six or nine digits, so .1 becomes .100, and a tenth digit is cut.
    // Second 60 becomes the last nanosecond of second 59. The year range holds after the offset is
    // applied: 0000-01-01T00:00:00+00:01 falls before year 0 and is refused.
    const Case cases[] = {
        {"2025-01-02T03:04:05+08:00", "2025-01-01T19:04:05Z"},
        {"2025-01-02T03:04:05-00:30", "2025-01-02T03:34:05Z"},
        {"2025-01-02t03:04:05z", "2025-01-02T03:04:05Z"},
        {"2025-01-02 03:04:05Z", "2025-01-02T03:04:05Z"},
        {"2025-01-02T03:04:05.1Z", "2025-01-02T03:04:05.100Z"},
        {"2025-01-02T03:04:05.000250Z", "2025-01-02T03:04:05.000250Z"},
        {"2025-01-02T03:04:05.000000001Z", "2025-01-02T03:04:05.000000001Z"},
        {"2025-01-02T03:04:05.1234567891Z", "2025-01-02T03:04:05.123456789Z"},
        {"2025-01-02T03:04:05.000Z", "2025-01-02T03:04:05Z"},
        {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
        {"2016-12-31T23:59:60Z", "2016-12-31T23:59:59.999999999Z"},
        {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        {"0000-01-01T00:00:00+00:01", std::nullopt},
        {"9999-12-31T23:59:59-00:01", std::nullopt},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-01-02T24:00:00Z", std::nullopt},
        {"2025-01-02T03:04:05", std::nullopt},
        {"2025-01-02T03:04:05.Z", std::nullopt},
        {"2025-01-02T03:04:05+0800", std::nullopt},
        {"2025-01-02T03:04:05Z ", std::nullopt},
        {"2025-1-02T03:04:05Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::optional<UtcTime> parsed = parse_rfc3339(c.input);
        // Stops the test on a mismatch, so the written text below is read only when there is one.
        ASSERT_EQ(parsed.has_value(), c.written.has_value());
        if (parsed) {
            EXPECT_EQ(format_rfc3339(*parsed), *c.written);
        }
    }
}

TEST(UtcTime, RecordIdTimeKeepsMillisecondsTruncated) {
    // Rounding would give .124 here.
    EXPECT_EQ(format_compact_utc_ms(utc("2025-01-02T03:04:05.123999Z")), "20250102T030405.123Z");
    EXPECT_EQ(format_compact_utc_ms(utc("1969-12-31T23:59:59Z")), "19691231T235959.000Z");
}

TEST(UtcTime, AddingMillisecondsStaysInsideTheWritableYears) {
    EXPECT_EQ(add_milliseconds(utc("2025-01-01T23:59:30.600Z"), 45'400), utc("2025-01-02T00:00:16Z"));
    EXPECT_EQ(add_milliseconds(utc("9999-12-31T23:59:58Z"), 1'999), utc("9999-12-31T23:59:59.999Z"));
    // One millisecond more than above reaches year 10000, which four digits can't write.
    EXPECT_EQ(add_milliseconds(utc("9999-12-31T23:59:58Z"), 2'000), std::nullopt);
    // A count this large must give no value rather than wrap round to an earlier instant.
    EXPECT_EQ(add_milliseconds(utc("2025-01-01T00:00:00Z"), std::numeric_limits<std::uint64_t>::max()), std::nullopt);
}

TEST(UtcTime, WholeSecondsRoundTowardZero) {
    EXPECT_EQ(whole_seconds_between(utc("2025-01-01T00:00:00.700Z"), utc("2025-01-01T00:00:05.300Z")), 4);
    // The difference is -4.6 s; rounding down would give -5.
    EXPECT_EQ(whole_seconds_between(utc("2025-01-01T00:00:05.300Z"), utc("2025-01-01T00:00:00.700Z")), -4);
    EXPECT_EQ(whole_seconds_between(utc("2025-01-01T00:00:00.300Z"), utc("2025-01-01T00:00:00.900Z")), 0);
}

TEST(LocalTime, FollowsTheZoneOfEachInstantAndWritesEnglishMonths) {
    // POSIX rules count offsets westward, so -1 means one hour ahead of UTC. Summer time runs from
    // the last Sunday of March to the last Sunday of October.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // Winter +01:00, summer +02:00.
    EXPECT_EQ(format_hms(to_local(utc("2025-01-15T12:00:00Z"))), "13:00:00");
    EXPECT_EQ(format_hms(to_local(utc("2025-07-15T12:00:00Z"))), "14:00:00");
    // Still winter time on 7 March, so 09:05 UTC is 10:05 local.
    const LocalDateTime march = to_local(utc("2025-03-07T09:05:00Z"));
    EXPECT_EQ(format_month_day_english(march), "Mar 07");
    EXPECT_EQ(format_date_time(march), "2025-03-07 10:05:00");
    EXPECT_EQ(format_hm(march), "10:05");
}

}  // namespace
}  // namespace orvane
