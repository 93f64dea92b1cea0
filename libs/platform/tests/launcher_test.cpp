// The launcher over real child processes: a scripted stand-in for xdg-open on PATH, helper
// programs and /bin/sh children with pipes, files and signals.
#include "orvane/platform/launcher.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "process_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using namespace std::chrono_literals;
using test::wait_for;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A temporary folder put first on PATH, holding the test's scripts.
class ScriptFolder {
public:
    ScriptFolder() {
        char pattern[] = "/tmp/orvane-launcher.XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const char* path = std::getenv("PATH");
        old_path_ = path != nullptr ? path : "";
        ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    }
    ~ScriptFolder() {
        ::setenv("PATH", old_path_.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void add(const std::string& name, const std::string& body) const {
        const fs::path file = dir_ / name;
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(file, fs::perms::owner_all);
    }
    fs::path path(const std::string& name) const { return dir_ / name; }

private:
    fs::path dir_;
    std::string old_path_;
};

// xdg-open that writes its argument count and arguments, one per line, then exits with the
// code in the file "code" (0 when there is none).
void add_recording_opener(const ScriptFolder& folder) {
    folder.add("xdg-open", "log=\"$(dirname \"$0\")/opened\"\n"
                           "printf '%s\\n' \"$#\" \"$@\" >> \"$log\"\n"
                           "code=$(cat \"$(dirname \"$0\")/code\" 2>/dev/null || echo 0)\n"
                           "exit \"$code\"");
}

TEST(LauncherUrlRule, OnlyHttpsAndLoopbackHttpInTheDevelopmentBuild) {
    struct Case {
        const char* url;
        bool development;
        bool release;
    };
    const Case cases[] = {
        {"https://orvane.example/recharge?id=1&x=a%20b", true, true},
        {"HTTPS://orvane.example/", true, true},
        {"https://[2001:db8::1]:8443/p", true, true},
        {"http://127.0.0.1:8080/callback", true, false},
        {"http://localhost/", true, false},
        {"http://[::1]:9/", true, false},
        {"http://example.com/", false, false},
        {"http://127.0.0.1.example.com/", false, false},
        {"http://127.0.0.1x/", false, false},
        {"https://1.2.3.4.example.com/", false, false},
        {"https://orvane.example?q=1", true, true},
        {"https://user:secret@orvane.example/", false, false},
        {"https://@orvane.example/", false, false},
        {"http://user@127.0.0.1/", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"ftp://orvane.example/", false, false},
        {"https:///no-host", false, false},
        {"https://orvane.example/a b", false, false},
        {"-https://orvane.example/", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(url_allowed_for_browser(c.url, true), c.development) << c.url;
        EXPECT_EQ(url_allowed_for_browser(c.url, false), c.release) << c.url;
    }
#ifndef ORVANE_RELEASE
    EXPECT_TRUE(url_allowed_for_browser("http://127.0.0.1:1/"));
#else
    EXPECT_FALSE(url_allowed_for_browser("http://127.0.0.1:1/"));
#endif
}

TEST(SystemLauncher, OpensAnAddressAsOneUnchangedArgument) {
    ScriptFolder folder;
    add_recording_opener(folder);
    const auto launcher = system_launcher();
    const std::string url = "https://orvane.example/pay?a=1&b=two words%20x";
    // Spaces are not valid in a URL; the opener must see the rest exactly as given.
    const std::string valid = "https://orvane.example/pay?a=1&b=two%20words;x='y'";
    EXPECT_FALSE(url_allowed_for_browser(url));
    auto outcome = launcher->open_url(valid).wait_for(20s);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->has_value());
    EXPECT_EQ(read_file(folder.path("opened")), "1\n" + valid + "\n");
}

// Every child once got this process's whole environment: personal keys, the account server's
// address and the test seams were readable in /proc/PID/environ of the browser, the sound panel
// and the audio host.
TEST(SystemLauncher, ChildrenGetOnlyTheCommonVariablesAndWhatIsNamedOnPurpose) {
    ScriptFolder folder;
    // The opener and the panel write their environment where the test reads it.
    folder.add("xdg-open", "env > \"$(dirname \"$0\")/opener-env\"");
    folder.add("panel", "env > \"$(dirname \"$0\")/panel-env\"");
    struct Variable {
        const char* name;
        const char* value;
    };
    const Variable set[] = {
        {"ORVANE_QWEN_API_KEY", "sk-canary-launcher"}, {"ORVANE_SERVER_URL", "http://127.0.0.1:9"},
        {"ORVANE_TEST_RESOLVE", "a.example:443=127.0.0.1:9"}, {"PULSE_SERVER", "unix:/tmp/canary-pulse"},
        {"DISPLAY", ":99"}, {"OWNER_NAMED", "kept"}, {"SPEC_NAMED", "kept too"},
    };
    for (const Variable& v : set) ::setenv(v.name, v.value, 1);
    const auto launcher = system_launcher(kDefaultOpenedAfter, {"OWNER_NAMED"});

    ChildSpec spec;
    spec.program = "/usr/bin/env";
    spec.stdout_stream = ChildStdio::pipe();
    spec.passed_variables = {"SPEC_NAMED"};
    auto child = launcher->spawn(spec);
    ASSERT_TRUE(child) << child.error().display();
    UniqueFd out = (*child)->take_stdout();
    std::string spawned;
    char buffer[4096];
    while (const auto got = read_some(out.get(), buffer, sizeof buffer)) {
        if (*got == 0) break;
        spawned.append(buffer, *got);
    }
    const auto ended = (*child)->wait_for(20s);
    ASSERT_TRUE(ended && *ended) << "the child did not end within 20 s";
    const auto opened = launcher->open_url("https://orvane.example/").wait_for(20s);
    const auto started = launcher->start("panel", {}).wait_for(20s);
    for (const Variable& v : set) ::unsetenv(v.name);
    ASSERT_TRUE(opened && *opened);
    ASSERT_TRUE(started && *started);

    const std::string opener = read_file(folder.path("opener-env"));
    const std::string panel = read_file(folder.path("panel-env"));
    for (const std::string* seen : std::vector<const std::string*>{&spawned, &opener, &panel}) {
        SCOPED_TRACE(*seen);
        EXPECT_EQ(seen->find("sk-canary-launcher"), std::string::npos);
        EXPECT_EQ(seen->find("ORVANE_SERVER_URL"), std::string::npos);
        EXPECT_EQ(seen->find("ORVANE_TEST_RESOLVE"), std::string::npos);
        EXPECT_TRUE(seen->starts_with("PATH=") || seen->find("\nPATH=") != std::string::npos);
        EXPECT_NE(seen->find("PULSE_SERVER=unix:/tmp/canary-pulse\n"), std::string::npos);
        EXPECT_NE(seen->find("OWNER_NAMED=kept\n"), std::string::npos);
    }
    EXPECT_NE(spawned.find("SPEC_NAMED=kept too\n"), std::string::npos);
    EXPECT_EQ(spawned.find("DISPLAY="), std::string::npos) << "a plain child has no use for the display";
    EXPECT_NE(opener.find("DISPLAY=:99\n"), std::string::npos);
    EXPECT_NE(panel.find("DISPLAY=:99\n"), std::string::npos);
    EXPECT_EQ(opener.find("SPEC_NAMED"), std::string::npos);
}

TEST(SystemLauncher, RefusedAddressStartsNothing) {
    ScriptFolder folder;
    add_recording_opener(folder);
    const auto launcher = system_launcher();
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "http://example.com/"}) {
        auto wait = launcher->open_url(url);
        ASSERT_TRUE(wait.is_finished()) << url;
        ASSERT_FALSE(wait.get()->has_value());
        EXPECT_EQ(wait.get()->error(), (LaunchError{LaunchError::Kind::refused, "无法打开系统浏览器"}));
    }
    EXPECT_FALSE(fs::exists(folder.path("opened")));
}

