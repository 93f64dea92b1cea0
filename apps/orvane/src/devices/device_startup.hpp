// The start-up steps of the device layer, one call each, with their diagnostics lines.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "devices/microphone_follower.hpp"
#include "devices/virtual_mic_follower.hpp"
#include "settings/settings.hpp"

namespace orvane::devices {

// Installs the stored `windows_audio` routes into the route registry; routes that do not
// validate leave it empty and are logged as "ORVANE_ROUTES <error>".
void install_stored_audio_routes(const Settings& settings);

// The audio host's path, printed as "ORVANE_HELPER <path>" on standard output.
std::filesystem::path announce_audio_host();

// Spawns the virtual-microphone follower on the speak queue and reads its status once:
// "ORVANE_OUTPUT opened=OrvaneVirtualMic rate=<rate>" on standard output when it opened, else
// "ORVANE_OUTPUT <error>" on standard error; a follower that did not start is logged as
// "ORVANE_VIRTUAL_MIC <error>" and none is returned. `ready` tells whether it opened.
std::optional<VirtualMicFollower> start_virtual_mic_follower(std::shared_ptr<PlaybackQueue> speak_queue, bool& ready);

// Spawns the microphone follower on `selection` and reads its status once: "ORVANE_MIC
// opened=<device name>" on standard output when a device opened, "ORVANE_MIC <error>" on
// standard error when it failed or the follower did not start.
std::optional<MicrophoneFollower> start_microphone_follower(std::optional<std::string> selection,
                                                            std::shared_ptr<CaptureSender> sender);

}  // namespace orvane::devices
