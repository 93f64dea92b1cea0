// The built program against the test PulseAudio daemon: the process list, a capture of one
// player's tone, and every way a capture ends.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <nlohmann/json.hpp>

#include "host_command.hpp"
#include "host_test_support.hpp"
#include "orvane/platform/process_info.hpp"

namespace orvane::audio_host {
namespace {

using namespace test;

constexpr std::size_t kHostBlockBytes = 1920;

class AudioHostWithServer : public testing::Test {
protected:
    void SetUp() override {
        if (!pulse_available()) GTEST_SKIP() << "needs the test PulseAudio daemon (PULSE_SERVER unset)";
    }
    void TearDown() override {
        for (const auto& file : files_) std::filesystem::remove(file);
    }

    std::string tone(double frequency, double amplitude) {
        const auto path =
            std::filesystem::temp_directory_path() / fmt::format("orvane-host-{}-{}.wav", ::getpid(), files_.size());
        platform::test::write_tone_wav(path, frequency, amplitude, 60.0);
        files_.push_back(path);
        return path.string();
    }

    // The listing, once it has a row for `pid`. Each listing run must end cleanly: one that
    // ends otherwise (a crash, a sanitizer's report) fails the test, naming how it ended, and
    // ends the wait; it is no listing that merely lacks the row yet.
    std::optional<std::string> listing_with(pid_t pid) {
        std::optional<std::string> listing;
        const std::string id = fmt::format("\"id\":\"pid:{}\"", pid);
        bool failed = false;
        const bool listed = ::orvane::test::wait_until(
            [&] {
                const HostRun run = run_host({"--list"});
                if (!run.ended_as_expected) failed = true;
                if (failed || run.out.find(id) == std::string::npos) return failed;
                listing = run.out;
                return true;
            },
            30s, fmt::format("a row for pid {} in the host's --list", pid));
        if (!listed) ADD_FAILURE() << "no row for pid " << pid << " came in the host's --list within 30 s";
        return failed ? std::nullopt : listing;
    }

    // The arguments that capture `pid` as the application would pass them.
    std::vector<std::string> capture_args(pid_t pid) {
        platform::SystemProcessInfo processes;
        auto identity = processes.open_identity(static_cast<platform::Pid>(pid));
        EXPECT_TRUE(identity.has_value());
        if (!identity) return {};
        return {kHostPath,
                "--target",
                fmt::format("pid:{}", pid),
                "--exclude-pids",
                std::to_string(::getpid()),
                "--expected-exe",
                identity->exe,
                "--expected-start",
                std::to_string(identity->start_time)};
    }

    std::vector<std::filesystem::path> files_;
};

std::vector<float> mono_samples(const std::string& bytes) {
    std::vector<float> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int16_t s = 0;
        std::memcpy(&s, bytes.data() + 2 * i, 2);
        samples[i] = static_cast<float>(s) / 32767.0f;
    }
    return samples;
}

bool is_format_line(const std::string& line) { return line == kFormatLine; }

// Where the newest second of a tone without a gap ends: the last 48000 samples, when they lie
// at least 100 ms after the tone's onset and hold no stretch of silence (a loaded machine's late
// player reaches the capture as silent blocks). Zero while there is no such second.
std::size_t clean_second_end(const std::vector<float>& samples) {
    const auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
    if (first == samples.end()) return 0;
    const auto onset = static_cast<std::size_t>(first - samples.begin());
    if (samples.size() < onset + 4800 + 48000) return 0;
    std::size_t silent_run = 0;
    for (std::size_t i = samples.size() - 48000; i < samples.size(); ++i) {
        silent_run = samples[i] == 0.0f ? silent_run + 1 : 0;
        if (silent_run >= 8) return 0;
    }
    return samples.size();
}

TEST_F(AudioHostWithServer, ListsAPlayerWithItsExecutableAndCreationTime) {
    Orphan player("paplay '" + tone(440.0, 0.2) + "'");
    ASSERT_TRUE(player.running());
    const auto listing = listing_with(player.pid());
    ASSERT_TRUE(listing.has_value());

    const HostRun run = run_host({"--list"});
    ASSERT_TRUE(run.ended_as_expected);
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.front(), '[');
    EXPECT_EQ(run.out.back(), ']') << "no line break after the array";
    const auto rows = nlohmann::json::parse(run.out);
    ASSERT_TRUE(rows.is_array());

