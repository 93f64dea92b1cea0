/*
 * Tests how the capture worker sleeps and is woken: a sleeper names a frame position, and the
 * writer wakes it when a delivery reaches that position. The first tests use the wake object
 * alone, including a race between withdrawn sleeps and deliveries. The others check how the
 * assembler picks the position, then run the real worker with a writer. Where a wake-up is to be
 * proved, the sleep limit is an hour, so a missing one shows as a failed bounded wait instead of
 * being hidden by a timeout.
 */
#include "orvane/capture/capture_wake.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "chunk_assembler.hpp"
#include "orvane/capture/capture_pipeline.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using capture_detail::ChunkAssembler;

// Far longer than any wait of these tests: a sleeper that returns came back because it was
// woken, not because its limit passed.
constexpr auto kNeverOnItsOwn = std::chrono::milliseconds(std::chrono::hours(1));

TEST(CaptureWake, ASleeperComesBackOnceAWriteReachesItsPositionOrInputIsThere) {
    struct Case {
        const char* name;
        std::uint64_t wait_for;
        std::vector<std::uint64_t> deliveries;  // after the sleep was announced
        bool input_before;                      // a slot published before the last look
        bool woken;
    };
    const Case cases[] = {
        {"a write reaching the position", 960, {480, 960}, false, true},
        {"a write passing it", 960, {1200}, false, true},
        {"any write when nothing came yet", 0, {1}, false, true},
        {"a slot published before the last look", 960, {}, true, true},
        {"writes short of the position", 960, {100, 480, 959}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureWake wake;
        std::atomic<bool> returned{false};
        test::BoundedThread sleeper(
            [&] {
                wake.sleep_until(c.wait_for, [&] { return c.input_before; }, kNeverOnItsOwn);
                returned = true;
            },
            "the sleeper");
        // Deliveries must start after the sleep is announced, or the case would not test a
        // wake-up. With input already there the sleeper may return without being seen asleep, so
        // that case does not wait.
        if (!c.input_before) {
            ASSERT_TRUE(test::wait_until([&] { return wake.asleep(); }, 10s, "the sleep"));
        }
        // For a target of 960 the deliveries 480 and 960 wake the sleeper at the second one, while
        // 100, 480 and 959 leave it asleep.
        for (const std::uint64_t position : c.deliveries) wake.delivered(position);
        if (c.woken) {
            EXPECT_TRUE(test::wait_until([&] { return returned.load(); }, 10s, "the sleeper's return"));
        } else {
            EXPECT_TRUE(wake.asleep()) << "still asleep after the writes";
            EXPECT_FALSE(returned.load());
        }
        // The case that stays short of its position leaves the sleeper waiting for up to an hour,
        // so it has to be released before the join.
        wake.wake_now();
        sleeper.join();
        EXPECT_FALSE(wake.asleep());
    }
}

// Sleeps withdrawn (by input seen or a passed limit) race the writer's wake-ups; none of those
// wake-ups may be left over to end a later sleep early.
TEST(CaptureWake, NoWakeUpIsLeftOverFromARace) {
    CaptureWake wake;
    std::atomic<std::uint64_t> written{0};
    std::atomic<bool> writing{false};
    std::atomic<bool> writer_paused{true};
    std::atomic<bool> done{false};
    test::BoundedThread writer(
        [&] {
            while (!done.load()) {
                // The pause flag is raised only after the writer has seen `writing` cleared, at
                // which point it has no delivery in progress.
                if (!writing.load()) {
                    writer_paused = true;
                    std::this_thread::yield();
                    continue;
                }
                writer_paused = false;
                wake.delivered(written.fetch_add(1) + 1);
            }
        },
        "the writer");
    for (int round = 0; round < 100; ++round) {
        writing = true;
        for (int turn = 0; turn < 100; ++turn) {
            // The target lies 1 to 3 deliveries ahead of the count just read, close enough for the
            // writer to reach it around the time the sleep is given up.
            const std::uint64_t target = written.load() + 1 + static_cast<std::uint64_t>(turn % 3);
            // The round's last sleep looks at its input only once the writer has gone past its
            // position, so the writer's wake-up and the withdrawal meet.
            const auto input = [&] {
                if (turn == 99) {
                    while (written.load() < target + 100) std::this_thread::yield();
                }
                // Odd turns end because input is there, even turns because the limit of zero has
                // passed, so both ways of withdrawing a sleep are raced. Turn 99 is odd and ends
                // by input.
                return turn % 2 == 1;
            };
            wake.sleep_until(target, input, std::chrono::milliseconds(0));
        }
        writing = false;
        // Turn 99 waited for fresh deliveries, so the writer has lowered its pause flag in this
        // round. Seeing it raised therefore means that it has stopped, not that an old value was
        // read.
        ASSERT_TRUE(test::wait_until([&] { return writer_paused.load(); }, 10s, "the writer's pause"));
        std::atomic<bool> woken_on_purpose{false};
        std::atomic<bool> came_back_early{false};
        test::BoundedThread sleeper(
            [&] {
                // No delivery can reach this position and the writer is paused, so before the
                // deliberate wake only a stale wake-up could end this sleep.
                wake.sleep_until(std::numeric_limits<std::uint64_t>::max(), [] { return false; }, kNeverOnItsOwn);
                if (!woken_on_purpose.load()) came_back_early = true;
            },
            "the checking sleeper");
        // A sleeper that has already finished is accepted too, so that a leftover wake-up is
        // reported by the check below instead of running into the timeout.
        ASSERT_TRUE(test::wait_until([&] { return wake.asleep() || sleeper.finished(); }, 10s, "the check's sleep"));
        // Set before the wake, or a sleeper returning promptly would be mistaken for an early one.
        woken_on_purpose = true;
        wake.wake_now();
        sleeper.join();
        ASSERT_FALSE(came_back_early.load()) << "a wake-up of the race was left over, round " << round;
    }
    done = true;
    writer.join();
}

TEST(ChunkAssembler, TheNextBlockEndsWhereItsLastFrameComesOrWithinHalfTheRing) {
    struct Case {
        const char* name;
        std::uint16_t channels;
        std::uint32_t rate;
        std::vector<std::size_t> slot_frames;  // slots appended, in frames
        std::size_t ring_slots;                 // how many more full slots the ring may take
        std::uint64_t expected;
    };
    // The position is absolute. In the third case 1060 frames have come, one block of 960 is out,
    // and the next ends at 1920. With 64 channels a slot holds 16 frames, so 16 more slots end at
    // 16 + 256 = 272, well before the block's end at 960.
    const Case cases[] = {
        {"nothing yet: any frame", 2, 48000, {}, 16, 0},
        {"part of the first block", 2, 48000, {300}, 16, 960},
        {"a block and a little", 2, 48000, {512, 512, 36}, 16, 1920},
        {"one frame short", 1, 16000, {319}, 16, 320},
        {"a wide capture wakes before the ring fills", 64, 48000, {16}, 16, 16 + 16 * 16},
        {"at least one frame ahead", 2, 48000, {480}, 0, 480 + 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkAssembler assembler(c.rate, c.channels, std::make_shared<std::atomic<bool>>(true),
                                 std::make_shared<CaptureStats>());
        CaptureConsumer consumer = [](CaptureSink) {};
        std::uint64_t position = 0;
        for (const std::size_t frames : c.slot_frames) {
            // The samples stay zero, since only counts and positions affect the result.
            CaptureRingSlot slot{};
            slot.count = frames * c.channels;
            slot.position = position;
            position += frames;
            assembler.push(slot, consumer);
        }
        EXPECT_EQ(assembler.next_block_end(c.ring_slots), c.expected);
    }
}

// The worker run with a limit it never reaches: what it delivers, it delivers because the
// writer woke it.
struct WokenWorker {
    WokenWorker(std::uint16_t channels, std::uint32_t rate) : pipeline(*new_capture_pipeline(channels, rate, 32)) {
        thread = test::BoundedThread(
            [this, rate, channels] {
                capture_detail::run_capture_worker(
                    pipeline.live, pipeline.reader,
                    [this](CaptureSink sink) {
                        std::lock_guard lock(mutex);
                        blocks.push_back(std::move(sink));
                    },
                    pipeline.stats, pipeline.wake, rate, channels, false, kNeverOnItsOwn);
            },
            "the capture worker");
    }
    // Also covers a test that leaves early on a failed assertion, where the worker could otherwise
    // sleep on for an hour.
    ~WokenWorker() { stop(); }
    // The flag is cleared before the wake. In the other order the worker could wake, find the flag
    // still set and go back to sleep. When a test stops the worker itself, the destructor runs
    // this a second time.
    void stop() {
        pipeline.live->store(false);
        pipeline.wake->wake_now();
        thread.join(10s);
    }
    std::size_t block_count() {
        std::lock_guard lock(mutex);
        return blocks.size();
    }

    CapturePipeline pipeline;
    std::mutex mutex;
    std::vector<CaptureSink> blocks;
    // Declared last and started in the constructor's body: the members its function uses exist
    // before it runs and are destroyed after it.
    test::BoundedThread thread;
};

TEST(CaptureWorker, ABlockGoesOutAsItsLastFrameIsWrittenAndAStopEndsTheSleep) {
    WokenWorker worker(2, 16000);
    // 80 frames are 5 ms at 16000 Hz, a quarter of a 320-frame block.
    std::vector<float> samples(2 * 80);
    float next = 0.0f;
    for (int piece = 0; piece < 8; ++piece) {  // 8 x 5 ms: two blocks
        std::iota(samples.begin(), samples.end(), next);
        next += static_cast<float>(samples.size());
        ASSERT_EQ(worker.pipeline.writer.write(samples.data(), samples.size()), 80u);
        // Integer division gives 0 for the first three pieces, 1 from the fourth and 2 at the
        // eighth, so a block must appear with the very write that completes it.
        const std::size_t whole = static_cast<std::size_t>(piece + 1) / 4;
        ASSERT_TRUE(test::wait_until([&] { return worker.block_count() == whole; }, 10s, "the block"));
    }
    worker.stop();
    std::lock_guard lock(worker.mutex);
    float expect = 0.0f;
    for (const CaptureSink& block : worker.blocks) {
        ASSERT_EQ(block.samples.size(), 640u);
        for (const float s : block.samples) ASSERT_EQ(s, expect++);
    }
}

// 64 channels: a slot holds 16 frames, so a 20 ms block needs 60 slots and the ring has 32. The
// worker must drain the ring long before its block is complete.
TEST(CaptureWorker, AWideCaptureIsDrainedBeforeTheRingFills) {
    WokenWorker worker(64, 48000);
    // 16384 samples are 256 frames. A worker waiting for the block's end at frame 960 would sleep
    // through this write, and the third such write would find the ring full.
    std::vector<float> samples(64 * 256);  // 16 slots
    for (int piece = 0; piece < 8; ++piece) {
        std::iota(samples.begin(), samples.end(), static_cast<float>(piece) * static_cast<float>(samples.size()));
        ASSERT_EQ(worker.pipeline.writer.write(samples.data(), samples.size()), 256u);
        // Waiting for all 32 slots to be free shows that each write alone got the worker to drain
        // the ring, since its sleep limit is far away.
        ASSERT_TRUE(test::wait_until([&] { return worker.pipeline.writer.free_slots() == 32; }, 10s, "a drained ring"));
    }
    // Eight writes bring 2048 frames: two blocks of 960, with 128 frames left over.
    ASSERT_TRUE(test::wait_until([&] { return worker.block_count() == 2; }, 10s, "two blocks"));
    EXPECT_EQ(worker.pipeline.stats->dropped_frames.load(), 0u);
    EXPECT_EQ(worker.pipeline.stats->discontinuities.load(), 0u);
}

}  // namespace
}  // namespace orvane
