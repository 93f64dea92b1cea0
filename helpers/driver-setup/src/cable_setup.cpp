/*
 * Describes the two virtual cables in one fixed list and hands that list to the platform layer,
 * which creates the missing ends and returns either success or its error text unchanged.
 */
#include "cable_setup.hpp"

namespace orvane::driver_setup {

// The suffix in brackets marks the program's own end of each cable; the end without it is the one
// to choose in the meeting application.
std::vector<platform::VirtualCable> virtual_cables() {
    return {
        platform::VirtualCable{.render_name = "OrvaneVirtualMic",
                               .render_description = "OrvaneVirtualMic (Orvane output)",
                               .capture_description = "OrvaneVirtualMic",
                               .hardware_id = "VBAudioVACWDM",
                               .driver_node = "orvane-speak-cable"},
        platform::VirtualCable{.render_name = "OrvaneMeetingBus",
                               .render_description = "OrvaneMeetingBus",
                               .capture_description = "OrvaneMeetingBus (Orvane input)",
                               .hardware_id = "VBAudioHFVAIO",
                               .driver_node = "orvane-listen-cable"},
    };
}

Status<std::string> create_missing_cables() {
    const std::vector<platform::VirtualCable> cables = virtual_cables();
    return platform::system_cable_setup()->create_missing(cables);
}

}  // namespace orvane::driver_setup
