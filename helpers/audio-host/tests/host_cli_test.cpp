// The built program's command line and the checks before any audio is touched. None of these
// needs a sound server: a run that gets past the checks meets an unreachable one.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host_test_support.hpp"
#include "orvane/platform/process_info.hpp"

namespace orvane::audio_host {
namespace {

using namespace test;

std::string self_pid() { return std::to_string(::getpid()); }

// A run of the host that refuses with status 1 (run_host checks the status, naming any other end).
HostRun refused_run(std::vector<std::string> args, const std::map<std::string, std::string>& env = {}) {
    return run_host(std::move(args), env, 1);
}

void expect_failure(const HostRun& run, const std::string& message) {
    EXPECT_EQ(run.out, "") << "nothing may reach standard output";
    EXPECT_EQ(run.err, error_line(message) + "\n");
}

TEST(AudioHostCommandLine, NoArgumentsAsksForTheExcludedParent) {
    const HostRun run = refused_run({});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "{\"code\":\"capture_failed\",\"event\":\"error\",\"message\":\"one excluded parent PID is required\"}\n");
}

TEST(AudioHostCommandLine, EachBrokenRuleGivesItsMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::string pairs = "arguments must be flag/value pairs";
    const std::string unknown = "unknown or duplicate argument";
    const std::string no_parent = "one excluded parent PID is required";
    const std::string one_parent = "exactly one positive excluded PID is required";
    const std::string bad_target = "target must be system or pid:N";
    const std::string no_exe = "expected executable is required";
    const std::string no_start = "expected process creation time is required";
    const Case cases[] = {
        {{"--list", "--target", "system"}, pairs},
        {{"--target"}, pairs},
        {{"--list", "x"}, unknown},
        {{"--list", "--list"}, unknown},
        {{"--bogus", "1", "--target", "system"}, unknown},
        {{"--TARGET", "system", "--exclude-pids", "7"}, unknown},
        {{"--target", "system", "--target", "system", "--exclude-pids", "7", "--expected-exe", "x"}, unknown},
        {{"--exclude-pids", "7", "--exclude-pids", "7"}, unknown},
        {{"--target", "system"}, no_parent},
        {{"--expected-exe", "x", "--expected-start", "5"}, no_parent},
        {{"--exclude-pids", "12,34", "--target", "system"}, one_parent},
        {{"--exclude-pids", "0", "--target", "system"}, one_parent},
        {{"--exclude-pids", "-5", "--target", "system"}, one_parent},
        {{"--exclude-pids", "", "--target", "system"}, one_parent},
        {{"--exclude-pids", "+", "--target", "system"}, one_parent},
        {{"--exclude-pids", "++7", "--target", "system"}, one_parent},
        {{"--exclude-pids", " 7", "--target", "system"}, one_parent},
        {{"--exclude-pids", "7 ", "--target", "system"}, one_parent},
        {{"--exclude-pids", "4294967296", "--target", "system"}, one_parent},
        {{"--exclude-pids", "7"}, "target is required"},
        {{"--exclude-pids", "7", "--target", "system", "--expected-start", "5"},
         "process identity is not valid for system capture"},
        {{"--exclude-pids", "7", "--target", "system", "--expected-exe", ""},
         "process identity is not valid for system capture"},
        {{"--exclude-pids", "7", "--target", "PID:5"}, bad_target},
        {{"--exclude-pids", "7", "--target", "pid:"}, bad_target},
        {{"--exclude-pids", "7", "--target", "pid:0"}, bad_target},
        {{"--exclude-pids", "7", "--target", "pid: 5"}, bad_target},
        {{"--exclude-pids", "7", "--target", "pid:5x"}, bad_target},
        {{"--exclude-pids", "7", "--target", "pid:4294967296"}, bad_target},
        {{"--exclude-pids", "7", "--target", "System"}, bad_target},
        {{"--exclude-pids", "7", "--target", ""}, bad_target},
        {{"--exclude-pids", "7", "--target", "pid:5"}, no_exe},
        {{"--exclude-pids", "7", "--target", "pid:5", "--expected-exe", ""}, no_exe},
        {{"--exclude-pids", "7", "--target", "pid:5", "--expected-start", "0"}, no_exe},
        {{"--exclude-pids", "7", "--target", "pid:5", "--expected-exe", "/x"}, no_start},
        {{"--exclude-pids", "7", "--target", "pid:5", "--expected-exe", "/x", "--expected-start", "0"}, no_start},
        {{"--exclude-pids", "7", "--target", "pid:5", "--expected-exe", "/x", "--expected-start", "-1"}, no_start},
        {{"--exclude-pids", "7", "--target", "pid:5", "--expected-exe", "/x", "--expected-start",
          "18446744073709551616"},
         no_start},
        {{"--exclude-pids", "7", "--target", "pid:5", "--expected-exe", "/x", "--expected-start", "1e9"}, no_start},
        // Accepted forms get past the parser and stop at the parent check instead.
        {{"--exclude-pids", "+7", "--target", "system"}, "excluded PID must be the helper's parent application"},
        {{"--exclude-pids", "007", "--target", "system"}, "excluded PID must be the helper's parent application"},
        {{"--target", "pid:+5", "--exclude-pids", "7", "--expected-start", "+0018446744073709551615", "--expected-exe",
          "--target"},
         "excluded PID must be the helper's parent application"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("arguments: [{}]", fmt::join(c.args, "] [")));
        expect_failure(refused_run(c.args), c.message);
    }
}

TEST(AudioHostCommandLine, RefusesAHostWhoseExcludedPidIsNotItsParent) {
    // PID 1 exists but did not start the host; the target is never looked at.
    expect_failure(
        refused_run({"--target", "pid:999999999", "--exclude-pids", "1", "--expected-exe", "/x", "--expected-start", "1"}),
        "excluded PID must be the helper's parent application");
}

TEST(AudioHostCommandLine, RefusesATreeThatHoldsOrIsHeldByTheApplication) {
    // The test process is the application here: the host is its child.
    const std::string targets[] = {self_pid(), std::to_string(::getppid())};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        expect_failure(refused_run({"--target", "pid:" + target, "--exclude-pids", self_pid(), "--expected-exe", "/x",
                                 "--expected-start", "1"}),
                       "selected process tree includes the translator or belongs to it");
    }
}

