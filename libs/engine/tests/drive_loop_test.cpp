/*
 * Drives the loop that joins one audio direction to a translation session, along with its helpers,
 * against a scripted session. Captured chunks are cut into frames and sent; session events come
 * back as playback items, captions and usage; a stop leads through a wait for the service's finish
 * to a bill. The fixture holds the far ends of the channels, and time moves by advance(), so a
 * test can pin a deadline to the millisecond. A typical test prepares the script, starts the
 * drive, feeds it, and then reads the outcome and the bills. Whatever the start itself depends on,
 * such as a held start or a start error, must be set before the drive is started.
 */
#include "orvane/engine/drive_loop.hpp"

#include <random>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "drive_test_support.hpp"
#include "orvane/engine/service_stall.hpp"
#include "orvane/engine/stream_usage.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using testing::all_zero;
using testing::DriveFixture;
using testing::mono_chunk;
using testing::pcm_values;

// Builds a report marked as a running total, so a later one takes the place of an earlier one
// instead of adding to it: 10 input tokens followed by 30 are billed as 30, not 40.
UsageReport cumulative(double input, double output, std::string response_id) {
    UsageReport report;
    report.usage.input_tokens = input;
    report.usage.output_tokens = output;
    report.response_id = std::move(response_id);
    report.cumulative = true;
    return report;
}

// Writes each sample low byte first, the order copy_pcm16_samples() reads. The cast to unsigned
// comes before the shift so that the sign does not spread: -2 becomes 0xFFFE and gives the bytes
// FE, FF.
std::vector<std::uint8_t> le_bytes(std::initializer_list<std::int16_t> samples) {
    std::vector<std::uint8_t> bytes;
    for (const auto s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

// --- Small pieces ---------------------------------------------------------------------------

TEST(DriveHelpers, CopiesLittleEndianPairsAndIgnoresAnOddLastByte) {
    // Nine bytes make four pairs, and 0x42 is left without a partner. The pair 00 80 reads as
    // 0x8000, which is -32768 as a signed sample.
    const std::vector<std::uint8_t> bytes = {0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0xFF, 0xFF, 0x42};
    EXPECT_EQ(copy_pcm16_samples(bytes), (std::vector<std::int16_t>{1, 32767, -32768, -1}));
    EXPECT_TRUE(copy_pcm16_samples({}).empty());
}

TEST(DriveHelpers, KeepAlivePeriodAndFrameRateByService) {
    struct Case {
        ProviderKind kind;
        std::chrono::milliseconds period;
        std::uint32_t rate;
    };
    const Case cases[] = {
        {ProviderKind::DoubaoAst, 80ms, 16000},
        {ProviderKind::GeminiLiveTranslate, 100ms, 16000},
        {ProviderKind::OpenAiTranslate, 200ms, 24000},
        {ProviderKind::QwenLiveTranslate, 100ms, 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(provider_display_name(c.kind));
        EXPECT_EQ(keepalive_period(c.kind), c.period);
        EXPECT_EQ(provider_frame_rate(c.kind), c.rate);
    }
}

TEST(DriveHelpers, SendFrameWithoutSessionDropsTheFrame) {
    // A missing session counts as success, so a drive that runs without one goes on taking audio
    // instead of failing at its first frame.
    EXPECT_TRUE(send_frame(nullptr, ProviderKind::OpenAiTranslate, PcmFrame(9600, 1)).has_value());
}

TEST(DriveHelpers, SendFrameAnnouncesTheServiceRateAndReturnsTheSessionError) {
    auto script = std::make_shared<testing::SessionScript>();
    testing::ScriptedSession session(script);
    // Four bytes go in and four come out: send_frame() takes the rate from the service and does
    // not hold the length against that of a full frame.
    ASSERT_TRUE(send_frame(&session, ProviderKind::OpenAiTranslate, PcmFrame(4, 9)).has_value());
    ASSERT_EQ(script->sent.size(), 1u);
    EXPECT_EQ(script->sent[0].sample_rate, 24000u);
    EXPECT_EQ(script->sent[0].channels, 1u);
    EXPECT_EQ(script->sent[0].size_bytes(), 4u);

    script->send_error = EngineError::input("provider audio input backlog exceeded");
    const auto sent = send_frame(&session, ProviderKind::DoubaoAst, PcmFrame(4, 9));
    ASSERT_FALSE(sent.has_value());
    EXPECT_EQ(sent.error(), EngineError::input("provider audio input backlog exceeded"));
    // The scripted session records a chunk even when it answers with an error, so the refused
    // frame is found at index 1.
    EXPECT_EQ(script->sent[1].sample_rate, 16000u);
}

// --- Event screening ------------------------------------------------------------------------

TEST(EventScreen, AnswersEveryEventAsTheTableSays) {
    using Kind = ScreenAnswer::Kind;
    const auto gemini = ProviderKind::GeminiLiveTranslate;
    const auto openai = ProviderKind::OpenAiTranslate;
    struct Case {
        const char* name;
        ProviderKind kind;
        std::vector<ProviderEvent> before;  // screened first, answers ignored
        bool closed;
        ProviderEvent event;
        ScreenAnswer answer;
    };
    // On an error or a close, a drive that is already closing just ends. Otherwise Gemini has one
    // reconnect to spend, on an error or on a close that a goAway announced; once it is spent,
    // either one fails the drive. The row with the other notice shows that the text of a notice is
    // compared, not merely its kind.
    const std::vector<Case> cases = {
        {"usage continues", openai, {}, false, ProviderEvent::usage({}), {Kind::Continue, {}}},
        {"audio continues", openai, {}, false, ProviderEvent::audio({}), {Kind::Continue, {}}},
        {"transcript continues", openai, {}, false, ProviderEvent::transcript("a", true, TranscriptPhase::Final),
         {Kind::Continue, {}}},
        {"notice continues", gemini, {}, false, ProviderEvent::usage_unavailable("goAway"), {Kind::Continue, {}}},
        {"error while closing ends", gemini, {}, true, ProviderEvent::error("boom"), {Kind::End, {}}},
        {"first gemini error reconnects", gemini, {}, false, ProviderEvent::error("boom"), {Kind::Reconnect, {}}},
        {"second gemini error fails", gemini, {ProviderEvent::error("x")}, false, ProviderEvent::error("boom"),
         {Kind::Fail, "boom"}},
        {"openai error fails with its text", openai, {}, false, ProviderEvent::error("boom"), {Kind::Fail, "boom"}},
        // The relay would refuse a new connection as well: no reconnect, and the cause goes along.
        {"a spent balance fails gemini at once", gemini, {}, false, ProviderEvent::balance_spent("spent"),
         {Kind::Fail, "spent", false, true}},
        {"a spent balance fails openai", openai, {}, false, ProviderEvent::balance_spent("spent"),
         {Kind::Fail, "spent", false, true}},
        {"close while closing ends", gemini, {}, true, ProviderEvent::closed(), {Kind::End, {}}},
        {"gemini close after goAway reconnects", gemini, {ProviderEvent::usage_unavailable("goAway")}, false,
         ProviderEvent::closed(), {Kind::Reconnect, {}}},
        {"gemini close without goAway ends", gemini, {}, false, ProviderEvent::closed(), {Kind::End, {}}},
        {"other notices set nothing", gemini, {ProviderEvent::usage_unavailable("usage_unavailable")}, false,
         ProviderEvent::closed(), {Kind::End, {}}},
        {"gemini close after the reconnect fails", gemini, {ProviderEvent::error("x")}, false, ProviderEvent::closed(),
         {Kind::Fail, "gemini reconnect ended"}},
        {"openai close ends even after goAway", openai, {ProviderEvent::usage_unavailable("goAway")}, false,
         ProviderEvent::closed(), {Kind::End, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each row, because a screen remembers both a goAway and the spent
        // reconnect.
        EventScreen screen(c.kind);
        for (const auto& event : c.before) (void)screen.screen(event, false);
        EXPECT_EQ(screen.screen(c.event, c.closed), c.answer);
    }
}

TEST(EventScreen, AReconnectAfterAnErrorForgetsAnEarlierGoAway) {
    EventScreen screen(ProviderKind::GeminiLiveTranslate);
    (void)screen.screen(ProviderEvent::usage_unavailable("goAway"), false);
    EXPECT_TRUE(screen.go_away_seen());
    EXPECT_EQ(screen.screen(ProviderEvent::error("x"), false).kind, ScreenAnswer::Kind::Reconnect);
    // The goAway belonged to the connection being replaced, so its flag is cleared with the
    // reconnect. The mark that the reconnect is used stays, which is what limits a drive to one.
    EXPECT_FALSE(screen.go_away_seen());
    EXPECT_TRUE(screen.reconnect_used());
}

// --- Start phase ----------------------------------------------------------------------------

TEST(DriveLoop, StopBeforeTheSessionStartsNeverCallsStart) {
    DriveFixture drive;
    // Set before the drive runs at all, so its first look at the stop finds the request. There is
    // no session to mark closing and no usage to wait for, yet a bill is still due.
    drive.stop.sender.send(true);
    drive.start_translation();
    ASSERT_TRUE(drive.finished()) << "no final wait after a stop before the start";
    ASSERT_TRUE(drive.outcome().has_value());
    EXPECT_TRUE(drive.outcome()->is_closed());
    EXPECT_EQ(drive.script->starts, 0);
    EXPECT_EQ(drive.script->mark_closing_calls, 0);
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].connected_ms, 0u) << "never connected";
    EXPECT_EQ(bills[0].error, "session_interrupted");
}

TEST(DriveLoop, AStopDuringASlowStartWinsAndDropsTheStart) {
    DriveFixture drive;
    // Keeps the scripted start suspended, so the stop arrives while the drive is waiting for the
    // start and the stop together.
    drive.script->hold_start = true;
    drive.start_translation();
    ASSERT_EQ(drive.script->starts, 1);
    ASSERT_FALSE(drive.finished());
    drive.request_stop();
    ASSERT_TRUE(drive.finished());
    ASSERT_TRUE(drive.outcome().has_value());
    EXPECT_TRUE(drive.outcome()->is_closed());
    // The losing start is cancelled, not left to go on connecting after the drive has ended.
    EXPECT_EQ(drive.script->starts_cancelled, 1);
    EXPECT_EQ(drive.script->mark_closing_calls, 0) << "leaving the start phase by a stop marks nothing";
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].connected_ms, 0u);
    EXPECT_EQ(bills[0].error, "session_interrupted");
}

// The start used to be looked at before the stop, so a start that had ended always won.
TEST(DriveLoop, AStartThatHasEndedAndAPendingStopArePickedAtRandom) {
    // The seeds are fixed, so the picks repeat from run to run. Over 32 of them each side has to
    // win at least once; no particular share is asked for.
    constexpr std::uint64_t kSeeds = 32;
    std::uint64_t started = 0;
    for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        DriveFixture drive;
        drive.seed = seed;
        // The session reports its finish as soon as it is marked closing, so a drive that picked
        // the start also ends in this run and does not sit in the final wait.
        drive.script->finish_on_mark_closing = true;
        // A change of the stop watch that is not a stop request still ends the drive; the
        // scripted start ends at once, so both sides are ready at the first pick.
        drive.stop.sender.send(false);
        drive.start_translation();
        ASSERT_TRUE(drive.finished());
        ASSERT_TRUE(drive.outcome().has_value()) << drive.error_text();
        EXPECT_TRUE(drive.outcome()->is_closed());
        // The start is called whichever side wins, since the pick is between its result and the
        // stop. This count therefore cannot tell the two apart, and the closing mark has to.
        EXPECT_EQ(drive.script->starts, 1);
        // Picked the start: the main loop then takes the stop and marks the session closing.
        if (drive.script->mark_closing_calls == 1) ++started;
        EXPECT_EQ(drive.take_bills().size(), 1u);
    }
    EXPECT_GT(started, 0u) << "the start was never picked";
    EXPECT_LT(started, kSeeds) << "the stop was never picked";
}

