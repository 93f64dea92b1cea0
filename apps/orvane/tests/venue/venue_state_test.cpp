/*
 * Tests the state a venue session shares with its controller, and the caption, level, device-check
 * and capture code around it. A fixture starts generations; each state test then passes a
 * generation number to the shared object's methods and compares a copy of the state with what it
 * expects. A call with an outdated number must change nothing, so two tests start a second
 * generation and go on using the first. The capture test polls its own io_context by hand, so the
 * coroutine runs on the test thread, between one fed block and the next.
 */
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "orvane/engine/chat_log.hpp"
#include "venue/controller.hpp"
#include "venue/devices.hpp"
#include "venue/session_tasks.hpp"
#include "venue_test_support.hpp"

namespace orvane::venue {
namespace {

using namespace std::chrono_literals;

// Fills the three lists in step, one entry per pair, so their sizes stay equal. The time text is a
// fixed placeholder.
VenueCaptionRow row_of(std::vector<std::pair<std::string, std::string>> lines) {
    VenueCaptionRow row;
    for (auto& [original, translation] : lines) {
        CaptionRow line;
        line.original = original;
        line.translation = translation;
        row.display_lines.push_back(line);
        row.display_texts.push_back("12:00:00");
        row.archive_lines.push_back(line);
    }
    return row;
}

// The clock is declared before the shared state because members initialize in that order and the
// second is built from the first.
struct SharedFixture {
    std::shared_ptr<ManualEngineClock> clock = ManualEngineClock::create();
    VenueShared shared = VenueShared::create(clock);

