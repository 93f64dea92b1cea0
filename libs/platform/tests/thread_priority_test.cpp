#include "orvane/platform/thread_priority.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "orvane/test/bounded_wait.hpp"

namespace orvane::platform {
namespace {

// What a child process's request came to, as its exit status carries it: the priority granted
// (1..96), or 100 + the error code; 99 when the thread's scheduling afterwards does not match,
// 98 when the child could not become unprivileged, 97 when the system would not let it take the
// limit (a sandbox may refuse to raise the hard limit, even to root).
constexpr int kMismatch = 99;
constexpr int kNoLimit = 97;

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
    if (grandchild < 0 || ::waitpid(grandchild, &status, 0) != grandchild || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return kMismatch;
    }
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
        if (::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/orvane-no-bus", 1) != 0) ::_exit(98);
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(98);
        ::_exit(outcome_code(request_realtime_scheduling(current_system_thread(), priority)));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(RealtimeScheduling, AnUnprivilegedProcessWithoutAllowanceIsRefusedAndKeepsItsScheduling) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up an unprivileged child";
    EXPECT_EQ(unprivileged_request(0, 4), 100 + EPERM);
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
        EXPECT_EQ(outcome, c.expected);
    }
    if (unset > 0) GTEST_SKIP() << unset << " of the limits cannot be set on this system";
}

TEST(RealtimeScheduling, APrivilegedThreadIsGrantedAndItsChildrenStartOrdinary) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs CAP_SYS_NICE";
    // In a child, so no thread of the test program itself leaves the ordinary class.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(outcome_code(request_realtime_scheduling(current_system_thread(), 4)));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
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
