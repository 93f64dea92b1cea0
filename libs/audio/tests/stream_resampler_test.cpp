#include "orvane/audio/stream_resampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace orvane {
namespace {

std::vector<std::int16_t> tone(std::size_t n, double rate, double frequency = 440.0) {
    std::vector<std::int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<std::int16_t>(
            12000.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    }
    return out;
}

TEST(StreamResampler, TheDrainBringsTheOutputToExactlyTheInputsDuration) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
        std::size_t frames;
        std::size_t block;  // frames per process call
    };
    const Case cases[] = {
        {24000, 48000, 24000, 2400}, {24000, 48000, 24000, 1000}, {16000, 48000, 12345, 320},
        {44100, 24000, 96001, 882},  {48000, 16000, 479, 479},    {22050, 16000, 22050 * 3 + 7, 4410},
        {48000, 44100, 48000, 960},  {8000, 192000, 8001, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << ", " << c.frames << " frames");
        StreamResampler stage(c.out);
        const std::vector<std::int16_t> input = tone(c.frames, c.in);
        std::size_t total = 0;
        for (std::size_t at = 0; at < input.size(); at += c.block) {
            const std::size_t n = std::min(c.block, input.size() - at);
            total += stage.process(std::span<const std::int16_t>(input).subspan(at, n), c.in).size();
        }
        EXPECT_EQ(stage.frames_in(), c.frames);
        EXPECT_EQ(stage.frames_out(), total);
        auto tail = stage.drain();
        ASSERT_TRUE(tail) << tail.error().display();
        EXPECT_EQ(total + tail->size(), static_cast<std::size_t>(std::uint64_t{c.frames} * c.out / c.in));
        EXPECT_FALSE(stage.is_active()) << "the drain leaves the stage as if new";
        EXPECT_EQ(stage.output_rate(), c.out);
        EXPECT_TRUE(stage.drain()->empty());
    }
}

TEST(StreamResampler, TheDrainedTailCarriesTheSignalNotJustSilence) {
    StreamResampler stage(48000);
    const std::vector<std::int16_t> input = tone(23990, 24000, 500.0);
    (void)stage.process(input, 24000);
    const auto tail = stage.drain();
    ASSERT_TRUE(tail);
    ASSERT_FALSE(tail->empty());
    float loudest = 0.0f;
    for (const float s : *tail) loudest = std::max(loudest, std::fabs(s));
    EXPECT_GT(loudest, 0.2f);
}

TEST(StreamResampler, EqualRatesCopyScaledByTwoToTheMinusFifteen) {
    StreamResampler stage(48000);
    const std::vector<std::int16_t> block = {-32768, 32767, 0, 16384};
    EXPECT_EQ(stage.process(block, 48000), (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.0f, 0.5f}));
    EXPECT_FALSE(stage.has_resampler());
    EXPECT_TRUE(stage.drain()->empty()) << "nothing to flush without a resampler";
}

TEST(StreamResampler, AServiceBlockIsHeldUntilAWholeInputBlockArrived) {
    StreamResampler stage(48000);
    EXPECT_TRUE(stage.process(std::vector<std::int16_t>(100, 1000), 24000).empty());
    EXPECT_EQ(stage.frames_in(), 100u);
    EXPECT_EQ(stage.frames_out(), 0u);
    EXPECT_EQ(stage.pending_samples(), 100u);
    EXPECT_EQ(stage.process(std::vector<std::int16_t>(2300, 1000), 24000).size(), 4800u);
}

TEST(StreamResampler, AnInputRateChangeRestartsTheClock) {
    StreamResampler stage(48000);
    (void)stage.process(std::vector<std::int16_t>(2500, 1000), 24000);
    const std::size_t out = stage.process(std::vector<std::int16_t>(1000, 1000), 16000).size();
    EXPECT_EQ(stage.input_rate(), 16000u);
    EXPECT_EQ(stage.frames_in(), 1000u);
    EXPECT_EQ(stage.frames_out(), out);
    EXPECT_EQ(out, 2880u) << "six 160-frame blocks at 16 kHz";
    EXPECT_EQ(stage.drain()->size(), 3000u - 2880u);
}

TEST(StreamResampler, AZeroOutputRateWorksAtOneHertz) {
    StreamResampler stage(0);
    EXPECT_EQ(stage.output_rate(), 1u);
    EXPECT_EQ(stage.process(std::vector<std::int16_t>{16384}, 0).size(), 1u) << "1 Hz in, 1 Hz out: a copy";
    EXPECT_TRUE(stage.process(std::vector<std::int16_t>(480, 100), 24000).empty());
    EXPECT_TRUE(stage.drain()->empty());
}

}  // namespace
}  // namespace orvane