    // paplay is a link to pacat: the row names the image that really runs.
    const std::string exe = std::filesystem::read_symlink(fmt::format("/proc/{}/exe", player.pid())).string();
    ASSERT_EQ(std::filesystem::path(exe), std::filesystem::canonical("/usr/bin/paplay"));
    const std::string row =
        fmt::format(R"({{"id":"pid:{}","label":"{}","exe":"{}","start_time":{},"active":false}})", player.pid(),
                    std::filesystem::path(exe).filename().string(), exe, proc_start_filetime(player.pid()));
    EXPECT_NE(listing->find(row), std::string::npos) << *listing << "\nlacks\n" << row;

    // Rows come in ascending PID order.
    std::vector<std::uint64_t> pids;
    for (const auto& r : rows) pids.push_back(std::stoull(r.at("id").get<std::string>().substr(4)));
    EXPECT_TRUE(std::is_sorted(pids.begin(), pids.end()));
}

TEST_F(AudioHostWithServer, CapturesTheTargetsToneAndNotANeighboursThenStopsOnSigint) {
    Orphan target("paplay '" + tone(440.0, 0.5) + "'");
    Orphan neighbour("paplay '" + tone(1000.0, 0.3) + "'");
    ASSERT_TRUE(listing_with(target.pid()).has_value());
    ASSERT_TRUE(listing_with(neighbour.pid()).has_value());

    HostProcess host(capture_args(target.pid()));
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(host.wait_for_line(is_format_line)) << host.stderr_text();
    // The target's stream is picked up within the first few blocks on a quiet machine, later
    // on a loaded one, where the player may also fall behind for a moment: wait until a whole
    // second of the tone without a gap follows its onset.
    std::size_t second_end = 0;
    for (std::size_t seconds = 2; seconds <= 20; ++seconds) {
        second_end = clean_second_end(mono_samples(host.stdout_bytes()));
        if (second_end != 0) break;
        ASSERT_TRUE(host.wait_for_stdout(seconds * 96000)) << host.stderr_text();
    }
    host.signal(SIGINT);
    host.expect_exit(0);
    EXPECT_EQ(host.protocol_lines(), std::vector<std::string>{kFormatLine});

    const std::string pcm = host.stdout_bytes();
    EXPECT_EQ(pcm.size() % kHostBlockBytes, 0u) << "blocks are written whole";
    const std::vector<float> samples = mono_samples(pcm);
    ASSERT_NE(std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; }), samples.end())
        << "nothing but silence";
    ASSERT_NE(second_end, 0u) << "no second of the tone without a gap";
    const std::span<const float> second(samples.data() + second_end - 48000, 48000);
    EXPECT_NEAR(platform::test::rms(second), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(platform::test::tone_amplitude(second, 440.0), 0.5, 0.02);
    // The neighbour plays at 0.3; a scheduling gap's click leaks a few thousandths into any bin.
    EXPECT_LT(platform::test::tone_amplitude(second, 1000.0), 0.03);
    // The frequency itself: rising zero crossings over the second.
    int crossings = 0;
    for (std::size_t i = 1; i < second.size(); ++i) crossings += second[i - 1] < 0.0f && second[i] >= 0.0f;
    EXPECT_NEAR(crossings, 440, 3);
}

