/*
 * Checks the sample-rate stage by feeding it synthetic 16-bit mono input in blocks and comparing
 * lengths, levels and counters with values worked out from the two rates. Most tests follow one
 * path: process() block by block, collecting what it returns, then drain() for the held remainder.
 * Together the two must yield floor(frames * out / in) samples, whatever the block size. The
 * remaining tests cover equal rates, a rate change in mid-stream and rates of zero.
 */
#include "orvane/audio/stream_resampler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvane {
namespace {

// A mono sine peaking at 12000, about 0.37 of full scale, so the float output has headroom and a
// known level to compare with.
std::vector<std::int16_t> resampler_tone(std::size_t n, double rate, double frequency = 440.0) {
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
    // The frame counts are mostly not multiples of the block, so the last call is short: 12345
    // frames in blocks of 320 end with one of 185. The 479-frame case ends before a single 10 ms
    // at 48 kHz is complete.
    const Case cases[] = {
        {24000, 48000, 24000, 2400}, {24000, 48000, 24000, 1000}, {16000, 48000, 12345, 320},
        {44100, 24000, 96001, 882},  {48000, 16000, 479, 479},    {22050, 16000, 22050 * 3 + 7, 4410},
        {48000, 44100, 48000, 960},  {8000, 192000, 8001, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << ", " << c.frames << " frames");
        StreamResampler stage(c.out);
        const std::vector<std::int16_t> input = resampler_tone(c.frames, c.in);
        std::size_t total = 0;
        for (std::size_t at = 0; at < input.size(); at += c.block) {
            const std::size_t n = std::min(c.block, input.size() - at);
            total += stage.process(std::span<const std::int16_t>(input).subspan(at, n), c.in).size();
        }
        // Both counters are compared before the drain, so frames_out() must equal what process()
        // returned, without the tail.
        EXPECT_EQ(stage.frames_in(), c.frames);
        EXPECT_EQ(stage.frames_out(), total);
        auto tail = stage.drain();
        ASSERT_TRUE(tail) << tail.error().display();
        // The product is formed in 64 bits and rounded down: 479 frames from 48000 to 16000 Hz
        // give 159, and 96001 from 44100 to 24000 Hz give 52245.
        EXPECT_EQ(total + tail->size(), static_cast<std::size_t>(std::uint64_t{c.frames} * c.out / c.in));
        EXPECT_FALSE(stage.is_active()) << "the drain leaves the stage as if new";
        EXPECT_EQ(stage.output_rate(), c.out);
        // A second drain has nothing left to give, but must still succeed.
        EXPECT_TRUE(stage.drain()->empty());
    }
}

TEST(StreamResampler, TheDrainedTailCarriesTheSignalNotJustSilence) {
    StreamResampler stage(48000);
    // 23990 frames are 10 short of a second, so the input ends inside a 10 ms block and the drain
    // has real signal to push out. The tone peaks near 0.37, which a tail of padding alone could
    // not bring above 0.2.
    const std::vector<std::int16_t> input = resampler_tone(23990, 24000, 500.0);
    (void)stage.process(input, 24000);
    const auto tail = stage.drain();
    ASSERT_TRUE(tail);
    ASSERT_FALSE(tail->empty());
    float loudest = 0.0f;
    for (const float s : *tail) loudest = std::max(loudest, std::fabs(s));
    EXPECT_GT(loudest, 0.2f);
}

// Mean power in dB relative to 1.0. An empty span divides zero by zero and gives NaN, and pure
// silence gives minus infinity, so both fail a later EXPECT_NEAR.
double rms_db(std::span<const float> samples) {
    double sum = 0.0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return 10.0 * std::log10(sum / static_cast<double>(samples.size()));
}

// Nothing of a drained stream is lost: a second of tone comes out as exactly a second whose
// last 10 ms are still at the tone's level, and whose first 10 ms already are, past the half
// filter the conversion lags by.
TEST(StreamResampler, ADrainedToneIsAtFullLevelFromStartToEnd) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
        std::size_t chunk;  // frames per process call
    };
    // Chunks such as 1001, 333 and 777 do not divide the second evenly: 16000 frames in chunks of
    // 333 leave a last one of 16.
    const Case cases[] = {{24000, 48000, 960}, {24000, 48000, 1001}, {48000, 16000, 1920},
                          {16000, 48000, 333}, {44100, 48000, 4410}, {48000, 24000, 777}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " in chunks of " << c.chunk);
        StreamResampler stage(c.out);
        const std::vector<std::int16_t> input = resampler_tone(c.in, c.in, 440.0);
        std::vector<float> output;
        for (std::size_t at = 0; at < input.size(); at += c.chunk) {
            const std::size_t n = std::min(c.chunk, input.size() - at);
            const std::vector<float> made = stage.process(std::span<const std::int16_t>(input).subspan(at, n), c.in);
            output.insert(output.end(), made.begin(), made.end());
        }
        auto tail = stage.drain();
        ASSERT_TRUE(tail) << tail.error().display();
        output.insert(output.end(), tail->begin(), tail->end());
        ASSERT_EQ(output.size(), c.out) << "exactly one second";

        // RMS of a sine is its peak over the square root of two: 12000 / 32768 / 1.414 is about
        // 0.259, or -11.7 dB.
        const double level = 20.0 * std::log10(12000.0 / 32768.0 / std::sqrt(2.0));
        // Ten milliseconds of 440 Hz hold 4.4 periods, so the cut cycle alone can move the RMS by
        // about 0.16 dB. The 0.5 dB tolerance has to cover that.
        const std::size_t ten_ms = c.out / 100;
        const double last = rms_db(std::span<const float>(output).last(ten_ms));
        RecordProperty("last_10ms_db_" + std::to_string(c.in) + "_" + std::to_string(c.out), std::to_string(last - level));
        EXPECT_NEAR(last, level, 0.5) << "the last 10 ms play";
        // The output lags by 32 input frames: after that the first 10 ms are at full level too.
        const auto lag = static_cast<std::size_t>(std::ceil(64.0 * c.out / c.in));
        // The window starts 64 input frames in, twice the lag, to stay clear of the filter's rise:
        // 128 output frames from 24000 to 48000 Hz, 22 from 48000 to 16000 Hz.
        EXPECT_NEAR(rms_db(std::span<const float>(output).subspan(lag, ten_ms)), level, 0.5) << "no leading silence";
        // A click 40 input frames before the end still plays, where half a filter later puts it.
        StreamResampler clicks(c.out);
        std::vector<std::int16_t> click(c.in, 0);
        click[c.in - 40] = 30000;
        std::vector<float> clicked = clicks.process(click, c.in);
        auto click_tail = clicks.drain();
        ASSERT_TRUE(click_tail);
        clicked.insert(clicked.end(), click_tail->begin(), click_tail->end());
        ASSERT_EQ(clicked.size(), c.out);
        const auto peak = static_cast<std::size_t>(std::max_element(clicked.begin(), clicked.end()) - clicked.begin());
        // From 24000 to 48000 Hz the click at 23960 must peak at (23960 + 32) * 2 = 47984, just
        // inside the 48000 samples, so it would be missing without the drain. The tolerance of one
        // absorbs fractional positions such as 15997.33 at 16000 Hz.
        EXPECT_NEAR(static_cast<double>(peak), (c.in - 40 + 32) * static_cast<double>(c.out) / c.in, 1.0);
        // Going down in rate removes part of the click's band and lowers its peak, so the bound is
        // far below the 0.92 that went in.
        EXPECT_GT(clicked[peak], 0.2f);
    }
}

