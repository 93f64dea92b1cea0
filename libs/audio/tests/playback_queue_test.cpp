/*
 * Checks the mono sample queue between a producer and the audio callback. A push stores what fits
 * in a ring; a read spreads samples over interleaved channels, scales them by the volume and pads
 * with silence. Reads stay silent until enough samples are queued or enough frames were requested,
 * and wait again once the queue has run dry. Clearing, detaching or changing the format moves the
 * generation on by two, which is how racing pushes and reads notice the change.
 */
#include "orvane/audio/playback_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

#include "ring_retire.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

// Distinct rising values make lost, repeated or swapped samples show up in a plain comparison.
std::vector<float> rising(std::size_t count, float start = 1.0f) {
    std::vector<float> v(count);
    std::iota(v.begin(), v.end(), start);
    return v;
}

// Writes long expected buffers as value and run length: {1, 64}, {2, 64} becomes 128 floats.
std::vector<float> repeated(std::initializer_list<std::pair<float, std::size_t>> runs) {
    std::vector<float> v;
    for (const auto& [value, count] : runs) v.insert(v.end(), count, value);
    return v;
}

// A queue attached to an output that plays at once (fill limit 0).
std::shared_ptr<PlaybackQueue> playing_queue(std::size_t capacity, std::uint32_t rate = 48000,
                                             std::uint16_t channels = 1) {
    auto q = PlaybackQueue::create(capacity);
    q->configure_output(rate, channels);
    // Comes after configure_output, which sets the limit to one second and would undo an earlier
    // call.
    q->set_fill_limit(0);
    return q;
}

std::vector<float> read(PlaybackQueue& q, std::size_t count, std::size_t channels, std::size_t* frames = nullptr) {
    // The count is in floats, not frames. The tests expect no -9 anywhere, so a place the read
    // left unwritten fails the comparison.
    std::vector<float> out(count, -9.0f);
    const std::size_t n = q.read_frames(out.data(), count, channels);
    if (frames != nullptr) *frames = n;
    return out;
}

TEST(PlaybackQueue, ANewQueueIsDetachedDrainedAndAtFullVolume) {
    // Capacity 0 is raised to 1. A detached queue has no format, and without a rate there is no
    // queued time to report.
    auto q = PlaybackQueue::create(0);
    EXPECT_EQ(q->capacity(), 1u);
    EXPECT_EQ(q->volume_percent(), 100u);
    EXPECT_EQ(q->fill_limit(), 0u);
    EXPECT_EQ(q->generation(), 0u);
    EXPECT_TRUE(q->is_drained());
    EXPECT_FALSE(q->output_format());
    EXPECT_FALSE(q->queued_ms());
}

TEST(PlaybackQueue, PushKeepsTheFrontThatFitsAndReportsTheRest) {
    auto q = PlaybackQueue::create(10);
    EXPECT_EQ(q->push(rising(6)), 0u);
    // Six of ten places are taken, so 100 to 103 go in and the other six values are dropped.
    EXPECT_EQ(q->push(rising(10, 100.0f)), 6u) << "4 free places";
    EXPECT_EQ(q->pushed(), 10u);
    EXPECT_EQ(q->push(rising(3)), 3u) << "full";
    EXPECT_EQ(q->pushed(), 10u);

    q->configure_output(48000, 1);  // a detached queue keeps what was pushed
    q->set_fill_limit(0);
    const auto out = read(*q, 10, 1);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 4, 5, 6, 100, 101, 102, 103}));
}

TEST(PlaybackQueue, PushForGenerationWritesOnlyForTheCurrentEvenGeneration) {
    auto q = playing_queue(100);
    const auto format = q->output_format();
    ASSERT_TRUE(format);
    EXPECT_EQ(format->rate, 48000u);
    EXPECT_EQ(format->channels, 1u);
    // The result here is the number written, while push returns the number dropped. nullopt means
    // the token was refused and nothing went in.
    EXPECT_EQ(q->push_for_generation(rising(5), format->generation), 5u);
    EXPECT_EQ(q->push_for_generation(rising(5), format->generation + 1), std::nullopt) << "odd token";
    q->clear();
    // The old token is even but two behind, so being even is not enough.
    EXPECT_EQ(q->push_for_generation(rising(5), format->generation), std::nullopt) << "token from before a clear";
    EXPECT_EQ(q->pushed(), 5u);
    EXPECT_TRUE(q->is_drained());
}