// The usage promised one JSON event a line on standard error, and a reader that fell behind met
// lines of another kind: the statistics of the frames it lost. They are as the usage now shows
// them, and nothing else that is not JSON comes.
TEST_F(AudioHostWithServer, AReaderThatFallsBehindIsToldWhatItLostInTheUsagesStatisticsLines) {
    Orphan target("paplay '" + tone(440.0, 0.5) + "'");
    ASSERT_TRUE(listing_with(target.pid()).has_value());
    // A pipe of one page: the host's writer waits once a block waits in it.
    HostProcess host(capture_args(target.pid()), {}, HostStart{.stdout_pipe_bytes = 4096});
    ASSERT_TRUE(host.wait_for_line(is_format_line)) << host.stderr_text();
    ASSERT_TRUE(host.wait_for_stdout(kHostBlockBytes)) << host.stderr_text();
    const auto is_statistics = [](const std::string& line) { return line.starts_with("ORVANE_CAPTURE "); };
    // Once the writer waits, the capture's ring of 32 slots (about a third of a second of audio)
    // overflows: a second's stall more than does it, each turn.
    std::optional<std::string> statistics;
    for (int turn = 0; turn < 10 && !statistics; ++turn) {
        ASSERT_TRUE(host.pause_stdout()) << "the reader never stopped";
        ASSERT_TRUE(wait_for([&] { return host.stdout_pipe_held() >= kHostBlockBytes; })) << host.stderr_text();
        std::this_thread::sleep_for(1s);
        host.resume_stdout();
        statistics = host.wait_for_line(is_statistics, 5s);
    }
    ASSERT_TRUE(statistics) << host.stderr_text();
    const std::regex form("ORVANE_CAPTURE rate=48000 channels=2 accepted_frames=[0-9]+ dropped_frames=[1-9][0-9]* "
                          "discontinuities=[0-9]+");
    EXPECT_TRUE(std::regex_match(*statistics, form)) << *statistics;
    EXPECT_NE(host_usage().find("ORVANE_CAPTURE rate=48000 channels=2 accepted_frames=N dropped_frames=N "
                                "discontinuities=N"),
              std::string_view::npos);
    host.signal(SIGINT);
    host.expect_exit(0);
    // The application reads a line with either fragment as an event: the statistics hold neither.
    for (const std::string& line : host.stderr_lines()) {
        SCOPED_TRACE(line);
        if (is_statistics(line)) {
            EXPECT_EQ(line.find("\"sampleRate\":"), std::string::npos);
            EXPECT_EQ(line.find("\"event\":\"error\""), std::string::npos);
        } else {
            EXPECT_TRUE(nlohmann::json::accept(line)) << "a line that is neither an event nor a statistics line";
        }
    }
    EXPECT_EQ(host.protocol_lines(), std::vector<std::string>{kFormatLine});
    EXPECT_EQ(host.stdout_bytes().size() % kHostBlockBytes, 0u) << "blocks are still written whole";
}

// The statistics lines of a capture's standard error, in the order they came, from the
// `from`th line of standard error on.
std::vector<std::string> statistics_lines(const HostProcess& host, std::size_t from = 0) {
    std::vector<std::string> found;
    const std::vector<std::string> lines = host.stderr_lines();
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].starts_with("ORVANE_CAPTURE ")) found.push_back(lines[i]);
    }
    return found;
}

std::uint64_t dropped_frames_of(const std::string& line) {
    std::smatch match;
    const std::regex field(" dropped_frames=([0-9]+) ");
    return std::regex_search(line, match, field) ? std::stoull(match[1].str()) : 0;
}

// The statistics came only once a stalled reader resumed: the writer that waited for it held
// the capture's worker, which printed them. While the reader stalls, frames are lost, and the
// lines say so as they go, at most one a second, as the usage promises.
TEST_F(AudioHostWithServer, AStalledReaderIsToldWhatItLosesWhileItStalls) {
    Orphan target("paplay '" + tone(440.0, 0.5) + "'");
    ASSERT_TRUE(listing_with(target.pid()).has_value());
    HostProcess host(capture_args(target.pid()), {}, HostStart{.stdout_pipe_bytes = 4096});
    ASSERT_TRUE(host.wait_for_line(is_format_line)) << host.stderr_text();
    ASSERT_TRUE(host.wait_for_stdout(kHostBlockBytes)) << host.stderr_text();

    // Once the reader has really stopped, nothing more is read until it resumes: what it has
    // read by then is all it reads while it stalls.
    ASSERT_TRUE(host.pause_stdout()) << "the reader never stopped";
    const std::size_t read_before = host.stdout_bytes().size();
    ASSERT_TRUE(wait_for([&] { return host.stdout_pipe_held() >= kHostBlockBytes; })) << host.stderr_text();
    // The lines counted from here were all written after stalled_at: none waited unread then.
    const auto stalled_at = std::chrono::steady_clock::now();
    const std::optional<std::size_t> settled = host.stderr_lines_settled();
    ASSERT_TRUE(settled) << "standard error never ran dry: " << host.stderr_text();
    const std::size_t lines_before = *settled;
    // Lines the writer's stall may already have started are not this stall's: wait for three,
    // and judge the last two.
    ASSERT_TRUE(wait_for([&] { return statistics_lines(host, lines_before).size() >= 3; }, 30s))
        << host.stderr_text();
    const auto seen_at = std::chrono::steady_clock::now();
    EXPECT_EQ(host.stdout_bytes().size(), read_before) << "the reader still stalls";
    const std::vector<std::string> during = statistics_lines(host, lines_before);
    EXPECT_GE(seen_at - stalled_at, 2s) << "at most one line a second";
    EXPECT_LT(dropped_frames_of(during[during.size() - 2]), dropped_frames_of(during.back()))
        << "each line tells of frames lost since the previous one";

    host.resume_stdout();
    ASSERT_TRUE(host.wait_for_stdout(read_before + kHostBlockBytes)) << "the capture goes on once the reader is back";
    host.signal(SIGINT);
    host.expect_exit(0);
    EXPECT_EQ(host.protocol_lines(), std::vector<std::string>{kFormatLine});
}