TEST(StreamResampler, EqualRatesCopyScaledByTwoToTheMinusFifteen) {
    StreamResampler stage(48000);
    const std::vector<std::int16_t> block = {-32768, 32767, 0, 16384};
    // Exact float comparison works here because 16-bit integers fit a float and dividing by a
    // power of two does not round.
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
    // The 100 held frames join the 2300 new ones: 2400 frames at 24 kHz become 4800 at 48 kHz,
    // with none lost or repeated.
    EXPECT_EQ(stage.process(std::vector<std::int16_t>(2300, 1000), 24000).size(), 4800u);
}

TEST(StreamResampler, AnInputRateChangeRestartsTheClock) {
    StreamResampler stage(48000);
    (void)stage.process(std::vector<std::int16_t>(2500, 1000), 24000);
    // The 2500 frames at the old rate drop out of the counters. Of the 1000 new ones, 960 fill
    // whole blocks and give 2880 samples, and the remaining 40 come out of the drain as 120.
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
    // 480 frames at 24 kHz last 0.02 s, which rounds down to no samples at 1 Hz, so the drain is
    // empty too.
    EXPECT_TRUE(stage.process(std::vector<std::int16_t>(480, 100), 24000).empty());
    EXPECT_TRUE(stage.drain()->empty());
}

}  // namespace
}  // namespace orvane
