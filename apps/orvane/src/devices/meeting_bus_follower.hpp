// The meeting-bus follower: keeps the capture of the Listen cable's capture end open for the
// "I hear" direction, reopening it at once when it is lost. Every open takes a new capture
// generation, so blocks of a lost capture stop counting at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "devices/follower_kit.hpp"
#include "orvane/cables/meeting_bus_capture.hpp"

namespace orvane::devices {

struct MeetingBusStatus {
    std::optional<std::string> error;
    std::uint64_t reconnects = 0;
    std::uint64_t version = 0;
    bool ready = false;

    bool same_visible(const MeetingBusStatus& other) const { return ready == other.ready && error == other.error; }
    // "ORVANE_MEETING_BUS ready=... error=..." on standard error.
    void log() const;
};

// The handle; dropping it raises the capture generation, stops the thread
// ("orvane-meeting-bus-follow") and waits for it.
class MeetingBusFollower {
public:
    // Raises the generation, sets the stopped flags, wakes the thread and joins it. Idempotent.
    void stop() { thread_.stop(); }

    struct Shared;

private:
    friend Result<MeetingBusFollower, std::string> spawn_meeting_bus_follower(BusReopenContext);
    friend MeetingBusStatus read_meeting_bus_status(const MeetingBusFollower&);
    MeetingBusFollower(std::shared_ptr<Shared> shared, FollowerThread thread)
        : shared_(std::move(shared)), thread_(std::move(thread)) {}
    std::shared_ptr<Shared> shared_;
    FollowerThread thread_;
};

// Starts the follower with the reopen context (whose capture generation counter numbers the
// captures and whose stopped flag the follower sets when it stops) and returns after the first
// open attempt. Errors: "meeting bus monitor: <system error>", "meeting bus monitor exited
// during initialization".
Result<MeetingBusFollower, std::string> spawn_meeting_bus_follower(BusReopenContext context);

MeetingBusStatus read_meeting_bus_status(const MeetingBusFollower& follower);

}  // namespace orvane::devices
