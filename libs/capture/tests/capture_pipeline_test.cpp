/*
 * Drives the capture path stage by stage and then as a whole: a writer cuts interleaved samples
 * into ring slots, an assembler joins slots into 20 ms blocks, and a consumer receives each block
 * as a sink. The stage tests drain the ring by hand on the test's own thread, which makes slot
 * boundaries and counters exact. Frame positions tie the stages together: refused or skipped input
 * still advances them, and the assembler takes the jump as a discontinuity. Sample values usually
 * form a rising ramp, so a lost, repeated or reordered sample shows up as a wrong number.
 */
#include "orvane/capture/capture_pipeline.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

#include "chunk_assembler.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using capture_detail::CaptureReportSchedule;
using capture_detail::ChunkAssembler;

std::vector<float> rising(std::size_t count, float start = 0.0f) {
    std::vector<float> v(count);
    std::iota(v.begin(), v.end(), start);
    return v;
}

// Empties the ring by popping until a pop reports that nothing was there. Each slot is copied out
// of the callback, so the tests can inspect it after the ring has moved on.
std::vector<CaptureRingSlot> drain(CaptureRing& ring) {
    std::vector<CaptureRingSlot> slots;
    while (ring.pop_with([&](const CaptureRingSlot& s) { slots.push_back(s); })) {
    }
    return slots;
}

// `count` is in samples but `position` is in frames: after a stereo slot of 1024 samples at
// position 0, the slot that continues it is at position 512. Samples past `count` stay zero.
CaptureRingSlot make_slot(std::size_t count, std::uint64_t position, CaptureClock::time_point at, float start) {
    CaptureRingSlot slot{};
    for (std::size_t i = 0; i < count; ++i) slot.samples[i] = start + static_cast<float>(i);
    slot.count = count;
    slot.position = position;
    slot.captured_at = at;
    return slot;
}

TEST(CapturePipeline, RefusesInvalidFormatsAndCapacities) {
    struct Case {
        std::uint16_t channels;
        std::uint32_t rate;
        std::size_t capacity;
        bool ok;
    };
    // The channel limit is tested on both sides. A slot holds 1024 samples, so 1024 channels leave
    // room for exactly one frame and 1025 for none.
    const Case cases[] = {
        {0, 48000, 32, false}, {1025, 48000, 32, false}, {2, 0, 32, false},
        {2, 48000, 0, false},  {1024, 48000, 32, true},  {1, 8000, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.rate << " Hz, " << c.capacity << " slots");
        auto pipeline = new_capture_pipeline(c.channels, c.rate, c.capacity);
        ASSERT_EQ(pipeline.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(pipeline.error().display(), "invalid capture format or capacity");
        }
    }
}

