// RealtimeKit, the system service that hands real-time scheduling to a desktop user's threads
// when the kernel would refuse them (RLIMIT_RTPRIO 0, no CAP_SYS_NICE), asked over the system
// bus through sd-bus (libsystemd).
#pragma once

#include <chrono>

#include "orvane/platform/os_result.hpp"
#include "orvane/platform/thread_priority.hpp"

namespace orvane::platform {

// How long one request to RealtimeKit may take in all: connecting, authenticating, the bus's
// greeting, reading its limits and the request itself.
inline constexpr std::chrono::milliseconds kRealtimeKitTimeLimit{1000};

// Asks RealtimeKit to run `thread` (of this process) in the round-robin real-time class at
// `priority` (1 or more), lowered to the service's MaxRealtimePriority. First bounds this
// process's RLIMIT_RTTIME (soft and hard) by the service's RTTimeUSecMax, as the service
// refuses a process without that bound; a lower limit already set stays. Returns the priority
// granted. Errors: EPERM for every refusal: no bus at DBUS_SYSTEM_BUS_ADDRESS (else
// /run/dbus/system_bus_socket), no service, an error reply, a malformed reply, or no answer
// within `time_limit`. Opens its own connection and closes it before it returns, so calls on
// several threads do not share one. Not real-time safe: it waits on the bus.
OsResult<int> ask_realtime_kit(SystemThreadId thread, int priority,
                               std::chrono::milliseconds time_limit = kRealtimeKitTimeLimit) noexcept;

}  // namespace orvane::platform
