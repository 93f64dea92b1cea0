/*
 * Drives run_venue with scripted sessions and a hand-moved clock, then checks what each session
 * received, what reached the speaker and caption channels, and how the run ended. Chunks enter
 * through one input channel, the runner fans them out, and each output's script records sends and
 * starts and can emit provider events back. The venue tests change something (a chunk, an event,
 * the stop, the clock), poll the io_context until it is idle, and only then read the outcome. The
 * last tests leave the runner aside and check a single output, the input gate and the session
 * connector alone.
 */
#include "orvane/engine/venue_runner.hpp"

#include <boost/asio/detached.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "drive_test_support.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::pcm_values;
using testing::ScriptedSession;
using testing::SessionScript;

// 1600 samples at 16 kHz: exactly one Qwen frame per chunk.
VenueAudioChunk input_chunk(std::int16_t value) { return VenueAudioChunk{pcm_values(1600, value), 16000, 1}; }

// Chunks that are all zero are not counted, so a test that counts must feed nonzero values: sends
// of 1, 0 and 2 would count as 2.
std::size_t audio_frames(const SessionScript& script) {
    std::size_t count = 0;
    for (const auto& chunk : script.sent) count += testing::all_zero(chunk) ? 0 : 1;
    return count;
}

// Runs a venue on an io_context polled by the test, with a manual clock.
class VenueFixture {
public:
    // Index i means the same output in scripts, playbacks, captions and specs. The session is
    // moved away with its spec, but the script is shared, so a test can still read it after the
    // runner has destroyed the session. Targets repeat past the third output: a fourth would get
    // "en" again.
    explicit VenueFixture(std::size_t outputs, ProviderKind kind = ProviderKind::QwenLiveTranslate) {
        for (std::size_t i = 0; i < outputs; ++i) {
            auto script = std::make_shared<SessionScript>();
            script->kind = kind;
            scripts.push_back(script);
            playbacks.push_back(make_channel<PlaybackItem>(64));
            captions.push_back(make_channel<CaptionItem>(128));
            specs.push_back(VenueOutputSpec{.target_language = targets[i % targets.size()],
                                            .input_language = std::string("zh"),
                                            .mixed_zh_en = false,
                                            .provider = kind,
                                            .session = std::make_unique<ScriptedSession>(script),
                                            .playback = playbacks.back().sender,
                                            .caption_sink = captions.back().sender});
        }
    }

    // Can be called once per fixture, because it moves out the specs and the input's receiver.
    // Changes to specs, hooks on a script or an early stop have to be made before it.
    void start() {
        boost::asio::co_spawn(ctx, store(run_venue(std::move(specs), std::move(input.receiver), stop.receiver,
                                                   DriveOptions(clock, 11)),
                                         &result),
                              [](const std::exception_ptr& error) {
                                  // An exception that escapes the venue comes out of poll() and so
                                  // fails the test, instead of leaving only an empty result
                                  // behind.
                                  if (error) std::rethrow_exception(error);
                              });
        run();
    }

    void run() {
        // A context that has run out of work counts as stopped, and poll() would then return 0 at
        // once even with new work posted.
        ctx.restart();
        // One handler can make others ready, so polling goes on until a pass runs none. poll()
        // does not block, so a venue that waits for a chunk or for the clock simply hands control
        // back to the test.
        while (ctx.poll() > 0) {
        }
    }
    void advance(std::chrono::steady_clock::duration step) {
        clock->advance(step);
        run();
    }
    // The failed assertion would return from this method only, not from the test that called it.
    void feed(std::int16_t value) {
        ASSERT_TRUE(input.sender.try_send(input_chunk(value)).has_value());
        run();
    }
    // Empty text means either no result yet or a run that ended without an error, so has_value()
    // has to be checked separately.
    std::string error_text() const {
        if (!result || result->has_value()) return {};
        return result->error().display();
    }