TEST(DriveLoop, AFailedStartEndsTheDriveAndItsTextReachesTheBill) {
    DriveFixture drive;
    drive.script->start_errors.push_back(EngineError::provider("bad key=SECRET123 rejected"));
    drive.start_translation();
    ASSERT_TRUE(drive.finished());
    EXPECT_EQ(drive.error_text(), "bad key=SECRET123 rejected");
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    // The drive's own error keeps the text as the service gave it; the replacement happens on the
    // way to the bill, so a key quoted in a service's message does not end up there.
    EXPECT_EQ(bills[0].error, "bad key=<redacted> rejected");
}

TEST(DriveLoop, APanicInTheSessionStartEndsTheDriveInsteadOfWaitingForAStop) {
    DriveFixture drive;
    drive.script->panic_in_start = true;
    drive.start_translation();
    // A Panic is an exception and not an error result, so it leaves through the coroutine and the
    // fixture keeps it in escaped. The bill has to be made on that way out as well.
    ASSERT_TRUE(drive.escaped != nullptr) << "the panic ends the drive's task";
    EXPECT_THROW(std::rethrow_exception(drive.escaped), Panic);
    EXPECT_EQ(drive.take_bills().size(), 1u) << "still billed once";
}

TEST(DriveLoop, AudioCapturedDuringTheStartIsSentInOrderOnceStarted) {
    // The 2 is the room in the capture channel. With the start held, two chunks fit and the third
    // is refused, so this capacity bounds how much audio survives a slow start.
    DriveFixture drive(ProviderKind::QwenLiveTranslate, false, 2);
    drive.script->hold_start = true;
    drive.start_translation();
    // 1600 samples at 16 kHz are exactly one 3200-byte Qwen frame.
    ASSERT_TRUE(drive.capture.sender.try_send(mono_chunk(pcm_values(1600, 100), 16000)).has_value());
    ASSERT_TRUE(drive.capture.sender.try_send(mono_chunk(pcm_values(1600, 200), 16000)).has_value());
    EXPECT_EQ(drive.capture.sender.try_send(mono_chunk(pcm_values(1600, 300), 16000)).error().reason, TrySend::Full)
        << "what exceeds the capture channel meanwhile is lost";
    drive.run();
    EXPECT_TRUE(drive.script->sent.empty()) << "nothing is taken before the start completes";

    drive.script->release_start();
    drive.run();
    ASSERT_EQ(drive.script->sent.size(), 2u);
    EXPECT_EQ(drive.script->sent[0].size_bytes(), 3200u);
    EXPECT_EQ(drive.script->sent[0].sample_rate, 16000u);
    // The two chunks begin with different values, 100 and 200, so the first sample of each frame
    // is enough to show the order.
    EXPECT_EQ(copy_pcm16_samples(drive.script->sent[0].bytes()).front(), 100);
    EXPECT_EQ(copy_pcm16_samples(drive.script->sent[1].bytes()).front(), 200);
    ASSERT_EQ(drive.script->requests.size(), 1u);
    EXPECT_EQ(drive.script->requests[0], (StartRequest{"en", std::string("zh"), false}));
}

