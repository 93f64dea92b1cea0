// Asks for real-time scheduling of its own thread through the platform layer, as the audio
// library's callback-thread boost does, and prints in one line what came of it and how the
// thread and the process are left. The real-time tests run it as an unprivileged user:
//
//   orvane-realtime-probe PRIORITY
//
// prints "outcome=granted:N" or "outcome=error:CODE", then "policy=rr|fifo|other",
// "reset_on_fork=0|1", "priority=N" (the thread's), "rttime=SOFT/HARD" (RLIMIT_RTTIME in
// microseconds, "inf" for none), "pid=P" (the thread asked for is the process's first) and
// "took_ms=N" (the request's time). Exit status 0 once it has printed, 2 on a bad argument.
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvane/platform/thread_priority.hpp"

namespace {

std::string limit_text(rlim_t value) { return value == RLIM_INFINITY ? "inf" : std::to_string(value); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-realtime-probe PRIORITY\n");
        return 2;
    }
    const int priority = std::atoi(argv[1]);
    const auto thread = orvane::platform::current_system_thread();
    const auto start = std::chrono::steady_clock::now();
    const auto granted = orvane::platform::request_realtime_scheduling(thread, priority);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

    const int policy = ::sched_getscheduler(0);
    sched_param param{};
    (void)::sched_getparam(0, &param);
    const int base = policy < 0 ? policy : policy & ~SCHED_RESET_ON_FORK;
    const char* policy_name = base == SCHED_RR ? "rr" : base == SCHED_FIFO ? "fifo" : base == SCHED_OTHER ? "other" : "?";
    rlimit rttime{};
    (void)::getrlimit(RLIMIT_RTTIME, &rttime);
    const std::string outcome = granted ? "granted:" + std::to_string(*granted) : "error:" + std::to_string(granted.error());
    std::printf("outcome=%s policy=%s reset_on_fork=%d priority=%d rttime=%s/%s pid=%ld took_ms=%lld\n", outcome.c_str(),
                policy_name, policy >= 0 && (policy & SCHED_RESET_ON_FORK) != 0 ? 1 : 0, param.sched_priority,
                limit_text(rttime.rlim_cur).c_str(), limit_text(rttime.rlim_max).c_str(), static_cast<long>(::getpid()),
                static_cast<long long>(took.count()));
    return 0;
}
