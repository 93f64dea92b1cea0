/*
 * Exercises the path of speech audio from a per-session worker through the output resampler into
 * the playback queue, and the retrying write that feeds such a queue. The coroutines run on an
 * io_context driven by the test thread, so they advance only inside run_until or run_until_idle,
 * and each test alternates between sending, running and counting samples. A shared counter holds
 * the current session number, and storing another value makes the earlier session's work stale. A
 * session normally finishes when its worker's sender is destroyed, which sends an end mark behind
 * its audio.
 */
#include "orvane/audio/audio_worker.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "orvane/test/async_run.hpp"

namespace orvane {
namespace {

using test::Outcome;
using test::run_until_idle;
using test::run_until;

// The counter is shared with the code under test, so a test that stores a new number changes the
// current session for coroutines already waiting.
SequenceCounter worker_counter(std::uint64_t value) { return std::make_shared<std::atomic<std::uint64_t>>(value); }

// Gives a mono queue that counts as attached although no stream is linked to it. With one channel,
// frames and samples are the same number. The fill limit is set after configure_output, and the
// output switch test below repeats both calls in that order.
std::shared_ptr<PlaybackQueue> attached_queue(std::size_t capacity, std::uint32_t rate = 48000) {
    auto queue = PlaybackQueue::create(capacity);
    queue->configure_output(rate, 1);
    queue->set_fill_limit(0);
    return queue;
}

// Takes `n` samples out of the queue, as its output stream would.
void play(PlaybackQueue& queue, std::size_t n) {
    // The samples are thrown away; what matters is the room this leaves for a waiting writer.
    std::vector<float> out(n);
    (void)queue.read_frames(out.data(), n, 1);
}

class PushWithRetry : public ::testing::Test {
protected:
    // Starts a push of 30 samples into a full queue of 10: it waits in 5 ms steps.
    void start_blocked_push() {
        // The return value is not the number of samples taken: it is 0 here although all ten go
        // in, as the total of 40 in the first test confirms.
        queue = attached_queue(10);
        ASSERT_EQ(queue->push(std::vector<float>(10, 0.1f)), 0u);
        // Session 3 equals the counter's value and the generation is read after the queue is set
        // up, so the write starts out valid and only a later change can make it give up.
        test::start(context, push_with_retry(queue, std::vector<float>(30, 0.5f), sequence, 3, queue->generation()),
                    outcome);
        run_until_idle(context);
        ASSERT_FALSE(outcome.done) << "waiting for room";
    }

