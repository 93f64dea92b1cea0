// Child processes over real /bin/sh children: streams, closed descriptors, waits and signals.
#include "orvane/platform/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "orvane/test/read_all.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::read_all;

// A ceiling for waits that should end soon, not a pause; only a child that hangs uses it up.
constexpr auto kLimit = 20s;

// The script travels as one argument after -c, so the shell alone splits and expands it. The
// streams keep the defaults of ChildSpec until a test sets them.
ChildSpec shell(std::string script) {
    ChildSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", std::move(script)};
    return spec;
}

// Records a failure and returns null when the spawn fails. It uses EXPECT because the ASSERT
// macros need a void function, so callers have to check the pointer before using it.
std::unique_ptr<ChildProcess> start(const ChildSpec& spec) {
    auto started = spawn_child(spec);
    EXPECT_TRUE(started.has_value()) << (started ? "" : started.error().display());
    return started ? std::move(*started) : nullptr;
}

TEST(ExitStatus, DisplayTexts) {
    EXPECT_EQ(ExitStatus::exited(0).display(), "exit status: 0");
    EXPECT_EQ(ExitStatus::exited(3).display(), "exit status: 3");
    EXPECT_EQ(ExitStatus::killed(9).display(), "signal: 9");
    EXPECT_TRUE(ExitStatus::exited(0).success());
    EXPECT_FALSE(ExitStatus::killed(15).success());
    EXPECT_EQ(ExitStatus::exited(3).exit_code(), 3);
    // 128 + 9 = 137, while display names the bare signal number.
    EXPECT_EQ(ExitStatus::killed(9).exit_code(), 128 + 9) << "as a shell reports it";
}

TEST(ChildProcess, PipesCarryAllThreeStreams) {
    auto spec = shell("read line; echo \"out:$line\"; echo \"err:$line\" >&2; exit 5");
    spec.stdin_stream = ChildStdio::pipe();
    spec.stdout_stream = ChildStdio::pipe();
    spec.stderr_stream = ChildStdio::pipe();
    auto child = start(spec);
    ASSERT_TRUE(child);
    UniqueFd in = child->take_stdin();
    UniqueFd out = child->take_stdout();
    UniqueFd err = child->take_stderr();
    ASSERT_TRUE(in && out && err);
    EXPECT_FALSE(child->take_stdout());  // taken once
    // Six bytes with the newline, which is what lets the shell's read return.
    ASSERT_EQ(::write(in.get(), "hello\n", 6), 6);
    in.reset();
    // Reading one stream to its end before the other works because both texts are short. A child
    // that filled the stderr pipe in the meantime would block, and its stdout would never end.
    EXPECT_EQ(read_all(out.get()), "out:hello\n");
    EXPECT_EQ(read_all(err.get()), "err:hello\n");
    EXPECT_EQ(child->wait().value(), ExitStatus::exited(5));
}

TEST(ChildProcess, FileAndNullStreams) {
    char name[] = "/tmp/orvane-child-out.XXXXXX";
    // mkstemp writes the chosen name over the X characters, so name has to be a writable array.
    UniqueFd file(::mkstemp(name));
    ASSERT_TRUE(file);
    // With a null standard input cat meets the end at once and copies nothing, and the text sent
    // to standard error is discarded, so only one line reaches the file.
    auto spec = shell("cat; echo written; echo lost >&2");
    spec.stdin_stream = ChildStdio::null();
    spec.stdout_stream = ChildStdio::file(file.get());
    spec.stderr_stream = ChildStdio::null();
    auto child = start(spec);
    ASSERT_TRUE(child);
    EXPECT_FALSE(child->take_stdin());
    EXPECT_EQ(child->wait().value(), ExitStatus::exited(0));
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "written\n");
    ::unlink(name);
}

// A descriptor the parent left open (not close-on-exec) does not reach the child.
TEST(ChildProcess, OtherDescriptorsAreClosedInTheChild) {
    UniqueFd leaked(::open("/dev/null", O_RDONLY));  // deliberately without O_CLOEXEC
    ASSERT_TRUE(leaked);
    const std::string fd = std::to_string(leaked.get());
    // /proc/self is resolved by the process that looks, so the script asks about the child's own
    // descriptors, using the number the parent has open.
    auto spec = shell("if [ -e /proc/self/fd/" + fd + " ]; then echo open; else echo closed; fi");
    spec.stdout_stream = ChildStdio::pipe();
    auto child = start(spec);
    ASSERT_TRUE(child);
    UniqueFd out = child->take_stdout();
    EXPECT_EQ(read_all(out.get()), "closed\n");
    EXPECT_EQ(child->wait().value(), ExitStatus::exited(0));
}

