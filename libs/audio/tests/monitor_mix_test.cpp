/*
 * Checks the mixer that adds the speak monitor's mono samples onto an interleaved output buffer. A
 * mix call looks at the monitor's state, takes samples from its queue, scales them by a gain that
 * moves one step per frame towards the target, limits the result to the room left in the frame and
 * adds the same value to the frame's channels. Gain and phase stay in the mixer between calls, so
 * a result depends on how many frames ran before.
 */
#include "monitor_mix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvane {
namespace {

using audio_detail::MonitorMix;

// A monitor attached to a 48 kHz output of `channels`, switched on, output ready, its queue
// playing at once (no fill limit). The speak counter stays 0, which the fed sequence of a
// fresh monitor matches.
class MonitorMixTest : public ::testing::Test {
protected:
    void SetUp() override { attach(2); }

    // Replaces monitor and mixer, so a table test calls it per case to start again from gain 0 and
    // an empty queue. The fill limit is lifted after attaching, because attaching a queue to an
    // output sets the limit to one second.
    void attach(std::uint16_t channels) {
        monitor = SpeakMonitor::create(sequence, true, 100);
        monitor->attach_output(48000, channels);
        monitor->queue()->set_fill_limit(0);
        monitor->apply_enabled(true);
        mix.emplace(monitor, 48000, channels);
        width = channels;
    }

    void queue_samples(std::size_t count, float value) {
        // push returns how many samples were dropped; zero proves the whole block is queued, which
        // the frame counts in the tests rely on.
        ASSERT_EQ(monitor->queue()->push(std::vector<float>(count, value)), 0u);
    }

    // Mixes `frames` frames whose channels all hold `base`; returns the buffer.
    std::vector<float> run(std::size_t frames, float base = 0.0f) {
        std::vector<float> buffer(frames * width, base);
        mix->mix(buffer.data(), frames);
        return buffer;
    }

    // Brings the gain to its full target with silence, which adds nothing.
    void warm_up() { (void)run(480); }

