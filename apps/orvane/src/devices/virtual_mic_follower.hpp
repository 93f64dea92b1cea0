// The virtual-microphone follower: keeps the "I speak" translated speech playing into the Speak
// cable's render end, reopening it at once when it is lost, and publishes its state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "devices/follower_kit.hpp"
#include "orvane/audio/playback_queue.hpp"

namespace orvane::devices {

struct VirtualMicStatus {
    std::optional<std::string> error;
    std::uint64_t reconnects = 0;
    std::uint64_t version = 0;
    // Rate of the open stream in Hz; 0 when none.
    std::uint32_t rate = 0;
    bool ready = false;

    bool same_visible(const VirtualMicStatus& other) const {
        return ready == other.ready && rate == other.rate && error == other.error;
    }
    // "ORVANE_VIRTUAL_MIC ready=... rate=... error=..." on standard error.
    void log() const;
};

// The handle; dropping it stops the thread ("orvane-virtual-mic-follow") and waits for it.
class VirtualMicFollower {
public:
    // Sets the stop flag, wakes the thread and joins it. Idempotent.
    void stop() { thread_.stop(); }

    struct Shared;

private:
    friend Result<VirtualMicFollower, std::string> spawn_virtual_mic_follower(std::shared_ptr<PlaybackQueue>);
    friend VirtualMicStatus read_virtual_mic_status(const VirtualMicFollower&);
    VirtualMicFollower(std::shared_ptr<Shared> shared, FollowerThread thread)
        : shared_(std::move(shared)), thread_(std::move(thread)) {}
    std::shared_ptr<Shared> shared_;
    FollowerThread thread_;
};

// Starts the follower with the "I speak" queue and returns once its first open attempt is done
// (the status tells how it went). Errors: "virtual microphone monitor: <system error>",
// "virtual microphone monitor exited during initialization".
Result<VirtualMicFollower, std::string> spawn_virtual_mic_follower(std::shared_ptr<PlaybackQueue> speak_queue);

VirtualMicStatus read_virtual_mic_status(const VirtualMicFollower& follower);

}  // namespace orvane::devices