// --- Capture and keep-alive -------------------------------------------------------------------

TEST(DriveLoop, AStopSetWhileAChunksFramesAreSentDropsTheRest) {
    DriveFixture drive;
    drive.script->finish_on_mark_closing = true;
    drive.start_translation();
    // Runs inside the send of the first frame, so the stop is set between two frames of one chunk.
    // The 4800 samples below make three frames of 1600, and the drive has to look at the stop
    // again before it sends the second.
    drive.script->on_send = [&](const AudioChunk&) { drive.stop.sender.send(true); };
    ASSERT_TRUE(drive.capture.sender.try_send(mono_chunk(pcm_values(3 * 1600, 5), 16000)).has_value());
    drive.run();
    EXPECT_EQ(drive.script->sent.size(), 1u) << "three frames converted, one sent";
    ASSERT_TRUE(drive.finished());
    EXPECT_TRUE(drive.outcome().has_value());
}

TEST(DriveLoop, ATargetDisabledWhileAChunksFramesAreSentDropsTheRest) {
    DriveFixture drive;
    drive.start_translation();
    // The flag is shared with the chunk's sink, so clearing it also reaches a chunk that the drive
    // has already taken and is halfway through.
    auto live = std::make_shared<std::atomic<bool>>(true);
    drive.script->on_send = [&](const AudioChunk&) { live->store(false); };
    auto chunk = mono_chunk(pcm_values(3 * 1600, 5), 16000);
    chunk.sink.live = live;
    ASSERT_TRUE(drive.capture.sender.try_send(std::move(chunk)).has_value());
    drive.run();
    EXPECT_EQ(drive.script->sent.size(), 1u);

    // A chunk whose target is already disabled when the drive takes it sends nothing at all.
    auto late = mono_chunk(pcm_values(1600, 5), 16000);
    late.sink.live = live;
    ASSERT_TRUE(drive.capture.sender.try_send(std::move(late)).has_value());
    drive.run();
    EXPECT_EQ(drive.script->sent.size(), 1u);
    // Unlike a stop, a disabled target drops the audio meant for it and leaves the drive running.
    EXPECT_FALSE(drive.finished());
}

TEST(DriveLoop, WithoutInputEachServiceSendsOneSilenceFramePerPeriod) {
    struct Case {
        ProviderKind kind;
        std::chrono::milliseconds period;
        std::size_t frame_bytes;
        std::uint32_t rate;
    };
    // frame_bytes follows from the period and the rate at two bytes a sample: 80 ms at 16000 Hz
    // are 1280 samples, or 2560 bytes, and 200 ms at 24000 Hz are 4800 samples, or 9600 bytes.
    // Change the three columns together.
    const Case cases[] = {
        {ProviderKind::DoubaoAst, 80ms, 2560, 16000},
        {ProviderKind::GeminiLiveTranslate, 100ms, 3200, 16000},
        {ProviderKind::OpenAiTranslate, 200ms, 9600, 24000},
        {ProviderKind::QwenLiveTranslate, 100ms, 3200, 16000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(provider_display_name(c.kind));
        DriveFixture drive(c.kind);
        drive.start_translation();
        // One millisecond short of the period, then that last millisecond: the two steps pin the
        // tick to the exact period.
        drive.advance(c.period - 1ms);
        EXPECT_TRUE(drive.script->sent.empty()) << "the first tick comes one period after the start";
        drive.advance(1ms);
        ASSERT_EQ(drive.script->sent.size(), 1u);
        EXPECT_EQ(drive.script->sent[0].size_bytes(), c.frame_bytes);
        EXPECT_EQ(drive.script->sent[0].sample_rate, c.rate);
        EXPECT_TRUE(all_zero(drive.script->sent[0]));
        drive.advance(c.period);
        EXPECT_EQ(drive.script->sent.size(), 2u);
        drive.advance(c.period);
        EXPECT_EQ(drive.script->sent.size(), 3u);
    }
}

TEST(DriveLoop, MissedTicksAreSkippedNotMadeUp) {
    DriveFixture drive(ProviderKind::OpenAiTranslate);
    drive.start_translation();
    // Time jumps over five due ticks at once, and one frame comes out. The next tick keeps to the
    // original schedule, at 1200 ms; a schedule begun anew at the late tick would be due at 1250
    // ms and fail the last check.
    drive.advance(1050ms);  // ticks due at 200, 400, ..., 1000
    EXPECT_EQ(drive.script->sent.size(), 1u);
    drive.advance(149ms);  // 1199: the next point of the schedule is 1200
    EXPECT_EQ(drive.script->sent.size(), 1u);
    drive.advance(1ms);
    EXPECT_EQ(drive.script->sent.size(), 2u);
}

TEST(DriveLoop, InputSinceTheLastTickSuppressesTheNextSilenceFrame) {
    DriveFixture drive;
    drive.start_translation();
    // An empty chunk gives no frame, yet the drive notes that input came, so the tick at 100 ms
    // passes without silence. That note covers a single tick, and the one at 200 ms sends silence
    // again.
    ASSERT_TRUE(drive.capture.sender.try_send(mono_chunk({}, 16000)).has_value());
    drive.run();
    drive.advance(100ms);
    EXPECT_TRUE(drive.script->sent.empty()) << "an empty chunk still counts as input";
    drive.advance(100ms);
    EXPECT_EQ(drive.script->sent.size(), 1u);
}

TEST(DriveLoop, TheCaptureChannelClosingDoesNotEndTheLoop) {
    DriveFixture drive;
    drive.start_translation();
    { auto closing = std::move(drive.capture.sender); }
    // With no more audio to come, the drive still has events, ticks and the stop to serve, so the
    // end of this channel must not be taken for the end of the direction.
    drive.run();
    EXPECT_FALSE(drive.finished());
    drive.script->emit(ProviderEvent::transcript("hello", false, TranscriptPhase::Final));
    drive.advance(100ms);
    EXPECT_EQ(drive.captions.receiver.size(), 1u) << "events still flow";
    EXPECT_EQ(drive.script->sent.size(), 1u) << "ticks still come";
    // The script does not finish by itself here, so the stop puts the drive into its final wait
    // until the close is emitted by hand.
    drive.request_stop();
    EXPECT_FALSE(drive.finished()) << "now waiting for the closing";
    drive.script->emit(ProviderEvent::closed());
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_TRUE(drive.outcome().has_value());
}

TEST(DriveLoop, ASendErrorEndsTheDriveWithTheSessionsError) {
    DriveFixture drive;
    drive.start_translation();
    drive.script->send_error = EngineError::sample_rate(16000, 24000);
    // 3200 samples make two frames. The session refuses the first, and the second must not be
    // tried after it.
    ASSERT_TRUE(drive.capture.sender.try_send(mono_chunk(pcm_values(3200, 1), 16000)).has_value());
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_EQ(drive.error_text(), "sample rate 16000 != 24000");
    EXPECT_EQ(drive.script->sent.size(), 1u) << "the remaining frame of the chunk is dropped";
    EXPECT_EQ(drive.script->mark_closing_calls, 0);
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].error, "sample rate 16000 != 24000");
}