TEST(CaptureWriter, CutsWholeFramesIntoSlotsOfAtMost1024Samples) {
    struct Case {
        std::uint16_t channels;
        std::size_t frames;
        std::vector<std::size_t> slot_samples;
    };
    // A slot takes as many whole frames as fit in 1024 samples. With 3 channels that is 341 frames
    // or 1023 samples, so 700 frames split into 341, 341 and 18, and the last slot holds 18 x 3 =
    // 54 samples.
    const Case cases[] = {
        {3, 700, {1023, 1023, 54}},  // 341 frames per slot
        {2, 1100, {1024, 1024, 152}},
        {1024, 2, {1024, 1024}},  // one frame per slot
        {1, 1024, {1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels");
        auto p = new_capture_pipeline(c.channels, 48000, 32);
        ASSERT_TRUE(p);
        const auto samples = rising(c.frames * c.channels);
        EXPECT_EQ(p->writer.write(samples.data(), samples.size()), c.frames);
        const auto slots = drain(*p->reader);
        ASSERT_EQ(slots.size(), c.slot_samples.size());
        std::uint64_t position = 0;
        float next = 0.0f;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(slots[i].count, c.slot_samples[i]);
            EXPECT_EQ(slots[i].position, position);
            EXPECT_EQ(slots[i].captured_at, slots[0].captured_at) << "one clock read per write";
            for (std::size_t k = 0; k < slots[i].count; ++k) ASSERT_EQ(slots[i].samples[k], next++);
            // The unused tail of a short slot must read as zero, not as leftover data.
            for (std::size_t k = slots[i].count; k < CaptureRingSlot::kSamples; ++k) ASSERT_EQ(slots[i].samples[k], 0.0f);
            position += slots[i].count / c.channels;
        }
        EXPECT_EQ(p->stats->accepted_frames.load(), c.frames);
    }
}

TEST(CaptureWriter, DropsABufferThatIsNotWholeFramesAndTheNextSlotStartsAFreshBlock) {
    auto p = new_capture_pipeline(2, 48000, 32);
    ASSERT_TRUE(p);
    const auto four = rising(4);
    const auto seven = rising(7);
    EXPECT_EQ(p->writer.write(four.data(), four.size()), 2u);
    // Seven stereo samples are three whole frames and half of a fourth. The buffer is refused as a
    // whole, and the drop is counted in whole frames: 7 / 2 = 3.
    EXPECT_EQ(p->writer.write(seven.data(), seven.size()), 0u);
    EXPECT_EQ(p->stats->dropped_frames.load(), 3u);
    EXPECT_EQ(p->writer.write(four.data(), four.size()), 2u);
    const auto slots = drain(*p->reader);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].position, 0u);
    EXPECT_EQ(slots[1].position, 5u) << "the rejected frames still advance the position";

    // The first slot covers frames 0 and 1, so the assembler expects position 2 next and sees 5.
    // It throws away the 4 samples it holds and starts again with the 4 of the second slot.
    ChunkAssembler assembler(48000, 2, p->live, p->stats);
    CaptureConsumer ignore = [](CaptureSink) {};
    assembler.push(slots[0], ignore);
    assembler.push(slots[1], ignore);
    EXPECT_EQ(p->stats->discontinuities.load(), 1u);
    EXPECT_EQ(assembler.buffered_samples(), 4u) << "the partial block before the gap is discarded";
}

TEST(CaptureWriter, SkippedFramesMakeAGapWithoutCountingADrop) {
    auto p = new_capture_pipeline(2, 48000, 32);
    ASSERT_TRUE(p);
    const auto four = rising(4);
    EXPECT_EQ(p->writer.write(four.data(), four.size()), 2u);
    // The skipped frame moves the position from 2 to 3 without any samples being stored, which the
    // assembler later sees as a gap just like a drop.
    p->writer.skip_frames(1);
    EXPECT_EQ(p->writer.write(four.data(), four.size()), 2u);
    EXPECT_EQ(p->stats->dropped_frames.load(), 0u);
    const auto slots = drain(*p->reader);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1].position, 3u);

    ChunkAssembler assembler(48000, 2, p->live, p->stats);
    CaptureConsumer ignore = [](CaptureSink) {};
    assembler.push(slots[0], ignore);
    assembler.push(slots[1], ignore);
    EXPECT_EQ(p->stats->discontinuities.load(), 1u);
    EXPECT_EQ(assembler.buffered_samples(), 4u) << "the partial block before the gap is discarded";
}

TEST(CaptureWriter, AnEmptyWriteChangesNothing) {
    auto p = new_capture_pipeline(2, 48000, 32);
    ASSERT_TRUE(p);
    // A null pointer is acceptable here because the length is zero.
    EXPECT_EQ(p->writer.write(nullptr, 0), 0u);
    EXPECT_EQ(p->stats->accepted_frames.load(), 0u);
    EXPECT_EQ(p->stats->dropped_frames.load(), 0u);
    EXPECT_TRUE(drain(*p->reader).empty());
}

