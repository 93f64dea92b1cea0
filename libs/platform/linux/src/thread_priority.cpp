// The Linux implementation of real-time scheduling requests: the kernel's scheduler calls on a
// thread id, and RealtimeKit where the kernel refuses.
#include "orvane/platform/thread_priority.hpp"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <expected>

#include "realtime_kit.hpp"

namespace orvane::platform {

namespace {

int set_round_robin(SystemThreadId thread, int priority) noexcept {
    sched_param param{};
    param.sched_priority = priority;
    if (::sched_setscheduler(static_cast<pid_t>(thread.value), SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) return 0;
    return errno;
}

}  // namespace

SystemThreadId current_system_thread() noexcept { return SystemThreadId{static_cast<std::uint64_t>(::gettid())}; }

OsResult<int> request_realtime_scheduling(SystemThreadId thread, int priority) noexcept {
    if (thread.value == 0 || priority < 1) return std::unexpected(EINVAL);
    const int top = ::sched_get_priority_max(SCHED_RR);
    const int wanted = top > 0 ? std::min(priority, top) : priority;
    int error = set_round_robin(thread, wanted);
    if (error == 0) return wanted;
    if (error != EPERM) return std::unexpected(error);
    // Without the capability the kernel grants up to the process's limit: ask for that instead.
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0 && limit.rlim_cur < static_cast<rlim_t>(wanted)) {
        const int allowed = static_cast<int>(limit.rlim_cur);
        error = set_round_robin(thread, allowed);
        if (error == 0) return allowed;
        if (error != EPERM) return std::unexpected(error);
    }
    // A desktop user has neither: RealtimeKit, a system service, may grant it instead.
    return ask_realtime_kit(thread, wanted);
}

OsResult<ThreadScheduling> thread_scheduling(SystemThreadId thread) noexcept {
    if (thread.value == 0) return std::unexpected(EINVAL);
    const auto tid = static_cast<pid_t>(thread.value);
    const int policy = ::sched_getscheduler(tid);
    if (policy < 0) return std::unexpected(errno);
    sched_param param{};
    if (::sched_getparam(tid, &param) != 0) return std::unexpected(errno);
    const int base = policy & ~SCHED_RESET_ON_FORK;
    const bool realtime = base == SCHED_RR || base == SCHED_FIFO;
    return ThreadScheduling{realtime, realtime ? param.sched_priority : 0};
}

}  // namespace orvane::platform
