// Creating the program's virtual cables where the system keeps its audio devices: on Windows the
// vendor's cable installer, on Linux two modules of the running sound server per cable (a null
// sink for the render end, a remap source on its monitor for the capture end).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "orvane/core/result.hpp"

namespace orvane::platform {

// One cable as the program knows it. Both ends carry the driver properties (`hardware_id`,
// `driver_node`) that the device tree reads back.
struct VirtualCable {
    std::string render_name;  // the render end's name; the capture end is this with ".capture"
    std::string render_description;
    std::string capture_description;
    std::string hardware_id;
    std::string driver_node;
    std::uint32_t rate = 48000;
    std::uint8_t channels = 2;
};

class CableSetup {
public:
    virtual ~CableSetup() = default;
    // Creates every end of every cable that the system does not have yet; an end that exists is
    // left as it is. Errors: "cannot reach the sound server: " and the system's text, or the
    // name of the end concerned, ": " and the system's text. Not real-time safe; blocks.
    virtual Status<std::string> create_missing(std::span<const VirtualCable> cables) = 0;
};

// The system's cable set-up (on Linux the sound server the environment names). Any thread.
std::unique_ptr<CableSetup> system_cable_setup();

}  // namespace orvane::platform
