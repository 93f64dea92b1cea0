/*
 * Checks how a ProviderStream turns captured float chunks into 16-bit PCM frames of the size its
 * service expects. An accepted chunk is resampled in whole blocks when its rate differs from the
 * target rate, then cut into full frames; what is left waits as pending input samples or as
 * buffered bytes. The tests feed small synthetic chunks and read those two counters, so each step
 * can be checked by arithmetic. keepalive_frame stands for the periodic tick, which reads and
 * clears the activity mark that accept_chunk sets, and also lets go of a target that was switched
 * off.
 */
#include "orvane/engine/provider_stream.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace orvane {
namespace {

// Each call makes its own enable flag, so two live targets differ by pointer although both are
// enabled. Without an owner counter, the flag alone can make such a target stale.
CaptureTarget live_target() { return CaptureTarget{std::make_shared<std::atomic<bool>>(true), nullptr, 0}; }

// `frames` counts samples per channel, so 960 frames of 2 channels fill 1920 values. All channels
// carry the same value, which keeps the expected level the same after they are mixed to one. The
// default target has no enable flag at all, which is different from a flag set to false.
CaptureChunk chunk(std::size_t frames, std::uint32_t rate, std::uint8_t kind = 0, CaptureTarget target = {},
                   std::uint16_t channels = 1, float value = 0.25f) {
    CaptureChunk c;
    c.samples.assign(frames * channels, value);
    c.channels = channels;
    c.source_kind = kind;
    c.sample_rate = rate;
    c.sink = std::move(target);
    return c;
}

std::size_t total_bytes(const std::vector<PcmFrame>& frames) {
    std::size_t n = 0;
    for (const auto& f : frames) n += f.size();
    return n;
}

// Low byte first. The cast to 16 bits restores the sign: the bytes 0x01 and 0xC0 join to 0xC001,
// which reads as -16383.
std::int16_t sample_at(const PcmFrame& frame, std::size_t i) {
    return static_cast<std::int16_t>(frame[2 * i] | (frame[2 * i + 1] << 8));
}

TEST(ProviderInputFormat, EachServiceHasItsRateAndFrameSize) {
    struct Case {
        ProviderKind provider;
        std::uint32_t rate;
        std::size_t bytes;
    };
    // At two bytes a sample these sizes are 80 ms (2560 bytes at 16000 Hz), 100 ms (3200 bytes at
    // 16000 Hz) and 200 ms (9600 bytes at 24000 Hz).
    const Case cases[] = {{ProviderKind::DoubaoAst, 16000, 2560},
                          {ProviderKind::GeminiLiveTranslate, 16000, 3200},
                          {ProviderKind::OpenAiTranslate, 24000, 9600},
                          {ProviderKind::QwenLiveTranslate, 16000, 3200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(provider_display_name(c.provider));
        EXPECT_EQ(provider_input_format(c.provider), (ProviderInputFormat{c.rate, c.bytes}));
        ProviderStream stream(c.provider, false);
        EXPECT_EQ(stream.target_rate(), c.rate);
        EXPECT_EQ(stream.frame_bytes(), c.bytes);
        EXPECT_FALSE(stream.is_closed());
        EXPECT_FALSE(stream.sink());
    }
}

TEST(ProviderStream, ConvertsToFramesOfTheServicesSize) {
    struct Case {
        ProviderKind provider;
        std::uint32_t input_rate;
        std::uint16_t channels;
    };
    const Case cases[] = {{ProviderKind::OpenAiTranslate, 48000, 2},
                          {ProviderKind::DoubaoAst, 48000, 1},
                          {ProviderKind::QwenLiveTranslate, 44100, 6},
                          {ProviderKind::GeminiLiveTranslate, 16000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(provider_display_name(c.provider));
        ProviderStream stream(c.provider, false);
        std::vector<PcmFrame> frames;
        // One second in 20 ms chunks.
        for (int i = 0; i < 50; ++i) {
            // Each rate divides by 50 without a remainder (44100 / 50 = 882), so exactly one
            // second goes in and the byte count below can be exact.
            auto got = stream.accept_chunk(chunk(c.input_rate / 50, c.input_rate, 0, {}, c.channels));
            frames.insert(frames.end(), got.begin(), got.end());
        }
        const std::size_t frame_bytes = provider_input_format(c.provider).frame_bytes;
        for (const auto& f : frames) ASSERT_EQ(f.size(), frame_bytes);
        // Bytes still waiting must be counted too: DoubaoAst yields 12 frames of 2560 bytes and
        // keeps 1280, together 32000 bytes or 16000 samples.
        const std::size_t produced = total_bytes(frames) + stream.buffered_bytes();
        EXPECT_EQ(produced, 2u * stream.target_rate()) << "one second of 16-bit samples";
        ASSERT_FALSE(frames.empty());
        // 0.25 once the resampler's half-filter ramp has passed (its passband ripple aside).
        EXPECT_NEAR(sample_at(frames.back(), frame_bytes / 2 - 1), 8191, 12);
    }
}

TEST(ProviderStream, ChunksShorterThanABlockWaitForTheNext) {
    ProviderStream stream(ProviderKind::QwenLiveTranslate, false);
    // Going from 48 kHz to 16 kHz takes 480 samples a block. The first 441 are too few; with the
    // second chunk there are 882, one block is used and 402 stay.
    EXPECT_TRUE(stream.accept_chunk(chunk(441, 48000)).empty());
    EXPECT_EQ(stream.pending_input_samples(), 441u);
    EXPECT_TRUE(stream.accept_chunk(chunk(441, 48000)).empty());
    EXPECT_EQ(stream.pending_input_samples(), 402u);
    EXPECT_EQ(stream.buffered_bytes(), 320u) << "one block of 160 samples";
}

TEST(ProviderStream, InputAtTheTargetRatePassesThroughUnchanged) {
    ProviderStream stream(ProviderKind::DoubaoAst, false);
    CaptureChunk c = chunk(1280, 16000);
    // A ramp from -0.3 to about 0.32 instead of a constant shows up swapped or lost samples. It
    // also crosses zero, where truncation and rounding down differ: -0.3 gives -9830.1, which must
    // become -9830 and not -9831.
    for (std::size_t i = 0; i < c.samples.size(); ++i) c.samples[i] = static_cast<float>(i) / 2048.0f - 0.3f;
    const std::vector<float> input = c.samples;
    auto frames = stream.accept_chunk(std::move(c));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(stream.has_resampler());
    EXPECT_EQ(stream.pending_input_samples(), 0u);
    for (std::size_t i = 0; i < 1280; ++i) {
        ASSERT_EQ(sample_at(frames[0], i), static_cast<std::int16_t>(std::trunc(input[i] * 32767.0f))) << i;
    }
}

TEST(ProviderStream, EachDirectionTakesOnlyItsSourceKinds) {
    struct Case {
        bool other_side;
        std::uint8_t kind;
        bool accepted;
    };
    // The stream for the own side takes kind 0 alone; the one for the other side takes kinds 1 to
    // 3. Kind 4 is tried to pin the upper bound.
    const Case cases[] = {{false, 0, true}, {false, 1, false}, {false, 3, false}, {true, 0, false},
                          {true, 1, true},  {true, 2, true},   {true, 3, true},   {true, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.other_side ? "I hear" : "I speak") << ", kind " << int{c.kind});
        ProviderStream stream(ProviderKind::DoubaoAst, c.other_side);
        const auto frames = stream.accept_chunk(chunk(1280, 16000, c.kind));
        EXPECT_EQ(frames.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(stream.input_since_tick(), c.accepted) << "a refused kind does not count as input";
    }
}

TEST(ProviderStream, KeepAliveSilenceOnlyOnTicksWithoutInput) {
    ProviderStream stream(ProviderKind::GeminiLiveTranslate, false);
    const auto first = stream.keepalive_frame();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, PcmFrame(3200, 0));

    (void)stream.accept_chunk(chunk(100, 16000));
    // 100 samples are far below the 3200-byte frame, so they stay buffered and show whether
    // silence disturbs them.
    EXPECT_EQ(stream.buffered_bytes(), 200u);
    EXPECT_FALSE(stream.keepalive_frame()) << "the first tick after a chunk";
    EXPECT_TRUE(stream.keepalive_frame());
    EXPECT_TRUE(stream.keepalive_frame());
    EXPECT_EQ(stream.buffered_bytes(), 200u) << "the silence bypasses the waiting bytes";

    (void)stream.accept_chunk(chunk(0, 16000));
    EXPECT_FALSE(stream.keepalive_frame()) << "an empty chunk of an accepted kind counts";
    (void)stream.accept_chunk(chunk(100, 16000, 2));
    EXPECT_TRUE(stream.keepalive_frame()) << "a refused kind does not";

    stream.mark_closed();
    EXPECT_FALSE(stream.keepalive_frame());
    // 3200 samples would fill two frames, so the empty result comes from the closed state and not
    // from a lack of data.
    EXPECT_TRUE(stream.accept_chunk(chunk(3200, 16000)).empty());
}

TEST(ProviderStream, ANewCaptureTargetNeverSharesAFrameWithTheOld) {
    ProviderStream stream(ProviderKind::DoubaoAst, false);
    const CaptureTarget first = live_target();
    const CaptureTarget second = live_target();
    (void)stream.accept_chunk(chunk(1000, 16000, 0, first, 1, 0.5f));
    EXPECT_EQ(stream.buffered_bytes(), 2000u);
    // Without a reset the 1000 old samples would fill the start of this frame with 16383. Only the
    // 1280 new ones may be in it, which is exactly one frame, and -0.5 * 32767 truncates to
    // -16383.
    const auto frames = stream.accept_chunk(chunk(1280, 16000, 0, second, 1, -0.5f));
    ASSERT_EQ(frames.size(), 1u);
    for (std::size_t i = 0; i < 1280; ++i) ASSERT_EQ(sample_at(frames[0], i), -16383) << i;
    EXPECT_EQ(stream.sink()->live, second.live);

    // A chunk of the same target keeps the stream as it is.
    (void)stream.accept_chunk(chunk(10, 16000, 0, second));
    EXPECT_EQ(stream.buffered_bytes(), 20u);
}

TEST(ProviderStream, AChunkOfADisabledTargetChangesNothing) {
    ProviderStream stream(ProviderKind::DoubaoAst, false);
    const CaptureTarget target = live_target();
    (void)stream.accept_chunk(chunk(1000, 48000, 0, target));
    // Both counters are read back instead of written out, since the rule under test is that they
    // do not move. At 48 kHz the chunk leaves something on both sides of the resampler.
    const std::size_t pending = stream.pending_input_samples();
    const std::size_t buffered = stream.buffered_bytes();
    // The flag is shared, so the copy held by the stream goes stale at the same moment as the one
    // in the next chunk.
    target.live->store(false);
    EXPECT_TRUE(stream.accept_chunk(chunk(4800, 48000, 0, target)).empty());
    EXPECT_EQ(stream.pending_input_samples(), pending);
    EXPECT_EQ(stream.buffered_bytes(), buffered);
    EXPECT_TRUE(stream.has_resampler());

    // The next tick forgets the target and resets the stream, activity mark included.
    EXPECT_TRUE(stream.keepalive_frame());
    EXPECT_FALSE(stream.sink());
    EXPECT_FALSE(stream.has_resampler());
    EXPECT_EQ(stream.buffered_bytes(), 0u);
}

TEST(ProviderStream, AnOwnerThatMovedOnMakesItsTargetStale) {
    ProviderStream stream(ProviderKind::DoubaoAst, true);
    auto owner = std::make_shared<std::atomic<std::uint64_t>>(5);
    // A target with an owner is current while the owner's counter equals the number stored in the
    // target, here 5. The enable flag stays true throughout, so the refusal below can only come
    // from the counter.
    const CaptureTarget target{std::make_shared<std::atomic<bool>>(true), owner, 5};
    EXPECT_EQ(stream.accept_chunk(chunk(1280, 16000, 1, target)).size(), 1u);
    owner->store(6);
    EXPECT_TRUE(stream.accept_chunk(chunk(1280, 16000, 1, target)).empty());
}

TEST(ProviderStream, ChunksWithoutAnEnableFlagAreAlwaysTaken) {
    ProviderStream stream(ProviderKind::DoubaoAst, false);
    (void)stream.accept_chunk(chunk(1000, 16000, 0, live_target()));
    (void)stream.accept_chunk(chunk(100, 16000));
    EXPECT_EQ(stream.buffered_bytes(), 2200u) << "no reset for a target without a flag";
    EXPECT_TRUE(stream.sink());
    // The flagless target still replaces the earlier one as the sink; it just does not trigger the
    // reset. The 1000 and 100 samples therefore share one buffer of 2200 bytes.
    EXPECT_FALSE(stream.sink()->live);
}

TEST(ProviderStream, ARateChangeStartsAFreshResampler) {
    ProviderStream stream(ProviderKind::QwenLiveTranslate, false);
    (void)stream.accept_chunk(chunk(700, 48000));
    // 700 - 480 = 220 samples wait for the next block. Joined with samples of another rate they
    // would play at the wrong speed, so the count after the change is 100 and not 320.
    EXPECT_EQ(stream.pending_input_samples(), 220u);
    (void)stream.accept_chunk(chunk(100, 44100));
    EXPECT_EQ(stream.pending_input_samples(), 100u) << "the 48 kHz tail is dropped";
}

}  // namespace
}  // namespace orvane
