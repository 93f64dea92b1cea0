// The programs `orvane` starts get no more of its environment than they need: a personal key set
// in the environment, the account server's address and the development build's test seams stay
// in the program, where no other process of the user can read them from /proc.
#include <gtest/gtest.h>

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

using ProgramChildEnvironment = ProgramFixture;

// The audio host once got the program's whole environment, personal keys and test seams
// included.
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
    ProgramRun run({});
    canaries.unset();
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
    // The program itself still has them, as its own reads need.
    const std::vector<std::string> own = environment_of(run.pid());
    EXPECT_NE(std::find(own.begin(), own.end(), "ORVANE_QWEN_API_KEY=" + canaries.key), own.end());
}

}  // namespace
}  // namespace orvane::program_test
