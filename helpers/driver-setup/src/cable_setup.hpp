// The program's two virtual cables, created through the platform layer's cable set-up.
#pragma once

#include <string>
#include <vector>

#include "orvane/core/result.hpp"
#include "orvane/platform/cable_setup.hpp"

namespace orvane::driver_setup {

// The Speak cable (OrvaneVirtualMic) and the Listen cable (OrvaneMeetingBus), stereo 48 kHz.
std::vector<platform::VirtualCable> virtual_cables();

// Creates every end of every cable that the system does not have yet. Errors: the system's
// text, with the end it concerns.
Status<std::string> create_missing_cables();

}  // namespace orvane::driver_setup