    // What the controller does to start generation g.
    std::uint64_t begin() {
        // Held until return, so nobody taking this lock sees the new generation number beside the
        // old state.
        auto recovered = shared.state->lock_recover();
        // fetch_add returns the value before the addition: with the counter at 4 it gives 4, and g
        // is 5.
        const std::uint64_t g = shared.generation->fetch_add(1) + 1;
        // A whole new state, not a patched one: revision, captions and frame counts of the
        // previous generation must not carry over.
        VenueState fresh;
        fresh.generation = g;
        fresh.phase = VenuePhase::Connecting;
        *recovered.guard = fresh;
        return g;
    }
    // Returns a copy and drops the lock at the end of the statement, so a test can hold the result
    // while calling methods that lock. Later changes don't show in it.
    VenueState state() { return *shared.state->lock_recover().guard; }
};

TEST(VenueShared, CaptionUpdatesJoinTheRowsInOutputOrderAndRaiseTheRevisionByOne) {
    SharedFixture f;
    const auto g = f.begin();
    std::vector<std::shared_ptr<PlaybackQueue>> queues = {f.shared.playback, PlaybackQueue::create(8),
                                                          PlaybackQueue::create(8)};
    // Goes before the caption updates, since it makes one caption row per queue and the updates
    // address rows by index.
    f.shared.publish_outputs(g, queues);
    EXPECT_EQ(f.state().caption_rows.size(), 3u);
    // Outputs are filled in the order 2, 0, 1, so text joined by arrival instead of by index would
    // fail the comparison below.
    f.shared.update_output_captions(g, 2, row_of({{"三", "three"}}));
    f.shared.update_output_captions(g, 0, row_of({{"一", "one"}, {"一二", "one two"}}));
    // Read after two updates, so the difference measures just the third.
    const auto before = f.state().revision;
    f.shared.update_output_captions(g, 1, row_of({{"二", "two"}}));
    const VenueState state = f.state();
    EXPECT_EQ(state.revision, before + 1);
    EXPECT_EQ(state.source_texts, "一\n一二\n二\n三");
    EXPECT_EQ(state.translation_texts, "one\none two\ntwo\nthree");
    // Outputs 0, 1 and 2 contribute 2 + 1 + 1 lines.
    EXPECT_EQ(state.display_lines->size(), 4u);
    EXPECT_EQ(state.display_texts->size(), 4u);
    EXPECT_EQ(state.archive_lines->size(), 4u);
    auto extra = f.shared.extra_playback->lock();
    ASSERT_TRUE(extra);
    // Three queues were published; the first is the main playback queue and isn't counted as
    // extra.
    EXPECT_EQ((*extra)->size(), 2u);
}

TEST(VenueShared, ASingleOutputLeavesNoExtraQueue) {
    SharedFixture f;
    const auto g = f.begin();
    std::vector<std::shared_ptr<PlaybackQueue>> queues = {f.shared.playback};
    f.shared.publish_outputs(g, queues);
    auto extra = f.shared.extra_playback->lock();
    ASSERT_TRUE(extra);
    EXPECT_TRUE((*extra)->empty());
}

TEST(VenueShared, AStaleSessionChangesNothingOfTheNewOne) {
    SharedFixture f;
    const auto a = f.begin();
    std::vector<std::shared_ptr<PlaybackQueue>> queues = {f.shared.playback, PlaybackQueue::create(8)};
    f.shared.publish_outputs(a, queues);
    const auto b = f.begin();
    // The new session has one output where the old had two, so the row count tells which session's
    // rows are in place.
    f.shared.publish_outputs(b, std::span(queues).first(1));
    f.shared.update_output_captions(a, 1, row_of({{"旧", "old"}}));
    f.shared.record_input_level(a, 0.5f, 960, 2);
    f.shared.mark_draining(a);
    f.shared.finish_session(a, VenueFailure{"old failure", ui::SessionFailureCause::Unreachable, {}});
    const VenueState state = f.state();
    EXPECT_EQ(state.generation, b);
    EXPECT_EQ(state.phase, VenuePhase::Connecting);
    EXPECT_EQ(state.notice, "");
    // Zero also shows that publishing the outputs doesn't count as a caption revision.
    EXPECT_EQ(state.revision, 0u);
    EXPECT_EQ(state.captured_frames, 0u);
    EXPECT_EQ(state.caption_rows.size(), 1u);

    f.shared.record_input_level(b, 0.25f, 960, 2);
    f.shared.record_input_level(b, 0.5f, 7, 0);
    // Samples are divided by channels: 960 / 2 = 480 frames, then 7 / 1 = 7. Frames add up, while
    // the level below is just the latest value.
    EXPECT_EQ(f.state().captured_frames, 480u + 7u) << "a channel count of 0 counts as 1";
    EXPECT_EQ(f.state().input_level, 0.5f);
}

TEST(VenueShared, FinishFreezesTheRunningTimeAndReportsTheError) {
    SharedFixture f;
    const auto g = f.begin();
    // begin() sets no start time, and the elapsed time is measured from this one.
    f.shared.if_current(g, [&](VenueState& state) { state.started_at = f.clock->now(); });
    f.clock->advance(3s);
    f.shared.finish_session(g, VenueFailure{"venue speaker 1 interrupted", ui::SessionFailureCause::DeviceLost, {}});
    const VenueState state = f.state();
    EXPECT_EQ(state.phase, VenuePhase::Failed);
    EXPECT_EQ(state.notice, "venue speaker 1 interrupted");
    EXPECT_EQ(state.failure_cause, ui::SessionFailureCause::DeviceLost);
    // An exact comparison works because the manual clock moved by just 3 s between start and
    // finish.
    EXPECT_EQ(state.elapsed, 3s);
    EXPECT_FALSE(state.started_at.has_value());
}

TEST(VenueCaptions, SeveralOutputsPrefixTheirTargetAndASingleOutputDoesNot) {
    ChatLog log;
    log.push_row_pair("auto", "ja", CaptionUpdate{"你好", CaptionSide::Original, CaptionPhase::Final});
    log.push_row_pair("auto", "ja", CaptionUpdate{"こんにちは", CaptionSide::Translation, CaptionPhase::Final});
    // The last argument is the number of outputs: with 2 the translation gets its target prefix,
    // with 1 it stays bare.
    const VenueCaptionRow two = venue_caption_row(log, "ja", 2);
    ASSERT_EQ(two.display_lines.size(), 1u);
    EXPECT_EQ(two.display_lines[0].original, "你好");
    EXPECT_EQ(two.display_lines[0].translation, "[ja] こんにちは");
    ASSERT_EQ(two.archive_lines.size(), 1u);
    EXPECT_EQ(two.archive_lines[0].translation, "[ja] こんにちは");
    ASSERT_EQ(two.display_texts.size(), 1u);
    EXPECT_EQ(two.display_texts[0].size(), 8u) << "the line's time, HH:MM:SS";
    // Same log as before: the prefix is added while building the row and isn't stored in the log.
    const VenueCaptionRow one = venue_caption_row(log, "ja", 1);
    EXPECT_EQ(one.display_lines[0].translation, "こんにちは");
}

TEST(VenueCaptureLevel, IsTheRootMeanSquareAndZeroForNothing) {
    // An empty block must not end in 0 / 0, which would give NaN.
    EXPECT_EQ(venue_input_level({}), 0.0f);
    // The squares are all 0.25, their mean is 0.25 and its root 0.5; a plain mean would be 0.
    const std::vector<float> samples = {0.5f, -0.5f, 0.5f, -0.5f};
    EXPECT_FLOAT_EQ(venue_input_level(samples), 0.5f);
}

AudioDevice audio_device(std::string id, std::string name) {
    AudioDevice d;
    d.id = std::move(id);
    d.name = std::move(name);
    return d;
}

TEST(VenueDeviceCheck, NamesTheFirstProblemInOrder) {
    VenueDevices devices;
    devices.list_inputs = [] {
        // The second input is named like a reference on purpose: "uid:x" must be looked up as id
        // "x", which doesn't exist, and not match this name.
        return Result<std::vector<AudioDevice>, std::string>(
            std::vector<AudioDevice>{audio_device("mix.monitor", "Monitor of Mixer"), audio_device("mic", "uid:x")});
    };
    devices.list_outputs = [] {
        return Result<std::vector<AudioDevice>, std::string>(
            std::vector<AudioDevice>{audio_device("spk1", "Speaker 1"), audio_device("spk2", "Speaker 2")});
    };
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> outputs;
        std::string error;  // empty: accepted
    };
    const std::string missing_input = "所选会场麦克风不可用，请重新选择";
    // An input with the "uid:" prefix is matched by id, otherwise by name; speakers are matched by
    // id alone. Speakers are checked left to right and the first problem wins: spk1, spk1, spk9
    // reports the repeat, while spk9, spk1, spk1 reports the unknown one.
    const std::vector<Case> cases = {
        {"input by id", "uid:mix.monitor", {"spk1", "spk2"}, ""},
        {"input by name", "Monitor of Mixer", {"spk1"}, ""},
        {"an id without the prefix is a name", "mix.monitor", {"spk1"}, missing_input},
        {"a short reference is a name", "uid", {"spk1"}, missing_input},
        {"a name that looks like a reference", "uid:x", {"spk1"}, missing_input},
        {"a missing input", "uid:gone", {"spk1"}, missing_input},
        {"the same speaker twice", "uid:mix.monitor", {"spk1", "spk1"}, "each venue output requires a different physical speaker"},
        {"an unknown speaker", "uid:mix.monitor", {"spk1", "spk9"}, "selected venue speaker is unavailable"},
        {"both: unknown first", "uid:mix.monitor", {"spk9", "spk1", "spk1"}, "selected venue speaker is unavailable"},
        {"both: repeat first", "uid:mix.monitor", {"spk1", "spk1", "spk9"}, "each venue output requires a different physical speaker"},
        {"speakers by name are unknown", "uid:mix.monitor", {"Speaker 1"}, "selected venue speaker is unavailable"},
        {"no outputs", "uid:mix.monitor", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = check_venue_devices(devices, c.input, testing::speakers_on(c.outputs));
        // Success maps to an empty string, so one comparison covers accepted and rejected cases.
        EXPECT_EQ(checked ? std::string() : checked.error().text, c.error);
    }
    // Replaced after the loop because the cases need the working list.
    devices.list_outputs = [] { return Result<std::vector<AudioDevice>, std::string>(fail(std::string("listing broke"))); };
    const auto listing = check_venue_devices(devices, "uid:mix.monitor", {});
    ASSERT_FALSE(listing);
    EXPECT_EQ(listing.error().text, "listing broke") << "the listing still runs without outputs";
}

}  // namespace
}  // namespace orvane::venue