    const std::vector<std::string> targets = {"en", "ja", "fr"};
    boost::asio::io_context ctx;
    std::shared_ptr<ManualEngineClock> clock = ManualEngineClock::create();
    Watch<bool> stop = make_watch(false);
    ChannelEnds<VenueAudioChunk> input = make_channel<VenueAudioChunk>(1024);
    std::vector<std::shared_ptr<SessionScript>> scripts;
    std::vector<ChannelEnds<PlaybackItem>> playbacks;
    std::vector<ChannelEnds<CaptionItem>> captions;
    std::vector<VenueOutputSpec> specs;
    // Two layers: the optional stays empty while the venue runs, and the Result inside it holds
    // either how the venue ended or its error. That is why tests write **result to reach the
    // VenueEnd.
    std::optional<Result<VenueEnd, EngineError>> result;

private:
    // Takes the awaitable by value, so the coroutine's own frame keeps it alive across
    // suspensions. If the venue throws, the result is not filled and the exception goes to the
    // handler in start().
    static boost::asio::awaitable<void> store(boost::asio::awaitable<Result<VenueEnd, EngineError>> venue,
                                              std::optional<Result<VenueEnd, EngineError>>* result) {
        auto outcome = co_await std::move(venue);
        result->emplace(std::move(outcome));
    }
};

TEST(VenueRunner, RefusesOutputsThatCannotShareTheInput) {
    const std::string shared_message = "venue outputs must share one input language and model, with a target for each output";
    struct Case {
        const char* name;
        std::function<void(std::vector<VenueOutputSpec>&)> change;
        std::string error;
    };
    // Each case breaks one thing in a pair of specs that is otherwise valid, so the error can only
    // come from that change.
    const std::vector<Case> cases = {
        {"no outputs", [](auto& specs) { specs.clear(); }, "venue requires an output"},
        {"input language absent on one", [](auto& specs) { specs[0].input_language.reset(); }, shared_message},
        {"input languages differ", [](auto& specs) { specs[1].input_language = "en"; }, shared_message},
        {"services differ", [](auto& specs) { specs[1].provider = ProviderKind::OpenAiTranslate; }, shared_message},
        {"a target of spaces only", [](auto& specs) { specs[1].target_language = " \t "; }, shared_message},
        {"an empty target", [](auto& specs) { specs[0].target_language.clear(); }, shared_message},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new venue for each case, since start() uses up the specs.
        VenueFixture venue(2);
        c.change(venue.specs);
        venue.start();
        ASSERT_TRUE(venue.result.has_value());
        EXPECT_EQ(venue.error_text(), c.error);
        // The refusal has to come before the first session is started, not after some outputs are
        // already running.
        for (const auto& script : venue.scripts) EXPECT_EQ(script->starts, 0);
    }
}

TEST(VenueRunner, AStopBeforeTheRunnerStartsStartsNoOutput) {
    VenueFixture venue(2);
    // Sent before start(), so the runner has to notice a stop that is already set, not only one
    // that arrives while it waits.
    venue.stop.sender.send(true);
    venue.start();
    ASSERT_TRUE(venue.result.has_value());
    EXPECT_EQ(*venue.result, VenueEnd::Stopped);
    for (const auto& script : venue.scripts) EXPECT_EQ(script->starts, 0);
}

TEST(VenueRunner, FansEveryInputChunkOutToThreeOutputs) {
    VenueFixture venue(3);
    venue.start();
    // Sessions start before there is any audio: nothing has been fed yet.
    for (const auto& script : venue.scripts) ASSERT_EQ(script->starts, 1);
    for (std::int16_t v : {100, 200, 300}) venue.feed(v);

    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& script = *venue.scripts[i];
        ASSERT_EQ(script.requests.size(), 1u);
        EXPECT_EQ(script.requests[0].target_language, venue.targets[i]);
        EXPECT_EQ(script.requests[0].source_language, "zh");
        // Each chunk is exactly one frame, so three chunks give three sends, neither split nor
        // merged.
        ASSERT_EQ(script.sent.size(), 3u);
        EXPECT_EQ(copy_pcm16_samples(script.sent[0].bytes()).front(), 100);
        EXPECT_EQ(copy_pcm16_samples(script.sent[2].bytes()).front(), 300);
        EXPECT_EQ(script.sent[1], venue.scripts[0]->sent[1]) << "every output gets its own copy of the same audio";
    }

    // Each output's speech and captions go to its own speaker and caption sink.
    venue.scripts[1]->emit(ProviderEvent::audio(AudioChunk::from_bytes({1, 0}, 24000)));
    // Only output 3 emits a transcript, and the text must turn up in the caption channel with the
    // same index.
    venue.scripts[2]->emit(ProviderEvent::transcript("bonjour", true, TranscriptPhase::Final));
    venue.run();
    EXPECT_EQ(venue.playbacks[0].receiver.size(), 0u);
    EXPECT_EQ(venue.playbacks[1].receiver.size(), 1u);
    auto caption = venue.captions[2].receiver.try_receive();
    ASSERT_TRUE(caption.has_value());
    EXPECT_EQ(caption->update.text, "bonjour");
    EXPECT_FALSE(caption->other_side);

    venue.stop.sender.send(true);
    venue.run();
    ASSERT_TRUE(venue.result.has_value());
    EXPECT_EQ(*venue.result, VenueEnd::Stopped);
    for (const auto& script : venue.scripts) EXPECT_EQ(script->mark_closing_calls, 1) << "closed once each";
}