TEST(AudioHostCommandLine, RefusesATargetThatIsNotRunning) {
    std::ifstream pid_max_file("/proc/sys/kernel/pid_max");
    std::uint32_t pid_max = 0;
    pid_max_file >> pid_max;
    ASSERT_GT(pid_max, 0u);
    expect_failure(refused_run({"--target", fmt::format("pid:{}", pid_max), "--exclude-pids", self_pid(), "--expected-exe",
                             "/x", "--expected-start", "1"}),
                   "selected process is no longer present");
}

class AudioHostIdentity : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / fmt::format("orvane-host-identity-{}", ::getpid());
        // A copy of sleep under a folder with a non-ASCII letter in its name.
        std::filesystem::create_directories(dir_ / "caf\xC3\xA9");
        exe_ = dir_ / "caf\xC3\xA9" / "Sleeper";
        std::filesystem::copy_file("/bin/sleep", exe_);
        target_ = std::make_unique<Orphan>("'" + exe_.string() + "' 60");
        ASSERT_TRUE(target_->running());
        platform::SystemProcessInfo processes;
        auto identity = processes.open_identity(static_cast<platform::Pid>(target_->pid()));
        ASSERT_TRUE(identity.has_value()) << identity.error().display();
        ASSERT_EQ(identity->exe, exe_.string());
        start_ = identity->start_time;
    }
    void TearDown() override {
        target_.reset();
        std::filesystem::remove_all(dir_);
    }

    HostRun capture(const std::string& exe, std::uint64_t start) {
        return refused_run({"--target", fmt::format("pid:{}", target_->pid()), "--exclude-pids", self_pid(),
                         "--expected-exe", exe, "--expected-start", std::to_string(start)},
                        unreachable_sound_server());
    }

    std::filesystem::path dir_;
    std::filesystem::path exe_;
    std::unique_ptr<Orphan> target_;
    std::uint64_t start_ = 0;
};

TEST_F(AudioHostIdentity, ARestartedOrDifferentProcessIsRefused) {
    const std::string changed = "selected process identity changed; refresh the process list";
    const std::string exe = exe_.string();
    std::string non_ascii_case = exe;
    non_ascii_case.replace(non_ascii_case.find("\xC3\xA9"), 2, "\xC3\x89");  // é -> É
    struct Case {
        const char* name;
        std::string exe;
        std::uint64_t start;
    };
    const Case cases[] = {
        {"another creation time (a restart under the same PID)", exe, start_ + 1},
        {"another image", "/bin/sleep", start_},
        {"one byte more", exe + "x", start_},
        {"a non-ASCII letter in another case", non_ascii_case, start_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expect_failure(capture(c.exe, c.start), changed);
    }
}

// The check once ignored ASCII case, as on Windows; here the same letters in another case name
// another file, so only the exact path passes.
TEST_F(AudioHostIdentity, OnlyTheExactImagePathPassesTheChecks) {
    std::string upper = exe_.string();
    for (char& ch : upper) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    ASSERT_NE(upper, exe_.string());
    // Past the checks the host asks the sound server, which does not answer here.
    expect_failure(capture(exe_.string(), start_), "activate process loopback: Connection refused (pulse error 6)");
    expect_failure(capture(upper, start_), "selected process identity changed; refresh the process list");
}

TEST(AudioHostCommandLine, SystemCaptureReportsAnUnreachableSoundServer) {
    expect_failure(refused_run({"--target", "system", "--exclude-pids", self_pid()}, unreachable_sound_server()),
                   "activate process loopback: Connection refused (pulse error 6)");
}

TEST(AudioHostCommandLine, ListReportsAnUnreachableSoundServer) {
    expect_failure(refused_run({"--list"}, unreachable_sound_server()),
                   "enumerate audio streams: Connection refused (pulse error 6)");
}

}  // namespace
}  // namespace orvane::audio_host