namespace orvane::venue {
namespace {

// 960 samples over 2 channels are 480 frames, 10 ms at 48 kHz. With a constant positive value the
// root mean square equals that value, so tests can compare the level with it directly.
CaptureSink block_at(CaptureClock::time_point at, float value, bool live = true) {
    CaptureSink block;
    block.samples.assign(960, value);
    block.captured_at = at;
    block.sample_rate = 48000;
    block.channels = 2;
    block.target.live = std::make_shared<std::atomic<bool>>(live);
    return block;
}

// Lifts one condition at a time, so each block that is held back has a single reason left by the
// end.
TEST(VenueCaptureTask, PassesOnlyLiveBlocksCapturedOnceTheStreamsOpenedAndTheGateOpened) {
    boost::asio::io_context ctx;
    SharedFixture f;
    const auto g = f.begin();
    auto capture = make_channel<CaptureSink>(16);
    auto engine = make_channel<VenueAudioChunk>(16);
    CaptureStartedAt started = std::make_shared<Guarded<std::optional<std::chrono::steady_clock::time_point>>>();
    // Built for one output, so the single mark_ready(0, ...) below opens it.
    auto gate = std::make_shared<VenueInputGate>(1);
    const CaptureClock::time_point t0(100s);
    // This only schedules the task; it first runs in the poll inside the first feed.
    boost::asio::co_spawn(ctx,
                          venue_capture_task(f.shared, g, std::move(capture.receiver), started, gate,
                                             std::move(engine.sender)),
                          boost::asio::detached);
    // Sends one block and runs the task until it waits again. The restart is needed because a
    // context that ran out of work stays stopped, and a later poll would return without running
    // anything.
    const auto feed = [&](CaptureSink block) {
        ASSERT_TRUE(capture.sender.try_send(std::move(block)).has_value());
        ctx.restart();
        ctx.poll();
    };

    feed(block_at(t0, 0.5f));
    EXPECT_FLOAT_EQ(f.state().input_level, 0.5f) << "the level moves before the streams open";
    EXPECT_EQ(engine.receiver.size(), 0u);

    **started->lock() = t0;
    // The streams now count as opened at t0, so only the gate holds this block back.
    feed(block_at(t0, 0.25f));
    EXPECT_EQ(engine.receiver.size(), 0u) << "the gate is still closed";

    gate->mark_ready(0, t0);
    // One nanosecond before the opening is already too early, though the level still follows the
    // block.
    feed(block_at(t0 - 1ns, 0.125f));
    EXPECT_EQ(engine.receiver.size(), 0u) << "captured a moment before the streams opened";
    EXPECT_FLOAT_EQ(f.state().input_level, 0.125f);

    // Late enough and with the gate open, so the cleared live flag alone stops this block.
    feed(block_at(t0 + 20ms, 0.75f, false));
    EXPECT_FLOAT_EQ(f.state().input_level, 0.125f) << "a dead sink publishes nothing";

    feed(block_at(t0 + 20ms, 0.3f));
    ASSERT_EQ(engine.receiver.size(), 1u);
    const auto chunk = engine.receiver.try_receive();
    ASSERT_TRUE(chunk.has_value());
    EXPECT_EQ(chunk->samples.size(), 960u);
    EXPECT_EQ(chunk->sample_rate, 48000u);
    EXPECT_EQ(chunk->channels, 2);
    // The live blocks are 0.5, 0.25, 0.125 and 0.3, giving 1920 frames, although just the last
    // reached the engine. The dead one isn't counted.
    EXPECT_EQ(f.state().captured_frames, 4u * 480u) << "every live block of the session counts";

    // The task still carries the old number g, so a block that would otherwise pass must now be
    // dropped.
    f.begin();  // a newer session
    feed(block_at(t0 + 40ms, 0.9f));
    EXPECT_EQ(engine.receiver.size(), 0u);
}

}  // namespace
}  // namespace orvane::venue