TEST(VenueRunner, ASlowOutputFailsTheVenueAfter250MsOfBacklogWithoutStallingTheOthers) {
    VenueFixture venue(3);
    venue.scripts[1]->hold_start = true;  // output 2's drive never takes a chunk
    venue.start();
    // Output 2 holds 32 chunks in its input, one in its feed task's hand and 128 in its capture
    // channel; the other outputs keep up all the while.
    for (int i = 1; i <= 161; ++i) venue.feed(static_cast<std::int16_t>(i));
    // 32 + 1 + 128 = 161, so output 2 is now exactly full, but nothing has had to wait for it yet.
    EXPECT_FALSE(venue.result.has_value());
    EXPECT_EQ(audio_frames(*venue.scripts[0]), 161u);
    EXPECT_EQ(audio_frames(*venue.scripts[1]), 0u);
    EXPECT_EQ(audio_frames(*venue.scripts[2]), 161u);

    // The first chunk with no place in output 2. The clock stands still during feed(), so the wait
    // for room begins here at 0 ms.
    venue.feed(162);
    venue.advance(249ms);
    EXPECT_FALSE(venue.result.has_value()) << "waiting for room in output 2";
    EXPECT_EQ(audio_frames(*venue.scripts[0]), 162u) << "output 1 got the chunk before output 2 was tried";
    // 249 + 1 = 250 ms, which is the limit itself: the venue fails on reaching it, not only after
    // passing it.
    venue.advance(1ms);
    ASSERT_TRUE(venue.result.has_value());
    // The message counts outputs from one, so index 1 is reported as output 2.
    EXPECT_EQ(venue.error_text(), "会场第2路音频处理持续积压，请检查网络或扬声器后重试");
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(venue.scripts[i]->mark_closing_calls, 1) << "every output was ended before the runner returned";
    }
    // Output 2 was still inside its held start, so ending it has to cancel that start as well as
    // mark the session closing.
    EXPECT_EQ(venue.scripts[1]->starts_cancelled, 1);
}

TEST(VenueRunner, AFailingOutputEndsTheVenueAndTheOthersAreAbortedFirst) {
    VenueFixture venue(2, ProviderKind::OpenAiTranslate);
    venue.start();
    venue.scripts[0]->emit(ProviderEvent::error("quota exceeded"));
    venue.run();
    ASSERT_TRUE(venue.result.has_value());
    // The provider's own text is kept behind a prefix with the output's number, counted from one:
    // index 0 gives "venue output 1".
    EXPECT_EQ(venue.error_text(), "venue output 1: quota exceeded");
    EXPECT_EQ(venue.scripts[1]->mark_closing_calls, 1) << "output 2 was aborted and awaited";
    // The script has an event channel only once its session was started, so this is checked before
    // the channel is read.
    ASSERT_TRUE(venue.scripts[1]->events.has_value());
    EXPECT_TRUE(venue.scripts[1]->events->is_closed()) << "output 2's drive is gone";
}

TEST(VenueRunner, APanickingOutputTaskFailsTheVenue) {
    VenueFixture venue(2);
    // The hook runs inside the output's task when it sends, so a single chunk is enough to set off
    // the panic. The panic must become an error of the venue, with its message kept, and not
    // escape through poll().
    venue.scripts[1]->on_send = [](const AudioChunk&) { panic("writer state broken"); };
    venue.start();
    venue.feed(5);
    ASSERT_TRUE(venue.result.has_value());
    EXPECT_EQ(venue.error_text(), "venue output task failed: writer state broken");
}

