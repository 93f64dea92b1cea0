// Switching the listen capture: the audio host's exact command line, what its readers deliver
// and report, and that no host is left running after a failed start or a switch.
#include "workers/host_capture.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "audio_test_support.hpp"
#include "listen_capture_support.hpp"

namespace orvane::workers {
namespace {

using audio_sources::MeetingBusSource;
using audio_sources::OffSource;
using audio_sources::RunningAppSource;
using audio_sources::StoppedAppSource;
using audio_sources::SystemSource;
using namespace std::chrono_literals;

// The values are start time, executable path, label and pid. The start time follows
// --expected-start, the path follows --expected-exe and the pid becomes "pid:4242"; the label is
// not passed to the host.
const AudioSource kMeet{RunningAppSource{133000000000000000ull, "/opt/meet/meet", "Meet", 4242}};

// Reports the status it was built with and captures no sound, so the meeting bus path runs without
// an audio device.
class FakeMeetingBus final : public MeetingBusCapture {
public:
    explicit FakeMeetingBus(MeetingAudioStatus status) : status_(std::move(status)) {}
    MeetingAudioStatus status() const override { return status_; }

private:
    MeetingAudioStatus status_;
};

// Member order matters: state is built from selection, so selection must be declared first. The
// counter starts at 1, the token the tests pass to start_listen_capture, so those calls are
// current until a test stores 2.
struct CaptureFixture : test::ListenHarness {
    ChannelReceiver<CaptureChunk> chunks = sender->renew();
    OwnerCounter selection = std::make_shared<std::atomic<std::uint64_t>>(1);
    ListenCaptureState state{selection};
    std::optional<BusReopenContext> bus_context;

    // A host the test left running is killed, so its readers see the end of their pipes now
    // rather than at some point during the test program's exit.
    ~CaptureFixture() {
        // child is null after a switch to Off or a failed start, hence the check.
        if (state.child) (void)state.child->kill();
    }