    // Shared by the monitors that attach() makes and not reset by it.
    SequenceCounter sequence = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<SpeakMonitor> monitor;
    std::optional<MonitorMix> mix;
    // Must equal the mixer's channel count, or run() would hand over a buffer of the wrong size.
    std::size_t width = 2;
};

// The step is one over a hundredth of the rate: 44100 / 100 = 441 frames, so 1/441. At 100 Hz that
// is a single frame, and lower rates, 0 included, stay at a full step of 1.
TEST(MonitorMixStep, AFullSwingTakesTenMilliseconds) {
    struct Case {
        std::uint32_t rate;
        float step;
    };
    const Case cases[] = {{48000, 1.0f / 480.0f}, {44100, 1.0f / 441.0f}, {16000, 1.0f / 160.0f},
                          {100, 1.0f},           {50, 1.0f},             {0, 1.0f}};
    auto monitor = SpeakMonitor::create(std::make_shared<std::atomic<std::uint64_t>>(0), true, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_FLOAT_EQ(MonitorMix(monitor, c.rate, 2).step(), c.step);
    }
}

// Volume 50 gives a target of 0.5 x 0.5 = 0.25. The step does not depend on the volume, so a lower
// target is met sooner: 0.25 x 480 = 120 frames, and frame 119 adds 0.5 x 0.25 = 0.125. Frame 0
// has already taken one step and is not silent.
TEST_F(MonitorMixTest, TheGainRisesOneStepPerFrameToTheSquareOfTheVolume) {
    struct Case {
        std::uint32_t volume;
        std::size_t frame;
        float expected;  // added to a frame of silence by a monitor sample of 0.5
    };
    const Case cases[] = {
        {100, 0, 0.5f / 480.0f}, {100, 239, 0.25f}, {100, 479, 0.5f}, {100, 999, 0.5f},
        {50, 0, 0.5f / 480.0f},  {50, 119, 0.125f}, {50, 500, 0.125f}, {30, 700, 0.5f * 0.09f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " frame " << c.frame);
        attach(2);
        monitor->set_volume(c.volume);
        queue_samples(1000, 0.5f);
        const std::vector<float> out = run(1000);
        EXPECT_NEAR(out[2 * c.frame], c.expected, 1e-5f);
        EXPECT_EQ(out[2 * c.frame], out[2 * c.frame + 1]) << "both channels get the same value";
    }
}

TEST_F(MonitorMixTest, AtFullVolumeASampleOfNinePointNineIsSoftLimitedAfterTheFade) {
    // One sample more than the 480 frames of the fade, so the last one plays wholly at full gain.
    queue_samples(481, 0.9f);
    const std::vector<float> out = run(481);
    EXPECT_FLOAT_EQ(mix->gain(), 1.0f);
    // This is 0.8 + 0.2 x tanh(0.1 / 0.2): the part above 0.8 is bent so that the sum stays below
    // 1.0.
    EXPECT_NEAR(out[2 * 480], 0.89242f, 1e-5f);
    // Below the knee on the way up: 0.9 x 400/480 = 0.75 passes unchanged.
    EXPECT_NEAR(out[2 * 399], 0.75f, 1e-5f);
}

TEST_F(MonitorMixTest, TheLimiterUsesTheRoomOfTheMostLoadedChannel) {
    struct Case {
        const char* name;
        std::vector<float> frame;
        float sample;
        std::vector<float> expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // For {1.0, 0.0} the sign decides: upwards no room is left, while downwards the lowest channel
    // leaves a full 1.0 and -0.5 passes unbent.
    const Case cases[] = {
        {"silence below the knee", {0.0f, 0.0f}, 0.5f, {0.5f, 0.5f}},
        {"room 0.4 above 0.6", {0.6f, 0.6f}, 0.5f, {0.99824f, 0.99824f}},
        {"room taken from the louder channel", {0.6f, -0.2f}, 0.5f, {0.6f + 0.39824f, -0.2f + 0.39824f}},
        {"a negative sample uses the room below", {-0.6f, -0.6f}, -0.5f, {-0.99824f, -0.99824f}},
        {"a full channel blocks a positive sample", {1.0f, 0.0f}, 0.5f, {1.0f, 0.0f}},
        {"beyond full scale blocks too", {1.5f, 0.0f}, 0.5f, {1.5f, 0.0f}},
        {"a full channel leaves room below", {1.0f, 0.0f}, -0.5f, {0.5f, -0.5f}},
        {"a NaN channel blocks the frame", {nan, 0.0f}, 0.5f, {nan, 0.0f}},
        {"an infinite channel blocks the frame", {0.0f, inf}, 0.5f, {0.0f, inf}},
        {"a tiny sample adds nothing", {0.25f, 0.25f}, 9.0e-8f, {0.25f, 0.25f}},
        {"a NaN sample adds nothing", {0.25f, 0.25f}, nan, {0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attach(2);
        // The fade is finished on an empty queue first; at a gain of 1/480 the sample would be too
        // small to reach the limiter.
        warm_up();
        ASSERT_FLOAT_EQ(mix->gain(), 1.0f);
        queue_samples(1, c.sample);
        std::vector<float> buffer = c.frame;
        mix->mix(buffer.data(), 1);
        for (std::size_t ch = 0; ch < 2; ++ch) {
            // NaN is unequal to itself and the difference of two infinities is NaN, so a tolerance
            // check cannot pass for either and they need their own branches.
            if (std::isnan(c.expected[ch])) {
                EXPECT_TRUE(std::isnan(buffer[ch]));
            } else if (std::isinf(c.expected[ch])) {
                EXPECT_EQ(buffer[ch], c.expected[ch]);
            } else {
                EXPECT_NEAR(buffer[ch], c.expected[ch], 1e-5f) << "channel " << ch;
            }
        }
    }
}

// A frame at 0.1 has room for 0.9, so 0.5 passes whole and gives 0.6. The loud channel in the
// second frame limits that frame and leaves the first one alone.
TEST_F(MonitorMixTest, EveryStreamKindGetsTheSameValueOnAllChannels) {
    for (const std::uint16_t n : {1, 2, 6, 16, 24, 32, 64}) {
        SCOPED_TRACE(n);
        attach(n);
        warm_up();
        queue_samples(3, 0.5f);
        std::vector<float> buffer(3 * n, 0.1f);
        buffer[n] = 0.6f;  // the second frame's first channel limits it
        mix->mix(buffer.data(), 3);
        for (std::size_t c = 0; c < n; ++c) {
            EXPECT_NEAR(buffer[c], 0.6f, 1e-6f);
            EXPECT_NEAR(buffer[n + c], (c == 0 ? 0.6f : 0.1f) + 0.39824f, 1e-5f);
        }
    }
}

// One of these conditions is enough to silence the monitor. The mixer then falls back to phase 0
// and gain 0 and leaves the queue unread.
TEST_F(MonitorMixTest, SilentMonitorsLeaveTheBufferAsTheQueueWroteIt) {
    struct Case {
        const char* name;
        void (*silence)(SpeakMonitor&);
    };
    const Case cases[] = {
        {"switched off", [](SpeakMonitor& m) { m.set_enabled(false); }},
        {"output not ready", [](SpeakMonitor& m) { m.apply_enabled(false); }},
        {"volume 0", [](SpeakMonitor& m) { m.set_volume(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        attach(2);
        queue_samples(100, 0.5f);
        (void)run(100);
        // The fade must be under way first; otherwise the zeros checked below would hold without
        // any reset.
        ASSERT_EQ(mix->phase(), 1u);
        ASSERT_GT(mix->gain(), 0.0f);
        c.silence(*monitor);
        // Fresh samples are waiting, so a mixer that still read the queue would take played() past
        // 100.
        queue_samples(100, 0.5f);
        EXPECT_EQ(run(100, 0.3f), std::vector<float>(200, 0.3f));
        EXPECT_EQ(mix->phase(), 0u);
        EXPECT_EQ(mix->gain(), 0.0f);
        EXPECT_EQ(monitor->queue()->played(), 100u) << "nothing more was read";
    }
}

TEST_F(MonitorMixTest, AVolumeChangeGlidesAndAZeroVolumeStopsAtOnce) {
    queue_samples(2000, 0.5f);
    (void)run(480);
    ASSERT_FLOAT_EQ(mix->gain(), 1.0f);
    monitor->set_volume(50);
    const std::vector<float> gliding = run(400);
    // Frame 179 has made 180 steps down from 1.0 and stands at 0.625, which adds 0.3125.
    EXPECT_NEAR(gliding[2 * 179], 0.5f * (1.0f - 180.0f / 480.0f), 1e-4f);
    EXPECT_NEAR(gliding[2 * 359], 0.125f, 1e-4f) << "0.75 of a swing: 360 frames";
    EXPECT_NEAR(gliding[2 * 399], 0.125f, 1e-4f);
    EXPECT_EQ(mix->phase(), 1u) << "a change between non-zero volumes keeps the fade going";

    // Only 880 of the 2000 samples are used up, so the silence that follows comes from the volume
    // and not from an empty queue.
    monitor->set_volume(0);
    EXPECT_EQ(run(10), std::vector<float>(20, 0.0f)) << "no fade-out";
}

TEST_F(MonitorMixTest, FlushingOrSwitchingOffAndOnRestartsTheFade) {
    for (const bool via_flush : {true, false}) {
        SCOPED_TRACE(via_flush ? "flush" : "off and on");
        attach(2);
        queue_samples(480, 0.5f);
        (void)run(480);
        ASSERT_FLOAT_EQ(mix->gain(), 1.0f);
        if (via_flush) {
            // No frame is mixed between the flush and the next samples, so the next mix call
            // itself has to find out and start again from gain 0.
            monitor->flush();
        } else {
            // The single frame mixed while off lets the mixer see the silent state before the
            // monitor comes back.
            monitor->set_enabled(false);
            (void)run(1);
            monitor->set_enabled(true);
        }
        queue_samples(10, 0.5f);
        const std::vector<float> out = run(10);
        EXPECT_NEAR(out[0], 0.5f / 480.0f, 1e-6f);
        EXPECT_EQ(mix->seen_word(), monitor->word());
    }
}

// A sequence mismatch pauses the mix: nothing is read, and phase and gain stay put. After 100
// frames the gain is 100/480; once the sequences match again, the next frame steps to 101/480 and
// adds about 0.105.
TEST_F(MonitorMixTest, AudioOfAnotherSpeakSessionIsNotMixedButKeepsTheFade) {
    queue_samples(300, 0.5f);
    (void)run(100);
    const float gain = mix->gain();
    sequence->store(7);  // a new session: the fed sequence (0) is stale
    EXPECT_EQ(run(100), std::vector<float>(200, 0.0f));
    EXPECT_EQ(mix->phase(), 1u);
    EXPECT_EQ(mix->gain(), gain);
    EXPECT_EQ(monitor->queue()->played(), 100u);
    sequence->store(0);
    const std::vector<float> resumed = run(1);
    EXPECT_NEAR(resumed[0], 0.5f * (gain + 1.0f / 480.0f), 1e-6f);
}

// 3000 frames split into 1024, 1024 and 952. The probed frames lie on both sides of the block
// edges, where a wrong offset would leave a gap, and past the end of the fade.
TEST_F(MonitorMixTest, ALongCallbackReadsTheQueueInBlocksOf1024) {
    queue_samples(3000, 0.25f);
    const std::vector<float> out = run(3000);
    EXPECT_EQ(monitor->queue()->played(), 3000u);
    for (const std::size_t frame : {480u, 1023u, 1024u, 2047u, 2048u, 2999u}) {
        EXPECT_NEAR(out[2 * frame], 0.25f, 1e-6f) << frame;
    }
}

// The fade goes on through the silence that pads the short queue, so samples arriving later start
// at full gain.
TEST_F(MonitorMixTest, SilenceAfterTheQueuedAudioStillAdvancesTheGain) {
    queue_samples(10, 0.5f);
    const std::vector<float> out = run(480);
    EXPECT_FLOAT_EQ(mix->gain(), 1.0f);
    EXPECT_EQ(out[2 * 10], 0.0f);
}

TEST(MonitorMixRate, AtOneHundredHertzTheGainJumpsToItsTarget) {
    auto monitor = SpeakMonitor::create(std::make_shared<std::atomic<std::uint64_t>>(0), true, 100);
    monitor->attach_output(100, 1);
    // At 100 Hz the limit would be 100 samples, and the two pushed below would keep waiting.
    monitor->queue()->set_fill_limit(0);
    monitor->apply_enabled(true);
    MonitorMix mix(monitor, 100, 1);
    ASSERT_EQ(monitor->queue()->push(std::vector<float>(2, 0.5f)), 0u);
    std::vector<float> buffer(2, 0.0f);
    mix.mix(buffer.data(), 2);
    EXPECT_FLOAT_EQ(buffer[0], 0.5f);
}

}  // namespace
}  // namespace orvane