TEST(CaptureWriter, WritesNothingOnceTheLiveFlagIsClear) {
    auto p = new_capture_pipeline(1, 48000, 32);
    ASSERT_TRUE(p);
    // Input that arrives after the stop is ignored rather than counted as dropped, so stopping
    // does not inflate the loss figures.
    p->live->store(false);
    const auto samples = rising(10);
    EXPECT_EQ(p->writer.write(samples.data(), samples.size()), 0u);
    EXPECT_EQ(p->stats->dropped_frames.load(), 0u);
    EXPECT_TRUE(drain(*p->reader).empty());
}

TEST(CaptureWriter, AFullRingDropsEveryPieceAndTheWorkerCountsOneDiscontinuity) {
    auto p = new_capture_pipeline(1, 48000, 4);
    ASSERT_TRUE(p);
    // Six slots' worth of mono samples meet a ring of four. The first four pieces are kept, and
    // the remaining two count as 2048 dropped frames.
    const auto samples = rising(6 * 1024);
    EXPECT_EQ(p->writer.write(samples.data(), samples.size()), 4u * 1024);
    EXPECT_EQ(p->stats->dropped_frames.load(), 2u * 1024);
    const auto more = rising(1024, 6 * 1024);
    EXPECT_EQ(p->writer.write(more.data(), more.size()), 0u) << "still full";
    EXPECT_EQ(p->stats->dropped_frames.load(), 3u * 1024);

    // The kept slots end at frame 4096. Emptying the ring lets the next write in, and its slot
    // carries position 7168 because the refused frames advanced the count.
    std::vector<CaptureRingSlot> seen = drain(*p->reader);
    const auto after = rising(1024, 7 * 1024);
    EXPECT_EQ(p->writer.write(after.data(), after.size()), 1024u);
    for (auto& s : drain(*p->reader)) seen.push_back(s);

    ChunkAssembler assembler(48000, 1, p->live, p->stats);
    CaptureConsumer ignore = [](CaptureSink) {};
    // Two separate writes lost frames, but the assembler sees a single jump from 4096 to 7168,
    // hence one discontinuity.
    for (const auto& s : seen) assembler.push(s, ignore);
    EXPECT_EQ(p->stats->discontinuities.load(), 1u);
}

TEST(ChunkAssembler, EmitsTwentyMillisecondBlocksStampedWithTheirFirstSlot) {
    auto live = std::make_shared<std::atomic<bool>>(true);
    auto stats = std::make_shared<CaptureStats>();
    ChunkAssembler assembler(48000, 2, live, stats);
    // 48000 / 50 = 960 frames per block, times 2 channels.
    EXPECT_EQ(assembler.block_samples(), 1920u);

    std::vector<CaptureSink> blocks;
    CaptureConsumer collect = [&](CaptureSink sink) { blocks.push_back(std::move(sink)); };
    const auto t0 = CaptureClock::time_point(1s);
    const auto t1 = t0 + 10ms;
    const auto t2 = t1 + 10ms;
    assembler.push(make_slot(1024, 0, t0, 0.0f), collect);
    EXPECT_TRUE(blocks.empty());
    // Now 2048 samples are buffered: one block of 1920 goes out and 128 stay behind.
    assembler.push(make_slot(1024, 512, t1, 1024.0f), collect);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].samples.size(), 1920u);
    EXPECT_EQ(blocks[0].captured_at, t0);
    EXPECT_EQ(blocks[0].sample_rate, 48000u);
    EXPECT_EQ(blocks[0].channels, 2u);
    EXPECT_EQ(blocks[0].samples.front(), 0.0f);
    EXPECT_EQ(blocks[0].samples.back(), 1919.0f);
    EXPECT_EQ(assembler.buffered_samples(), 128u);

    // The 128 leftover samples carry the second slot's instant into the next block.
    assembler.push(make_slot(1024, 1024, t2, 2048.0f), collect);
    // After the third slot the buffer held 128 + 1024 = 1152 samples, too few for a block. This
    // one brings it to 2176, which completes the second.
    assembler.push(make_slot(1024, 1536, t2 + 10ms, 3072.0f), collect);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].captured_at, t1);
    EXPECT_EQ(blocks[1].samples.front(), 1920.0f);
}

