#include "loopback_mixer.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace orvane::platform::loopback_detail {
namespace {

using namespace std::chrono_literals;

struct Taken {
    std::vector<float> samples;
    std::vector<std::uint32_t> flags;
    std::vector<std::uint32_t> frames;
};

// Takes every packet the mixer has queued.
Taken take_all(LoopbackMixer& mixer) {
    Taken taken;
    LoopbackRing& ring = mixer.output();
    ring.available();
    while (ring.pop_with([&](const LoopbackSlot& slot) {
        taken.samples.insert(taken.samples.end(), slot.samples.begin(), slot.samples.begin() + slot.frames * 2);
        taken.flags.push_back(slot.flags);
        taken.frames.push_back(slot.frames);
    })) {
    }
    return taken;
}

// Stereo frames whose left sample counts up from `start` and whose right sample is its negative.
std::vector<float> rising_frames(std::size_t frames, float start) {
    std::vector<float> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        samples.push_back(start + static_cast<float>(i));
        samples.push_back(-(start + static_cast<float>(i)));
    }
    return samples;
}

std::chrono::microseconds ms(int n) { return std::chrono::microseconds(n * 1000); }

TEST(LoopbackMixer, ProducesSilentTenMillisecondPacketsOnTheClock) {
    LoopbackMixer mixer(48000, 2, 64);
    EXPECT_EQ(mixer.packet_frames(), 480u);
    EXPECT_EQ(mixer.buffer_frames(), 480u * 64);
    EXPECT_EQ(mixer.advance_to(ms(9)), 0u);
    EXPECT_EQ(mixer.advance_to(ms(10)), 1u);
    EXPECT_EQ(mixer.advance_to(ms(10)), 0u);
    // A late tick makes up for the packets it missed, and keeps the remainder for later.
    EXPECT_EQ(mixer.advance_to(ms(45)), 3u);
    EXPECT_EQ(mixer.produced_frames(), 4u * 480);
    const Taken taken = take_all(mixer);
    ASSERT_EQ(taken.flags.size(), 4u);
    for (const std::uint32_t flags : taken.flags) EXPECT_EQ(flags, kLoopbackSilent);
    for (const float s : taken.samples) EXPECT_EQ(s, 0.0f);
}

TEST(LoopbackMixer, PacketSizeFollowsChannelsAndRate) {
    EXPECT_EQ(LoopbackMixer(48000, 8, 4).packet_frames(), 120u);
    EXPECT_EQ(LoopbackMixer(48000, 1, 4).packet_frames(), 480u);
    EXPECT_EQ(LoopbackMixer(8000, 2, 4).packet_frames(), 80u);
    EXPECT_EQ(LoopbackMixer(50, 2, 4).packet_frames(), 1u);
}

TEST(LoopbackMixer, PassesOneStreamThroughInOrderOnceItIsPrimed) {
    LoopbackMixer mixer(48000, 2, 64);
    mixer.add_source(7);
    // Bursts of uneven size, as a server delivers them.
    const std::size_t bursts[] = {100, 1000, 333, 900, 767, 1700, 1};
    std::size_t written = 0;
    int now_ms = 0;
    std::vector<float> out;
    for (const std::size_t burst : bursts) {
        const auto samples = rising_frames(burst, static_cast<float>(written));
        mixer.write_source(7, samples.data(), burst);
        written += burst;
        now_ms += 10;
        mixer.advance_to(ms(now_ms));
        const Taken taken = take_all(mixer);
        out.insert(out.end(), taken.samples.begin(), taken.samples.end());
    }
    // Leading silence until primed, then every frame exactly once, in order, then silence.
    std::size_t at = 0;
    while (at < out.size() && out[at] == 0.0f && out[at + 1] == 0.0f) at += 2;
    ASSERT_LT(at, out.size());
    // The first frame (value 0) hides in the silence; the stream resumes at frame 1.
    ASSERT_EQ(out[at], 1.0f);
    for (std::size_t frame = 1; frame < written && at < out.size(); ++frame, at += 2) {
        ASSERT_EQ(out[at], static_cast<float>(frame)) << "frame " << frame;
        ASSERT_EQ(out[at + 1], -static_cast<float>(frame));
    }
}

TEST(LoopbackMixer, WaitsForTheCushionBeforeAStreamPlays) {
    LoopbackMixer mixer(48000, 2, 64);
    mixer.add_source(1);
    const auto samples = rising_frames(mixer.prebuffer_frames() - 1, 1.0f);
    mixer.write_source(1, samples.data(), samples.size() / 2);
    mixer.advance_to(ms(10));
    EXPECT_EQ(take_all(mixer).flags, (std::vector<std::uint32_t>{kLoopbackSilent}));
    const float one[2] = {1.0f, 1.0f};
    mixer.write_source(1, one, 1);
    mixer.advance_to(ms(20));
    const Taken taken = take_all(mixer);
    ASSERT_EQ(taken.flags.size(), 1u);
    EXPECT_EQ(taken.flags[0], 0u);
    EXPECT_EQ(taken.samples[0], 1.0f);
}

