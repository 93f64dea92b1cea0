// A fake RealtimeKit on a Unix socket: the server side of the system bus's handshake and of the
// messages a client sends to the service (the bus's Hello, property reads, the request for a
// real-time thread), answered from a script. Like the real service it grants only to a process
// that bounds its real-time CPU time (RLIMIT_RTTIME) by the service's RTTimeUSecMax, and it
// grants by setting the thread's scheduling itself, so it must run with CAP_SYS_NICE (root).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::fakes {

// What the fake does with a client's request.
enum class RealtimeKitAnswer : std::uint8_t {
    Grant,            // sets SCHED_RR | SCHED_RESET_ON_FORK on the thread and answers
    GrantByThreadOnly,  // a service older than MakeThreadRealtimeWithPID: it answers
                        // UnknownMethod to that and grants MakeThreadRealtime
    Refuse,           // answers the request with org.freedesktop.DBus.Error.AccessDenied
    Silent,           // reads the request and never answers it
    MalformedReply,   // answers the property reads with a variant cut short
    OversizedReply,   // answers the bus's Hello with the head of a message of 1 MiB, then waits
};

struct FakeRealtimeKitOptions {
    // A path in the file system, or "@name" for a name in the abstract socket namespace.
    std::string socket_path;
    std::int32_t max_realtime_priority = 20;
    std::int64_t rttime_usec_max = 200'000;
    RealtimeKitAnswer answer = RealtimeKitAnswer::Grant;
};

// Listens on options.socket_path from construction until destruction, on its own thread,
// serving one connection at a time. Every public function may be called from any thread.
class FakeRealtimeKit {
public:
    // Throws std::runtime_error when it cannot listen there.
    explicit FakeRealtimeKit(FakeRealtimeKitOptions options);
    FakeRealtimeKit(const FakeRealtimeKit&) = delete;
    FakeRealtimeKit& operator=(const FakeRealtimeKit&) = delete;
    // Stops the thread, drops an open connection and removes the socket file.
    ~FakeRealtimeKit();

    // "unix:path=<socket_path>" (or "unix:abstract=<name>"), the value for DBUS_SYSTEM_BUS_ADDRESS.
    std::string address() const;

    // One line per event, in order: "auth uid=N", "Hello", "Get NAME",
    // "MakeThreadRealtimeWithPID pid=P thread=T priority=N" (or "MakeThreadRealtime thread=T
    // priority=N"), then "granted", "refused: WHY" or "silent".
    std::vector<std::string> events() const;
    // Called on the fake's thread with each event as it happens.
    void on_event(std::function<void(const std::string&)> callback);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::fakes