TEST(SystemLauncher, OpenerFailuresAllReadTheBrowserText) {
    ScriptFolder folder;
    add_recording_opener(folder);
    std::ofstream(folder.path("code")) << "4\n";
    const auto launcher = system_launcher();
    auto exited = launcher->open_url("https://orvane.example/").wait_for(20s);
    ASSERT_TRUE(exited.has_value());
    EXPECT_EQ(exited->error(), (LaunchError{LaunchError::Kind::unsuccessful_exit, "无法打开系统浏览器"}));

    fs::remove(folder.path("xdg-open"));
    ::setenv("PATH", folder.path("").c_str(), 1);  // no opener anywhere
    auto missing = launcher->open_url("https://orvane.example/").wait_for(20s);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->error(), (LaunchError{LaunchError::Kind::spawn_failed, "无法打开系统浏览器"}));
}

// An opener still running at the limit counts as opened; it is reaped when it ends.
TEST(SystemLauncher, OpenerStillRunningAtTheLimitCountsAsOpenedAndIsReaped) {
    ScriptFolder folder;
    folder.add("xdg-open", "dir=$(dirname \"$0\")\n"
                           "echo $$ > \"$dir/pid.tmp\"; mv \"$dir/pid.tmp\" \"$dir/pid\"\n"
                           "while [ ! -e \"$dir/go\" ]; do sleep 0.02; done\n"
                           "exit 7");
    const auto launcher = system_launcher(200ms);
    std::atomic<int> calls{0};
    std::optional<LaunchOutcome> seen;
    std::mutex mutex;
    auto wait = launcher->open_url("https://orvane.example/", [&](const LaunchOutcome& outcome) {
        std::lock_guard lock(mutex);
        seen = outcome;
        ++calls;
    });
    auto outcome = wait.wait_for(20s);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->has_value());
    ASSERT_TRUE(wait_for([&] { return fs::exists(folder.path("pid")); }));
    const std::string pid = read_file(folder.path("pid")).substr(0, read_file(folder.path("pid")).find('\n'));
    EXPECT_TRUE(fs::exists("/proc/" + pid));

    std::ofstream(folder.path("go")) << "\n";
    // Reaped: the process entry goes away entirely (a zombie would keep it).
    EXPECT_TRUE(wait_for([&] { return !fs::exists("/proc/" + pid); }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(calls.load(), 1);
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->has_value());
}

