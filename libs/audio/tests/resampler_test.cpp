#include "orvane/audio/resampler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace orvane {
namespace {

std::vector<float> sine(double frequency, double rate, std::size_t frames, double amplitude = 0.5) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    }
    return out;
}

double rms(std::span<const float> samples) {
    double sum = 0.0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// Runs whole blocks of `input` through a fresh mono resampler; the incomplete rest is dropped.
std::vector<float> convert(std::span<const float> input, std::uint32_t in, std::uint32_t out) {
    auto resampler = Resampler::create(in, out, 1);
    EXPECT_TRUE(resampler) << resampler.error().display();
    std::vector<float> result;
    const std::size_t block = resampler->input_block_frames();
    for (std::size_t at = 0; at + block <= input.size(); at += block) {
        auto converted = resampler->process(input.subspan(at, block));
        EXPECT_TRUE(converted) << converted.error().display();
        result.insert(result.end(), converted->begin(), converted->end());
    }
    return result;
}

// The middle of a signal, away from the start-up silence and the filter's edges.
std::span<const float> steady_part(std::span<const float> signal, double rate) {
    const auto skip = static_cast<std::size_t>(rate * 0.25);
    return signal.subspan(skip, signal.size() - 2 * skip);
}

TEST(Resampler, RefusesZeroRatesAndChannelsAndAbsurdRatios) {
    auto zero_in = Resampler::create(0, 16000, 1);
    ASSERT_FALSE(zero_in);
    EXPECT_EQ(zero_in.error(), EngineError::sample_rate(0, 16000));
    EXPECT_EQ(zero_in.error().display(), "sample rate 0 != 16000");
    auto zero_channels = Resampler::create(48000, 16000, 0);
    ASSERT_FALSE(zero_channels);
    EXPECT_EQ(zero_channels.error(), EngineError::sample_rate(48000, 16000));
    auto absurd = Resampler::create(1, 48000, 1);
    ASSERT_FALSE(absurd);
    EXPECT_NE(absurd.error().get_if<EngineError::Audio>(), nullptr);
    EXPECT_TRUE(Resampler::create(8000, 192000, 1));
}

TEST(Resampler, ABlockOfTheWrongLengthIsRefusedWithItsNumbers) {
    auto resampler = Resampler::create(48000, 16000, 1);
    ASSERT_TRUE(resampler);
    EXPECT_EQ(resampler->input_block_frames(), 480u);
    auto refused = resampler->process(std::vector<float>(479, 0.0f));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), EngineError::audio("expected 480 frames x 1 channels, got 479 samples"));

    auto stereo = Resampler::create(44100, 48000, 2);
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->input_block_frames(), 441u);
    EXPECT_EQ(stereo->process(std::vector<float>(441, 0.0f)).error().display(),
              "expected 441 frames x 2 channels, got 441 samples");
}

// Every block yields exactly the frames it is owed, and the start-up silence covers the
// library's bursts for the whole run, so no silence is ever inserted mid-stream.
TEST(Resampler, EachBlockYieldsExactlyItsShareOfTheOutput) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
    };
    const Case cases[] = {{48000, 16000}, {48000, 24000}, {24000, 48000}, {16000, 48000}, {44100, 48000},
                          {48000, 44100}, {22050, 16000}, {44100, 16000}, {8000, 24000},  {96000, 24000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
        auto resampler = Resampler::create(c.in, c.out, 1);
        ASSERT_TRUE(resampler) << resampler.error().display();
        const std::size_t block = resampler->input_block_frames();
        EXPECT_EQ(block, c.in / 100);
        const std::size_t delay = resampler->delay_frames();
        EXPECT_GT(delay, 0u);
        EXPECT_LT(delay, c.out / 10) << "under 100 ms of lag";
        const std::vector<float> input = sine(440.0, c.in, block);
        std::uint64_t total = 0;
        for (std::uint64_t k = 1; k <= 3000; ++k) {
            auto converted = resampler->process(input);
            ASSERT_TRUE(converted);
            const std::uint64_t owed = k * block * c.out / c.in;
            ASSERT_EQ(total + converted->size(), owed) << "block " << k;
            total = owed;
        }
        EXPECT_EQ(resampler->delay_frames(), delay);
    }
}

TEST(Resampler, TheOutputIsTheInputDelayedByTheReportedLag) {
    auto resampler = Resampler::create(24000, 48000, 1);
    ASSERT_TRUE(resampler);
    const std::vector<float> input = sine(500.0, 24000, 24000);
    const std::vector<float> output = convert(input, 24000, 48000);
    const auto delay = static_cast<double>(resampler->delay_frames());
    ASSERT_EQ(output.size(), 48000u);
    double worst = 0.0;
    for (std::size_t n = 12000; n < 40000; ++n) {
        const double expected = 0.5 * std::sin(2.0 * std::numbers::pi * 500.0 * (static_cast<double>(n) - delay) / 48000.0);
        worst = std::max(worst, std::abs(output[n] - expected));
    }
    EXPECT_LT(worst, 1e-3);
}

