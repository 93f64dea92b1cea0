#include "cable_setup.hpp"

#include "orvane/platform/pulse_modules.hpp"

namespace orvane::driver_setup {

namespace {

struct CableRow {
    const char* sink;
    const char* sink_description;
    const char* capture_description;
    const char* hardware_id;
    const char* driver_node;
};

constexpr CableRow kCables[] = {
    {"OrvaneVirtualMic", "OrvaneVirtualMic (Orvane output)", "OrvaneVirtualMic", "VBAudioVACWDM", "orvane-speak-cable"},
    {"OrvaneMeetingBus", "OrvaneMeetingBus", "OrvaneMeetingBus (Orvane input)", "VBAudioHFVAIO", "orvane-listen-cable"},
};

constexpr const char* kRate = "48000";
constexpr const char* kChannels = "2";

std::string driver_properties(const CableRow& row) {
    return std::string("orvane.hardware_id=") + row.hardware_id + " orvane.driver_node=" + row.driver_node;
}

}  // namespace

std::vector<CableModules> virtual_cables() {
    std::vector<CableModules> out;
    for (const auto& row : kCables) {
        const std::string sink = row.sink;
        const std::string capture = sink + ".capture";
        out.push_back(CableModules{
            sink, capture,
            "sink_name=" + sink + " rate=" + kRate + " channels=" + kChannels + " sink_properties=\"device.description='" +
                row.sink_description + "' device.form_factor=speaker " + driver_properties(row) + "\"",
            "source_name=" + capture + " master=" + sink + ".monitor rate=" + kRate + " channels=" + kChannels +
                " source_properties=\"device.description='" + row.capture_description + "' " + driver_properties(row) +
                "\""});
    }
    return out;
}

Status<std::string> create_missing_cables() {
    auto connected = platform::PulseModuleClient::connect("orvane-driver-setup");
    if (!connected) return fail("cannot reach the sound server: " + connected.error());
    platform::PulseModuleClient& pulse = **connected;
    auto present = [&](const std::string& name, platform::EndpointKind kind) -> Result<bool, std::string> {
        auto found = ORVANE_TRY(pulse.endpoint(name));
        return found.has_value() && found->kind == kind && !found->monitor;
    };
    for (const auto& cable : virtual_cables()) {
        auto sink = present(cable.sink_name, platform::EndpointKind::Render);
        if (!sink) return fail(cable.sink_name + ": " + sink.error());
        if (!*sink) {
            if (auto loaded = pulse.load("module-null-sink", cable.sink_arguments); !loaded) {
                return fail(cable.sink_name + ": " + loaded.error());
            }
        }
        auto capture = present(cable.capture_name, platform::EndpointKind::Capture);
        if (!capture) return fail(cable.capture_name + ": " + capture.error());
        if (!*capture) {
            if (auto loaded = pulse.load("module-remap-source", cable.capture_arguments); !loaded) {
                return fail(cable.capture_name + ": " + loaded.error());
            }
        }
    }
    return {};
}

}  // namespace orvane::driver_setup
