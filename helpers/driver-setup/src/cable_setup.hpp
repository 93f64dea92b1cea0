// The two virtual cables as the sound server holds them: each a null sink (the render end) and a
// remap source on its monitor (the capture end), both carrying the cable's driver properties.
#pragma once

#include <string>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::driver_setup {

struct CableModules {
    std::string sink_name;
    std::string capture_name;
    // Arguments of module-null-sink and module-remap-source.
    std::string sink_arguments;
    std::string capture_arguments;
};

// The Speak cable (OrvaneVirtualMic) and the Listen cable (OrvaneMeetingBus), stereo 48 kHz.
std::vector<CableModules> virtual_cables();

// Loads every end of every cable that the server does not have yet, on the server the
// environment names. Errors: the server's text, with the end it concerns.
Status<std::string> create_missing_cables();

}  // namespace orvane::driver_setup