    CaptureFixture() {
        // Keeps the context it is handed, so a test can check where the bus would deliver. It
        // writes through this and must not be called once the fixture is gone.
        context.start_meeting_bus = [this](BusReopenContext bus) -> Result<std::unique_ptr<MeetingBusCapture>, std::string> {
            bus_context = bus;
            return std::unique_ptr<MeetingBusCapture>(std::make_unique<FakeMeetingBus>(MeetingAudioStatus{std::nullopt, 0, true}));
        };
    }
};

TEST(HostCapture, ApplicationCaptureStartsTheHostWithItsExactIdentity) {
    CaptureFixture f;
    f.host.script("sleep 20000\n");
    const auto answer = start_listen_capture(f.state, 1, kMeet, f.context);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(*answer);
    // The host records its run from its own process, which may happen after the start has
    // returned, so the count is polled.
    ASSERT_TRUE(test::wait_until([&] { return f.host.runs().size() == 1; }));
    const auto run = f.host.runs()[0];
    EXPECT_EQ(run.argv, (std::vector<std::string>{"--target", "pid:4242", "--exclude-pids", std::to_string(::getpid()),
                                                  "--expected-exe", "/opt/meet/meet", "--expected-start",
                                                  "133000000000000000"}));
    // A switch kills and reaps the host and says so.
    testing::internal::CaptureStdout();
    // The token still matches the counter, so this call takes the running host down. Stdout is
    // captured around it because the reaping line is printed before the call returns.
    const auto off = start_listen_capture(f.state, 1, AudioSource{OffSource{}}, f.context);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(off);
    EXPECT_FALSE(*off);
    // Signal 9 is SIGKILL. The script would still be sleeping, so an ordinary exit status here
    // would mean the switch had not killed it.
    EXPECT_EQ(out, "ORVANE_TAP_CHILD reaped pid=" + std::to_string(run.pid) + " status=Ok(signal: 9)\n");
    EXPECT_TRUE(test::FakeAudioHost::gone(run.pid));
    EXPECT_EQ(f.state.child, nullptr);
}

TEST(HostCapture, SystemCaptureArgumentsAndSourcesTheHostDoesNotCapture) {
    const auto system = host_capture_arguments(AudioSource{SystemSource{}}, 99);
    // The answer has two layers: the outer one fails on an error, the inner one is empty when the
    // source needs no host. The sources in the loop below give a good outer answer with nothing
    // inside.
    ASSERT_TRUE(system && *system);
    EXPECT_EQ(**system, (std::vector<std::string>{"--target", "system", "--exclude-pids", "99"}));
    for (const AudioSource& source : {AudioSource{OffSource{}}, AudioSource{MeetingBusSource{}},
                                      AudioSource{StoppedAppSource{"/opt/meet/meet"}}}) {
        const auto none = host_capture_arguments(source, 99);
        ASSERT_TRUE(none);
        EXPECT_FALSE(*none);
    }
}

TEST(HostCapture, ApplicationWithoutStartTimeStartsNothing) {
    CaptureFixture f;
    // Without a start time the host could not tell this process from a later one that reuses pid
    // 4242. The start is refused before a process is launched, so the run list stays empty.
    AudioSource unknown{RunningAppSource{std::nullopt, "/opt/meet/meet", "Meet", 4242}};
    const auto answer = start_listen_capture(f.state, 1, unknown, f.context);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Windows process identity is missing; refresh the list");
    EXPECT_TRUE(f.host.runs().empty());
}

TEST(HostCapture, OffAndMissingProgramAnswerNotReadyWithoutError) {
    CaptureFixture f;
    for (const AudioSource& source : {AudioSource{OffSource{}}, AudioSource{StoppedAppSource{"/opt/meet/meet"}}}) {
        const auto answer = start_listen_capture(f.state, 1, source, f.context);
        ASSERT_TRUE(answer);
        EXPECT_FALSE(*answer);
    }
    EXPECT_TRUE(f.host.runs().empty());
}

TEST(HostCapture, StaleSelectionChangesNothing) {
    CaptureFixture f;
    f.host.script("sleep 20000\n");
    ASSERT_TRUE(start_listen_capture(f.state, 1, AudioSource{SystemSource{}}, f.context));
    // The counter is now 2 while the next call still passes 1. Off with a current token would kill
    // the host and clear child; here the call answers false and child stays set.
    f.selection->store(2);
    const auto answer = start_listen_capture(f.state, 1, AudioSource{OffSource{}}, f.context);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_NE(f.state.child, nullptr);
}

TEST(HostCapture, MissingHostGivesTheSystemText) {
    CaptureFixture f;
    f.context.host = "/nonexistent/orvane-audio-host";
    const auto answer = start_listen_capture(f.state, 1, AudioSource{SystemSource{}}, f.context);
    ASSERT_FALSE(answer);
    // This is the system's text for ENOENT, so a failed launch reaches the caller as the answer
    // and not through the readers.
    EXPECT_EQ(answer.error(), "No such file or directory");
}

TEST(HostCapture, MeetingBusCaptureDeliversForItsSelectionOnly) {
    CaptureFixture f;
    const auto answer = start_listen_capture(f.state, 1, AudioSource{MeetingBusSource{}}, f.context);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(*answer);
    ASSERT_TRUE(f.bus_context && f.bus_context->target);
    // Owner and sender are compared as pointers: the bus must watch the very counter that later
    // selections change, and feed the channel the fixture reads.
    EXPECT_EQ(f.bus_context->target->owner, f.selection);
    EXPECT_EQ(f.bus_context->target->token, 1u);
    EXPECT_EQ(f.bus_context->target->sender, f.sender);
    // The second start uses the same token with a launcher that fails. The first bus must be gone
    // afterwards, so a failed switch leaves no older capture delivering.
    f.context.start_meeting_bus = [](BusReopenContext) -> Result<std::unique_ptr<MeetingBusCapture>, std::string> {
        return fail(std::string("meeting bus monitor exited during initialization"));
    };
    const auto failed = start_listen_capture(f.state, 1, AudioSource{MeetingBusSource{}}, f.context);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "meeting bus monitor exited during initialization");
    EXPECT_EQ(f.state.meeting_bus, nullptr);
}

TEST(HostCapture, HostThatExitsAtOnceIsReportedByItsReadersWithOneStop) {
    CaptureFixture f;
    f.host.script("exit 0\n");
    const auto answer = start_listen_capture(f.state, 1, AudioSource{SystemSource{}}, f.context);
    // Either it had exited at the single check, or it still ran then.
    if (!answer) {
        EXPECT_EQ(answer.error(), "capture helper exited during startup: exit status: 0");
        EXPECT_EQ(f.state.child, nullptr);
    }
    // Holds for both outcomes above: even when the start itself answered with the error, the
    // readers still set the flag and post. Both output pipes end here, yet one Stop and one notice
    // are expected.
    ASSERT_TRUE(test::wait_until([&] { return f.state.interrupted->load() && f.posted_count() == 1; }));
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{1});
    f.run_posted();
    EXPECT_EQ(f.notices, std::vector<std::string>{"interrupted"});
}

