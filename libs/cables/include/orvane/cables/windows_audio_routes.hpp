// The endpoints of the two virtual cables (the Windows audio routes): the stored record, its
// validation, the process-wide route registry, and the resolution of each cable's pair against
// the live device lists. Errors are the English texts users and logs see.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/cables/audio_devices.hpp"
#include "orvane/core/guarded.hpp"
#include "orvane/engine/device_filter.hpp"
#include "orvane/platform/driver_tree.hpp"

namespace orvane {

// The four endpoint ids; the empty text means "not set". Field order is the stored order.
struct WindowsAudioRoutes {
    std::string speak_render_id;
    std::string speak_capture_id;
    std::string listen_render_id;
    std::string listen_capture_id;

    // {"speak_render_id":"...","speak_capture_id":"...","listen_render_id":"...",
    //  "listen_capture_id":"..."}: no white space, keys in field order.
    std::string to_compact_json() const;

    bool all_empty() const {
        return speak_render_id.empty() && speak_capture_id.empty() && listen_render_id.empty() &&
               listen_capture_id.empty();
    }

    friend bool operator==(const WindowsAudioRoutes&, const WindowsAudioRoutes&) = default;
};

// Both ends of one cable.
struct CablePair {
    AudioDeviceInfo render;
    AudioDeviceInfo capture;
    friend bool operator==(const CablePair&, const CablePair&) = default;
};

// "Input" for capture, "Output" for render.
std::string_view endpoint_direction_label(StreamDirection direction);

// Nothing, or the first rule broken: "at least one complete Windows virtual cable pair is
// required", "Windows virtual cable render/capture IDs must be configured in pairs",
// "Windows virtual audio route <field> is malformed", "Windows virtual audio endpoint <id> is
// reused; Speak and Listen require separate cables".
Status<std::string> validate_windows_audio_routes(const WindowsAudioRoutes& routes);

// True when `id` is non-empty and one of the four ids.
bool route_ids_contain(const WindowsAudioRoutes& routes, std::string_view id);

// The held routes. A panic while holding the lock poisons it for good: every later access
// fails with "Windows audio route registry poisoned".
class WindowsAudioRouteRegistry {
public:
    // Clears, then stores `routes` when valid (four empty ids leave it empty and succeed). An
    // invalid record leaves the registry empty and returns the validation text.
    Status<std::string> set(const WindowsAudioRoutes& routes);
    // A copy. Errors: poisoned; "Open Settings > Audio devices to detect VB-CABLE and follow
    // the Hi-Fi Cable setup guide; system/app capture remains available" when empty.
    Result<WindowsAudioRoutes, std::string> get();
    // None when empty or poisoned.
    std::optional<WindowsAudioRoutes> peek();
    // Runs `fn` with the lock held, taking over a poisoned lock (a panic inside poisons it
    // again). For tests.
    void with_lock(const std::function<void()>& fn);

private:
    Guarded<std::optional<WindowsAudioRoutes>> held_;
};

WindowsAudioRouteRegistry& process_windows_audio_routes();

// The process registry's set and get.
Status<std::string> set_windows_audio_routes(const WindowsAudioRoutes& routes);
Result<WindowsAudioRoutes, std::string> windows_audio_route_registry();

// The one device of `direction` whose id equals `configured_id`. Errors: "configured
// <Input|Output> endpoint <id> is unavailable" / "... is ambiguous".
Result<AudioDeviceInfo, std::string> find_configured_endpoint(std::span<const AudioDeviceInfo> devices,
                                                              std::string_view configured_id,
                                                              StreamDirection direction);

// The Speak / Listen pair of `routes` among the devices. Errors: validation texts, "Windows
// Speak cable is not configured" / "Windows Listen cable is not configured", and those of
// find_configured_endpoint (render end first).
Result<CablePair, std::string> resolve_speak_cable(const WindowsAudioRoutes& routes,
                                                   std::span<const AudioDeviceInfo> inputs,
                                                   std::span<const AudioDeviceInfo> outputs);
Result<CablePair, std::string> resolve_listen_cable(const WindowsAudioRoutes& routes,
                                                    std::span<const AudioDeviceInfo> inputs,
                                                    std::span<const AudioDeviceInfo> outputs);
struct CablePairs {
    CablePair speak;
    CablePair listen;
};
Result<CablePairs, std::string> resolve_cable_pairs(const WindowsAudioRoutes& routes,
                                                    std::span<const AudioDeviceInfo> inputs,
                                                    std::span<const AudioDeviceInfo> outputs);

// True when the registry holds routes whose Listen pair resolves on the live devices. Never
// fails.
bool listen_cable_available();

struct SpeakCableOutput {
    StreamHandle stream;
    std::uint32_t rate = 0;
};

// Resolves the Speak pair from the registry and opens a render stream playing `queue` on its
// render end. Errors: the registry's, the controller's, the resolution's.
Result<SpeakCableOutput, std::string> open_speak_cable_output(std::shared_ptr<PlaybackQueue> queue);

// True when the endpoint lies on a cable driver or is one of the registry's route ids; false
// when the registry is empty or poisoned.
bool is_cable_or_route_endpoint(std::string_view endpoint_id);

// Whether filter_choosable_devices keeps the monitors of render endpoints.
enum class MonitorChoices : std::uint8_t { Drop, Keep };

// Keeps, in place and in order, the devices whose id is the id of some entry and which are
// neither cable nor route endpoints nor (unless `monitors` keeps them) monitors. Reads the
// driver tree and the registry once; when the tree cannot be read, only route ids and the given
// monitors are known.
void filter_choosable_devices(std::vector<AudioDeviceInfo>& devices, std::span<const DeviceEntry> entries,
                              MonitorChoices monitors = MonitorChoices::Drop);

// The Speak pair found by the cable-end test (is_vb_cable_endpoint): a record with only the
// Speak ids set; none when either end is missing. Error: "Multiple VB-CABLE endpoints match;
// reconnect the intended cable" (render ends are looked at first).
Result<std::optional<WindowsAudioRoutes>, std::string> detect_vb_cable_routes(
    const platform::DriverTreeSnapshot& tree, std::span<const AudioDeviceInfo> endpoints);
// The same on a fresh snapshot of the driver tree (its read error is returned).
Result<std::optional<WindowsAudioRoutes>, std::string> detect_vb_cable_routes(
    std::span<const AudioDeviceInfo> endpoints);

}  // namespace orvane
