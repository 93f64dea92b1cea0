// orvane-dev venue against the orvane-fake-services translate program, both as real processes, on
// a private PulseAudio daemon with a venue input fed by a tone and one speaker.
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dev_run.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_ending.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane::dev {
namespace {

using namespace std::chrono_literals;
using platform::ChildSpec;
using platform::ChildStdio;

// Reads from `fd` into `text` until it holds `needle`, the descriptor closes, or `limit` passes.
bool read_until(int fd, std::string& text, const std::string& needle, std::chrono::milliseconds limit) {
    // The deadline is fixed once, so the limit covers the whole call however many small pieces
    // arrive.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    // The text is searched before anything is read. An earlier call may already have taken in the
    // wanted line, and waiting for it again would end in a timeout.
    while (text.find(needle) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Checked before poll because a negative timeout would make poll wait without limit.
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return false;
        // A read can bring more than the wanted line. The surplus stays in the caller's text for
        // the next search.
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// One outcome of a session: how the fake is set up, and what both programs must print as a result.
struct Case {
    const char* name;
    std::vector<std::string> fake_options;
    std::string out;              // orvane-dev's last line
    std::vector<std::string> events;  // lines the fake prints
};

// GoogleTest finds this function by the argument's type and then shows the case by name instead of
// by its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class VenueCommand : public ::testing::TestWithParam<Case> {};

TEST_P(VenueCommand, RunsOneSessionAgainstTheFakeAndReportsHowItEnded) {
    const Case& c = GetParam();
    auto started = fakes::PulseDaemon::start();
    ASSERT_TRUE(started) << started.error();
    auto daemon = std::move(*started);
    // A null sink plays to no device but offers a monitor source. The first one's monitor serves
    // as the venue input, the second is the speaker.
    for (const char* name : {"venue_in", "venue_spk1"}) {
        ASSERT_TRUE(daemon->load_module("module-null-sink", {std::string("sink_name=") + name,
                                                             std::string("sink_properties=device.description=") + name}));
    }
    auto reader = daemon->record("venue_spk1.monitor", daemon->folder() / "venue_spk1.f32");
    ASSERT_TRUE(reader) << reader.error();
    // Played into the first sink, the tone comes out of its monitor, which the command records. It
    // starts before the command so that there is sound from the beginning.
    auto tone = daemon->play_tone("venue_in", 300.0, 60.0, 0.3);
    ASSERT_TRUE(tone) << tone.error();

    const std::string dir = daemon->folder().string();
    // The fake uses the daemon's folder, and the command is later pointed to ca.pem in that same
    // folder.
    std::vector<std::string> arguments = {"translate", "--service", "qwen", "--dir", dir, "--tone", "440"};
    arguments.insert(arguments.end(), c.fake_options.begin(), c.fake_options.end());
    auto fake = platform::spawn_child(ChildSpec{.program = orvane::build_paths::fake_services_program,
                                                .arguments = arguments,
                                                .stdin_stream = ChildStdio::null(),
                                                .stdout_stream = ChildStdio::pipe(),
                                                .stderr_stream = ChildStdio::inherit(),
                                                .passed_variables = {},
                                                .environment = std::nullopt});
    ASSERT_TRUE(fake) << fake.error().display();
    const auto fake_out = (*fake)->take_stdout();
    std::string events;
    // Waiting for the newline makes sure that the port number is complete before it is cut out.
    ASSERT_TRUE(read_until(fake_out.get(), events, "\n", 30s)) << events;
    ASSERT_TRUE(events.starts_with("port=")) << events;
    // In "port=41234\n" the newline is at 10, so 10 - 5 = 5 characters are taken. Anything after
    // the newline stays in events for the later checks.
    const std::string port = events.substr(5, events.find('\n') - 5);

    // Both service host names lead to the fake, so the run doesn't depend on which of them the
    // program picks. PULSE_SERVER keeps it on the private daemon.
    std::vector<std::string> environment{
        "ORVANE_TEST_RESOLVE=dashscope-intl.aliyuncs.com:443=127.0.0.1:" + port +
            ",dashscope.aliyuncs.com:443=127.0.0.1:" + port,
        "ORVANE_EXTRA_CA_FILE=" + dir + "/ca.pem", "ORVANE_DASHSCOPE_API_KEY=venue-secret-key",
        "PULSE_SERVER=" + daemon->server(), "HOME=" + dir, "XDG_CONFIG_HOME=" + dir + "/config",
        "PATH=" + std::string(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin")};
    // A sanitizer run's options (its suppressions among them) reach the program as well; its
    // reports would otherwise fill the standard error pipe that is read only at the end.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
        // A variable that isn't set is left out rather than passed on empty.
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    // Both outcomes are the session's, which the command reports with "ok ..." and status 0.
    const auto run = test_run::run_dev({"venue", "--input", "uid:venue_in.monitor", "--output", "venue_spk1=en", "--service",
                                        "qwen", "--seconds", "3"},
                                       std::move(environment), test_run::kOk);
    const std::string& out = run.out;
    const std::string& err = run.err;
    // A partial match: the first case includes the newline after "notice=", so its notice must be
    // empty, while the second accepts whatever text follows.
    EXPECT_NE(out.find(c.out), std::string::npos) << out;
    // The refusal sent by the fake repeats the key in its message, so this also covers a notice
    // made from the service's own text.
    EXPECT_EQ(out.find("venue-secret-key"), std::string::npos) << "the key never shows";
    EXPECT_EQ(out.find("missing api key"), std::string::npos) << out;
    for (const std::string& line : c.events) {
        // Each search starts at the beginning of the collected text, so the lines must all appear,
        // but their order isn't checked.
        EXPECT_TRUE(read_until(fake_out.get(), events, line + "\n", 30s)) << events << err;
    }
    // The fake is stopped after the event checks, because it has to be running to print the lines
    // they wait for.
    ASSERT_TRUE((*fake)->terminate());
    // Its standard error is the test's own.
    EXPECT_EQ(test::unexpected_end(**fake, 30s, platform::ExitStatus::exited(0)), "") << "the fake services after SIGTERM";
}

// The last argument names each test after its case, so a failure shows "Translated" or "Refused"
// instead of an index.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, VenueCommand,
    ::testing::Values(
        Case{"Translated", {}, "ok phase=Stopped notice=\n",
             {"FAKE qwen start target=en", "FAKE qwen reply 1", "FAKE qwen close"}},
        Case{"Refused",
             {"--refuse", "401", R"({"code":"InvalidApiKey","message":"Invalid API-key venue-secret-key"})"},
             "ok phase=Failed notice=",
             {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvane::dev
