/*
 * Checks the block resampler's frame counts, delay, accuracy and error reports, and the static
 * resample() entry that buffers chunks of any length. Signals are generated, cut into blocks of
 * input_block_frames() and pushed through process() or process_into(), whose state carries the
 * filter's history from one block to the next. The strictest comparison is direct_conversion,
 * which evaluates the same SincFilter kernel in double precision with no blocks or table. The
 * quality tests compare RMS levels over the steady middle of a tone, where a constant delay does
 * not matter. When libsoxr is available, its impulse delay is measured alongside.
 */
#include "orvane/audio/resampler.hpp"

#include <gtest/gtest.h>
#ifdef ORVANE_HAVE_SOXR
#include <soxr.h>
#endif

#include <algorithm>
#include <random>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace orvane {
namespace {

// The phase is computed from the frame index and not accumulated, so rounding errors do not build
// up over long signals.
std::vector<float> sine(double frequency, double rate, std::size_t frames, double amplitude = 0.5) {
    std::vector<float> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    }
    return out;
}

// Summing in double keeps small terms from being lost over long signals. An empty span gives 0,
// not a division by zero.
double resampler_rms(std::span<const float> samples) {
    double sum = 0.0;
    for (const float s : samples) sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The factor 20 is for amplitude ratios such as RMS over RMS: a ratio of 0.5 is about -6.02 dB.
double decibels(double ratio) { return 20.0 * std::log10(ratio); }

// Runs whole blocks of `input` through a fresh mono resampler; the incomplete rest is dropped.
std::vector<float> convert(std::span<const float> input, std::uint32_t in, std::uint32_t out) {
    auto resampler = Resampler::create(in, out, 1);
    EXPECT_TRUE(resampler) << resampler.error().display();
    std::vector<float> result;
    const std::size_t block = resampler->input_block_frames();
    // One resampler serves the whole loop, so filter history crosses block boundaries. 1000 frames
    // with a block of 480 give two blocks and leave 40 unused.
    for (std::size_t at = 0; at + block <= input.size(); at += block) {
        auto converted = resampler->process(input.subspan(at, block));
        EXPECT_TRUE(converted) << converted.error().display();
        result.insert(result.end(), converted->begin(), converted->end());
    }
    return result;
}

// The conversion evaluated directly in double precision: output frame j is the filter centred
// on input position j x in / out - 32, evaluated at every input frame within its reach (the
// input before frame 0 is silence), normalised as the converter normalises its table.
std::vector<double> direct_conversion(std::span<const float> input, std::uint32_t in, std::uint32_t out,
                                      std::size_t frames) {
    const double cutoff = SincFilter::cutoff(in, out);
    // Adds up the 64 taps (-31 to 32) of each of the kOversampling fractional positions. Dividing
    // kOversampling by that sum makes the taps of an average position add up to 1, so a constant
    // input keeps its level.
    double sum = 0.0;
    for (std::size_t p = 0; p < SincFilter::kOversampling; ++p) {
        for (int k = -31; k <= 32; ++k) {
            sum += SincFilter::kernel(k - static_cast<double>(p) / SincFilter::kOversampling, cutoff);
        }
    }
    const double scale = static_cast<double>(SincFilter::kOversampling) / sum;
    std::vector<double> result(frames);
    for (std::size_t j = 0; j < frames; ++j) {
        // The shift by 32 input frames makes the filter causal: frame j needs no input after j x
        // in / out. At 48 -> 16 kHz, frame 11 is centred on input 11 x 3 - 32 = 1. Early positions
        // are negative and see mostly silence.
        const double position = static_cast<double>(j) * in / out - 32.0;
        const auto centre = static_cast<long>(std::floor(position));
        double y = 0.0;
        // The position lies in [centre, centre + 1), so these 66 frames cover a reach of 32 on
        // both sides whatever the fraction is.
        for (long k = centre - 32; k <= centre + 33; ++k) {
            if (k < 0 || k >= static_cast<long>(input.size())) continue;
            y += input[static_cast<std::size_t>(k)] * SincFilter::kernel(static_cast<double>(k) - position, cutoff);
        }
        result[j] = y * scale;
    }
    return result;
}

// The middle of a signal, away from the start-up silence and the filter's edges.
std::span<const float> steady_part(std::span<const float> signal, double rate) {
    // A quarter of a second goes from each end, 4000 frames at 16 kHz. The signal must be at least
    // half a second long, because the unsigned length below would wrap for a shorter one.
    const auto skip = static_cast<std::size_t>(rate * 0.25);
    return signal.subspan(skip, signal.size() - 2 * skip);
}

TEST(Resampler, RefusesZeroRatesAndChannelsAndAbsurdRatios) {
    auto zero_in = Resampler::create(0, 16000, 1);
    ASSERT_FALSE(zero_in);
    EXPECT_EQ(zero_in.error(), EngineError::sample_rate(0, 16000));
    EXPECT_EQ(zero_in.error().display(), "sample rate 0 != 16000");
    // Zero channels are reported with the sample-rate error too, carrying both rates although
    // these are valid. A ratio that is too large gives an Audio error instead, while 8000 ->
    // 192000, a factor of 24, is still accepted.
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
    // The length is counted in samples over all channels: 441 frames x 2 channels need 882, so 441
    // samples are half a block.
    EXPECT_EQ(stereo->process(std::vector<float>(441, 0.0f)).error().display(),
              "expected 441 frames x 2 channels, got 441 samples");
}

// Every block yields exactly the frames it is owed, for the whole run.
TEST(Resampler, EachBlockYieldsExactlyItsShareOfTheOutput) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
    };
    // The pairs cover whole-number ratios, fractional ones and two extremes: 48000 -> 47999 loses
    // one frame in a hundred blocks, and 25600 -> 100 makes a single frame from each block of 256.
    const Case cases[] = {{48000, 16000}, {48000, 24000}, {24000, 48000}, {16000, 48000}, {44100, 48000},
                          {48000, 44100}, {22050, 16000}, {44100, 16000}, {8000, 24000},  {96000, 24000},
                          {48000, 47999}, {25600, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out);
        auto resampler = Resampler::create(c.in, c.out, 1);
        ASSERT_TRUE(resampler) << resampler.error().display();
        const std::size_t block = resampler->input_block_frames();
        // A block is 10 ms rounded down to whole frames: 22050 Hz gives 220, not 220.5.
        EXPECT_EQ(block, c.in / 100);
        // The delay is half the filter, 32 input frames, expressed in output frames: about 10.67
        // at 48 -> 16 kHz.
        EXPECT_DOUBLE_EQ(resampler->delay_frames(), 32.0 * c.out / c.in);
        const std::vector<float> input = sine(440.0, c.in, block);
        std::uint64_t total = 0;
        for (std::uint64_t k = 1; k <= 3000; ++k) {
            auto converted = resampler->process(input);
            ASSERT_TRUE(converted);
            ASSERT_LE(converted->size(), resampler->max_output_frames());
            // The share is rounded down over the running total, not per block, so fractions carry
            // over. At 48000 -> 47999 the first block yields 479 frames (479.99 rounded down) and
            // the second 480, for a total of 959. The product needs 64 bits: 3000 x 480 x 48000 is
            // about 6.9e10.
            const std::uint64_t owed = k * block * c.out / c.in;
            ASSERT_EQ(total + converted->size(), owed) << "block " << k;
            total = owed;
        }
    }
}