TEST(Resampler, StereoChannelsStayApart) {
    auto resampler = Resampler::create(48000, 16000, 2);
    ASSERT_TRUE(resampler);
    const std::vector<float> left = sine(1000.0, 48000, 48000);
    std::vector<float> interleaved(2 * left.size(), 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i) interleaved[2 * i] = left[i];
    std::vector<float> out_left, out_right;
    for (std::size_t at = 0; at < interleaved.size(); at += 960) {
        auto converted = resampler->process(std::span<const float>(interleaved).subspan(at, 960));
        ASSERT_TRUE(converted);
        ASSERT_EQ(converted->size(), 320u);
        for (std::size_t i = 0; i < converted->size(); i += 2) {
            out_left.push_back((*converted)[i]);
            out_right.push_back((*converted)[i + 1]);
        }
    }
    EXPECT_NEAR(decibels(rms(steady_part(out_left, 16000)) / rms(steady_part(left, 48000))), 0.0, 0.1);
    EXPECT_LT(rms(out_right), 1e-6);
}

TEST(ResamplerQuality, AOneKilohertzSineSurvives48To16To48WithinATenthOfADecibel) {
    const std::vector<float> input = sine(1000.0, 48000, 48000 * 3);
    const std::vector<float> down = convert(input, 48000, 16000);
    const std::vector<float> back = convert(down, 16000, 48000);
    ASSERT_EQ(back.size(), input.size());
    const double change = decibels(rms(steady_part(back, 48000)) / rms(steady_part(input, 48000)));
    RecordProperty("rms_change_db", std::to_string(change));
    EXPECT_LT(std::abs(change), 0.1);
}

TEST(ResamplerQuality, TheOutputBandIsFlatTo7KilohertzAndTonesAboveItsNyquistAreGone) {
    struct Case {
        double frequency;
        double min_db;
        double max_db;
    };
    const Case cases[] = {{300.0, -0.1, 0.1}, {3400.0, -0.1, 0.1}, {7000.0, -0.1, 0.1}, {10000.0, -400.0, -60.0},
                          {12000.0, -400.0, -60.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frequency);
        const std::vector<float> input = sine(c.frequency, 48000, 48000 * 2);
        const std::vector<float> output = convert(input, 48000, 16000);
        const double gain = decibels(std::max(rms(steady_part(output, 16000)), 1e-12) / rms(input));
        RecordProperty("gain_db_" + std::to_string(static_cast<int>(c.frequency)), std::to_string(gain));
        EXPECT_GE(gain, c.min_db);
        EXPECT_LE(gain, c.max_db);
    }
}

TEST(ResamplerResample, ChunksShorterThanABlockWaitInPending) {
    std::optional<Resampler> slot;
    std::vector<float> pending;
    const std::vector<float> chunk(441, 0.25f);
    EXPECT_TRUE(Resampler::resample(slot, pending, chunk, 48000, 16000).empty());
    EXPECT_EQ(pending.size(), 441u);
    ASSERT_TRUE(slot);
    EXPECT_EQ(Resampler::resample(slot, pending, chunk, 48000, 16000).size(), 160u);
    EXPECT_EQ(pending.size(), 402u);
}

TEST(ResamplerResample, EqualRatesPassThroughAndKeepNothing) {
    std::optional<Resampler> slot;
    std::vector<float> pending;
    (void)Resampler::resample(slot, pending, std::vector<float>(300, 0.1f), 48000, 16000);
    ASSERT_TRUE(slot);
    const std::vector<float> input = {0.5f, -0.25f, 1.5f};
    EXPECT_EQ(Resampler::resample(slot, pending, input, 16000, 16000), input);
    EXPECT_FALSE(slot);
    EXPECT_TRUE(pending.empty());
    // Rates below 1 count as 1.
    EXPECT_EQ(Resampler::resample(slot, pending, input, 0, 1), input);
}

TEST(ResamplerResample, ARateChangeDropsTheTailAndBuildsAnotherResampler) {
    std::optional<Resampler> slot;
    std::vector<float> pending;
    (void)Resampler::resample(slot, pending, std::vector<float>(700, 0.5f), 48000, 16000);
    ASSERT_TRUE(slot);
    EXPECT_EQ(pending.size(), 220u);
    (void)Resampler::resample(slot, pending, std::vector<float>(100, -0.5f), 44100, 16000);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->input_rate(), 44100u);
    EXPECT_EQ(pending, std::vector<float>(100, -0.5f)) << "the 48000 Hz tail is gone";
    (void)Resampler::resample(slot, pending, std::vector<float>(10, 0.0f), 48000, 16000);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->input_rate(), 48000u);
    EXPECT_EQ(pending.size(), 10u);
}

TEST(ResamplerResample, AResamplerThatCannotBeBuiltDropsTheInput) {
    std::optional<Resampler> slot;
    std::vector<float> pending = {1.0f};
    EXPECT_TRUE(Resampler::resample(slot, pending, std::vector<float>(1000, 0.5f), 1, 48000).empty());
    EXPECT_FALSE(slot);
    EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace orvane
