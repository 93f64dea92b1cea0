// Real-time scheduling for the threads that keep a sound device fed, as desktop audio programs
// ask for it: a round-robin real-time class at a modest priority, where the system grants it,
// and the ordinary class otherwise.
//
// The Linux layer asks the kernel itself first (sched_setscheduler, SCHED_RR with
// SCHED_RESET_ON_FORK, so a child the thread starts runs in the ordinary class again). The
// kernel grants it to a process with CAP_SYS_NICE, or up to the priority RLIMIT_RTPRIO allows
// (the "audio" group's limit on a desktop); a limit below the priority asked for lowers the
// request to the limit. Where the kernel refuses, as it does an ordinary desktop user, the layer
// asks RealtimeKit (org.freedesktop.RealtimeKit1 on the system bus, at DBUS_SYSTEM_BUS_ADDRESS
// or /run/dbus/system_bus_socket), which sets the same class on the thread on the process's
// behalf: the priority is lowered to the service's MaxRealtimePriority, and the process's
// RLIMIT_RTTIME (soft and hard) to at most the service's RTTimeUSecMax, a bound the service
// demands (the kernel then stops a real-time thread of this process that runs that long
// without blocking). That exchange opens its own connection, takes at most a second and ends in the
// same refusal (EPERM) whenever the bus or the service is missing, says no or does not answer in
// time. Where Windows would use the multimedia class scheduler ("Pro Audio"), a Windows build
// implements the same calls.
#pragma once

#include <cstdint>

#include "orvane/platform/os_result.hpp"

namespace orvane::platform {

// A thread of this process as the system names it (on Linux its kernel thread id); 0 is none.
struct SystemThreadId {
    std::uint64_t value = 0;
    friend bool operator==(const SystemThreadId&, const SystemThreadId&) = default;
};

// The calling thread. Real-time safe: no allocation, no lock, no wait.
SystemThreadId current_system_thread() noexcept;

// How a thread is scheduled now: in the real-time class (with its priority there, 1 the lowest)
// or in the ordinary one (priority 0).
struct ThreadScheduling {
    bool realtime = false;
    int priority = 0;
    friend bool operator==(const ThreadScheduling&, const ThreadScheduling&) = default;
};

// Asks for real-time scheduling of `thread` at `priority` (1 or more; above the system's top it
// asks for the top), or at the highest lower priority this process may take. Returns the
// priority granted. Errors: the system's code: EPERM when the system refuses (the thread then
// keeps its scheduling), ESRCH when no such thread runs, EINVAL for thread 0 or a priority
// below 1. Not real-time safe: the request may wait on the system (up to a second for
// RealtimeKit). Any thread.
OsResult<int> request_realtime_scheduling(SystemThreadId thread, int priority) noexcept;

// The scheduling `thread` runs with. Errors: the system's code (ESRCH when no such thread runs).
OsResult<ThreadScheduling> thread_scheduling(SystemThreadId thread) noexcept;

}  // namespace orvane::platform
