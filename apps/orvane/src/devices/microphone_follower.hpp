// The microphone follower: keeps the chosen microphone captured for the "I speak" direction,
// switches when the UI asks and reopens a lost device. Every selection has a generation; the
// capture's blocks and the thread's status updates count only while it is the current one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "devices/follower_kit.hpp"
#include "orvane/capture/capture_sender.hpp"

namespace orvane::devices {

struct MicrophoneStatus {
    // The selection this status belongs to ("uid:<id>" or a device name); none: off.
    std::optional<std::string> selected;
    std::optional<std::string> error;
    std::uint64_t generation = 0;
    std::uint64_t reconnects = 0;
    std::uint64_t version = 0;
    bool ready = false;

    bool same_visible(const MicrophoneStatus& other) const {
        return generation == other.generation && ready == other.ready && selected == other.selected &&
               error == other.error;
    }
    // "ORVANE_MIC_STATE selected=... ready=... error=..." on standard error.
    void log() const;
};

// The handle; dropping it raises the generation (silencing the capture), stops the thread
// ("orvane-microphone-follow") and waits for it.
class MicrophoneFollower {
public:
    // Selects a microphone (none: off). The same selection as the stored one returns its
    // generation and changes nothing. Otherwise raises the generation, rewrites the status
    // (not ready, no error), logs "ORVANE_MIC_SELECT selection=<g> selected=<selection>" and
    // hands the request to the thread. Error: "microphone monitor closed" (the status was
    // rewritten all the same). Any thread.
    Result<std::uint64_t, std::string> request(std::optional<std::string> selection);

    // Raises the generation, sets the stop flag, closes the request channel (waking the thread)
    // and joins the thread. Idempotent; requests after it answer "microphone monitor closed".
    void stop() { thread_.stop(); }

    struct Shared;

private:
    friend Result<MicrophoneFollower, std::string> spawn_microphone_follower(std::optional<std::string>,
                                                                            std::shared_ptr<CaptureSender>);
    friend MicrophoneStatus read_microphone_status(const MicrophoneFollower&);
    MicrophoneFollower(std::shared_ptr<Shared> shared, FollowerThread thread)
        : shared_(std::move(shared)), thread_(std::move(thread)) {}
    std::shared_ptr<Shared> shared_;
    FollowerThread thread_;
};

// Starts the follower on `initial` (start-up gives none) with the speak capture channel's
// sender, and returns after the first pass. Errors: "microphone monitor: <system error>",
// "microphone monitor exited during initialization".
Result<MicrophoneFollower, std::string> spawn_microphone_follower(std::optional<std::string> initial,
                                                                  std::shared_ptr<CaptureSender> sender);

MicrophoneStatus read_microphone_status(const MicrophoneFollower& follower);

}  // namespace orvane::devices