// A service sent speech that answers nothing for 5 s is told stalled once; its next event ends
// the stall; silence and keep-alive frames never make one.
TEST(DriveLoop, AServiceThatAnswersNothingAfterSpeechIsToldStalledUntilItsNextEvent) {
    DriveFixture drive;
    drive.start_translation();
    drive.advance(10s);
    EXPECT_TRUE(drive.stalls.empty()) << "keep-alive silence is no speech";

    // 48000 samples at 16 kHz are three seconds, more than the two that the stall watch asks for,
    // and loud enough to count as speech.
    ASSERT_TRUE(drive.capture.sender.try_send(mono_chunk(pcm_values(48000, 3000), 16000)).has_value());
    drive.run();
    // 4.9 s and then 5.1 s lie on either side of the five-second limit; the exact edge is checked
    // in the watch's own test below.
    drive.advance(4900ms);
    EXPECT_TRUE(drive.stalls.empty()) << "too early";
    drive.advance(200ms);
    EXPECT_EQ(drive.stalls, (std::vector<bool>{true}));
    drive.advance(3s);
    EXPECT_EQ(drive.stalls, (std::vector<bool>{true})) << "told once";

    drive.script->emit(ProviderEvent::transcript("late", false, TranscriptPhase::Final));
    drive.run();
    EXPECT_EQ(drive.stalls, (std::vector<bool>{true, false}));
    drive.advance(10s);
    // The transcript answered the speech sent so far, and the keep-alive silence after it counts
    // as none, so ten more seconds build up no second stall.
    EXPECT_EQ(drive.stalls, (std::vector<bool>{true, false})) << "answered speech is no stall";
}