TEST(HostCapture, ErrorEventStopsTheListenDirectionWithTheFailureNotice) {
    CaptureFixture f;
    // The sleep keeps the pipes open after the error line. If the host exited, the end of its
    // output could add an "interrupted" notice to the "failed" one.
    f.host.script("stderr {\"code\":\"capture_failed\",\"event\":\"error\",\"message\":\"selected process exited\"}\nsleep 20000\n");
    ASSERT_TRUE(start_listen_capture(f.state, 1, kMeet, f.context));
    // The flag and the Stop are read below without another wait, so the reader has to set and send
    // them before it posts the notice.
    ASSERT_TRUE(test::wait_until([&] { return f.posted_count() == 1; }));
    EXPECT_TRUE(f.state.interrupted->load());
    EXPECT_EQ(f.listen_stops(), std::vector<std::uint64_t>{1});
    f.run_posted();
    EXPECT_EQ(f.notices, std::vector<std::string>{"failed"});
}

TEST(HostCapture, ToneArrivesAsMonoChunksAtTheAnnouncedRate) {
    CaptureFixture f;
    // The rate travels on stderr and the samples on another pipe, so their order is not
    // guaranteed. The 200 ms pause lets the rate be stored before the first chunk is labelled with
    // it.
    f.host.script("stderr {\"event\":\"format\",\"sampleRate\":44100}\nsleep 200\npcm-tone 440 300\nsleep 20000\n");
    ASSERT_TRUE(start_listen_capture(f.state, 1, kMeet, f.context));
    // Declared outside the lambda so the count grows across polls. The tone is 48000 * 0.3 = 14400
    // samples; the announced 44100 changes the label on the chunks, not how many samples arrive.
    std::size_t samples = 0;
    ASSERT_TRUE(test::wait_until([&] {
        while (auto chunk = f.chunks.try_receive()) {
            EXPECT_EQ(chunk->channels, 1);
            EXPECT_EQ(chunk->source_kind, 2);
            EXPECT_EQ(chunk->sample_rate, 44100u);
            samples += chunk->samples.size();
        }
        // 300 ms of 48 kHz samples, none lost to the odd-sized pieces.
        return samples == 14400;
    }));
    EXPECT_FALSE(f.state.interrupted->load());
}

TEST(HostCapture, NewerSelectionSilencesTheOldReaders) {
    CaptureFixture f;
    // The host speaks only once the newer selection is stored: the test's go-ahead, not a time.
    const auto go = f.host.folder() / "go";
    f.host.script("wait-file " + go.string() + "\nstderr {\"event\":\"error\"}\npcm-tone 440 100\nexit 0\n");
    ASSERT_TRUE(start_listen_capture(f.state, 1, AudioSource{SystemSource{}}, f.context));
    const auto run = [&] {
        EXPECT_TRUE(test::wait_until([&] { return f.host.runs().size() == 1; }));
        return f.host.runs()[0];
    }();
    // A shared pointer to this capture's own flag, taken before the selection moves on.
    const auto interrupted = f.state.interrupted;
    // Must come before the go file is written; otherwise the host could speak while selection 1 is
    // still current and its error would rightly count.
    f.selection->store(2);
    std::ofstream(go).put('\n');
    // The host writes and ends on its own; its readers see a stale selection.
    ASSERT_TRUE(test::wait_until([&] {
        // The outer value is the success of the check, the inner one the exit status, which is
        // empty while the host runs.
        const auto ended = f.state.child->try_wait();
        return ended && *ended;
    }));
    (void)run;
    // Nothing happening cannot be waited for, so the readers get a fixed time to drain what the
    // ended host left in its pipes.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(interrupted->load());
    EXPECT_TRUE(f.listen_stops().empty());
    EXPECT_EQ(f.posted_count(), 0u);
    EXPECT_FALSE(f.chunks.try_receive());
}

}  // namespace
}  // namespace orvane::workers
