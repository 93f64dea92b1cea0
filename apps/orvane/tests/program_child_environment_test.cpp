// The programs `orvane` starts get no more of its environment than they need: a personal key set
// in the environment, the account server's address and the development build's test seams stay
// in the program, where no other process of the user can read them from /proc.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "program_run_support.hpp"

namespace orvane::program_test {
namespace {

using namespace std::chrono_literals;

// The environment of `pid` as /proc shows it to every process of the same user.
std::vector<std::string> environment_of(platform::Pid pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
        entries.push_back(text.substr(start, end - start));
    }
    return entries;
}

// A running capture host started by `parent`: its PID, or 0 while there is none.
platform::Pid capture_host_of(platform::Pid parent) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto after_name = line.rfind(')');
        if (after_name == std::string::npos) continue;
        std::istringstream fields(line.substr(after_name + 2));
        std::string state;
        platform::Pid ppid = 0;
        if (!(fields >> state >> ppid) || ppid != parent) continue;
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (args.find("orvane-audio-host") != std::string::npos && args.find("--target") != std::string::npos) {
            return static_cast<platform::Pid>(std::stoul(name));
        }
    }
    return 0;
}

// The variables the test puts in the program's environment that no child may see.
struct Canaries {
    std::string key = "sk-canary-" + std::to_string(::getpid()) + "-0123456789abcdef";
    std::vector<std::pair<std::string, std::string>> variables = {
        {"ORVANE_QWEN_API_KEY", key},
        {"ORVANE_DASHSCOPE_API_KEY", key},
        {"ORVANE_OPENAI_API_KEY", key},
        {"ORVANE_SERVER_URL", "http://127.0.0.1:9"},
        {"ORVANE_TEST_RESOLVE", "canary.example:443=127.0.0.1:9"},
    };
    void set() const {
        for (const auto& [name, value] : variables) ::setenv(name.c_str(), value.c_str(), 1);
    }
    void unset() const {
        for (const auto& [name, value] : variables) ::unsetenv(name.c_str());
    }
};

// The sanitizer runtimes' options: a child of a sanitizer build needs its parent's suppressions,
// or it ends on a report inside a system library that the parent's run suppresses.
constexpr const char* kSanitizerOptions[] = {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"};

using ProgramChildEnvironment = ProgramFixture;

// The audio host once got the program's whole environment, personal keys and test seams
// included; then it lost the sanitizer runtimes' options with them.
TEST_F(ProgramChildEnvironment, TheCaptureHostGetsNoKeyNorTestSeamAndStillCaptures) {
    ASSERT_TRUE(daemon->add_sink("Phones", "Phones"));
    ASSERT_EQ(daemon->pactl({"set-default-sink", "Phones"}).status, 0);
    // Something to capture: a player outside the program's tree.
    auto player = daemon->play_tone("Phones", 440.0, 120.0);
    ASSERT_TRUE(player) << player.error();
    write_settings("listen_source = \"system\"\nwindows_hifi_default_applied = true\n"
                   "windows_meeting_speaker_default_applied = true\n");
    const Canaries canaries;
    canaries.set();
    // The test runner sets all four; a run without it gets options every runtime takes.
    std::vector<std::string> unset_options;
    for (const char* name : kSanitizerOptions) {
        if (std::getenv(name) != nullptr) continue;
        ::setenv(name, "verbosity=0", 1);
        unset_options.emplace_back(name);
    }
    ProgramRun run({});
    canaries.unset();
    for (const std::string& name : unset_options) ::unsetenv(name.c_str());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 1)) << run.out() << run.err();

    platform::Pid host = 0;
    ASSERT_TRUE(test::wait_until([&] { return (host = capture_host_of(run.pid())) != 0; }, 60s)) << run.err();
    // The capture works without them: the host records the player's stream.
    ASSERT_TRUE(test::wait_until([&] { return !daemon->source_outputs_of(static_cast<pid_t>(host)).empty(); }, 60s))
        << run.err();

    const std::vector<std::string> environment = environment_of(host);
    ASSERT_FALSE(environment.empty());
    bool has_sound_server = false;
    for (const std::string& entry : environment) {
        EXPECT_EQ(entry.find(canaries.key), std::string::npos) << entry;
        EXPECT_FALSE(entry.starts_with("ORVANE_") && !entry.starts_with("ORVANE_AUDIO_DIAGNOSTICS=")) << entry;
        has_sound_server = has_sound_server || entry.starts_with("PULSE_SERVER=");
    }
    EXPECT_TRUE(has_sound_server);
    const std::vector<std::string> own = environment_of(run.pid());
    for (const char* name : kSanitizerOptions) {
        const std::string prefix = std::string(name) + "=";
        const auto passed =
            std::find_if(own.begin(), own.end(), [&](const std::string& entry) { return entry.starts_with(prefix); });
        ASSERT_NE(passed, own.end()) << name;
        EXPECT_NE(std::find(environment.begin(), environment.end(), *passed), environment.end()) << *passed;
    }
    // The program itself still has them, as its own reads need.
    EXPECT_NE(std::find(own.begin(), own.end(), "ORVANE_QWEN_API_KEY=" + canaries.key), own.end());
    // SIGTERM closes the window as the desktop's close does, and the program ends cleanly.
    run.terminate();
    EXPECT_TRUE(run.expect_end(60s)) << "after SIGTERM";
}

}  // namespace
}  // namespace orvane::program_test
