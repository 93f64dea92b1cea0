// The tests' bounded waits: a child that ignores SIGTERM is killed and reaped, a pipe held open
// by a grandchild is let go, and a wait that runs out names what it waited for.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/program_start.hpp"

namespace orvane::fakes {
namespace {

using namespace std::chrono_literals;

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The hang of a parec whose server was killed: a child that spins and ignores SIGTERM. Its
// stop() ends it with SIGKILL and reaps it, soon after the SIGTERM grace.
TEST(BoundedWaits, AChildThatIgnoresTerminationIsKilledAndReaped) {
    const auto said_file = std::filesystem::temp_directory_path() / ("orvane-spin-" + std::to_string(::getpid()));
    auto child = ChildProcess::spawn({"sh", "-c", "trap '' TERM; echo trapped; while :; do :; done"}, said_file);
    ASSERT_TRUE(child) << child.error();
    const pid_t pid = child->pid();
    ASSERT_TRUE(test::wait_until(
        [&] {
            std::ifstream in(said_file);
            std::string line;
            return std::getline(in, line) && line == "trapped";
        },
        20s, "the spinning shell to set its trap"));
    std::filesystem::remove(said_file);
    ASSERT_NE(test::describe_process(pid).find("while :; do :; done"), std::string::npos) << test::describe_process(pid);
    testing::internal::CaptureStderr();
    const auto started = std::chrono::steady_clock::now();
    child->stop();
    const auto took = std::chrono::steady_clock::now() - started;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(gone(pid)) << "killed and reaped, no zombie left";
    EXPECT_GE(took, test::scaled(test::kTerminateGrace));
    EXPECT_LT(took, test::scaled(test::kTerminateGrace + 10s));
    EXPECT_NE(said.find("ended with SIGKILL"), std::string::npos) << said;
    EXPECT_NE(said.find("while :; do :; done"), std::string::npos) << said;
}

TEST(BoundedWaits, AChildThatEndsOnTerminationIsReapedAtOnce) {
    auto child = ChildProcess::spawn({"sleep", "600"});
    ASSERT_TRUE(child) << child.error();
    const pid_t pid = child->pid();
    const auto started = std::chrono::steady_clock::now();
    child->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::kTerminateGrace);
    EXPECT_TRUE(gone(pid));
    EXPECT_FALSE(child->running());
}

// A pipe whose writer stays open (a grandchild holding a copy of a child's output) is let go
// at its bound, with what it held so far, by both the one-off read and the reader thread.
TEST(BoundedWaits, APipeHeldOpenIsLetGoAtItsBound) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "first", 5), 5);
    const auto started = std::chrono::steady_clock::now();
    const auto read = test::read_to_end(fds[0], 200ms);
    EXPECT_FALSE(read.ended);
    EXPECT_EQ(read.text, "first");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);

    // The reader's thread appends while this one looks.
    std::mutex lock;
    std::string seen;
    {
        test::PipeReader reader(
            fds[0],
            [&](std::string_view got) {
                const std::lock_guard guard(lock);
                seen.append(got);
            },
            "a pipe kept open");
        ASSERT_EQ(::write(fds[1], "hello", 5), 5);
        ASSERT_TRUE(test::wait_until(
            [&] {
                const std::lock_guard guard(lock);
                return seen == "hello";
            },
            20s, "the reader to take the text"));
        reader.stop(200ms);
        EXPECT_FALSE(reader.ended()) << "the writer still holds it";
    }
    ::close(fds[1]);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

// The end of a pipe reaches the reader as an empty piece, once.
TEST(BoundedWaits, APipeReaderSeesTheEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string seen;
    int ends = 0;
    test::PipeReader reader(fds[0], [&](std::string_view got) {
        if (got.empty()) ++ends;
        seen.append(got);
    });
    ASSERT_EQ(::write(fds[1], "all", 3), 3);
    ::close(fds[1]);
    ASSERT_TRUE(reader.wait_end(20s));
    EXPECT_EQ(seen, "all");
    EXPECT_EQ(ends, 1);
}

TEST(BoundedWaits, AStateThatNeverComesIsNamedInTheOutput) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(test::wait_until([] { return false; }, 50ms, "the sky to fall"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("bounded_wait_test.cpp:"), std::string::npos) << said;
    // The bound as this build waits it (longer under a sanitizer).
    const std::string bound = test::seconds_text(test::scaled(50ms));
    EXPECT_NE(said.find("gave up after " + bound + " waiting for the sky to fall"), std::string::npos) << said;
}

// A thread still in its body when its join's bound runs out ends the test program, naming the
// place it was started and what it was for.
struct BoundedWaitsDeathTest : test::ThreadsafeDeathTest {};

TEST_F(BoundedWaitsDeathTest, AThreadThatDoesNotEndEndsTheProgramNamingIt) {
    EXPECT_DEATH(
        {
            test::BoundedThread stuck([] { std::this_thread::sleep_for(600s); }, "a stuck worker");
            stuck.join(100ms);
        },
        "gave up after " + test::seconds_text(test::scaled(100ms)) +
            " waiting for the end of the thread started at bounded_wait_test.cpp:[0-9]+ \\(a stuck worker\\)");
}

TEST(BoundedWaits, AThreadThatEndsIsJoined) {
    bool ran = false;
    test::BoundedThread worker([&] { ran = true; }, "a quick worker");
    worker.join(20s);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(worker.joinable());
}

}  // namespace
}  // namespace orvane::fakes