// An output cancelled by the runtime used to end the run as if the stop had ended it.
TEST(VenueRunner, AnOutputCancelledByTheRuntimeEndsTheRunWithCodeZero) {
    VenueFixture venue(2);
    venue.scripts[1]->on_send = [](const AudioChunk&) {
        // This is the error Asio gives to a cancelled operation; throwing it from the send makes
        // the output's task end as if it had been cancelled from outside.
        throw boost::system::system_error(boost::asio::error::operation_aborted);
    };
    venue.start();
    venue.feed(5);
    ASSERT_TRUE(venue.result.has_value());
    ASSERT_TRUE(venue.result->has_value()) << venue.error_text();
    // A cancelled output counts as ended, not as failed, and the stop was not sent, so the result
    // is neither an error nor Stopped.
    EXPECT_EQ(**venue.result, VenueEnd::AllOutputsEnded);
    EXPECT_EQ(venue.scripts[0]->mark_closing_calls, 1) << "output 1 was aborted and awaited";
}

// The runner used to wait for the stop after every output had finished, so a venue whose input
// ended could never end by itself.
TEST(VenueRunner, AfterTheInputEndsEveryOutputFinishesAndTheRunEndsWithCodeZero) {
    VenueFixture venue(2);
    venue.start();
    // Sent without polling in between, unlike feed(), so all three chunks are still queued when
    // the sender is destroyed below. This shows that closing the input does not drop what is
    // already in it.
    for (std::int16_t v : {1, 2, 3}) ASSERT_TRUE(venue.input.sender.try_send(input_chunk(v)).has_value());
    { auto closing = std::move(venue.input.sender); }
    venue.run();
    for (const auto& script : venue.scripts) EXPECT_EQ(audio_frames(*script), 3u) << "the rest is still delivered";
    // The drives go on until their sessions end.
    venue.scripts[0]->emit(ProviderEvent::closed());
    venue.run();
    EXPECT_FALSE(venue.result.has_value()) << "output 2 still runs";
    venue.scripts[1]->emit(ProviderEvent::closed());
    venue.run();
    ASSERT_TRUE(venue.result.has_value());
    ASSERT_TRUE(venue.result->has_value()) << venue.error_text();
    EXPECT_EQ(**venue.result, VenueEnd::AllOutputsEnded);
    // The numeric values are checked as well as the names, so reordering the enum would fail here.
    EXPECT_EQ(static_cast<int>(**venue.result), 0);
    for (const auto& script : venue.scripts) EXPECT_EQ(script->mark_closing_calls, 1);
}

TEST(VenueRunner, AStopAfterSomeOutputsFinishedEndsWithCodeOne) {
    VenueFixture venue(2);
    venue.start();
    venue.scripts[0]->emit(ProviderEvent::closed());
    venue.run();
    // One finished output neither ends the venue nor counts as a failure while the other still
    // runs.
    EXPECT_FALSE(venue.result.has_value());
    venue.stop.sender.send(true);
    venue.run();
    ASSERT_TRUE(venue.result.has_value());
    EXPECT_EQ(*venue.result, VenueEnd::Stopped);
    EXPECT_EQ(static_cast<int>(VenueEnd::Stopped), 1);
}

// Calls run_venue_output directly, because run_venue refuses a blank target earlier with a
// different message. The output has its own check, and must close the session it owns even though
// it never started it.
TEST(VenueRunner, AnOutputWithoutATargetFailsAndClosesItsSessionOnce) {
    boost::asio::io_context ctx;
    auto script = std::make_shared<SessionScript>();
    VenueOutputSpec spec{.target_language = "  ",
                         .input_language = std::nullopt,
                         .mixed_zh_en = false,
                         .provider = ProviderKind::QwenLiveTranslate,
                         .session = std::make_unique<ScriptedSession>(script),
                         .playback = make_channel<PlaybackItem>(1).sender,
                         .caption_sink = std::nullopt};
    auto input = make_channel<VenueAudioChunk>(1);
    auto stop = make_watch(false);
    std::optional<Result<VenueOutputEnd, EngineError>> result;
    boost::asio::co_spawn(
        ctx, run_venue_output(std::move(spec), std::move(input.receiver), stop.receiver, 0, DriveOptions()),
        [&](const std::exception_ptr&, Result<VenueOutputEnd, EngineError> r) { result.emplace(std::move(r)); });
    // Returns as soon as the context has no work left; the limit only bounds a run that hangs, and
    // the assertion below then reports it.
    ctx.run_for(orvane::test::scaled(orvane::test::kJoinLimit));
    ASSERT_TRUE(result.has_value());
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error().display(), "venue target language is missing");
    EXPECT_EQ(script->mark_closing_calls, 1);
    EXPECT_EQ(script->starts, 0);
}

