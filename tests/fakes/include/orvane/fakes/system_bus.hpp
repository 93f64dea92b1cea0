// A private system bus for one test or benchmark: a dbus-daemon with a configuration of its own
// (the system's service policies from /usr/share/dbus-1/system.d, and leave for the stand-ins
// below), and on it, as the caller asks, the real RealtimeKit (/usr/libexec/rtkit-daemon, Debian's
// rtkit), a stand-in polkit authority, and a scripted RealtimeKit for what the real service
// cannot be made to do. The stand-ins are written with sd-bus, the library the product asks
// RealtimeKit with. Everything started here runs as the caller (root: the real service drops to
// its own user, and the scripted service sets scheduling itself) and ends with the object.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::fakes {

// How the stand-in authority answers org.freedesktop.PolicyKit1.Authority.CheckAuthorization.
enum class AuthorityAnswer : std::uint8_t { Grant, Refuse };

// What a scripted RealtimeKit does.
enum class ScriptedRealtimeKit : std::uint8_t {
    // Owns the service's name and never answers a call.
    Silent,
    // A service older than MakeThreadRealtimeWithPID: answers its properties, UnknownMethod to
    // that request, and grants MakeThreadRealtime by setting SCHED_RR | SCHED_RESET_ON_FORK on the
    // thread itself (so it needs CAP_SYS_NICE).
    ThreadOnly,
};

// The service's limits: its MaxRealtimePriority and RTTimeUSecMax.
struct RealtimeKitLimits {
    int max_realtime_priority = 20;
    std::int64_t rttime_usec_max = 200'000;
};

// Every function may be called from any thread.
class SystemBus {
public:
    // Starts the bus in a new folder of /tmp (readable by every user, so an unprivileged client
    // reaches its socket) and waits until it listens.
    static Result<std::unique_ptr<SystemBus>, std::string> start();
    SystemBus(const SystemBus&) = delete;
    SystemBus& operator=(const SystemBus&) = delete;
    // Stops the stand-ins, the service and the bus, and removes the folder.
    ~SystemBus();

    // "unix:path=...", the value for DBUS_SYSTEM_BUS_ADDRESS.
    std::string address() const;

    // Starts the real rtkit-daemon on this bus (without its starvation watchdog, which would
    // demote every real-time thread of a busy machine) and waits until it owns its name. Its
    // standard error goes through a pipe: it limits its own file size to 0, and a write to a
    // file would kill it.
    Status<std::string> start_realtime_kit(RealtimeKitLimits limits = {});
    // What rtkit-daemon has written to its standard error so far.
    std::string realtime_kit_log() const;

    // Starts the stand-in authority (org.freedesktop.PolicyKit1) and waits until it owns its name.
    Status<std::string> start_authority(AuthorityAnswer answer);
    void set_authority_answer(AuthorityAnswer answer);
    // One line per question, in order: "CheckAuthorization action=ID subject=KIND pid=N answer=grant|refuse".
    std::vector<std::string> authority_events() const;

    // Starts a scripted RealtimeKit in place of the real one and waits until it owns the name.
    Status<std::string> start_scripted_realtime_kit(ScriptedRealtimeKit script, RealtimeKitLimits limits = {});
    // One line per call it received, in order: "Get NAME", "MakeThreadRealtimeWithPID pid=P
    // thread=T priority=N", "MakeThreadRealtime thread=T priority=N", then "granted" or
    // "refused: WHY" where it answers one.
    std::vector<std::string> scripted_events() const;

private:
    SystemBus();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::fakes