// A drive that ends while its service is stalled tells the stall over, whichever way it ends, so
// a page that shows the stall never keeps it for a session that is gone.
TEST(DriveLoop, ADriveThatEndsWhileItsServiceIsStalledTellsTheStallOver) {
    struct Case {
        const char* name;
        // Ends the drive in one particular way, at a moment when the stall has been told and not
        // yet taken back.
        std::function<void(DriveFixture&)> end;
    };
    const std::vector<Case> cases = {
        {"stopped",
         [](DriveFixture& drive) {
             // Without this the stop would lead into the final wait, and the drive would still be
             // alive at the check.
             drive.script->finish_on_mark_closing = true;
             drive.request_stop();
         }},
        {"the connection closes", [](DriveFixture& drive) { drive.script->drop_events(); }},
        {"cancelled", [](DriveFixture& drive) { drive.cancel(); }},
        {"destroyed where it stands", [](DriveFixture& drive) { drive.ctx.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveFixture drive;
        drive.start_translation();
        ASSERT_TRUE(drive.capture.sender.try_send(mono_chunk(pcm_values(48000, 3000), 16000)).has_value());
        drive.run();
        drive.advance(5100ms);
        ASSERT_EQ(drive.stalls, (std::vector<bool>{true}));
        c.end(drive);
        // One of the endings destroys the context, and then there is nothing left to run. In that
        // case the notice has to come from the destruction of the suspended drive itself.
        if (drive.ctx) drive.run();
        EXPECT_EQ(drive.stalls, (std::vector<bool>{true, false}));
    }
    // A drive whose service never stalled tells nothing at its end.
    DriveFixture quiet;
    quiet.script->finish_on_mark_closing = true;
    quiet.start_translation();
    quiet.request_stop();
    ASSERT_TRUE(quiet.finished());
    EXPECT_TRUE(quiet.stalls.empty());
}

TEST(ServiceStallWatch, NeedsEnoughSpeechAndEnoughSilenceFromTheService) {
    using time_point = ServiceStallWatch::time_point;
    // Any fixed instant will do: the watch is told the time with each call and reads no clock, so
    // the table needs no waiting.
    const time_point t0{};
    // Fills 1600 samples with one constant value, low byte first. A constant signal has a level
    // equal to its own size, which lets the table aim right at the threshold.
    const auto frame = [](std::int16_t value) {
        std::vector<std::uint8_t> pcm(3200);  // 100 ms at 16 kHz
        for (std::size_t i = 0; i < pcm.size(); i += 2) {
            pcm[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF);
            pcm[i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
        }
        return pcm;
    };
    struct Case {
        const char* name;
        int frames;
        std::int16_t value;
        std::chrono::milliseconds later;
        bool stalled;
    };
    // At 100 ms a frame, 20 frames reach the two seconds and 19 stop at 1.9 s. -40 dBFS is a
    // hundredth of full scale, about 327.7 of 32768, so 328 just counts as speech while 300 does
    // not, however many frames of it are sent.
    const std::vector<Case> cases = {
        {"two seconds of speech, five seconds on", 20, 3000, 5000ms, true},
        {"two seconds of speech, not yet five seconds", 20, 3000, 4999ms, false},
        {"under two seconds of speech", 19, 3000, 60000ms, false},
        {"quiet input below -40 dBFS", 40, 300, 60000ms, false},
        {"speech right at -40 dBFS counts", 20, 328, 5000ms, true},
    };
    for (const Case& c : cases) {
        ServiceStallWatch watch;
        // The frames start at t0, 100 ms apart, so the twentieth goes out at 1900 ms. A stall at
        // t0 + 5000 ms, but not at 4999, means that the five seconds run from the first frame of
        // unanswered speech and not from the last.
        for (int i = 0; i < c.frames; ++i) watch.frame_sent(frame(c.value), 16000, t0 + i * 100ms);
        EXPECT_EQ(watch.stalled(t0 + c.later), c.stalled) << c.name;
        watch.event_received();
        // The event drops the speech counted so far, so the passing of time alone cannot bring the
        // stall back.
        EXPECT_FALSE(watch.stalled(t0 + c.later + 60s)) << c.name << ": an answer ends it";
    }
}

// --- Events -----------------------------------------------------------------------------------

TEST(DriveLoop, AudioBecomesPlaybackItemsAndTranscriptsCaptionItems) {
    // The true makes this the listen direction, which the caption items then carry as other_side.
    DriveFixture drive(ProviderKind::QwenLiveTranslate, true);
    drive.start_translation();
    // The samples must come out unchanged and with the rate that the service named, 24000, not the
    // 16000 used for captured audio.
    drive.script->emit(ProviderEvent::audio(AudioChunk::from_bytes(le_bytes({1, -2, 300}), 24000)));
    drive.script->emit(ProviderEvent::transcript("你好", true, TranscriptPhase::Interim));
    drive.script->emit(ProviderEvent::transcript("hi", false, TranscriptPhase::Final));
    drive.run();

    auto item = drive.playback.receiver.try_receive();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->sample_rate, 24000u);
    EXPECT_EQ(item->samples, (std::vector<std::int16_t>{1, -2, 300}));

    auto first = drive.captions.receiver.try_receive();
    auto second = drive.captions.receiver.try_receive();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(first->other_side) << "an I hear stream";
    EXPECT_EQ(first->update.text, "你好");
    EXPECT_EQ(first->update.side, CaptionSide::Translation);
    // The phase is translated on the way: Interim becomes Replacement while Final stays Final. The
    // bool of the transcript chooses the side, Translation for true and Original for false.
    EXPECT_EQ(first->update.phase, CaptionPhase::Replacement);
    EXPECT_EQ(second->update.side, CaptionSide::Original);
    EXPECT_EQ(second->update.phase, CaptionPhase::Final);
}

// Mended: a session whose event stream ends without a final event used to be able to leave the
// direction hanging; it now ends the direction with the interrupted-connection error.
TEST(DriveLoop, AnEventStreamThatEndsWithoutAFinalEventFailsTheDirection) {
    DriveFixture drive;
    drive.start_translation();
    drive.script->emit(ProviderEvent::transcript("partial", false, TranscriptPhase::Increment));
    // Lets go of the sender after the transcript is queued. A channel gives out what it holds
    // before it reports its end, so the caption is delivered first and the failure follows.
    drive.script->drop_events();
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_EQ(drive.error_text(), "翻译服务连接已中断");
    EXPECT_EQ(drive.captions.receiver.size(), 1u) << "events before the end are still delivered";
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].error, "翻译服务连接已中断");
    EXPECT_FALSE(bills[0].finalized);
}

TEST(DriveLoop, TheEventStreamEndingWhileAStopIsRequestedEndsNormally) {
    // Both the stop and the end of the event stream are ready at once; the pick between them
    // is random, and either way the drive ends without the interrupted-connection error.
    int ended_through_events = 0;
    for (std::uint64_t seed = 0; seed < 24; ++seed) {
        SCOPED_TRACE(seed);
        DriveFixture drive;
        drive.seed = seed;
        drive.start_translation();
        // Sent straight to the watch, because request_stop() would also run the drive. Nothing
        // runs between this line and the dropped events, so the drive meets both at the same pick.
        drive.stop.sender.send(true);
        drive.script->drop_events();
        drive.run();
        ASSERT_TRUE(drive.finished());
        EXPECT_TRUE(drive.outcome().has_value()) << drive.error_text();
        EXPECT_TRUE(drive.outcome()->is_closed());
        // The stop branch marks the session closing and the event branch does not, which is how
        // the two are told apart afterwards.
        if (drive.script->mark_closing_calls == 0) ++ended_through_events;
        const auto bills = drive.take_bills();
        ASSERT_EQ(bills.size(), 1u);
        // Both branches lead to the same bill: one finds the stream ended during its final wait,
        // the other sees that a stop was asked for and so does not report a broken connection.
        EXPECT_EQ(bills[0].error, "usage_stream_closed");
    }
    EXPECT_GT(ended_through_events, 0) << "the event branch was never picked";
    EXPECT_LT(ended_through_events, 24) << "the stop branch was never picked";
}

TEST(DriveLoop, AServiceErrorFailsAnOpenAiDriveWithItsText) {
    DriveFixture drive(ProviderKind::OpenAiTranslate);
    drive.start_translation();
    drive.script->emit(ProviderEvent::error("quota exceeded"));
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_EQ(drive.error_text(), "quota exceeded");
    // An error from the service does get the session marked closing, in contrast to a refused send
    // or a gone worker, where this count stays at 0. There is no second start, since the one
    // reconnect is for Gemini.
    EXPECT_EQ(drive.script->mark_closing_calls, 1);
    EXPECT_EQ(drive.script->starts, 1);
}

TEST(DriveLoop, AGeminiGoAwayThenCloseReconnectsOnceAndTheNextCloseFails) {
    DriveFixture drive(ProviderKind::GeminiLiveTranslate);
    drive.start_translation();
    // One second before the reconnect and one after it add up to the 2000 ms on the bill.
    drive.advance(1s);
    drive.script->emit(ProviderEvent::usage_unavailable("goAway"));
    drive.script->emit(ProviderEvent::closed());
    drive.run();
    EXPECT_FALSE(drive.finished());
    EXPECT_EQ(drive.script->starts, 2);
    EXPECT_EQ(drive.script->mark_closing_calls, 1) << "marked closing before the restart";
    ASSERT_EQ(drive.script->requests.size(), 2u);
    EXPECT_EQ(drive.script->requests[1], drive.script->requests[0]) << "the same start options";

    drive.script->emit(ProviderEvent::transcript("again", true, TranscriptPhase::Final));
    drive.run();
    EXPECT_EQ(drive.captions.receiver.size(), 1u) << "the new event channel is read";

    drive.advance(1s);
    // The same two events as before, but the reconnect is spent, so the goAway no longer helps and
    // the close fails the drive.
    drive.script->emit(ProviderEvent::usage_unavailable("goAway"));
    drive.script->emit(ProviderEvent::closed());
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_EQ(drive.error_text(), "gemini reconnect ended");
    EXPECT_EQ(drive.script->starts, 2);
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].connected_ms, 2000u) << "the reconnect does not stamp the connect instant again";
    EXPECT_EQ(bills[0].error, "gemini reconnect ended");
}