// The converter against the filter evaluated in double precision on noise: every output frame
// is where it belongs and carries the right taps, across block boundaries, for rate pairs with
// a short position pattern, a long one (blended table rows) and several channels.
TEST(Resampler, MatchesTheFilterEvaluatedDirectly) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
        std::size_t channels;
    };
    const Case cases[] = {{48000, 16000, 1}, {24000, 48000, 1}, {44100, 48000, 1}, {48000, 44100, 1},
                          {16000, 48000, 1}, {48000, 47999, 1}, {22050, 16001, 1}, {48000, 16000, 3},
                          {44100, 24000, 2}, {8000, 192000, 1},
                          // Doubling and tripling run as plain filters over whole vectors of
                          // input frames; blocks that do not fill the last vector finish frame by
                          // frame, and several channels take the per-channel path.
                          {22050, 44100, 1}, {11025, 33075, 1}, {24000, 48000, 2}, {16000, 48000, 3}};
    // The fixed seed feeds the same noise to each run, so a failure can be reproduced.
    std::mt19937 random(17);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " x" << c.channels);
        auto resampler = Resampler::create(c.in, c.out, c.channels);
        ASSERT_TRUE(resampler);
        const std::size_t block = resampler->input_block_frames();
        const std::size_t blocks = 25;
        // Channels are kept apart here and interleaved block by block below. Each has its own
        // noise, so a sample taken from the wrong channel shows up as a large error.
        std::vector<std::vector<float>> channels(c.channels, std::vector<float>(blocks * block));
        for (auto& channel : channels) {
            for (float& v : channel) v = noise(random);
        }
        std::vector<float> output;
        std::vector<float> interleaved(block * c.channels);
        for (std::size_t k = 0; k < blocks; ++k) {
            for (std::size_t i = 0; i < block; ++i) {
                for (std::size_t ch = 0; ch < c.channels; ++ch) interleaved[i * c.channels + ch] = channels[ch][k * block + i];
            }
            auto converted = resampler->process(interleaved);
            ASSERT_TRUE(converted);
            output.insert(output.end(), converted->begin(), converted->end());
        }
        const std::size_t frames = output.size() / c.channels;
        // Rounded down once over the whole run: 22050 -> 16001 takes 25 x 220 = 5500 frames and
        // returns 3991.
        ASSERT_EQ(frames, blocks * block * c.out / c.in);
        for (std::size_t ch = 0; ch < c.channels; ++ch) {
            const std::vector<double> expected = direct_conversion(channels[ch], c.in, c.out, frames);
            double worst = 0.0;
            for (std::size_t j = 0; j < frames; ++j) {
                worst = std::max(worst, std::abs(output[j * c.channels + ch] - expected[j]));
            }
            // The table's linear interpolation is the only difference: about -80 dB of the signal.
            EXPECT_LT(worst, 5e-5) << "channel " << ch;
        }
    }
}