TEST(ChildProcess, EnvironmentCanBeReplaced) {
    // ${HOME-unset} gives the word only when HOME is not set at all, not when it is empty, so the
    // result shows that the given list replaces the environment instead of adding to it.
    auto spec = shell("printf '%s|%s' \"$ORVANE_CHILD_VALUE\" \"${HOME-unset}\"");
    spec.environment = std::vector<std::string>{"ORVANE_CHILD_VALUE=a b"};
    spec.stdout_stream = ChildStdio::pipe();
    auto child = start(spec);
    ASSERT_TRUE(child);
    UniqueFd out = child->take_stdout();
    EXPECT_EQ(read_all(out.get()), "a b|unset");
    EXPECT_TRUE(child->wait().value().success());
}

TEST(ChildProcess, MissingProgramIsASpawnError) {
    ChildSpec spec;
    // A name without a slash, unlike the full path further down. Both must fail in spawn_child
    // itself with ENOENT, not later as an exit status of the child.
    spec.program = "orvane-no-such-program";
    auto started = spawn_child(spec);
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().code, ENOENT);
    EXPECT_EQ(started.error().display(), "No such file or directory");
    spec.program = "/nonexistent/dir/program";
    EXPECT_EQ(spawn_child(spec).error().code, ENOENT);
}

TEST(ChildProcess, WaitsWithoutBlockingAndWithALimit) {
    // Ends once its standard input closes, so the test decides when.
    auto spec = shell("read ignored; exit 4");
    spec.stdin_stream = ChildStdio::pipe();
    auto child = start(spec);
    ASSERT_TRUE(child);
    UniqueFd in = child->take_stdin();
    // The shell is held in read for as long as the pipe's write end is open, so no answer yet is
    // certain here and not a matter of timing.
    EXPECT_EQ(child->try_wait().value(), std::nullopt);
    EXPECT_EQ(child->wait_for(30ms).value(), std::nullopt);
    in.reset();
    EXPECT_EQ(child->wait_for(kLimit).value(), ExitStatus::exited(4));
    // Reaped once; later questions keep the answer.
    EXPECT_EQ(child->try_wait().value(), ExitStatus::exited(4));
    // After the end, kill still succeeds and hands back the real exit status 4, not a signal, and
    // terminate is no error either.
    EXPECT_EQ(child->kill().value(), ExitStatus::exited(4));
    EXPECT_TRUE(child->terminate().has_value());
}

TEST(ChildProcess, KillAndTerminate) {
    struct Case {
        bool polite;
        ExitStatus expected;
    };
    // kill returns the final status itself, while terminate only reports that the request went
    // out, so the polite case needs a wait of its own. The endless loop makes sure that the signal
    // is what ends the child.
    for (const Case c : {Case{false, ExitStatus::killed(SIGKILL)}, Case{true, ExitStatus::killed(SIGTERM)}}) {
        auto child = start(shell("while :; do sleep 0.05; done"));
        ASSERT_TRUE(child);
        if (c.polite) {
            ASSERT_TRUE(child->terminate().has_value());
            EXPECT_EQ(child->wait_for(kLimit).value(), c.expected);
        } else {
            EXPECT_EQ(child->kill().value(), c.expected);
        }
        EXPECT_EQ(c.expected.display(), c.polite ? "signal: 15" : "signal: 9");
        // A dead child that nobody has waited for still has its /proc entry, so a missing entry
        // shows that it was reaped and not merely stopped.
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(child->pid())));
    }
}

// A wait on one thread ends when another thread kills the child.
TEST(ChildProcess, KillFromAnotherThreadEndsAWait) {
    auto child = start(shell("while :; do sleep 0.05; done"));
    ASSERT_TRUE(child);
    std::optional<ExitStatus> waited;
    // The wait may begin before or after the kill; both orders must give the same status. waited
    // is read only after join, so it needs no lock.
    orvane::test::BoundedThread waiter([&] { waited = child->wait().value(); });
    EXPECT_EQ(child->kill().value(), ExitStatus::killed(SIGKILL));
    waiter.join();
    EXPECT_EQ(waited, ExitStatus::killed(SIGKILL));
}

// A child let go while it runs is reaped in the background once it ends.
TEST(ChildProcess, ChildLetGoIsReapedWhenItEnds) {
    auto spec = shell("read ignored");
    spec.stdin_stream = ChildStdio::pipe();
    auto child = start(spec);
    ASSERT_TRUE(child);
    // Held apart from the child object, so that dropping the object leaves the pipe open and the
    // shell still waiting in read.
    UniqueFd in = child->take_stdin();
    const std::string proc = "/proc/" + std::to_string(child->pid());
    child.reset();
    // Letting go must not kill the child: it is still there until its input closes.
    EXPECT_TRUE(fs::exists(proc));
    in.reset();
    // The reaping happens at some later moment, so the test polls every 10 ms up to the limit.
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    while (fs::exists(proc) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(fs::exists(proc));
}

}  // namespace
}  // namespace orvane::platform