TEST(VenueInputGate, OpensWhenTheLastOutputIsReadyAndClosesWhenAnyRestarts) {
    using time_point = VenueInputGate::time_point;
    const time_point t1(1s), t2(2s), t3(3s), t4(4s);
    VenueInputGate gate(3);
    EXPECT_FALSE(gate.is_open_at(t4));
    // mark_ready returns how many outputs are ready, in whatever order they report: here 0, 2,
    // then 1.
    EXPECT_EQ(gate.mark_ready(0, t1), 1u);
    EXPECT_EQ(gate.mark_ready(2, t2), 2u);
    EXPECT_FALSE(gate.is_open_at(t3));
    EXPECT_EQ(gate.mark_ready(1, t3), 3u);
    // The gate opens at the instant the last output became ready, t3, with that instant included:
    // 1 ns earlier is still closed.
    EXPECT_FALSE(gate.is_open_at(t3 - 1ns));
    EXPECT_TRUE(gate.is_open_at(t3));
    // Output 1 was ready already, so the count stays at 3 and the opening time does not move to
    // t4.
    EXPECT_EQ(gate.mark_ready(1, t4), 3u);
    EXPECT_TRUE(gate.is_open_at(t3)) << "an open gate keeps its instant";

    // One output that is no longer ready closes the gate for the rest too, and the earlier opening
    // time is dropped, not kept for later.
    gate.mark_not_ready(2);
    EXPECT_FALSE(gate.is_open_at(t4));
    EXPECT_EQ(gate.mark_ready(2, t4), 3u);
    EXPECT_FALSE(gate.is_open_at(t3)) << "reopened at t4";
    EXPECT_TRUE(gate.is_open_at(t4));
}

TEST(VenueInputGate, ZeroOutputsIsAProgrammingError) {
    try {
        // The constructor has to throw; FAIL() is reached only if it returns.
        VenueInputGate gate(0);
        FAIL() << "no panic";
    } catch (const Panic& p) {
        EXPECT_EQ(p.message(), "venue input gate requires an output");
    }
}

TEST(VenueSessionConnector, MarksTheWrappedSessionClosingOncePerStart) {
    boost::asio::io_context ctx;
    auto script = std::make_shared<SessionScript>();
    {
        VenueSessionConnector connector(std::make_unique<ScriptedSession>(script));
        auto events = make_channel<ProviderEvent>(4);
        boost::asio::co_spawn(ctx, connector.start(StartRequest{}, events.sender), boost::asio::detached);
        ctx.run_for(orvane::test::scaled(orvane::test::kJoinLimit));
        connector.mark_closing();
        // The second call must not reach the wrapped session, so the count stays at 1.
        connector.mark_closing();
        EXPECT_EQ(script->mark_closing_calls, 1);

        // The first run may have used up the context's work, and without a restart the second
        // start would not run.
        ctx.restart();
        boost::asio::co_spawn(ctx, connector.start(StartRequest{}, events.sender), boost::asio::detached);
        ctx.run_for(orvane::test::scaled(orvane::test::kJoinLimit));
        connector.mark_closing();
        EXPECT_EQ(script->mark_closing_calls, 2) << "a new start is marked again";
    }
    // The connector's destructor has run by now. It marks the session only if that has not been
    // done since the last start, so the count stays at 2.
    EXPECT_EQ(script->mark_closing_calls, 2) << "released after closing: not marked again";

    { VenueSessionConnector unmarked(std::make_unique<ScriptedSession>(script)); }
    // This connector was neither started nor marked, yet its destructor still marks the session: 2
    // + 1 = 3.
    EXPECT_EQ(script->mark_closing_calls, 3) << "released without closing: marked once";
}

}  // namespace
}  // namespace orvane