// The whole delay is half the filter: an impulse comes out 32 input frames later, in the
// output of the very block that carried it when it sits early enough in it.
TEST(Resampler, AnImpulseComesOutHalfAFilterLater) {
    struct Case {
        std::uint32_t in;
        std::uint32_t out;
        std::size_t at;  // input frame of the impulse, in the second block
    };
    const Case cases[] = {{48000, 16000, 600}, {24000, 48000, 300}, {48000, 24000, 900},
                          {16000, 48000, 200}, {44100, 48000, 500}, {48000, 16000, 927}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in << " -> " << c.out << " at " << c.at);
        auto resampler = Resampler::create(c.in, c.out, 1);
        ASSERT_TRUE(resampler);
        const std::size_t block = resampler->input_block_frames();
        // One silent block first, then the one with the impulse, then another so that a peak
        // delayed past its own block is still seen.
        std::vector<float> input(3 * block, 0.0f);
        input[c.at] = 1.0f;
        std::vector<std::size_t> block_ends;
        std::vector<float> output;
        for (std::size_t k = 0; k < 3; ++k) {
            auto converted = resampler->process(std::span<const float>(input).subspan(k * block, block));
            ASSERT_TRUE(converted);
            output.insert(output.end(), converted->begin(), converted->end());
            block_ends.push_back(output.size());
        }
        // The peak is sought by magnitude because a sinc filter also has negative lobes.
        const auto peak = static_cast<std::size_t>(
            std::max_element(output.begin(), output.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
            output.begin());
        // Input frame 600 at 48 -> 16 kHz is expected at (600 + 32) / 3 = 210.67. The peak can
        // fall on whole output frames alone, so the tolerance is half a frame plus half the rate
        // ratio, here 0.67.
        const double expected = (static_cast<double>(c.at) + 32.0) * c.out / c.in;
        EXPECT_LE(std::abs(static_cast<double>(peak) - expected), 0.5 + static_cast<double>(c.out) / c.in / 2.0);
        // Applies when the peak clearly falls inside the second block's output. Frame 927 is the
        // opposite case: (927 + 32) / 3 = 319.67, and with the half frame added it passes the
        // block end at 320, so nothing is asserted.
        if (expected + 0.5 < static_cast<double>(block_ends[1])) {
            EXPECT_LT(peak, block_ends[1]) << "out with the block that carried it";
        }
        const double delay_ms = (static_cast<double>(peak) / c.out - static_cast<double>(c.at) / c.in) * 1000.0;
        RecordProperty("delay_ms_" + std::to_string(c.in) + "_" + std::to_string(c.out), std::to_string(delay_ms));
        // The bound is 32 input frames plus one output frame of rounding: 0.67 + 0.06 = 0.73 ms at
        // 48 -> 16 kHz.
        EXPECT_LE(delay_ms, 32.0 * 1000.0 / c.in + 1000.0 / c.out);
    }
}

