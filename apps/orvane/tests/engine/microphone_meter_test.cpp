/*
 * Feeds blocks of samples to the microphone meter and checks the text and the level it yields when
 * a window ends. Time moves through the time points passed in, counted from the last restart, so
 * no test sleeps.
 */
#include "engine/microphone_meter.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

const auto kStart = std::chrono::steady_clock::time_point(std::chrono::hours(10));

TEST(MicrophoneMeter, ReportsOncePerWindowOfAQuarterSecond) {
    MicrophoneMeter meter;
    meter.restart(kStart);
    const std::vector<float> tone(320, 0.1f);  // RMS 0.1: -20 dBFS
    EXPECT_EQ(waiting_for_microphone_text(meter, tone, kStart + 249ms), std::nullopt);
    EXPECT_EQ(waiting_for_microphone_text(meter, tone, kStart + 250ms), "麦克风输入 -20 dBFS");
    // The level maps -60..0 dBFS to 0..1: (-20 + 60) / 60 = 40 / 60.
    EXPECT_NEAR(meter.level, 40.0f / 60.0f, 1e-5f);
    EXPECT_EQ(meter.sample_count, 0u);
    EXPECT_EQ(meter.window_start, kStart + 250ms);
    // The next window starts at the report, so this call is 249 ms into it.
    EXPECT_EQ(waiting_for_microphone_text(meter, tone, kStart + 499ms), std::nullopt);
}

TEST(MicrophoneMeter, LevelsAndTextsAtTheEdges) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        const char* text;
        float level;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Text and level have different floors: 0.0002 is 20 * log10(0.0002) = -74 dBFS, which is
    // shown, but lies under -60 and gives level 0. At the top, 2.0 is shown as 6 dBFS while the
    // level stops at 1.
    const std::vector<Case> cases = {
        {"no samples at all", {}, "等待麦克风输入", 0.0f},
        {"digital silence", std::vector<float>(320, 0.0f), "等待麦克风输入", 0.0f},
        {"just below the threshold", std::vector<float>(320, 0.00009f), "等待麦克风输入", 0.0f},
        {"quiet but above the threshold", std::vector<float>(320, 0.0002f), "麦克风输入 -74 dBFS", 0.0f},
        {"full scale", std::vector<float>(320, 1.0f), "麦克风输入 0 dBFS", 1.0f},
        {"above full scale is limited", std::vector<float>(320, 2.0f), "麦克风输入 6 dBFS", 1.0f},
        {"not a number", std::vector<float>(320, nan), "等待麦克风输入", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MicrophoneMeter meter;
        meter.restart(kStart);
        EXPECT_EQ(waiting_for_microphone_text(meter, c.samples, kStart + 300ms), c.text);
        EXPECT_NEAR(meter.level, c.level, 1e-5f);
    }
}

TEST(MicrophoneMeter, RestartClearsTheWindow) {
    MicrophoneMeter meter;
    meter.restart(kStart);
    const std::vector<float> loud(320, 0.5f);
    (void)waiting_for_microphone_text(meter, loud, kStart + 100ms);
    meter.restart(kStart + 200ms);
    EXPECT_EQ(meter.sample_count, 0u);
    // Counted from the first start, 449 ms would already be past the window; counted from the
    // restart it is 249 ms.
    EXPECT_EQ(waiting_for_microphone_text(meter, {}, kStart + 449ms), std::nullopt);
    EXPECT_EQ(waiting_for_microphone_text(meter, {}, kStart + 450ms), "等待麦克风输入");
}

}  // namespace
}  // namespace orvane