TEST(DriveLoop, AGeminiCloseWithoutGoAwaySimplyEndsTheDrive) {
    DriveFixture drive(ProviderKind::GeminiLiveTranslate);
    drive.start_translation();
    // Without a goAway before it, this close is the service's regular finish. It confirms the
    // usage by itself, so the bill is finalized without a stop or a final wait.
    drive.script->emit(ProviderEvent::closed());
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_TRUE(drive.outcome().has_value());
    EXPECT_EQ(drive.script->starts, 1);
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_TRUE(bills[0].finalized);
    EXPECT_EQ(bills[0].error, std::nullopt);
}

TEST(DriveLoop, AGeminiErrorReconnectsAndDropsEventsLeftOnTheOldChannel) {
    DriveFixture drive(ProviderKind::GeminiLiveTranslate);
    drive.start_translation();
    // Copies the sender of the first event channel, because the restart puts a new one into the
    // script. The copy then shows that the receiver of the old channel is gone, so a late event
    // cannot reach the new connection.
    auto old_events = *drive.script->events;  // the old session keeps talking after its error
    drive.script->emit(ProviderEvent::error("internal error"));
    drive.script->emit(ProviderEvent::transcript("stale", true, TranscriptPhase::Final));
    drive.run();
    EXPECT_FALSE(drive.finished());
    EXPECT_EQ(drive.script->starts, 2);
    EXPECT_EQ(drive.captions.receiver.size(), 0u) << "queued events of the old channel are dropped";
    EXPECT_EQ(old_events.try_send(ProviderEvent::closed()).error().reason, TrySend::Closed);
}

TEST(DriveLoop, AFailedReconnectEndsTheDriveWithItsError) {
    DriveFixture drive(ProviderKind::GeminiLiveTranslate);
    drive.start_translation();
    // Added after the first start has succeeded, so it meets the start of the reconnect. Its text
    // becomes the drive's error in place of the one that caused the reconnect.
    drive.script->start_errors.push_back(EngineError::input("connect timed out"));
    drive.script->emit(ProviderEvent::error("internal error"));
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_EQ(drive.error_text(), "connect timed out");
}

TEST(DriveLoop, AGoneWorkerFailsTheDrive) {
    struct Case {
        const char* name;
        bool drop_playback;
        ProviderEvent event;
        const char* error;
    };
    const Case cases[] = {
        {"playback", true, ProviderEvent::audio(AudioChunk::from_bytes(le_bytes({1}), 24000)),
         "playback worker closed"},
        {"captions", false, ProviderEvent::transcript("x", false, TranscriptPhase::Final), "caption worker closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriveFixture drive;
        drive.start_translation();
        // The receiver moves into a local that dies at the end of the branch, which closes that
        // one channel and leaves the other whole.
        if (c.drop_playback) {
            auto gone = std::move(drive.playback.receiver);
        } else {
            auto gone = std::move(drive.captions.receiver);
        }
        drive.script->emit(c.event);
        drive.run();
        ASSERT_TRUE(drive.finished());
        EXPECT_EQ(drive.error_text(), c.error);
        EXPECT_EQ(drive.script->mark_closing_calls, 0);
    }
}

// Wraps send_playback() so that co_spawn can run it and the result outlives the coroutine. stop,
// rng and out point at locals of the test, which must stay alive until the context has finished
// with it. out stays empty as long as the send is still waiting, and the tests read that as
// "suspended".
boost::asio::awaitable<void> send_one_playback_item(ChannelSender<PlaybackItem> sender, WatchReceiver<bool>* stop,
                                                    std::mt19937_64* rng, std::optional<Result<bool, EngineError>>* out) {
    // A named item: g++ 12 mishandles braced temporaries inside a co_await expression.
    PlaybackItem item{24000, {1, 2}};
    out->emplace(co_await send_playback(std::move(item), std::move(sender), *stop, *rng));
}

// The send used to be looked at before the stop, so a worker with room always won.
TEST(SendPlayback, RoomForTheItemAndAPendingStopArePickedAtRandom) {
    constexpr std::uint64_t kSeeds = 32;
    std::uint64_t sent = 0;
    for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
        SCOPED_TRACE(seed);
        boost::asio::io_context ctx;
        // Room for four and one item to send, so the send could go through at once. With the stop
        // set as well, both sides are ready and the seed decides.
        auto playback = make_channel<PlaybackItem>(4);
        auto stop = make_watch(false);
        WatchReceiver<bool> receiver = stop.receiver;
        // Sent after the receiver was taken, so the change is still new to it when the coroutine
        // first looks.
        stop.sender.send(true);
        std::mt19937_64 rng(seed);
        std::optional<Result<bool, EngineError>> outcome;
        boost::asio::co_spawn(ctx, send_one_playback_item(playback.sender, &receiver, &rng, &outcome),
                              boost::asio::detached);
        // The run is bounded, so a send that hangs shows up as an empty outcome at the next check
        // instead of blocking the test.
        ctx.run_for(orvane::test::scaled(orvane::test::kJoinLimit));
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->has_value()) << outcome->error().display();
        const bool queued = playback.receiver.try_receive().has_value();
        // Three layers are read here: the optional says that the coroutine ended, the Result that
        // it met no error, and the bool whether the item went in.
        EXPECT_EQ(**outcome, queued) << "true exactly when the item was queued";
        if (queued) ++sent;
    }
    EXPECT_GT(sent, 0u) << "the send was never picked";
    EXPECT_LT(sent, kSeeds) << "the stop was never picked";
}