TEST(SystemLauncher, CallbackRunsOnceOnTheWaiterThread) {
    ScriptFolder folder;
    add_recording_opener(folder);
    const auto launcher = system_launcher();
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    auto wait = launcher->start("xdg-open", {"x"}, [&](const LaunchOutcome&) {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
    });
    ASSERT_TRUE(wait.wait_for(20s).has_value());
    ASSERT_TRUE(wait_for([&] {
        std::lock_guard lock(mutex);
        return !threads.empty();
    }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST(SystemLauncher, StartReportsTheProgramsOwnFailures) {
    ScriptFolder folder;
    folder.add("fails", "exit 3");
    folder.add("killed", "kill -9 $$");
    folder.add("succeeds", "test \"$1\" = 'a b' && test \"$2\" = '&'");
    const auto launcher = system_launcher();
    struct Case {
        std::string program;
        std::vector<std::string> arguments;
        LaunchOutcome expected;
    };
    const std::vector<Case> cases = {
        {"succeeds", {"a b", "&"}, LaunchOutcome{}},
        {"fails", {}, fail(LaunchError{LaunchError::Kind::unsuccessful_exit, "exit status: 3"})},
        {"killed", {}, fail(LaunchError{LaunchError::Kind::unsuccessful_exit, "signal: 9"})},
        {"orvane-no-such-program", {}, fail(LaunchError{LaunchError::Kind::spawn_failed, "No such file or directory"})},
    };
    for (const auto& c : cases) {
        auto outcome = launcher->start(c.program, c.arguments).wait_for(20s);
        ASSERT_TRUE(outcome.has_value()) << c.program;
        EXPECT_EQ(*outcome, c.expected) << c.program;
    }
}

// A coroutine awaits the launch; a flow that gives up first cancels only its wait.
TEST(SystemLauncher, CoroutineWaitCompletesOrIsCancelled) {
    using namespace asio::experimental::awaitable_operators;
    ScriptFolder folder;
    add_recording_opener(folder);
    folder.add("blocks", "while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.02; done");
    const auto launcher = system_launcher();
    asio::io_context context;

    std::optional<std::optional<LaunchOutcome>> finished;
    auto opened = launcher->open_url("https://orvane.example/");
    asio::co_spawn(
        context, [&]() -> asio::awaitable<void> { finished = co_await opened.wait(); }, asio::detached);

    auto blocked = launcher->start("blocks", {});
    std::optional<std::variant<std::optional<LaunchOutcome>, std::monostate>> raced;
    asio::co_spawn(
        context,
        [&]() -> asio::awaitable<void> {
            asio::steady_timer timer(co_await asio::this_coro::executor, 50ms);
            raced = co_await (blocked.wait() || timer.async_wait(asio::use_awaitable));
        },
        asio::detached);
    context.run_for(20s);

    ASSERT_TRUE(finished.has_value());
    ASSERT_TRUE(finished->has_value());
    EXPECT_TRUE((*finished)->has_value());
    ASSERT_TRUE(raced.has_value());
    EXPECT_EQ(raced->index(), 1u);
    EXPECT_FALSE(blocked.is_finished());
    std::ofstream(folder.path("go")) << "\n";
    auto later = blocked.wait_for(20s);
    ASSERT_TRUE(later.has_value());
    EXPECT_TRUE(later->has_value());
}

TEST(MemoryLauncher, RecordsArgumentListsAndRefusesLikeTheRealOne) {
    MemoryLauncher launcher;
    EXPECT_TRUE(launcher.open_url("https://orvane.example/a b&c").get()->has_value() == false);
    EXPECT_TRUE(launcher.open_url("https://orvane.example/?a=1&b=2").get()->has_value());
    EXPECT_TRUE(launcher.start("pavucontrol", {}).get()->has_value());
    const std::vector<std::vector<std::string>> expected = {{"xdg-open", "https://orvane.example/?a=1&b=2"},
                                                            {"pavucontrol"}};
    EXPECT_EQ(launcher.launched(), expected);
}

TEST(MemoryLauncher, HeldLaunchesFinishWhenTheTestSays) {
    MemoryLauncher launcher;
    launcher.set_outcome(std::nullopt);
    std::vector<LaunchOutcome> seen;
    auto page = launcher.open_url("https://orvane.example/", [&](const LaunchOutcome& o) { seen.push_back(o); });
    auto panel = launcher.start("pavucontrol", {});
    EXPECT_FALSE(page.is_finished());
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(launcher.finish(0, fail(LaunchError{LaunchError::Kind::unsuccessful_exit, "exit status: 1"})));
    EXPECT_FALSE(launcher.finish(0, LaunchOutcome{}));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].error().text, "无法打开系统浏览器");
    EXPECT_TRUE(launcher.finish(1, fail(LaunchError{LaunchError::Kind::spawn_failed, "No such file or directory"})));
    EXPECT_EQ(panel.get()->error().text, "No such file or directory");
    EXPECT_FALSE(launcher.finish(5, LaunchOutcome{}));
}

TEST(MemoryLauncher, ChildrenEndAsTheTestSays) {
    MemoryLauncher launcher;
    ChildSpec spec;
    spec.program = "orvane-audio-host";
    spec.arguments = {"--pid", "7"};
    auto started = launcher.spawn(spec);
    ASSERT_TRUE(started.has_value());
    auto& child = **started;
    EXPECT_EQ(child.try_wait().value(), std::nullopt);
    EXPECT_EQ(child.wait_for(1ms).value(), std::nullopt);
    EXPECT_TRUE(child.terminate().has_value());
    launcher.child(0)->exit(ExitStatus::exited(2));
    EXPECT_EQ(child.wait().value(), ExitStatus::exited(2));
    EXPECT_EQ(launcher.child(0)->stop_requests(), std::vector<StopRequest>{StopRequest::terminate});
    ASSERT_EQ(launcher.spawned().size(), 1u);
    EXPECT_EQ(launcher.spawned()[0].arguments, spec.arguments);

    launcher.set_spawn_error(SpawnError{ENOENT});
    EXPECT_EQ(launcher.spawn(spec).error().display(), "No such file or directory");
}

}  // namespace
}  // namespace orvane::platform