// With the diagnostics variable present (any value), a line comes every second, though a reader
// that keeps up loses nothing; never two within a second.
TEST_F(AudioHostWithServer, DiagnosticsPrintTheStatisticsEverySecond) {
    const auto started = std::chrono::steady_clock::now();
    HostProcess host({kHostPath, "--target", "system", "--exclude-pids", std::to_string(::getpid())},
                     {{"ORVANE_AUDIO_DIAGNOSTICS", ""}});
    ASSERT_TRUE(host.wait_for_line(is_format_line)) << host.stderr_text();
    ASSERT_TRUE(wait_for([&] { return statistics_lines(host).size() >= 3; }, 30s)) << host.stderr_text();
    const auto seen_at = std::chrono::steady_clock::now();
    const std::vector<std::string> lines = statistics_lines(host);
    // The first line comes a second after the worker starts, each later one a second after the last.
    EXPECT_GE(seen_at - started, std::chrono::seconds(lines.size()));
    const std::regex form(
        "ORVANE_CAPTURE rate=48000 channels=2 accepted_frames=[0-9]+ dropped_frames=[0-9]+ discontinuities=[0-9]+");
    for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, form)) << line;
    host.signal(SIGINT);
    host.expect_exit(0);
    EXPECT_EQ(host.protocol_lines(), std::vector<std::string>{kFormatLine});
}

TEST_F(AudioHostWithServer, EndsWithSelectedProcessExitedWhenTheTargetDies) {
    Orphan target("sleep 60");
    ASSERT_TRUE(target.running());
    HostProcess host(capture_args(target.pid()));
    ASSERT_TRUE(host.wait_for_line(is_format_line)) << host.stderr_text();
    target.kill();
    host.expect_exit(1);
    EXPECT_EQ(host.protocol_lines(), (std::vector<std::string>{kFormatLine, error_line("selected process exited")}));
    EXPECT_EQ(host.stdout_bytes().size() % kHostBlockBytes, 0u);
}

TEST_F(AudioHostWithServer, ClosingStandardOutputEndsQuietly) {
    HostProcess host({kHostPath, "--target", "system", "--exclude-pids", std::to_string(::getpid())});
    ASSERT_TRUE(host.wait_for_line(is_format_line)) << host.stderr_text();
    ASSERT_TRUE(host.wait_for_stdout(kHostBlockBytes));
    host.close_stdout();
    host.expect_exit(0);
    EXPECT_EQ(host.protocol_lines(), std::vector<std::string>{kFormatLine});
}

// The host once waited for ever on a standard output closed at its start: the number 1 went to
// a descriptor of its own, and the PCM writer waited on that.
TEST_F(AudioHostWithServer, AStandardOutputClosedAtStartEndsTheCaptureAsABrokenOneDoes) {
    HostProcess host({kHostPath, "--target", "system", "--exclude-pids", std::to_string(::getpid())}, {},
                     HostStart{.stdout_closed = true});
    ASSERT_TRUE(host.wait_for_line(is_format_line)) << host.stderr_text();
    // The first block, 20 ms of audio, fails to be written and ends the host; the bound only
    // fails a host that hangs, and leaves a busy machine room.
    EXPECT_TRUE(host.expect_exit(0, 20s)) << "the host did not end after its format line";
    EXPECT_EQ(host.protocol_lines(), std::vector<std::string>{kFormatLine});
}

