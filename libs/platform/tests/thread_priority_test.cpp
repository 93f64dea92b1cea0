#include "orvane/platform/thread_priority.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/program_ending.hpp"

namespace orvane::platform {
namespace {

// What a child process's request came to, as its exit status carries it: the priority granted
// (1..95), or 100 + the error code; 99 when the thread's scheduling afterwards does not match,
// 98 when the child could not become unprivileged, 97 when the system would not let it take the
// limit (a sandbox may refuse to raise the hard limit, even to root), 96 when the real-time
// thread's own child did not exit on its own (it says on standard error how it ended).
constexpr int kMismatch = 99;
constexpr int kNotUnprivileged = 98;
constexpr int kNoLimit = 97;
constexpr int kGrandchildEnded = 96;

// An outcome code in words, for a failure's message.
std::string outcome_words(int code) {
    if (code < 0) return "no outcome (the child did not exit on its own)";
    if (code == kMismatch) return "the thread's scheduling afterwards did not match";
    if (code == kNotUnprivileged) return "the child could not become unprivileged";
    if (code == kNoLimit) return "the limit could not be set";
    if (code == kGrandchildEnded) return "the real-time thread's child did not exit on its own";
    if (code >= 100) return "refused: " + std::string(std::strerror(code - 100));
    return "granted priority " + std::to_string(code);
}

// The exit status of a forked child of these tests, once it has ended (at most 30 s). A child
// ended by a signal, or still running then (it is killed), fails the test, saying how it
// ended, and answers -1.
int exit_code_of(pid_t child) {
    if (child < 0) {
        ADD_FAILURE() << "fork: " << std::strerror(errno);
        return -1;
    }
    const auto status = orvane::test::reap_within(child, std::chrono::seconds(30));
    if (!status) {
        const int killed = orvane::test::kill_child(child, "the child asking for real-time scheduling");
        ADD_FAILURE() << "the child asking for real-time scheduling "
                      << orvane::test::not_ended_words(orvane::test::scaled(std::chrono::seconds(30)))
                      << " (killed then: " << orvane::test::wait_status_words(killed) << ")";
        return -1;
    }
    if (!WIFEXITED(*status)) {
        ADD_FAILURE() << "the child asking for real-time scheduling ended with "
                      << orvane::test::wait_status_words(*status) << " where an exit status was expected";
        return -1;
    }
    return WEXITSTATUS(*status);
}

int outcome_code(OsResult<int> granted) {
    const auto now = thread_scheduling(current_system_thread());
    if (!now) return kMismatch;
    if (!granted) return *now == ThreadScheduling{} ? 100 + granted.error() : kMismatch;
    if (*now != ThreadScheduling{true, *granted}) return kMismatch;
    // A child started by a real-time thread runs in the ordinary class.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
        const auto inherited = thread_scheduling(current_system_thread());
        ::_exit(inherited && *inherited == ThreadScheduling{} ? 0 : 1);
    }
    int status = 0;
    if (grandchild < 0 || ::waitpid(grandchild, &status, 0) != grandchild) return kMismatch;
    if (!WIFEXITED(status)) {
        // In the forked child: the test's own standard error carries how it ended.
        std::fprintf(stderr, "the child of the real-time thread ended with %s\n",
                     orvane::test::wait_status_words(status).c_str());
        return kGrandchildEnded;
    }
    if (WEXITSTATUS(status) != 0) return kMismatch;
    return *granted;
}

// Forks a child that takes `rtprio_limit` as its RLIMIT_RTPRIO, becomes an unprivileged user (no
// CAP_SYS_NICE) and asks for `priority` for itself; returns its outcome code.
int unprivileged_request(rlim_t rtprio_limit, int priority) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{rtprio_limit, rtprio_limit};
        if (::setrlimit(RLIMIT_RTPRIO, &limit) != 0) ::_exit(kNoLimit);
        // The kernel's answer alone: no RealtimeKit to ask.
        if (::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvane-no-bus", 1) != 0) ::_exit(kNotUnprivileged);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(kNotUnprivileged);
        ::_exit(outcome_code(request_realtime_scheduling(current_system_thread(), priority)));
    }
    return exit_code_of(child);
}

TEST(RealtimeScheduling, AnUnprivilegedProcessWithoutAllowanceIsRefusedAndKeepsItsScheduling) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up an unprivileged child";
    const int outcome = unprivileged_request(0, 4);
    EXPECT_EQ(outcome, 100 + EPERM) << outcome_words(outcome);
}

TEST(RealtimeScheduling, AnUnprivilegedProcessGetsWhatItsLimitAllows) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up an unprivileged child with a chosen limit";
    struct Case {
        const char* name;
        rlim_t limit;
        int asked;
        int expected;
    };
    const Case cases[] = {
        {"a limit below the request: lowered to the limit", 2, 4, 2},
        {"a limit at the request", 4, 4, 4},
        {"a limit above the request", 10, 4, 4},
    };
    int unset = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int outcome = unprivileged_request(c.limit, c.asked);
        if (outcome == kNoLimit) {
            ++unset;
            continue;
        }
        EXPECT_EQ(outcome, c.expected) << outcome_words(outcome);
    }
    if (unset > 0) GTEST_SKIP() << unset << " of the limits cannot be set on this system";
}

TEST(RealtimeScheduling, APrivilegedThreadIsGrantedAndItsChildrenStartOrdinary) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs CAP_SYS_NICE";
    // In a child, so no thread of the test program itself leaves the ordinary class.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(outcome_code(request_realtime_scheduling(current_system_thread(), 4)));
    const int outcome = exit_code_of(child);
    EXPECT_EQ(outcome, 4) << outcome_words(outcome);
}

TEST(RealtimeScheduling, RefusesNoThreadABadPriorityAndAThreadThatHasEnded) {
    EXPECT_EQ(request_realtime_scheduling(SystemThreadId{}, 4), std::unexpected(EINVAL));
    EXPECT_EQ(request_realtime_scheduling(current_system_thread(), 0), std::unexpected(EINVAL));
    SystemThreadId ended;
    std::thread([&] { ended = current_system_thread(); }).join();
    // A join returns as the thread leaves its code; the system lets its id go a moment later.
    // The id then stays free until the system hands it out again, which a just-ended thread's is
    // not.
    ASSERT_TRUE(orvane::test::wait_until([&] { return thread_scheduling(ended) == std::unexpected(ESRCH); },
                                         orvane::test::kJoinLimit, "the ended thread's id to go"));
    EXPECT_EQ(request_realtime_scheduling(ended, 4), std::unexpected(ESRCH));
}

TEST(RealtimeScheduling, TheCallingThreadIsNamedAndOrdinaryByDefault) {
    SystemThreadId other;
    std::thread([&] { other = current_system_thread(); }).join();
    EXPECT_NE(current_system_thread(), SystemThreadId{});
    EXPECT_NE(current_system_thread(), other);
    EXPECT_EQ(thread_scheduling(current_system_thread()), (ThreadScheduling{false, 0}));
}

}  // namespace
}  // namespace orvane::platform