TEST(PlaybackQueue, PushesRacingClearsAreAllOrNothing) {
    // A push reads the generation before it takes the producer lock; when a clear slips in
    // between, the whole block is dropped, never a part of it.
    auto q = playing_queue(1 << 22);
    std::atomic<bool> stop{false};
    orvane::test::BoundedThread clearer([&] {
        while (!stop.load()) q->clear();
    });
    // 20000 blocks of 64 make 1280000 samples, below the capacity of 4194304, so a drop cannot be
    // due to a full ring.
    const auto block = rising(64);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t before = q->generation();
        const std::size_t dropped = q->push(block);
        const std::uint64_t after = q->generation();
        // A changed or odd generation means a clear overlapped this stretch, and the block may be
        // dropped. Equal and even means none did, and the block must be stored.
        if (before != after || (before & 1) != 0) {
            // Either outcome is allowed only as a whole block.
            EXPECT_TRUE(dropped == 0 || dropped == block.size());
        } else {
            EXPECT_EQ(dropped, 0u);
        }
    }
    // The clearer ends only on this flag, so it has to be set before the join.
    stop = true;
    clearer.join();
    EXPECT_EQ(q->generation() % 2, 0u);
}

// A read may end inside a frame, and the frame count is then rounded up: 5 floats in stereo report
// 3 frames. When 4 samples meet 6 requested frames, the read reports 4.
TEST(PlaybackQueue, ReadSpreadsEachSampleOverTheChannelsOfItsFrame) {
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t channels;
        std::vector<float> expected;
        std::size_t frames;
    };
    const Case cases[] = {
        {"mono", 3, 1, {1, 2, 3}, 3},
        {"zero channels reads as one", 3, 0, {1, 2, 3}, 3},
        {"stereo", 4, 2, {1, 1, 2, 2}, 2},
        {"partial last frame gets the fifth float only", 5, 2, {1, 1, 2, 2, 3}, 3},
        {"three channels", 6, 3, {1, 1, 1, 2, 2, 2}, 2},
        {"five channels with a partial third frame", 12, 5, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3}, 3},
        {"six channels", 6, 6, {1, 1, 1, 1, 1, 1}, 1},
        {"sixty-four channels", 128, 64, repeated({{1.0f, 64}, {2.0f, 64}}), 2},
        {"short queue pads with silence", 12, 2, {1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = playing_queue(16);
        q->push(rising(4));
        std::size_t frames = 0;
        EXPECT_EQ(read(*q, c.count, c.channels, &frames), c.expected);
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(PlaybackQueue, VolumeScalesLinearlyAndZeroStillDrains) {
    auto q = playing_queue(16);
    q->set_volume_percent(250);
    EXPECT_EQ(q->volume_percent(), 100u);
    q->set_volume_percent(50);
    // Linear, unlike the monitor's squared volume: 50 percent turns 0.5 into 0.25.
    q->push(std::vector<float>{0.5f, -1.0f});
    EXPECT_EQ(read(*q, 4, 2), (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f}));

    q->set_volume_percent(0);
    // NaN times 0 is still NaN, so a plain multiplication would not give silence here. The samples
    // are used up all the same, so a muted queue keeps moving.
    q->push(std::vector<float>{0.5f, NAN});
    std::size_t frames = 0;
    EXPECT_EQ(read(*q, 2, 1, &frames), (std::vector<float>{0.0f, 0.0f})) << "silent even for a NaN";
    EXPECT_EQ(frames, 2u);
    EXPECT_TRUE(q->is_drained());
}

TEST(PlaybackQueue, PlaybackWaitsForTheFillLimitOrForAsManyRequestedFrames) {
    auto q = PlaybackQueue::create(96000);
    q->configure_output(48000, 2);
    EXPECT_EQ(q->fill_limit(), 48000u) << "one second at the output rate";
    // 1000 samples are far below the limit, so only the count of requested frames can end the
    // wait.
    q->push(std::vector<float>(1000, 0.5f));

    std::vector<float> out(960);
    std::size_t requested = 0;
    // 960 floats are 480 stereo frames, so 48000 / 480 = 100 reads stay silent before the next one
    // plays.
    while (requested < 48000) {
        ASSERT_EQ(q->read_frames(out.data(), out.size(), 2), 0u) << "still waiting at " << requested;
        ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
        requested += 480;
    }
    EXPECT_EQ(q->read_frames(out.data(), out.size(), 2), 480u) << "the wait is over";
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(q->read_frames(out.data(), out.size(), 2), 480u);
    // Two reads took 960 of the 1000 samples, which leaves 40 for a request of 480; the missing
    // 440 are the underrun.
    EXPECT_EQ(q->read_frames(out.data(), out.size(), 2), 40u) << "short read";
    EXPECT_EQ(q->underrun_frames(), 440u);

    // Dry again: the next samples wait for the fill limit once more.
    q->push(std::vector<float>(10, 0.5f));
    EXPECT_EQ(q->read_frames(out.data(), out.size(), 2), 0u);
}

TEST(PlaybackQueue, AQueuedFillLimitStartsPlaybackAtOnce) {
    auto q = PlaybackQueue::create(1000);
    q->configure_output(100, 1);
    EXPECT_EQ(q->fill_limit(), 100u);
    // 99 samples are queued and the read asks for 10 frames, both short of 100, so the wait goes
    // on.
    q->push(rising(99));
    EXPECT_EQ(read(*q, 10, 1)[0], 0.0f) << "one short of the limit";
    q->push(rising(1, 100.0f));
    // Playback begins with sample 1: the silent read took nothing out of the queue.
    EXPECT_EQ(read(*q, 3, 1), (std::vector<float>{1, 2, 3}));
    q->set_fill_limit(5000);
    EXPECT_EQ(q->fill_limit(), 1000u) << "capped at the capacity";
}

TEST(PlaybackQueue, AnEmptyReadWhilePlayingCountsAnUnderrunAndWaitsAgain) {
    auto q = PlaybackQueue::create(100);
    q->configure_output(10, 1);  // fill limit 10
    q->push(rising(10));
    // Emptying the queue exactly is no underrun; that takes a later read which finds too little.
    EXPECT_EQ(read(*q, 10, 1), rising(10));
    EXPECT_EQ(read(*q, 4, 1), std::vector<float>(4, 0.0f));
    EXPECT_EQ(q->underrun_frames(), 4u);
    // 5 samples are below the limit of 10, and so are the 4 frames requested next.
    q->push(rising(5));
    EXPECT_EQ(read(*q, 4, 1), std::vector<float>(4, 0.0f)) << "waiting for the fill limit again";
    EXPECT_EQ(q->underrun_frames(), 4u) << "waiting is no underrun";
}

TEST(PlaybackQueue, ClearEmptiesAndAdvancesTheGenerationByTwo) {
    auto q = playing_queue(100);
    const std::uint64_t g = q->generation();
    // The count does not belong to one queue, so the checks compare with a starting value.
    const std::uint64_t retired = audio_detail::retired_ring_count();
    q->clear();
    EXPECT_EQ(q->generation(), g + 2);
    EXPECT_EQ(audio_detail::retired_ring_count(), retired) << "an empty ring is kept";

    q->push(rising(10));
    EXPECT_FALSE(q->is_drained());
    q->clear();
    EXPECT_EQ(q->generation(), g + 4);
    EXPECT_EQ(audio_detail::retired_ring_count(), retired + 1) << "a non-empty ring goes to the retire thread";
    EXPECT_TRUE(q->is_drained());
    // Cleared samples count as played, so the two totals meet again after a clear.
    EXPECT_EQ(q->played(), q->pushed());
    EXPECT_EQ(read(*q, 4, 1), std::vector<float>(4, 0.0f));
    q->push(rising(3, 7.0f));
    EXPECT_EQ(read(*q, 3, 1), (std::vector<float>{7, 8, 9})) << "the fresh ring works";
}

TEST(PlaybackQueue, ConfigureOutputKeepsTheSameFormatAndEmptiesOnAChange) {
    auto q = PlaybackQueue::create(100000);
    q->configure_output(48000, 2);
    q->push(rising(10));
    q->set_fill_limit(7);
    const std::uint64_t g = q->generation();

    // With the same format the generation stands still and the samples stay, but the fill limit is
    // set anew and the 7 is lost.
    q->configure_output(48000, 2);
    EXPECT_EQ(q->generation(), g);
    EXPECT_EQ(q->queued_samples(), 10u);
    EXPECT_EQ(q->fill_limit(), 48000u) << "reset to one second";

    // Samples meant for 48000 Hz would play at the wrong speed at 44100, so a changed format
    // empties the queue.
    q->configure_output(44100, 2);
    EXPECT_EQ(q->generation(), g + 2);
    EXPECT_TRUE(q->is_drained());
    EXPECT_EQ(q->output_format()->rate, 44100u);

    q->detach_output();
    EXPECT_FALSE(q->output_format());
    EXPECT_EQ(q->generation(), g + 4);
    q->push(rising(5));
    // Attaching moves the generation from g + 4 to g + 6 although the 5 samples are kept, so a
    // token taken while detached no longer fits.
    q->configure_output(16000, 1);
    EXPECT_EQ(q->queued_samples(), 5u) << "attaching a detached queue keeps what was pushed meanwhile";
    EXPECT_EQ(q->output_format(), (OutputFormat{16000, 1, g + 6}));
}

TEST(PlaybackQueue, QueuedMillisecondsRoundDownAtTheOutputRate) {
    auto q = PlaybackQueue::create(100000);
    EXPECT_FALSE(q->queued_ms());
    q->configure_output(48000, 2);
    // 47999 x 1000 / 48000 = 999.98, which rounds down to 999. The two channels do not matter,
    // since a queued sample is one whole frame.
    q->push(std::vector<float>(47999, 0.0f));
    EXPECT_EQ(q->queued_ms(), 999u);
    q->push(std::vector<float>(1, 0.0f));
    EXPECT_EQ(q->queued_ms(), 1000u);
}

TEST(PlaybackQueue, AGenerationChangeDuringAReadSilencesThatPeriod) {
    // A clear advances the generation before it waits for the consumer lock, so it can land in
    // the middle of a read. Such a read must come out silent and report 0: the frames it
    // reports and the frames that are audible always agree.
    auto q = playing_queue(1 << 16);
    std::atomic<bool> stop{false};
    orvane::test::BoundedThread clearer([&] {
        while (!stop.load()) {
            q->clear();
            std::this_thread::yield();
        }
    });
    std::vector<float> out(64);
    for (int i = 0; i < 20000; ++i) {
        // A clear can land before, during or after the read, so n is not fixed; the check is that
        // as many ones are audible as were reported.
        q->push(std::vector<float>(64, 1.0f));
        const std::size_t n = q->read_frames(out.data(), out.size(), 1);
        const std::size_t ones = static_cast<std::size_t>(std::count(out.begin(), out.end(), 1.0f));
        ASSERT_EQ(ones, n) << "frames reported and frames audible agree";
        // Silence must follow the reported frames directly, with no stray sample behind them.
        ASSERT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), [](float s) { return s == 0.0f; }));
    }
    stop = true;
    clearer.join();
}

