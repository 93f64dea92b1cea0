// Forcing both ends of the Listen cable (the Hi-Fi Cable role) into stereo 48 kHz: save the
// formats the ends run, pick a stereo 48 kHz format both accept, write it, prove it by reading it
// back and running a short stream on each end, and put the saved formats back when anything
// after the first write fails.
//
// Thread contract: blocks the calling thread (about 350 ms after a write, 100 ms when nothing
// needs writing); never on the UI thread. Keeps nothing between calls; callers keep two calls
// from overlapping.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "orvane/cables/cable_detection.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/result.hpp"
#include "orvane/platform/endpoint_format_policy.hpp"

namespace orvane {

inline constexpr char kSelectedHifiChangedText[] = "Selected Hi-Fi Cable changed; detect the intended endpoints again";
inline constexpr char kHifiEndpointsNotReadyText[] =
    "Hi-Fi Cable endpoints are not ready; detect again after installing or restarting Windows";
inline constexpr char kHifiNotStereoText[] = "Hi-Fi Cable must expose two stereo endpoints";
inline constexpr char kNoCommonFormatText[] = "No common stereo 48 kHz format is supported";
inline constexpr char kDeviceReadbackText[] = "Device format readback did not match stereo 48 kHz";
inline constexpr char kEngineFormatText[] = "Audio engine format did not update to stereo 48 kHz";
inline constexpr char kHifiChangedDuringSetupText[] = "Hi-Fi Cable changed during setup; detect again";
inline constexpr char kOriginalReadbackText[] = "Original format readback differs";

// The engine check: on each end in turn (render, then capture) the mix format must be stereo
// 48 kHz and a shared stream must open; both run 100 ms and are stopped. The error is a text.
using HifiEngineCheck = std::function<Status<std::string>(platform::EndpointFormatPolicy& policy,
                                                          std::string_view render_id, std::string_view capture_id)>;

// The check through the process's audio controller: a 100 ms output stream on the render end
// and a 100 ms input stream on the capture end. A stream the controller opens is already
// running, so a failed start reads "Open audio stream: ..." here, and the format policy answers a
// format or an error, never an empty format: the Windows texts for those two cases have no
// occasion on this build.
Status<std::string> run_hifi_engine_check(platform::EndpointFormatPolicy& policy, std::string_view render_id,
                                          std::string_view capture_id);

// What the operation works with; the defaults are the program's.
struct HifiFormatDeps {
    std::function<Result<AudioDriverDetection, std::string>()> detect = [] { return detect_audio_driver_identities(); };
    std::function<std::unique_ptr<platform::EndpointFormatPolicy>()> make_policy = [] {
        return platform::system_endpoint_format_policy();
    };
    HifiEngineCheck engine_check = run_hifi_engine_check;
    std::function<void(std::chrono::milliseconds)> pause = [](std::chrono::milliseconds time) {
        std::this_thread::sleep_for(time);
    };
};

// The detection of the final state, or the error text. With `expected`, the detected Listen
// pair must be its Listen pair.
Result<AudioDriverDetection, std::string> apply_hifi_cable_format(const std::optional<WindowsAudioRoutes>& expected,
                                                                  const HifiFormatDeps& deps = {});

}  // namespace orvane