TEST(SendPlayback, AFullWorkerLosesToAPendingStopAndAClosedOneIsAnError) {
    boost::asio::io_context ctx;
    auto playback = make_channel<PlaybackItem>(1);
    // Takes the only place in the channel, so the send that follows has to wait.
    ASSERT_TRUE(playback.sender.try_send(PlaybackItem{24000, {0}}).has_value());
    auto stop = make_watch(false);
    WatchReceiver<bool> receiver = stop.receiver;
    std::mt19937_64 rng(1);
    std::optional<Result<bool, EngineError>> outcome;
    boost::asio::co_spawn(ctx, send_one_playback_item(playback.sender, &receiver, &rng, &outcome),
                          boost::asio::detached);
    // poll() runs what is ready and does not wait. Once it finds nothing more to do, the send is
    // known to be suspended for want of room.
    while (ctx.poll() > 0) {
    }
    EXPECT_FALSE(outcome.has_value()) << "waits for room";
    stop.sender.send(true);
    // A context that has run out of work is stopped, and run_for() would then return at once
    // without running anything, so it has to be restarted first.
    ctx.restart();
    ctx.run_for(orvane::test::scaled(orvane::test::kJoinLimit));
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->has_value());
    EXPECT_FALSE(**outcome) << "stopped";
    EXPECT_EQ(playback.receiver.size(), 1u) << "the losing send queued nothing";
    ASSERT_TRUE(playback.receiver.try_receive().has_value());

    auto closed = make_channel<PlaybackItem>(1);
    // A separate watch with no stop pending, so that the closed channel alone decides the result.
    auto quiet = make_watch(false);
    WatchReceiver<bool> quiet_receiver = quiet.receiver;
    {
        auto dropped = std::move(closed.receiver);  // the worker is gone
    }
    std::optional<Result<bool, EngineError>> refused;
    boost::asio::co_spawn(ctx, send_one_playback_item(closed.sender, &quiet_receiver, &rng, &refused),
                          boost::asio::detached);
    ctx.restart();
    ctx.run_for(orvane::test::scaled(orvane::test::kJoinLimit));
    ASSERT_TRUE(refused.has_value());
    ASSERT_FALSE(refused->has_value());
    EXPECT_EQ(refused->error().display(), "playback worker closed");
}

TEST(DriveLoop, AStuckWorkerNeverBlocksAStop) {
    for (const bool playback : {true, false}) {
        SCOPED_TRACE(playback ? "playback" : "captions");
        DriveFixture drive;
        // Both channels are replaced by ones with room for a single item. The new senders must go
        // into inputs before the start; otherwise the drive would still be sending to the channels
        // the fixture made first.
        drive.playback = make_channel<PlaybackItem>(1);
        drive.captions = make_channel<CaptionItem>(1);
        drive.inputs->playback = drive.playback.sender;
        drive.inputs->captions = drive.captions.sender;
        drive.start_translation();
        // Two events against room for one: the first fills the channel, and the second leaves the
        // drive waiting inside its send. That inner wait has to hear the stop too, not just the
        // main loop.
        for (int i = 0; i < 2; ++i) {
            drive.script->emit(playback ? ProviderEvent::audio(AudioChunk::from_bytes(le_bytes({1}), 24000))
                                        : ProviderEvent::transcript("x", false, TranscriptPhase::Final));
        }
        drive.run();
        EXPECT_FALSE(drive.finished()) << "waiting for room";
        drive.script->finish_on_mark_closing = true;
        drive.request_stop();
        ASSERT_TRUE(drive.finished());
        EXPECT_TRUE(drive.outcome().has_value());
        EXPECT_TRUE(drive.outcome()->is_closed());
        EXPECT_EQ(drive.script->mark_closing_calls, 1);
    }
}

// --- The end and the bill -----------------------------------------------------------------------

TEST(DriveLoop, AClosingWithinTheWaitFinalizesTheBill) {
    DriveFixture drive;
    drive.start_translation();
    drive.script->emit(ProviderEvent::usage(cumulative(10, 2, "r1")));
    drive.advance(30s);
    drive.request_stop();
    EXPECT_EQ(drive.script->mark_closing_calls, 1);
    // Four of the five seconds of the final wait pass without an event, and a finish that comes
    // then still counts.
    drive.advance(4s);
    EXPECT_FALSE(drive.finished());
    drive.script->emit(ProviderEvent::audio(AudioChunk::from_bytes(le_bytes({7}), 24000)));
    // Usage goes on counting during the final wait, while audio is thrown away: this total of 30
    // replaces the 10 reported before the stop.
    drive.script->emit(ProviderEvent::usage(cumulative(30, 9, "r2")));
    drive.script->emit(ProviderEvent::closed());
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_TRUE(drive.outcome().has_value());
    EXPECT_EQ(drive.playback.receiver.size(), 0u) << "audio during the final wait is not played";
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_TRUE(bills[0].finalized);
    EXPECT_EQ(bills[0].error, std::nullopt);
    ASSERT_TRUE(bills[0].tokens.has_value());
    EXPECT_EQ(bills[0].tokens->input_tokens, 30.0);
    EXPECT_EQ(bills[0].connected_ms, 30000u) << "the clock stops before the wait";
    // Both instants agree with the connected time, so the end is stamped when the stop comes and
    // not four seconds later when the finish arrives.
    EXPECT_EQ(bills[0].ended_at_ms - bills[0].started_at_ms, 30000u);
    EXPECT_EQ(bills[0].model, "qwen3.8-livetranslate-flash-realtime");
    EXPECT_EQ(bills[0].direction, "speak");
    EXPECT_EQ(bills[0].id, "stream-1");
}

TEST(DriveLoop, SilenceForFiveSecondsRecordsTheConfirmationTimeout) {
    DriveFixture drive;
    drive.start_translation();
    drive.request_stop();
    // 4999 ms and then one more pin the wait to exactly five seconds from the stop.
    drive.advance(4999ms);
    EXPECT_FALSE(drive.finished());
    drive.advance(1ms);
    ASSERT_TRUE(drive.finished());
    EXPECT_TRUE(drive.outcome().has_value()) << "the drive still succeeds";
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    // The missing confirmation is noted on the bill and leaves it unfinalized, but it does not
    // turn a requested stop into a failed drive.
    EXPECT_EQ(bills[0].error, "usage_confirmation_timeout");
    EXPECT_FALSE(bills[0].finalized);
}

TEST(DriveLoop, TheEventStreamEndingDuringTheWaitRecordsUsageStreamClosed) {
    DriveFixture drive;
    drive.start_translation();
    drive.request_stop();
    // With the sender gone no finish can come any more, so the drive ends in a run in which no
    // time passes, instead of sitting out the five seconds.
    drive.script->drop_events();
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_TRUE(drive.outcome().has_value());
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].error, "usage_stream_closed");
}

