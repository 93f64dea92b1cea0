/*
 * Runs the venue controller against in-memory devices, scripted provider sessions and a clock the
 * tests move by hand, to pin the order of a session's steps and how each failure shows in its
 * state. A test sets its hooks and scripts first, sends a request built by VenueWorld, then waits
 * on the state, the log or the stream counts. Sessions work beside the test, so results are waited
 * for, and latches or held scripts freeze a step where the order matters. Time limits are crossed
 * by moving the clock, not by sleeping.
 */
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "venue/controller.hpp"
#include "venue/session_driver.hpp"
#include "venue_test_support.hpp"

namespace orvane::venue {
namespace {

using namespace std::chrono_literals;
using testing::Latch;
using testing::RemoteScript;
using testing::VenueWorld;

std::size_t position_of(const std::string& text, const std::string& needle) {
    const auto at = text.find(needle);
    return at == std::string::npos ? std::string::npos : at;
}

// Output 2 is held back so the state between the first ready output and the last can be looked at:
// still Connecting, started_at already set, no stream open.
TEST(VenueSession, OutputsConnectBeforeAnyStreamOpensAndThePhaseFollows) {
    test::StderrCapture err;
    VenueWorld world;
    world.start_controller();
    std::vector<std::shared_ptr<RemoteScript>> scripts;
    auto request = world.request(2, scripts);
    // Set before the request is sent; later, output 2 might already have connected.
    scripts[1]->hold = true;
    auto generation = world.venue->send_command(std::move(request));
    ASSERT_TRUE(generation) << generation.error();
    EXPECT_EQ(world.state().phase, VenuePhase::Connecting);

    ASSERT_TRUE(err.wait_for("ORVANE_VENUE output=1 ready_outputs=1 total_outputs=2 setup_ms="));
    const VenueState first = world.state();
    EXPECT_EQ(first.phase, VenuePhase::Connecting);
    ASSERT_TRUE(first.started_at.has_value()) << "set by the first ready output";
    // streams() lists every stream opened so far, closed ones too, so zero means that none was
    // opened even for a moment.
    EXPECT_EQ(world.audio->streams().size(), 0u) << "no device is opened while an output is not ready";
    EXPECT_EQ(scripts[0]->frames, 0);

    // Output 2 takes its setup start as its connection begins: the clock moves once it waits.
    ASSERT_TRUE(test::wait_until([&] { return scripts[1]->starts.load() == 1; }));
    // Output 1 was ready before the clock moved and logs setup_ms=0. Output 2 began at the same
    // clock time and becomes ready after this step, so it logs 500.
    world.clock->advance(500ms);
    scripts[1]->release();
    ASSERT_TRUE(err.wait_for("ORVANE_VENUE capture_started=true outputs=2"));
    ASSERT_TRUE(world.wait_phase(VenuePhase::Running));
    const VenueState running = world.state();
    EXPECT_EQ(running.started_at, first.started_at) << "started_at is set once";
    EXPECT_EQ(running.outputs_label, "Speaker 1 · Speaker 2");
    const std::string log = err.text();
    const auto line1 = position_of(log, "ORVANE_VENUE output=1 ready_outputs=1 total_outputs=2 setup_ms=0");
    const auto line2 = position_of(log, "ORVANE_VENUE output=2 ready_outputs=2 total_outputs=2 setup_ms=500");
    const auto line3 = position_of(log, "ORVANE_VENUE capture_started=true outputs=2");
    // npos is the largest size_t, so without these two checks a missing second line would still
    // pass line1 < line2. The third line was already waited for above.
    ASSERT_NE(line1, std::string::npos) << log;
    ASSERT_NE(line2, std::string::npos) << log;
    EXPECT_LT(line1, line2);
    EXPECT_LT(line2, line3);
    EXPECT_EQ(world.audio->streams().size(), 3u) << "capture and two speakers";

    world.venue->stop_session(VenuePhase::Stopped);
    world.venue->send_stop();
    // live_streams() counts the streams still open, unlike streams(), which keeps closed ones.
    ASSERT_TRUE(test::wait_until([&] { return world.audio->live_streams() == 0; }));
    EXPECT_EQ(world.state().phase, VenuePhase::Stopped);
    EXPECT_EQ(world.state().notice, "");
}

TEST(VenueSession, AStopWhileTheThirdOfFourSpeakersOpensLeavesNoStreamAndNoNotice) {
    VenueWorld world;
    // `entered` tells the test that the third speaker is being opened, and `release` holds the
    // opener there. Together they place the stop exactly inside that step instead of leaving it to
    // timing.
    Latch entered, release;
    world.before_playback_open = [&](const std::string& id) {
        // The other speakers pass straight through, so speakers 1 and 2 are already open when the
        // opener blocks.
        if (id != "spk3") return;
        entered.open();
        release.wait();
    };
    world.start_controller();
    std::vector<std::shared_ptr<RemoteScript>> scripts;
    ASSERT_TRUE(world.venue->send_command(world.request(4, scripts)));
    entered.wait();
    world.venue->stop_session(VenuePhase::Stopped);
    world.venue->send_stop();
    // Let go only after the stop, so the open of spk3 completes for a session that has already
    // ended and its stream has to be closed again.
    release.open();
    ASSERT_TRUE(test::wait_until([&] {
        // Four streams were opened in all, the capture and three speakers, and none is live. All
        // four provider sessions must have been closed too, including the one whose speaker was
        // never opened.
        return world.audio->live_streams() == 0 && world.audio->streams().size() == 4u &&
               std::all_of(scripts.begin(), scripts.end(), [](const auto& s) { return s->closing > 0; });
    })) << "capture and speakers 1-3 were opened and closed again";
    EXPECT_EQ(world.stream_on("spk4"), nullptr) << "the fourth speaker is never opened";
    EXPECT_EQ(world.state().phase, VenuePhase::Stopped);
    EXPECT_EQ(world.state().notice, "") << "\"session superseded\" never reaches the state";
}

// Only one speaker reports a device change, yet the whole session ends, with the notice naming the
// output by its number.
TEST(VenueSession, AnUnpluggedSpeakerFailsTheSessionWithinOneHealthTick) {
    VenueWorld world;
    world.start_controller();
    std::vector<std::shared_ptr<RemoteScript>> scripts;
    ASSERT_TRUE(world.venue->send_command(world.request(3, scripts)));
    ASSERT_TRUE(world.wait_phase(VenuePhase::Running));
    // Taken while the session runs, since the test needs the open stream itself to raise the
    // device change on it.
    auto speaker2 = world.stream_on("spk2");
    ASSERT_NE(speaker2, nullptr);
    speaker2->change_device();
    // The clock moves in 100 ms steps until the failure shows, so the test does not depend on
    // where in its interval the health check stands.
    ASSERT_TRUE(world.advance_until([&] { return world.state().phase == VenuePhase::Failed; }, 100ms));
    EXPECT_EQ(world.state().notice, "venue speaker 2 interrupted");
    EXPECT_EQ(world.state().failure_cause, ui::SessionFailureCause::DeviceLost);
    EXPECT_EQ(world.audio->live_streams(), 0);
    // The list of the additional outputs' playback is behind a lock because the session works on
    // it too. After the failure it must be empty, so nothing can still be queued for a speaker
    // that is gone.
    const auto extra = world.venue->shared().extra_playback->lock();
    ASSERT_TRUE(extra);
    EXPECT_TRUE((*extra)->empty());
}

TEST(VenueSession, ANaturalEndDrainsAndStops) {
    VenueWorld world;
    world.audio->set_stream_latency(4800);
    world.start_controller();
    std::vector<std::shared_ptr<RemoteScript>> scripts;
    ASSERT_TRUE(world.venue->send_command(world.request(2, scripts)));
    ASSERT_TRUE(world.wait_phase(VenuePhase::Running));
    // Both outputs report their end; the test covers the case where no output is left to bring
    // more speech.
    for (const auto& script : scripts) ASSERT_TRUE(script->emit(ProviderEvent::closed()));
    ASSERT_TRUE(world.wait_phase(VenuePhase::Draining));
    // Still the capture and two speakers: entering Draining closes no stream, and all three go
    // only once the session has stopped.
    EXPECT_EQ(world.audio->live_streams(), 3) << "the speakers play out the tail";
    ASSERT_TRUE(world.advance_until([&] { return world.state().phase == VenuePhase::Stopped; }, 20ms));
    EXPECT_EQ(world.state().notice, "");
    EXPECT_EQ(world.audio->live_streams(), 0);
}

TEST(VenueSession, ADrainThatNeverEmptiesFailsAfter125Seconds) {
    VenueWorld world;
    world.start_controller();
    std::vector<std::shared_ptr<RemoteScript>> scripts;
    ASSERT_TRUE(world.venue->send_command(world.request(1, scripts)));
    ASSERT_TRUE(world.wait_phase(VenuePhase::Running));
    // Nothing renders the in-memory speaker, so this never plays.
    const std::vector<float> speech(4800, 0.25f);
    // Pushed straight into the main output's playback, past the provider, so the queue is sure to
    // hold speech when the drain begins.
    ASSERT_EQ(world.venue->shared().playback->push(speech), 0u);
    ASSERT_TRUE(scripts[0]->emit(ProviderEvent::closed()));
    ASSERT_TRUE(world.wait_phase(VenuePhase::Draining));
    // One jump takes the clock close to the bound and the 100 ms steps below carry it across,
    // which keeps the number of steps small.
    world.clock->advance(124s);
    ASSERT_TRUE(world.advance_until([&] { return world.state().phase == VenuePhase::Failed; }, 100ms));
    EXPECT_EQ(world.state().notice, "venue speakers did not drain translated speech");
    EXPECT_EQ(world.state().failure_cause, ui::SessionFailureCause::DeviceLost);
    // No sample was ever rendered, so the queue can only be empty because the failing session
    // threw the speech away.
    EXPECT_TRUE(world.venue->shared().playback->is_drained()) << "the queue was cleared";
    EXPECT_EQ(world.audio->live_streams(), 0);
}

// The opener, seeing the outputs gone, used to end the session as stopped before the engine's
// error arrived, so a failed output looked like a clean stop.
TEST(VenueSession, AnEngineErrorCarryingAPersonalKeyIsRedacted) {
    VenueWorld world;
    world.start_controller();
    std::vector<std::shared_ptr<RemoteScript>> scripts;
    auto request = world.request(1, scripts, {"", "sk-venue-secret"});
    // The provider's own error text contains the key, as a service might echo it back. It must be
    // replaced before the text reaches the state the page shows.
    scripts[0]->fail_text = "key sk-venue-secret was refused";
    ASSERT_TRUE(world.venue->send_command(std::move(request)));
    ASSERT_TRUE(world.wait_phase(VenuePhase::Failed));
    // The output's number is put in front of the provider's text, and the words around the key are
    // kept.
    EXPECT_EQ(world.state().notice, "venue output 1: key <redacted> was refused");
    EXPECT_EQ(world.state().failure_cause, ui::SessionFailureCause::Unreachable);
}

// A connection that broke is told apart from one never made by the kind of error the output
// raised, kept behind its number, not by the words of its text: a service's refusal that says
// "socket read failed" stays a refusal.
TEST(VenueSession, AnOutputWhoseConnectionBrokeFailsWithThatCause) {
    // Both cases use the same text and differ only in the flag, so a cause read from the words
    // would give the same answer twice and fail one of them.
    const struct {
        const char* name;
        bool connection_lost;
        ui::SessionFailureCause cause;
    } cases[] = {
        {"the connection broke", true, ui::SessionFailureCause::ConnectionDropped},
        {"the service refused in those words", false, ui::SessionFailureCause::Unreachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VenueWorld world;
        world.start_controller();
        std::vector<std::shared_ptr<RemoteScript>> scripts;
        auto request = world.request(2, scripts);
        // scripts[1] belongs to output 2, which is the number expected in the notice. Both
        // settings are made before the request is sent, as the connection may begin at once.
        scripts[1]->fail_text = "socket read failed";
        scripts[1]->fail_connection_lost = c.connection_lost;
        ASSERT_TRUE(world.venue->send_command(std::move(request)));
        ASSERT_TRUE(world.wait_phase(VenuePhase::Failed));
        EXPECT_EQ(world.state().notice, "venue output 2: socket read failed");
        EXPECT_EQ(world.state().failure_cause, c.cause);
    }
}

// The check's refusal is the session's failure: its text, the cause a refused device, and the
// output it refused with that output's device (and the output already on that speaker), so the
// page can name them.
TEST(VenueSession, ADeviceCheckFailureFailsTheStartWithItsText) {
    // The numbers in a refusal are the refused output and the output already on that speaker,
    // counted from 1. Spk1 as the third speaker gives 3 and 1; an unplugged speaker clashes with
    // no other output and gives 3 and 0.
    const struct {
        const char* name;
        const char* third_speaker;
        VenueDeviceRefusal refusal;
    } cases[] = {
        {"a speaker twice", "spk1",
         {std::string(kVenueSpeakerTwice), 3, 1, "spk1", VenueDeviceRefusal::Kind::SpeakerTwice}},
        {"a speaker unplugged", "spk9",
         {std::string(kVenueSpeakerUnavailable), 3, 0, "spk9", VenueDeviceRefusal::Kind::SpeakerUnavailable}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VenueWorld world;
        world.start_controller();
        std::vector<std::shared_ptr<RemoteScript>> scripts;
        auto request = world.request(3, scripts);
        // additional_outputs begins at output 2, so index 1 is the third output.
        request.additional_outputs[1].device_id = c.third_speaker;
        ASSERT_TRUE(world.venue->send_command(std::move(request)));
        ASSERT_TRUE(world.wait_phase(VenuePhase::Failed));
        EXPECT_EQ(world.state().notice, c.refusal.text);
        EXPECT_EQ(world.state().failure_cause, ui::SessionFailureCause::DeviceRefused);
        EXPECT_EQ(world.state().refusal, c.refusal);
        // The device check comes before any connection, so a refused start costs no provider
        // session and opens no stream.
        EXPECT_EQ(scripts[0]->starts, 0) << "nothing was started";
        EXPECT_TRUE(world.audio->streams().empty());
    }
}

// A session stuck in a blocking step used to keep every later start queued for ever.
TEST(VenueSession, ASessionStuckInABlockingStepIsAbandonedAfterTheBound) {
    test::StderrCapture err;
    VenueWorld world;
    Latch stuck;
    // Atomic because a session raises it while the test reads it.
    std::atomic<int> checks{0};
    world.before_check = [&] {
        // The count before the increment is tested, so only the first session's check blocks and
        // the second session passes.
        if (checks++ == 0) stuck.wait();
    };
    world.start_controller();
    std::vector<std::shared_ptr<RemoteScript>> first, second;
    auto a = world.venue->send_command(world.request(1, first));
    ASSERT_TRUE(a);
    // The second start must arrive while the first session is already inside its check; otherwise
    // the test would not cover a stuck one.
    ASSERT_TRUE(test::wait_until([&] { return checks.load() == 1; }));
    auto b = world.venue->send_command(world.request(1, second));
    ASSERT_TRUE(b);
    // Each accepted start takes the next generation, also while an earlier session is still in the
    // way.
    EXPECT_EQ(*b, *a + 1);
    // The clock stops just short of the bound. The 100 ms wait on the next line is real time,
    // giving a wrong early abandonment the chance to show in the log.
    world.clock->advance(4900ms);
    EXPECT_FALSE(err.wait_for("previous_session_abandoned", 100ms));
    EXPECT_EQ(second[0]->starts, 0) << "still within the bound";
    // The second session can connect only once the first has been given up, so its start shows
    // that the bound was passed.
    ASSERT_TRUE(world.advance_until([&] { return second[0]->starts == 1; }, 100ms));
    EXPECT_TRUE(err.contains(fmt::format("ORVANE_VENUE previous_session_abandoned generation={}\n", *a)));
    ASSERT_TRUE(world.wait_phase(VenuePhase::Running));
    EXPECT_EQ(world.state().generation, *b);
    // The abandoned session still waits on this local latch and must be let go before the test
    // returns. Waking up late, it must not connect its output or disturb the running session.
    stuck.open();
    EXPECT_EQ(first[0]->starts, 0);
    world.venue->stop_session(VenuePhase::Stopped);
    world.venue->send_stop();
    ASSERT_TRUE(test::wait_until([&] { return world.audio->live_streams() == 0; }));
}

// A start once the worker has ended: refused as unavailable, the page failed with that notice.
void expect_start_refused_as_unavailable(VenueWorld& world) {
    // The refusal has to show twice: in the result the caller gets and in the state the page
    // reads. No wait is needed, since with the worker gone send_command sets the failed state
    // itself.
    std::vector<std::shared_ptr<RemoteScript>> scripts;
    auto started = world.venue->send_command(world.request(1, scripts));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "venue worker unavailable");
    EXPECT_EQ(world.state().phase, VenuePhase::Failed);
    EXPECT_EQ(world.state().notice, "venue worker unavailable");
}

TEST(VenueSession, AStartAfterTheWorkerEndedFailsAndALaterStopClearsTheNotice) {
    VenueWorld world;
    world.start_controller();
    world.venue->end_worker();
    // Read without waiting: by the time end_worker returns, the worker has ended.
    EXPECT_TRUE(world.venue->worker_ended());
    ASSERT_NO_FATAL_FAILURE(expect_start_refused_as_unavailable(world));
    // No worker is left to handle a stop, so stop_session must clear the notice and set the phase
    // by itself.
    world.venue->stop_session(VenuePhase::Stopped);
    EXPECT_EQ(world.state().notice, "");
    EXPECT_EQ(world.state().phase, VenuePhase::Stopped);
}

// A worker whose runtime failed, in its making or while it ran, with an error that is no
// violated assumption took the whole program down with it.
TEST(VenueSession, AWorkerWhoseRuntimeFailsEndsAloneAndLaterStartsAnswerUnavailable) {
    struct Case {
        const char* name;
        // Makes the worker's io_context, so a case can fail either in the making or later while
        // the context runs.
        std::function<std::unique_ptr<boost::asio::io_context>()> make_runtime;
        const char* logged;
    };
    const Case cases[] = {
        {"the runtime cannot be made",
         []() -> std::unique_ptr<boost::asio::io_context> {
             // The text of a system_error is the given word, a colon and the system's message. The
             // expected log line therefore ends after "epoll: ", as the wording behind it differs
             // between systems.
             throw std::system_error(std::make_error_code(std::errc::too_many_files_open), "epoll");
         },
         "ORVANE_PANIC thread=orvane-venue-session message=venue runtime: epoll: "},
        {"the runtime fails while it runs",
         [] {
             auto context = std::make_unique<boost::asio::io_context>(1);
             // Asio lets an exception from a handler leave run(), so this posted handler breaks
             // the runtime as soon as the worker runs it.
             boost::asio::post(*context, [] { throw std::runtime_error("timer queue broke"); });
             return context;
         },
         "ORVANE_PANIC thread=orvane-venue-session message=venue runtime: timer queue broke\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VenueWorld world;
        ::testing::internal::CaptureStderr();
        world.start_controller(c.make_runtime);
        // The result is kept and asserted only after the captured stderr has been taken. An ASSERT
        // here would return with the capture still on and spoil the next test's output.
        const bool ended = test::wait_until([&] { return world.venue->worker_ended(); });
        const std::string logged = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ended);
        EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        ASSERT_NO_FATAL_FAILURE(expect_start_refused_as_unavailable(world));
        // With the worker gone there is nobody to take the stop, and send_stop says so by
        // returning false.
        EXPECT_FALSE(world.venue->send_stop());
    }
}

TEST(VenueSession, RedactSessionSecretsReplacesEveryKeyThenTheMarkers) {
    // Both places of "abc" are replaced, not just the first. "zzz" is none of the given keys; it
    // is hidden because it follows the marker "key=".
    EXPECT_EQ(redact_session_secrets({"", "abc", "xyz"}, "abc then xyz and abc; key=zzz"),
              "<redacted> then <redacted> and <redacted>; key=<redacted>");
    // Without keys or markers the text comes back unchanged.
    EXPECT_EQ(redact_session_secrets({}, "plain"), "plain");
    // In the text as it is shown, with a DEL dropped and a soft hyphen drawn as nothing; the
    // longer of two keys standing at one place goes whole.
    EXPECT_EQ(redact_session_secrets({"abc", "abcdef"}, "ab\x7F" "cdef and a\u00ADbc"), "<redacted> and <redacted>");
}

}  // namespace
}  // namespace orvane::venue
