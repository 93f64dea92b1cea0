// The bodies of the three set-up workers. Each runs on a worker thread of its own, does one
// blocking job and hands its outcome to `deliver`, which posts the result step to the UI loop
// (a loop that has ended drops it). None of them touches the window.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "orvane/cables/cable_detection.hpp"
#include "orvane/cables/windows_audio_routes.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

using HifiFormatOutcome = Result<AudioDriverDetection, std::string>;
// apply_hifi_cable_format with or without an expected selection.
using ApplyHifiFormat = std::function<HifiFormatOutcome(const std::optional<WindowsAudioRoutes>& expected)>;

// Runs the format for the prepared selection and prints "ORVANE_START phase=audio_preflight
// elapsed_ms=<ms>" on standard error before delivering.
void audio_preflight_worker(const WindowsAudioRoutes& selection, const ApplyHifiFormat& apply,
                            const std::function<void(HifiFormatOutcome)>& deliver);

// Runs the format without a selection.
void hifi_cable_format_worker(const ApplyHifiFormat& apply, const std::function<void(HifiFormatOutcome)>& deliver);

// Runs the installer.
void driver_install_worker(const std::function<Status<std::string>()>& install,
                           const std::function<void(Status<std::string>)>& deliver);

}  // namespace orvane