TEST(ChunkAssembler, BlockSizesFollowTheRate) {
    auto live = std::make_shared<std::atomic<bool>>(true);
    auto stats = std::make_shared<CaptureStats>();
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels;
        std::size_t samples;
    };
    // The frame count is the rate divided by 50, and never below one: at 10 Hz the division gives
    // 0, which is raised to 1 frame, or 2 samples in stereo. At 44100 Hz it gives 882 frames, so 3
    // channels need 2646 samples.
    for (const Case c : {Case{16000, 1, 320}, Case{44100, 1, 882}, Case{44100, 3, 2646}, Case{10, 2, 2}}) {
        EXPECT_EQ(ChunkAssembler(c.rate, c.channels, live, stats).block_samples(), c.samples) << c.rate;
    }
}

TEST(ChunkAssembler, EmitsNothingOnceTheCaptureStopped) {
    auto live = std::make_shared<std::atomic<bool>>(true);
    auto stats = std::make_shared<CaptureStats>();
    ChunkAssembler assembler(16000, 1, live, stats);
    int emitted = 0;
    CaptureConsumer count = [&](CaptureSink) { ++emitted; };
    live->store(false);
    // 1000 samples would make three blocks of 320 with 40 left over. With the flag cleared none is
    // emitted, and the buffer must end up empty, leftover included.
    assembler.push(make_slot(1000, 0, CaptureClock::now(), 0.0f), count);
    EXPECT_EQ(emitted, 0);
    EXPECT_EQ(assembler.buffered_samples(), 0u);
}

TEST(CaptureSink, LivenessFollowsTheLiveFlagAndTheOwnerToken) {
    auto live = std::make_shared<std::atomic<bool>>(true);
    CaptureSink sink;
    sink.target.live = live;
    EXPECT_TRUE(sink.is_live()) << "no owner";

    auto owner = std::make_shared<std::atomic<std::uint64_t>>(5);
    // The sink is live while the counter still equals the number it was bound with, here 5.
    // Raising the counter voids blocks already handed out without having to find them.
    CaptureSink owned = std::move(sink).with_owner(owner, 5);
    EXPECT_TRUE(owned.is_live());
    owner->fetch_add(1);
    EXPECT_FALSE(owned.is_live()) << "the owner moved on";

    auto next_owner = std::make_shared<std::atomic<std::uint64_t>>(9);
    CaptureSink rebound = std::move(owned).with_owner(next_owner, 9);
    EXPECT_TRUE(rebound.is_live());
    // Only the test's own pointer is left, so rebinding replaced the old counter instead of
    // keeping both.
    EXPECT_EQ(owner.use_count(), 1) << "the previous owner is released";

    live->store(false);
    EXPECT_FALSE(rebound.is_live()) << "a stopped capture voids every block";

    // A sink with neither flag nor owner has nothing that could void it, so it counts as live.
    CaptureSink without_flag;
    EXPECT_TRUE(without_flag.is_live());
}

TEST(CaptureReportSchedule, ReportsOnlyWhileDroppingUnlessDiagnosticsAreOn) {
    const auto t0 = CaptureClock::time_point(10s);
    CaptureReportSchedule quiet(false, t0);
    EXPECT_FALSE(quiet.due(t0 + 5s, 0)) << "nothing dropped";
    // Refused calls must not change the schedule. Had this one remembered the 10 drops, or the one
    // before it the time t0 + 5s, the call at t0 + 1s would not be due.
    EXPECT_FALSE(quiet.due(t0 + 500ms, 10)) << "less than a second";
    EXPECT_TRUE(quiet.due(t0 + 1s, 10));
    EXPECT_FALSE(quiet.due(t0 + 3s, 10)) << "no new drops";
    EXPECT_TRUE(quiet.due(t0 + 4s, 11));

    CaptureReportSchedule loud(true, t0);
    EXPECT_FALSE(loud.due(t0 + 999ms, 0));
    EXPECT_TRUE(loud.due(t0 + 1s, 0));
    // The second is measured from the last report at t0 + 1s, so 1.5 s is too early and 2 s is
    // exactly due.
    EXPECT_FALSE(loud.due(t0 + 1500ms, 0));
    EXPECT_TRUE(loud.due(t0 + 2s, 0));
}