// A stop request in the host's first milliseconds once ended it by the signal, without a line:
// its handling came only after the sound server's set-up. A starter that holds the requests
// while the host loads has them obeyed from the host's first line on.
TEST_F(AudioHostWithServer, AStopRequestJustAfterTheStartEndsTheHostCleanly) {
    for (const auto delay : {0ms, 1ms, 2ms, 3ms, 4ms, 5ms, 5ms, 5ms, 6ms, 8ms, 10ms, 15ms, 25ms, 50ms}) {
        SCOPED_TRACE(fmt::format("SIGTERM {} ms after the start", delay.count()));
        HostProcess host({kHostPath, "--target", "system", "--exclude-pids", std::to_string(::getpid())}, {},
                         HostStart{.hold_stop_signals = true});
        ASSERT_TRUE(host.started());
        std::this_thread::sleep_for(delay);
        host.signal(SIGTERM);
        host.expect_exit(0);
        // The capture that was asked to stop ends at its first look at the flag, after the
        // format line and before any audio could be missed.
        EXPECT_EQ(host.protocol_lines(), std::vector<std::string>{kFormatLine});
        EXPECT_EQ(host.stdout_bytes().size() % kHostBlockBytes, 0u);
    }
}

TEST_F(AudioHostWithServer, EachStopSignalEndsQuietly) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        HostProcess host({kHostPath, "--target", "system", "--exclude-pids", std::to_string(::getpid())});
        ASSERT_TRUE(host.wait_for_line(is_format_line)) << host.stderr_text();
        ASSERT_TRUE(host.wait_for_stdout(kHostBlockBytes));
        host.signal(sig);
        host.expect_exit(0);
        EXPECT_EQ(host.protocol_lines(), std::vector<std::string>{kFormatLine});
        EXPECT_EQ(host.stdout_bytes().size() % kHostBlockBytes, 0u);
    }
}

TEST_F(AudioHostWithServer, EndsQuietlyWhenTheApplicationExits) {
    // A shell plays the application: it starts the host, names itself as the excluded parent
    // and tells us the host's PID. When the shell dies the host becomes our child again, so
    // its exit code can be collected.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Other tests in this process need orphans to leave the process's tree.
    struct SubreaperOff {
        ~SubreaperOff() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } subreaper_off;
    HostProcess application(
        {"/bin/sh", "-c", "\"$0\" --target system --exclude-pids $$ & echo $! >&2; wait", kHostPath});
    const auto pid_line = application.wait_for_line([](const std::string& line) {
        return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
    });
    ASSERT_TRUE(pid_line.has_value());
    const auto host_pid = static_cast<pid_t>(std::stol(*pid_line));
    const int host_pidfd = pidfd_of(host_pid);
    ASSERT_GE(host_pidfd, 0);
    ASSERT_TRUE(application.wait_for_line(is_format_line)) << application.stderr_text();

    application.signal(SIGKILL);
    ASSERT_TRUE(application.expect_exit(128 + SIGKILL));
    // The host's end, which must be a clean exit soon after its application's; one that hangs
    // is killed, and every bad end names the host and what it said (on the application's
    // standard error, which it shares).
    const std::string host_command = kHostPath + " --target system --exclude-pids (the application)";
    const auto limit = ::orvane::test::scaled(30s);
    const bool ended = wait_pidfd(host_pidfd, limit);
    ::close(host_pidfd);
    if (!ended) {
        ::kill(host_pid, SIGKILL);
        (void)::orvane::test::reap_within(host_pid, 10s);
        FAIL() << ::orvane::test::program_end_failure(
            host_command, ::orvane::test::not_ended_words(limit) + " of its application's end (killed then)",
            application.stderr_text());
    }
    const auto status = ::orvane::test::reap_within(host_pid, 10s);
    ASSERT_TRUE(status.has_value()) << "the ended host could not be reaped";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ::orvane::test::program_end_failure(
        host_command, "ended with " + ::orvane::test::wait_status_words(*status) + " where exit status 0 was expected",
        application.stderr_text());
    for (const auto& line : application.stderr_lines()) {
        EXPECT_EQ(line.find("\"event\":\"error\""), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace orvane::audio_host