TEST(LoopbackMixer, AddsStreamsAndDropsThemWhenRemoved) {
    LoopbackMixer mixer(48000, 2, 64);
    mixer.add_source(1);
    mixer.add_source(2);
    const std::vector<float> a(2 * 4800, 0.25f);
    const std::vector<float> b(2 * 4800, 0.5f);
    mixer.write_source(1, a.data(), 4800);
    mixer.write_source(2, b.data(), 4800);
    mixer.advance_to(ms(10));
    Taken taken = take_all(mixer);
    ASSERT_EQ(taken.samples.size(), 960u);
    EXPECT_FLOAT_EQ(taken.samples[0], 0.75f);
    EXPECT_FLOAT_EQ(taken.samples[959], 0.75f);

    mixer.remove_source(2);
    EXPECT_FALSE(mixer.has_source(2));
    mixer.write_source(2, b.data(), 480);  // late data of a removed stream goes nowhere
    mixer.advance_to(ms(20));
    taken = take_all(mixer);
    ASSERT_EQ(taken.samples.size(), 960u);
    EXPECT_FLOAT_EQ(taken.samples[0], 0.25f);
}

TEST(LoopbackMixer, AStreamThatRunsDryFallsSilentWithoutADiscontinuity) {
    LoopbackMixer mixer(48000, 2, 64);
    mixer.add_source(1);
    // Just enough to prime, and 200 frames more: ten full packets and part of the eleventh.
    const std::size_t frames = mixer.prebuffer_frames() + 200;
    ASSERT_EQ(frames, 10u * 480 + 200);
    const std::vector<float> data(2 * frames, 0.5f);
    mixer.write_source(1, data.data(), frames);
    for (int t = 10; t <= 120; t += 10) mixer.advance_to(ms(t));
    const Taken taken = take_all(mixer);
    ASSERT_EQ(taken.flags.size(), 12u);
    for (std::size_t packet = 0; packet <= 10; ++packet) EXPECT_EQ(taken.flags[packet], 0u) << packet;
    EXPECT_EQ(taken.samples[2 * (10 * 480 + 199)], 0.5f);
    EXPECT_EQ(taken.samples[2 * (10 * 480 + 200)], 0.0f);
    EXPECT_EQ(taken.flags[11], kLoopbackSilent);
}

TEST(LoopbackMixer, MarksTheNextPacketAfterLostAudio) {
    struct Case {
        const char* name;
        std::function<void(LoopbackMixer&)> lose;
    };
    const Case cases[] = {
        {"a stream buffer overflows",
         [](LoopbackMixer& m) {
             m.add_source(1);
             const std::vector<float> second(2 * 48001, 0.1f);
             m.write_source(1, second.data(), 48001);
         }},
        {"the server reports a hole",
         [](LoopbackMixer& m) {
             m.add_source(1);
             m.write_hole(1, 100);
         }},
        {"a stream runs too far ahead",
         [](LoopbackMixer& m) {
             m.add_source(1);
             const std::vector<float> lots(2 * (m.max_fill_frames() + 1), 0.1f);
             m.write_source(1, lots.data(), m.max_fill_frames() + 1);
         }},
        {"the output ring is full",
         [](LoopbackMixer& m) {
             for (int packet = 1; packet <= 65; ++packet) m.advance_to(ms(10 * packet));  // 65 into 64 slots
             take_all(m);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackMixer mixer(48000, 2, 64);
        c.lose(mixer);
        const std::uint64_t produced = mixer.produced_frames();
        mixer.advance_to(std::chrono::microseconds((produced + 480) * 1'000'000 / 48000));
        const Taken first = take_all(mixer);
        ASSERT_FALSE(first.flags.empty());
        EXPECT_NE(first.flags.front() & kLoopbackDiscontinuity, 0u);
        mixer.advance_to(std::chrono::microseconds((produced + 960) * 1'000'000 / 48000));
        const Taken second = take_all(mixer);
        ASSERT_FALSE(second.flags.empty());
        EXPECT_EQ(second.flags.front() & kLoopbackDiscontinuity, 0u) << "the mark is carried once";
    }
}

TEST(LoopbackMixer, SkipsWhatAStalledClockMissed) {
    LoopbackMixer mixer(48000, 2, 64);
    mixer.advance_to(ms(10));
    take_all(mixer);
    // Five seconds late: one packet now, marked, instead of five hundred at once.
    ASSERT_LT(mixer.max_catch_up_frames(), 48000u * 5);
    EXPECT_EQ(mixer.advance_to(ms(5010)), 1u);
    const Taken taken = take_all(mixer);
    ASSERT_EQ(taken.flags.size(), 1u);
    EXPECT_NE(taken.flags[0] & kLoopbackDiscontinuity, 0u);
    EXPECT_EQ(mixer.produced_frames(), 48000u * 5010 / 1000);
    EXPECT_EQ(mixer.advance_to(ms(5020)), 1u);
}

}  // namespace
}  // namespace orvane::platform::loopback_detail