TEST(CaptureReportSchedule, FieldsReadAsTheCaptureLine) {
    CaptureStats stats;
    stats.accepted_frames = 960;
    stats.dropped_frames = 3;
    stats.discontinuities = 1;
    EXPECT_EQ(capture_detail::capture_report_fields(48000, 2, stats),
              "rate=48000 channels=2 accepted_frames=960 dropped_frames=3 discontinuities=1");
}

// The whole pipeline with its thread: odd callback sizes arrive as contiguous 20 ms blocks.
TEST(CaptureWorker, DeliversContiguousBlocksInCaptureOrderUntilStopped) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CaptureSink> blocks;
    // The consumer runs on the worker's thread, so `blocks` is shared with the test and guarded by
    // the mutex.
    auto worker = spawn_capture_worker(2, 16000, [&](CaptureSink sink) {
        std::lock_guard lock(mutex);
        blocks.push_back(std::move(sink));
        changed.notify_all();
    });
    ASSERT_TRUE(worker);
    auto writer = worker->take_writer();
    ASSERT_TRUE(writer);
    EXPECT_FALSE(worker->take_writer()) << "handed out once";

    float next = 0.0f;
    // A block is 320 frames at 16000 Hz, so callbacks of 333 frames never line up with block edges
    // for long and nearly every block is joined from two slots.
    for (int i = 0; i < 40; ++i) {
        const auto samples = rising(2 * 333, next);  // 333 frames per callback
        next += static_cast<float>(samples.size());
        // Faster than real time, so wait for the worker to free a slot rather than overrun.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (writer->free_slots() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        // 666 samples fit into one slot, so a single free slot is enough for the whole callback to
        // be accepted.
        ASSERT_EQ(writer->write(samples.data(), samples.size()), 333u);
    }
    // 26640 samples make 41 whole blocks of 640. The remaining 400 samples stay a partial block
    // that is not delivered.
    const std::size_t expected_blocks = (40 * 333 * 2) / 640;
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return blocks.size() >= expected_blocks; }));
    }
    // The mutex has been released by now, since a consumer call still in progress needs it to
    // finish.
    worker->stop();
    std::lock_guard lock(mutex);
    ASSERT_EQ(blocks.size(), expected_blocks);
    float expect = 0.0f;
    for (const CaptureSink& b : blocks) {
        ASSERT_EQ(b.samples.size(), 640u);
        // The ramp runs on across block borders, so this one counter checks the order within
        // blocks and between them.
        for (const float s : b.samples) ASSERT_EQ(s, expect++);
        EXPECT_FALSE(b.is_live()) << "stopped";
    }
    EXPECT_EQ(worker->stats()->dropped_frames.load(), 0u);
    EXPECT_EQ(worker->stats()->discontinuities.load(), 0u);
}

TEST(CaptureWorker, InvalidFormatReleasesTheConsumer) {
    auto token = std::make_shared<int>(0);
    auto worker = spawn_capture_worker(0, 48000, [token](CaptureSink) {});
    ASSERT_FALSE(worker);
    EXPECT_EQ(worker.error().display(), "invalid capture format or capacity");
    // The lambda held a second reference to the token. A count of one shows that the failed spawn
    // destroyed the consumer instead of keeping it.
    EXPECT_EQ(token.use_count(), 1);
}

}  // namespace
}  // namespace orvane