#ifdef ORVANE_HAVE_SOXR
// libsoxr, the reference converter, on the same impulse: its delay before anything plays is
// the 25-40 ms this converter replaces. Kept as a side-by-side record of the difference.
TEST(Resampler, TheImpulseDelayIsAFractionOfTheReferenceConverters) {
    for (const std::uint32_t out : {16000u, 24000u}) {
        SCOPED_TRACE(out);
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_LINEAR_PHASE);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        soxr_t soxr = soxr_create(48000, out, 1, &error, &io, &quality, &runtime);
        ASSERT_NE(soxr, nullptr);
        auto resampler = Resampler::create(48000, out, 1);
        ASSERT_TRUE(resampler);
        // Blocks until each converter has released the impulse's peak (input frame 100).
        const auto blocks_until_peak = [&](auto&& convert) {
            // Feeds the impulse in the first block and silence afterwards, and returns how many 10
            // ms blocks went in before the peak came out. The result is 50 when no peak shows up
            // by then.
            std::vector<float> produced;
            for (std::size_t k = 0; k < 50; ++k) {
                std::vector<float> block(480, 0.0f);
                if (k == 0) block[100] = 1.0f;
                const std::vector<float> made = convert(block);
                produced.insert(produced.end(), made.begin(), made.end());
                const auto peak = std::max_element(produced.begin(), produced.end());
                // A maximum counts once a lower sample follows it; without that, the rising edge
                // at the end of a block would pass for the peak. The 0.1 threshold skips the small
                // ripples ahead of it.
                if (peak != produced.end() && *peak > 0.1f && peak + 1 != produced.end() && *(peak + 1) < *peak) {
                    return k + 1;
                }
            }
            return std::size_t{50};
        };
        const std::size_t ours = blocks_until_peak([&](const std::vector<float>& block) { return *resampler->process(block); });
        const std::size_t reference = blocks_until_peak([&](const std::vector<float>& block) {
            // 4096 frames leave ample room, since a block of 480 is worth 160 or 240 output
            // frames. The buffer is then cut to what was written, which may be nothing while
            // libsoxr fills its filter.
            std::vector<float> made(4096);
            std::size_t used = 0;
            std::size_t written = 0;
            EXPECT_EQ(soxr_process(soxr, block.data(), block.size(), &used, made.data(), made.size(), &written), nullptr);
            made.resize(written);
            return made;
        });
        soxr_delete(soxr);
        RecordProperty("blocks_ours_" + std::to_string(out), std::to_string(ours));
        RecordProperty("blocks_soxr_" + std::to_string(out), std::to_string(reference));
        // The impulse at frame 100 comes out at (100 + 32) / 3 = 44 for 16 kHz, well inside the
        // first 160 frames. Three blocks for libsoxr mean that it needs at least 20 ms of further
        // input.
        EXPECT_EQ(ours, 1u);
        EXPECT_GE(reference, 3u);
    }
}
#endif

