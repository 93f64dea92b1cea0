/*
 * Pins the sample conversions with fixed tables: 16-bit results must match exactly, while mono
 * averages are compared within 1e-6 because float arithmetic rounds.
 */
#include "orvane/capture/samples.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvane {
namespace {

TEST(F32ToPcm16, ClampsScalesTruncatesAndZeroesNan) {
    const std::vector<float> in = {1.5f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -0.5f, 1.0f, -2.0f,
                                   std::numeric_limits<float>::infinity(), 0.99999f};
    // Scaling is by 32767 and cuts toward zero: 0.5 gives 16383.5, so 16383, and 0.99999 gives
    // about 32766.67, so 32766.
    const std::vector<std::int16_t> expected = {32767, -32767, 16383, 0, -16383, 32767, -32767, 32767, 32766};
    EXPECT_EQ(f32_to_pcm16(in), expected);
}

TEST(DownmixToMono, AveragesEachFrameAndCountsMissingChannelsAsZero) {
    struct Case {
        const char* name;
        std::vector<float> in;
        std::uint16_t channels;
        std::vector<float> expected;
    };
    // A short last frame is still divided by the full channel count: 0.5 / 2 = 0.25.
    const Case cases[] = {
        {"stereo with a short last frame", {1.0f, 0.0f, 0.5f}, 2, {0.5f, 0.25f}},
        {"zero channels copies", {1.0f, 0.0f, 0.5f}, 0, {1.0f, 0.0f, 0.5f}},
        {"one channel copies", {1.0f, 0.0f, 0.5f}, 1, {1.0f, 0.0f, 0.5f}},
        {"three channels", {0.3f, 0.6f, 0.9f, -0.3f, -0.3f, -0.3f}, 3, {0.6f, -0.3f}},
        {"empty", {}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> out = downmix_to_mono(c.in, c.channels);
        // A size mismatch must end the test here, since the loop indexes both vectors.
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-6f);
    }
}

}  // namespace
}  // namespace orvane