TEST(PlaybackQueue, AProducerAndTheCallbackPassARisingSequenceIntact) {
    auto q = playing_queue(4801);  // odd size: the ring wraps everywhere
    // A float holds whole numbers exactly up to 16777216, so a million different values compare
    // without rounding.
    constexpr std::size_t kTotal = 1'000'000;
    orvane::test::BoundedThread producer([&] {
        std::size_t next = 0;
        while (next < kTotal) {
            std::vector<float> block(std::min<std::size_t>(333, kTotal - next));
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>(next + i);
            // push keeps the front of a block, so next moves on by the accepted part and the rest
            // is built again in the following round. While the ring is full, next stands still and
            // the loop retries.
            next += block.size() - q->push(block);
        }
    });
    std::size_t expected = 0;
    std::vector<float> out(2 * 480);
    // An empty queue gives 0 frames and the loop goes round again. With a fill limit of 0 a dry
    // spell does not start a new wait for one second of samples.
    while (expected < kTotal) {
        const std::size_t n = q->read_frames(out.data(), out.size(), 2);
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(out[2 * i], static_cast<float>(expected));
            ASSERT_EQ(out[2 * i + 1], static_cast<float>(expected));
            ++expected;
        }
    }
    producer.join();
}

}  // namespace
}  // namespace orvane