// The session still holds its sender of the event channel in every case, so only an event can
// end the drive before the five seconds pass: the connection's end without the service's finish
// (Ended) ends it at once, but only the service's finish (Closed) confirms the usage.
TEST(DriveLoop, OnlyTheServicesFinishConfirmsTheUsageAndAnEndedConnectionEndsTheDriveAtOnce) {
    struct Case {
        const char* name;
        // Decides whether the events meet the final wait or the running loop. An ended connection
        // fails the drive in the running loop and just leaves the usage unconfirmed in the wait.
        bool stop_first;
        std::vector<ProviderEvent> events;
        std::optional<std::string> drive_error;
        bool finalized;
        std::optional<std::string> bill_error;
        // Empty means that the bill must carry no token counts at all, which is not the same as
        // zero tokens.
        std::optional<double> input_tokens;
    };
    // Reported usage and its confirmation are separate: in the third row the 30 input tokens are
    // on the bill although finalized is false, and in the first the bill is finalized with no
    // tokens on it.
    const std::vector<Case> cases = {
        {"finish after the stop", true, {ProviderEvent::closed()}, std::nullopt, true, std::nullopt, std::nullopt},
        {"connection ended after the stop", true, {ProviderEvent::ended()}, std::nullopt, false,
         "usage_stream_closed", std::nullopt},
        {"usage, then the connection ended after the stop", true,
         {ProviderEvent::usage(cumulative(30, 9, "r1")), ProviderEvent::ended()}, std::nullopt, false,
         "usage_stream_closed", 30.0},
        {"usage, then the finish after the stop", true,
         {ProviderEvent::usage(cumulative(30, 9, "r1")), ProviderEvent::closed()}, std::nullopt, true, std::nullopt,
         30.0},
        {"connection ended while running", false, {ProviderEvent::ended()}, "翻译服务连接已中断", false,
         "翻译服务连接已中断", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveFixture drive;
        drive.start_translation();
        // request_stop() also runs the drive, so it already stands in its final wait when the
        // events are emitted.
        if (c.stop_first) drive.request_stop();
        for (const ProviderEvent& event : c.events) drive.script->emit(event);
        drive.run();
        ASSERT_TRUE(drive.finished()) << "no wait for the deadline";
        if (c.drive_error) {
            EXPECT_EQ(drive.error_text(), *c.drive_error);
        } else {
            EXPECT_TRUE(drive.outcome().has_value()) << drive.error_text();
        }
        const auto bills = drive.take_bills();
        ASSERT_EQ(bills.size(), 1u);
        EXPECT_EQ(bills[0].finalized, c.finalized);
        EXPECT_EQ(bills[0].error, c.bill_error);
        if (c.input_tokens) {
            ASSERT_TRUE(bills[0].tokens.has_value());
            EXPECT_EQ(bills[0].tokens->input_tokens, c.input_tokens);
        } else {
            EXPECT_FALSE(bills[0].tokens.has_value());
        }
    }
}

TEST(DriveLoop, AnErrorDuringTheWaitEndsItWithTheRedactedText) {
    DriveFixture drive;
    drive.start_translation();
    drive.request_stop();
    // Arrives after the stop, so it ends the wait at once and is kept on the bill, with the part
    // after "Bearer" replaced. The drive itself still succeeds.
    drive.script->emit(ProviderEvent::error("Authorization: Bearer abc.def went stale"));
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_TRUE(drive.outcome().has_value());
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].error, "Authorization: Bearer <redacted> went stale");
}

TEST(DriveLoop, AnIHearStreamIsBilledAsListen) {
    DriveFixture drive(ProviderKind::DoubaoAst, true);
    // The argument becomes the id of the bill; a start without one is billed as "stream-1".
    drive.start_translation("listen-1");
    drive.script->emit(ProviderEvent::closed());
    drive.run();
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].direction, "listen");
    EXPECT_EQ(bills[0].model, "Doubao AST 2.0");
    EXPECT_EQ(bills[0].id, "listen-1");
}

// Mended: a bill is emitted exactly once, also when the direction is dropped mid-start.
TEST(DriveLoop, ADriveDroppedMidStartEmitsExactlyOneBill) {
    DriveFixture drive;
    drive.script->hold_start = true;
    drive.start_translation();
    ASSERT_EQ(drive.script->starts, 1);
    // Destroying the context destroys the suspended coroutine, and no statement after its
    // suspension point runs. The bill therefore has to come from a destructor inside the frame,
    // not from code at the end of the drive.
    drive.ctx.reset();  // the runtime goes away with the drive suspended in its start
    const auto bills = drive.take_bills();
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].error, "session_interrupted");
    EXPECT_EQ(bills[0].connected_ms, 0u);
}

TEST(DriveLoop, ACancelledDriveEmitsExactlyOneBillWithoutAnErrorOfItsOwn) {
    for (const bool mid_start : {true, false}) {
        SCOPED_TRACE(mid_start ? "mid-start" : "running");
        DriveFixture drive;
        // With the start held, the cancel meets the start phase; otherwise it meets the running
        // loop. Both must lead to the same bill.
        drive.script->hold_start = mid_start;
        drive.start_translation();
        drive.cancel();
        const auto bills = drive.take_bills();
        ASSERT_EQ(bills.size(), 1u);
        EXPECT_EQ(bills[0].error, "session_interrupted");
        // The bill was already handed over above, so an empty list after this shows that
        // destroying what is left of the drive adds no other.
        drive.ctx.reset();
        EXPECT_TRUE(drive.take_bills().empty()) << "no second bill when the frame goes";
    }
}

TEST(DriveLoop, TheVenueFormKeepsNoUsageAndSkipsTheFinalWait) {
    DriveFixture drive;
    // This form of the drive makes no bill: the usage report below leaves no trace, and a stop
    // ends the drive at once because there is no confirmation to wait for.
    drive.start_output();
    drive.script->emit(ProviderEvent::usage(cumulative(1, 1, "r")));
    drive.request_stop();
    ASSERT_TRUE(drive.finished()) << "no wait for the closing";
    EXPECT_TRUE(drive.outcome().has_value());
    EXPECT_TRUE(drive.take_bills().empty());
}

TEST(DriveLoop, WithoutASessionFramesAreDroppedAndThePlaceholderIsTheEventSource) {
    DriveFixture drive;
    // Without a session there is no event stream of its own, so the loop reads the placeholder
    // channel, which stays open and silent as long as a sender of it lives.
    drive.inputs->session.reset();
    // A channel ends when its last sender goes, so this copy and the fixture's own are both
    // dropped below before the drive can see the end.
    auto placeholder_sender = drive.placeholder.sender;
    drive.start_output();
    ASSERT_TRUE(drive.capture.sender.try_send(mono_chunk(pcm_values(1600, 3), 16000)).has_value());
    // Long enough for the captured chunk and at least one keep-alive tick, so both kinds of frame
    // are dropped here without an error.
    drive.advance(500ms);
    EXPECT_FALSE(drive.finished());
    { auto gone = std::move(placeholder_sender); }
    { auto gone = std::move(drive.placeholder.sender); }
    drive.run();
    ASSERT_TRUE(drive.finished());
    EXPECT_EQ(drive.error_text(), "翻译服务连接已中断");
}

}  // namespace
}  // namespace orvane