TEST(Resampler, TheOutputIsTheInputDelayedByHalfAFilter) {
    // This instance just supplies the delay; convert() builds its own.
    auto resampler = Resampler::create(24000, 48000, 1);
    ASSERT_TRUE(resampler);
    const std::vector<float> input = sine(500.0, 24000, 24000);
    const std::vector<float> output = convert(input, 24000, 48000);
    const double delay = resampler->delay_frames();
    ASSERT_EQ(delay, 64.0);
    ASSERT_EQ(output.size(), 48000u);
    double worst = 0.0;
    // Up to output frame 128 the filter still reaches back before the first input frame: 128 / 2 -
    // 32 - 32 = 0. Starting at 200 leaves that start-up part out.
    for (std::size_t n = 200; n < output.size(); ++n) {
        const double expected = 0.5 * std::sin(2.0 * std::numbers::pi * 500.0 * (static_cast<double>(n) - delay) / 48000.0);
        worst = std::max(worst, std::abs(output[n] - expected));
    }
    EXPECT_LT(worst, 1e-4);
}

TEST(Resampler, TheAllocationFreeEntryChecksItsBuffer) {
    auto resampler = Resampler::create(24000, 48000, 1);
    ASSERT_TRUE(resampler);
    // At 24 -> 48 kHz a block of 240 frames makes 480, so a buffer of 479 is one short and has to
    // be refused with both numbers.
    EXPECT_EQ(resampler->max_output_frames(), 480u);
    std::vector<float> out(479);
    auto refused = resampler->process_into(std::vector<float>(240, 0.0f), out);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "output buffer holds 479 samples, 480 needed");
    out.resize(480);
    auto made = resampler->process_into(std::vector<float>(240, 0.0f), out);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, 480u);
}

TEST(Resampler, StereoChannelsStayApart) {
    auto resampler = Resampler::create(48000, 16000, 2);
    ASSERT_TRUE(resampler);
    const std::vector<float> left = sine(1000.0, 48000, 48000);
    std::vector<float> interleaved(2 * left.size(), 0.0f);
    // Odd samples stay zero, so whatever appears in the right output can have come from the left
    // channel alone.
    for (std::size_t i = 0; i < left.size(); ++i) interleaved[2 * i] = left[i];
    std::vector<float> out_left, out_right;
    // 960 samples are one block of 480 stereo frames, and the 96000 samples divide evenly into 100
    // of them. Each returns 160 frames, or 320 samples.
    for (std::size_t at = 0; at < interleaved.size(); at += 960) {
        auto converted = resampler->process(std::span<const float>(interleaved).subspan(at, 960));
        ASSERT_TRUE(converted);
        ASSERT_EQ(converted->size(), 320u);
        for (std::size_t i = 0; i < converted->size(); i += 2) {
            out_left.push_back((*converted)[i]);
            out_right.push_back((*converted)[i + 1]);
        }
    }
    // The RMS of a steady tone does not depend on the sample rate, so levels at 16 and 48 kHz
    // compare directly. The skip follows each signal's own rate to cover the same quarter second.
    EXPECT_NEAR(decibels(resampler_rms(steady_part(out_left, 16000)) / resampler_rms(steady_part(left, 48000))), 0.0, 0.1);
    EXPECT_LT(resampler_rms(out_right), 1e-6);
}

TEST(ResamplerQuality, AOneKilohertzSineSurvives48To16To48WithinATenthOfADecibel) {
    const std::vector<float> input = sine(1000.0, 48000, 48000 * 3);
    const std::vector<float> down = convert(input, 48000, 16000);
    const std::vector<float> back = convert(down, 16000, 48000);
    // Both passes work on whole blocks, 144000 -> 48000 -> 144000 frames, so nothing is dropped on
    // the way.
    ASSERT_EQ(back.size(), input.size());
    const double change = decibels(resampler_rms(steady_part(back, 48000)) / resampler_rms(steady_part(input, 48000)));
    RecordProperty("rms_change_db", std::to_string(change));
    EXPECT_LT(std::abs(change), 0.1);
}

