#include "orvane/platform/calendar.hpp"

#include <cstdlib>
#include <time.h>
#include <string>

#include <gtest/gtest.h>

namespace orvane::platform {
namespace {

TEST(Calendar, UtcAndLocalFieldsFollowTheTimeZone) {
    const std::time_t instant = 1'700'000'000;  // 2023-11-14 22:13:20 UTC
    const auto utc = utc_calendar_time(instant);
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->tm_year + 1900, 2023);
    EXPECT_EQ(utc->tm_mon + 1, 11);
    EXPECT_EQ(utc->tm_mday, 14);
    EXPECT_EQ(utc->tm_hour, 22);
    EXPECT_EQ(utc->tm_min, 13);
    EXPECT_EQ(utc->tm_sec, 20);

    const char* saved = std::getenv("TZ");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("TZ", "XYZ-3", 1);  // three hours east of UTC
    ::tzset();
    const auto local = local_calendar_time(instant);
    if (saved != nullptr) {
        ::setenv("TZ", previous.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    ASSERT_TRUE(local);
    EXPECT_EQ(local->tm_mday, 15);
    EXPECT_EQ(local->tm_hour, 1);
    EXPECT_EQ(local->tm_min, 13);
}

}  // namespace
}  // namespace orvane::platform
