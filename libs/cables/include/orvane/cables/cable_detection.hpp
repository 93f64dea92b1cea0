// Detection of the two virtual cable drivers: whether each is installed, started and usable,
// and which render and capture endpoint belong to it. Nothing is cached: every call detects
// afresh from one driver tree snapshot and the audio controller's endpoint lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orvane/cables/audio_devices.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/result.hpp"
#include "orvane/platform/driver_tree.hpp"

namespace orvane {

// One driver's state. Append only: the order is the order of the variants users read about.
struct CableDriverStatus {
    enum class Kind : std::uint8_t { NotInstalled, NotReady, RestartRequired, NeedsAttention, Ready };
    Kind kind = Kind::NotInstalled;
    // NeedsAttention only.
    std::string message;

    static CableDriverStatus not_installed() { return {Kind::NotInstalled, {}}; }
    static CableDriverStatus not_ready() { return {Kind::NotReady, {}}; }
    static CableDriverStatus restart_required() { return {Kind::RestartRequired, {}}; }
    static CableDriverStatus needs_attention(std::string message) { return {Kind::NeedsAttention, std::move(message)}; }
    static CableDriverStatus ready() { return {Kind::Ready, {}}; }

    bool is_ready() const { return kind == Kind::Ready; }
    // "NotInstalled", ..., "NeedsAttention(<message>)", for logs and test failures.
    std::string describe() const;
    friend bool operator==(const CableDriverStatus&, const CableDriverStatus&) = default;
};

struct AudioDriverDetection {
    // Speak pair: the VB-CABLE role's ends when resolved; Listen pair: the Hi-Fi Cable role's
    // ends when resolved (also when its rates differ). Empty otherwise.
    WindowsAudioRoutes routes;
    // Every capture endpoint, then every render endpoint, as the controller lists them;
    // monitors are not endpoints.
    std::vector<AudioDeviceInfo> endpoints;
    CableDriverStatus vb_cable;
    CableDriverStatus hifi_cable;

    friend bool operator==(const AudioDriverDetection&, const AudioDriverDetection&) = default;
};

inline constexpr char kDuplicateDriverText[] = "Duplicate driver devices; check Device Manager";
inline constexpr char kDriverNotStartedText[] = "Driver is not started; check Device Manager and restart Windows";
inline constexpr char kAmbiguousCableEndpointsText[] = "Ambiguous cable endpoints; check Device Manager";

// Capture endpoints, then render endpoints, from the process's audio controller, without the
// monitors the driver tree names. Errors: the controller's texts, the tree's read errors.
Result<std::vector<AudioDeviceInfo>, std::string> collect_audio_endpoints();
// The same with a snapshot already taken.
Result<std::vector<AudioDeviceInfo>, std::string> collect_audio_endpoints(const platform::DriverTreeSnapshot& tree);

// Detects both drivers on a fresh driver tree snapshot (read_driver_tree) and endpoint list.
// Errors: "Cannot enumerate Windows audio driver identities", "Audio devices changed during
// detection; refresh again", and the controller's texts. A driver's own problem never fails it.
Result<AudioDriverDetection, std::string> detect_audio_driver_identities();
// The rules on a given tree and endpoint list (capture endpoints first).
AudioDriverDetection detect_audio_driver_identities(const platform::DriverTreeSnapshot& tree,
                                                    std::vector<AudioDeviceInfo> endpoints);

// Sorted "id:rate:channels" items of the endpoints the routes name, joined by "|"; empty
// unless both drivers are Ready.
std::string driver_identity_fingerprint(const AudioDriverDetection& detection);

}  // namespace orvane