// A tone above the 16 kHz output's Nyquist frequency is attenuated at least as much as the
// filter itself attenuates it, evaluated in double precision: the table, its interpolation
// and single precision add no leakage that matters.
TEST(ResamplerQuality, ATenKilohertzToneAtA16KilohertzOutputIsAttenuatedAsTheFilterPromises) {
    for (const std::uint32_t in : {48000u, 44100u}) {
        SCOPED_TRACE(in);
        // The Nyquist limit at 16 kHz is 8 kHz, so whatever the filter lets through of this tone
        // folds down to 16 - 10 = 6 kHz. The output RMS is therefore the leakage itself.
        const std::vector<float> input = sine(10000.0, in, in * 2);
        const std::vector<float> output = convert(input, in, 16000);
        const std::vector<double> direct = direct_conversion(input, in, 16000, output.size());
        const std::vector<float> direct_f(direct.begin(), direct.end());
        const double ours_db = decibels(resampler_rms(steady_part(output, 16000)) / resampler_rms(input));
        const double direct_db = decibels(resampler_rms(steady_part(direct_f, 16000)) / resampler_rms(input));
        RecordProperty("gain_10k_db_" + std::to_string(in), std::to_string(ours_db));
        RecordProperty("gain_10k_direct_db_" + std::to_string(in), std::to_string(direct_db));
        EXPECT_LT(direct_db, -40.0) << "the filter itself";
        // The check is one-sided: the converter may attenuate more than the direct evaluation, but
        // at most 0.01 dB less.
        EXPECT_LE(ours_db, direct_db + 0.01);
    }
}

// Speech stays untouched: flat within 0.01 dB to 3.4 kHz at a 16 kHz output.
TEST(ResamplerQuality, TheSpeechBandPassesFlat) {
    for (const double frequency : {100.0, 300.0, 1000.0, 2000.0, 3400.0}) {
        SCOPED_TRACE(frequency);
        const std::vector<float> input = sine(frequency, 48000, 48000 * 2);
        const std::vector<float> output = convert(input, 48000, 16000);
        EXPECT_NEAR(decibels(resampler_rms(steady_part(output, 16000)) / resampler_rms(steady_part(input, 48000))), 0.0, 0.01);
    }
}

// At 48 kHz a block is 480 frames, so the first 441 produce nothing, although the resampler is
// already built. The second chunk brings 882: one block goes out as 160 frames and 402 stay in
// pending.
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
    // Equal rates return the input as it is, 1.5 included, so nothing is clamped. The earlier
    // resampler and its 300 waiting frames are discarded, so they cannot leak into a later
    // conversion.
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
    // 700 frames are one block of 480 and a tail of 220. That tail was sampled at 48 kHz and would
    // play at the wrong speed if it were joined to 44.1 kHz input.
    EXPECT_EQ(pending.size(), 220u);
    (void)Resampler::resample(slot, pending, std::vector<float>(100, -0.5f), 44100, 16000);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->input_rate(), 44100u);
    EXPECT_EQ(pending, std::vector<float>(100, -0.5f)) << "the 48000 Hz tail is gone";
    (void)Resampler::resample(slot, pending, std::vector<float>(10, 0.0f), 48000, 16000);
    ASSERT_TRUE(slot);
    // Going back to the first rate builds a resampler again, and the 100 frames waiting at 44.1
    // kHz are dropped in the same way.
    EXPECT_EQ(slot->input_rate(), 48000u);
    EXPECT_EQ(pending.size(), 10u);
}

// The ratio 1 -> 48000 is one that create() refuses. resample() reports this as an empty result
// with an empty slot, and clears pending as well, so input does not pile up over repeated calls.
TEST(ResamplerResample, AResamplerThatCannotBeBuiltDropsTheInput) {
    std::optional<Resampler> slot;
    std::vector<float> pending = {1.0f};
    EXPECT_TRUE(Resampler::resample(slot, pending, std::vector<float>(1000, 0.5f), 1, 48000).empty());
    EXPECT_FALSE(slot);
    EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace orvane