    boost::asio::io_context context;
    SequenceCounter sequence = worker_counter(3);
    std::shared_ptr<PlaybackQueue> queue;
    // The completion handler writes here by reference, so this has to outlive the push. It must be
    // cleared before another push starts, or the check for a blocked write sees the previous
    // result.
    Outcome<bool> outcome;
};

// The output is simulated inside the predicate, which run_until calls again after each handler it
// runs. Ten samples are played whenever the queue is full again.
TEST_F(PushWithRetry, WritesEverythingOnceTheOutputMakesRoom) {
    start_blocked_push();
    std::size_t played = 0;
    ASSERT_TRUE(run_until(context, [&] {
        // At most 40 samples can ever be played: the 10 that filled the queue and the 30 of the
        // waiting push.
        if (!outcome.done && queue->queued_samples() == 10 && played < 40) {
            play(*queue, 10);
            played += 10;
        }
        return outcome.done;
    }));
    EXPECT_TRUE(*outcome.value);
    EXPECT_EQ(queue->pushed(), 40u);
}

// The waiting write gives up on every change that means nobody will take the rest; before the
// output's end was one of them, a queue whose stream had ended kept its writer waiting forever.
TEST_F(PushWithRetry, GivesUpWhenTheSessionTheQueueOrItsOutputIsGone) {
    // Each change gets the queue and the session counter, and one of them alone must be enough to
    // end the wait with false.
    struct Case {
        const char* name;
        std::function<void(PlaybackQueue&, std::atomic<std::uint64_t>&)> change;
    };
    const Case cases[] = {
        {"queue cleared", [](PlaybackQueue& q, auto&) { q.clear(); }},
        {"queue reconfigured", [](PlaybackQueue& q, auto&) { q.configure_output(44100, 1); }},
        {"session moved on", [](PlaybackQueue&, auto& session) { session.store(4); }},
        {"queue detached", [](PlaybackQueue& q, auto&) { q.detach_output(); }},
        {"stream ended in error",
         [](PlaybackQueue& q, auto&) {
             // The stream is linked while still in its initial state and fails afterwards, so the
             // writer must notice a state change it is not told about through the queue.
             auto status = std::make_shared<StreamStatus>();
             q.link_output_stream(status);
             status->state.store(static_cast<std::uint8_t>(StreamState::Error));
         }},
        {"stream closed",
         [](PlaybackQueue& q, auto&) {
             // Here the state never changes; unlinking the current stream is what ends the output.
             auto status = std::make_shared<StreamStatus>();
             q.link_output_stream(status);
             q.unlink_output_stream(status.get());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // start_blocked_push makes a new queue for each case but reuses this result and the
        // counter, so both are put back by hand: the result here, the counter at the end of the
        // pass.
        outcome = {};
        start_blocked_push();
        c.change(*queue, *sequence);
        ASSERT_TRUE(run_until(context, [&] { return outcome.done; }));
        EXPECT_FALSE(*outcome.value);
        sequence->store(3);
    }
}

// Linking a stream replaces the one before it, and unlinking names the stream meant. A late close
// of a replaced stream must therefore leave its successor linked, or switching devices would end
// the output that has just opened.
TEST(PlaybackQueueOutputLink, OnlyTheLinkedStreamsEndCounts) {
    auto queue = attached_queue(10);
    EXPECT_FALSE(queue->output_ended()) << "attached without a stream";
    auto first = std::make_shared<StreamStatus>();
    auto second = std::make_shared<StreamStatus>();
    queue->link_output_stream(first);
    queue->link_output_stream(second);
    queue->unlink_output_stream(first.get());
    EXPECT_FALSE(queue->output_ended()) << "the replacement opened before the old stream closed";
    first->state.store(static_cast<std::uint8_t>(StreamState::Stopped));
    EXPECT_FALSE(queue->output_ended());
    second->state.store(static_cast<std::uint8_t>(StreamState::Drained));
    EXPECT_TRUE(queue->output_ended());
    // A new link revives an ended output, while detaching ends it even though the linked stream
    // has reported nothing.
    queue->link_output_stream(first = std::make_shared<StreamStatus>());
    EXPECT_FALSE(queue->output_ended());
    queue->detach_output();
    EXPECT_TRUE(queue->output_ended());
}

// An output resampler fed by one audio worker, on a test-driven io_context.
class AudioPipeline : public ::testing::Test {
protected:
    // The capacity is 120 seconds of mono audio at 48 kHz, far more than these tests push, so the
    // resampler never has to wait for room. The resampler coroutine is only scheduled here and
    // first runs when a test drives the context.
    void SetUp() override {
        queue = attached_queue(5760000);
        auto ends = make_channel<OutputMessage>(kAudioWorkerChannelCapacity);
        resampler_input.emplace(std::move(ends.sender));
        test::start(context, run_output_resampler(std::move(ends.receiver), queue, sequence), resampler_task);
    }

    // The fixture keeps its own sender, so ending a worker does not close the resampler's channel
    // and a later session can use the same resampler.
    ChannelSender<TranslatedAudio> start_worker(std::uint64_t session) {
        return spawn_audio_worker(context.get_executor(), *resampler_input, sequence, session);
    }

    // Runs the context before returning, so the block has travelled as far as it can when the
    // caller looks at the queue.
    void send(ChannelSender<TranslatedAudio>& worker, std::size_t samples, std::uint32_t rate, std::int16_t value = 8192) {
        ASSERT_TRUE(worker.try_send(TranslatedAudio{rate, std::vector<std::int16_t>(samples, value)}));
        run_until_idle(context);
    }

    boost::asio::io_context context;
    SequenceCounter sequence = worker_counter(1);
    std::shared_ptr<PlaybackQueue> queue;
    std::optional<ChannelSender<OutputMessage>> resampler_input;
    Outcome<void> resampler_task;
};

// The resampler converts whole blocks of 240 input frames, each giving 480 samples at 48 kHz. Ten
// sends of 2399 make 23990 frames: 99 blocks and 230 frames held back, which come out as the last
// 460 samples once the session ends.
TEST_F(AudioPipeline, TheEndOfASessionDrainsItsLastPartialBlock) {
    auto worker = start_worker(1);
    for (int i = 0; i < 10; ++i) send(worker, 2399, 24000);
    EXPECT_EQ(queue->pushed(), 99u * 480) << "230 frames wait for a whole input block";
    { auto closing = std::move(worker); }  // the session's audio ends
    ASSERT_TRUE(run_until(context, [&] { return queue->pushed() == 47980; }));
    // A further run shows that the total stays there, so the tail is not padded to a full block.
    run_until_idle(context);
    EXPECT_EQ(queue->pushed(), 47980u) << "23990 frames at 24 kHz last 47980 samples at 48 kHz";
}

// Four samples arrive without an end mark, so at equal rates nothing is held back for a full
// block. Samples are divided by 32768, which maps -32768 to exactly -1 and leaves 32767 just below
// 1.
TEST_F(AudioPipeline, AtTheQueuesOwnRateBlocksAreCopiedUnchanged) {
    auto worker = start_worker(1);
    const std::vector<std::int16_t> block = {-32768, 16384, 0, 32767};
    ASSERT_TRUE(worker.try_send(TranslatedAudio{48000, block}));
    run_until_idle(context);
    std::vector<float> out(4);
    ASSERT_EQ(queue->read_frames(out.data(), 4, 1), 4u);
    EXPECT_EQ(out, (std::vector<float>{-1.0f, 0.5f, 0.0f, 32767.0f / 32768.0f}));
}

// The 2390 frames leave 9 blocks in the queue, 4320 samples, and 230 frames in the resampler. Once
// the counter moves to 2, neither new audio of session 1 nor the close of its worker may bring
// those frames out.
TEST_F(AudioPipeline, AStoppedSessionsAudioIsDiscardedWithoutAnEndMark) {
    auto worker = start_worker(1);
    send(worker, 2390, 24000);
    const std::uint64_t before = queue->pushed();
    sequence->store(2);
    send(worker, 2400, 24000);
    { auto closing = std::move(worker); }
    run_until_idle(context);
    EXPECT_EQ(queue->pushed(), before) << "neither the block nor a drained tail";

    // The next session starts from a fresh stage.
    auto next = start_worker(2);
    // These are exactly ten input blocks, so all 4800 samples appear without an end mark.
    send(next, 2400, 24000);
    EXPECT_EQ(queue->pushed(), before + 4800);
}

// End marks carry a session number. Number 7 leaves the held 230 frames alone; number 1 releases
// them as 460 samples, taking the total from 4320 to 4780.
TEST_F(AudioPipeline, AnEndMarkOfAnotherSessionIsIgnored) {
    auto worker = start_worker(1);
    send(worker, 2390, 24000);
    const std::uint64_t before = queue->pushed();
    ASSERT_TRUE(resampler_input->try_send(OutputEnd{7}));
    run_until_idle(context);
    EXPECT_EQ(queue->pushed(), before);
    ASSERT_TRUE(resampler_input->try_send(OutputEnd{1}));
    run_until_idle(context);
    EXPECT_EQ(queue->pushed(), 4780u);
}

// The second send yields 2390 * 2 / 3 = 1593 samples at 16 kHz, rounded down. Had the 230 frames
// held at the old rate been carried over, there would be more. The check uses the queued amount
// because pushed() also counts what went in before the switch.
TEST_F(AudioPipeline, AnOutputSwitchMidSessionDropsTheOldStageUndrained) {
    auto worker = start_worker(1);
    send(worker, 2390, 24000);
    queue->configure_output(16000, 1);
    queue->set_fill_limit(0);
    send(worker, 2390, 24000);
    { auto closing = std::move(worker); }
    ASSERT_TRUE(run_until(context, [&] { return queue->queued_samples() == 2390u * 2 / 3; }));
}

TEST_F(AudioPipeline, WithoutAnAttachedOutputBlocksAreDiscarded) {
    queue->detach_output();
    auto worker = start_worker(1);
    send(worker, 2400, 24000);
    EXPECT_EQ(queue->pushed(), 0u);
}

// No worker is started, so the fixture's sender is the only one, and resetting it closes the
// channel. The resampler then drains as it does for an end mark, adding 460 samples to 4320, and
// its coroutine returns.
TEST_F(AudioPipeline, ClosingTheResamplersChannelDrainsTheHeldStageAndEndsIt) {
    ASSERT_TRUE(resampler_input->try_send(OutputAudio{std::vector<std::int16_t>(2390, 8192), 1, 24000}));
    run_until_idle(context);
    EXPECT_EQ(queue->pushed(), 4320u);
    resampler_input.reset();
    ASSERT_TRUE(run_until(context, [&] { return resampler_task.done; }));
    EXPECT_EQ(queue->pushed(), 4780u);
}

// The test holds both receivers itself instead of running a resampler, so it sees the messages the
// worker sends. Each block goes to the monitor and to the output, and because session 1 is still
// current when the worker's sender goes, both channels get an end mark as well.
TEST(AudioWorkerTask, CopiesSpeakBlocksToTheMonitorTap) {
    boost::asio::io_context context;
    auto speak = worker_counter(1);
    auto monitor = SpeakMonitor::create(speak, true, 100);
    monitor->attach_output(48000, 2);
    monitor->apply_enabled(true);
    auto handle = monitor->handle();
    auto output = make_channel<OutputMessage>(kAudioWorkerChannelCapacity);
    auto worker = spawn_audio_worker_task(context.get_executor(), std::move(output.sender), speak, 1, monitor,
                                          handle.sender);
    EXPECT_EQ(worker.capacity(), 64u);
    ASSERT_TRUE(worker.try_send(TranslatedAudio{24000, std::vector<std::int16_t>(480, 5)}));
    run_until_idle(context);
    auto copy = handle.receiver.try_receive();
    ASSERT_TRUE(copy);
    EXPECT_EQ(std::get<MonitorAudio>(*copy).samples.size(), 480u);
    auto forwarded = output.receiver.try_receive();
    ASSERT_TRUE(forwarded);
    EXPECT_EQ(std::get<OutputAudio>(*forwarded).sequence, 1u);
    { auto closing = std::move(worker); }
    run_until_idle(context);
    EXPECT_TRUE(std::holds_alternative<MonitorEnd>(*handle.receiver.try_receive()));
    EXPECT_TRUE(std::holds_alternative<OutputEnd>(*output.receiver.try_receive()));
}

}  // namespace
}  // namespace orvane
