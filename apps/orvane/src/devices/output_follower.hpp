// The output follower: keeps the "I hear" translated speech playing on the output the user
// chose (the system default or one device) while devices come and go, re-resolving the choice
// every 750 ms, and publishes its state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "devices/follower_kit.hpp"
#include "orvane/audio/playback_queue.hpp"
#include "orvane/audio/speak_monitor.hpp"

namespace orvane::devices {

inline constexpr const char* kOutputNotFoundName = "未找到";

struct OutputDeviceStatus {
    // The preference the status was computed for.
    std::string preference;
    std::string device_id;
    std::string device_name = kOutputNotFoundName;
    std::optional<std::string> error;
    std::uint64_t version = 0;
    std::uint32_t rate = 0;
    bool ready = false;

    bool same_visible(const OutputDeviceStatus& other) const {
        return ready == other.ready && rate == other.rate && error == other.error && preference == other.preference &&
               device_id == other.device_id && device_name == other.device_name;
    }
    // "ORVANE_OUTPUT_STATE ready=... device=<name> rate=... error=..." on standard error.
    void log() const;
    friend bool operator==(const OutputDeviceStatus&, const OutputDeviceStatus&) = default;
};

// Empty preference and device, name "未找到", no error, numbers 0, not ready.
OutputDeviceStatus not_found_device_status();

// The handle; dropping it stops the thread ("orvane-output-follow") and waits for it.
class OutputFollower {
public:
    void stop() { thread_.stop(); }

    struct Shared;

private:
    friend Result<OutputFollower, std::string> spawn_output_follower(std::shared_ptr<PlaybackQueue>, std::string,
                                                                     std::shared_ptr<SpeakMonitor>);
    friend OutputDeviceStatus read_output_status(const OutputFollower&);
    friend Status<std::string> set_listen_output_preference(OutputFollower&, std::string_view);
    OutputFollower(std::shared_ptr<Shared> shared, FollowerThread thread)
        : shared_(std::move(shared)), thread_(std::move(thread)) {}
    std::shared_ptr<Shared> shared_;
    FollowerThread thread_;
};

// Starts the follower on the "I hear" queue with the listen-output preference ("default" or
// "uid:<id>") and the speak monitor that shares the output (may be null); returns once its
// first pass is done. Errors: "invalid listen output preference" (nothing started), "output
// monitor: <system error>", "output monitor exited during initialization".
Result<OutputFollower, std::string> spawn_output_follower(std::shared_ptr<PlaybackQueue> listen_queue,
                                                          std::string preference,
                                                          std::shared_ptr<SpeakMonitor> monitor);

OutputDeviceStatus read_output_status(const OutputFollower& follower);

// Re-points the follower and wakes it, so the change applies without waiting for the rest of
// its 750 ms. Error: "invalid listen output preference" (the stored preference stays).
Status<std::string> set_listen_output_preference(OutputFollower& follower, std::string_view preference);

}  // namespace orvane::devices
