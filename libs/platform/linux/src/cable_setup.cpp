// The cables as the sound server holds them: each a null sink (the render end) and a remap source
// on its monitor (the capture end), both carrying the cable's driver properties.
#include "orvane/platform/cable_setup.hpp"

#include <string>

#include "pulse_modules.hpp"

namespace orvane::platform {

namespace {

// The properties are joined by a space with no quotes around them, so the result can sit inside
// the double-quoted value that both argument builders write. The values go in as they are, so a
// space or quote in one would change how the list splits.
std::string driver_properties(const VirtualCable& cable) {
    return "orvane.hardware_id=" + cable.hardware_id + " orvane.driver_node=" + cable.driver_node;
}

// Two levels of quotes: the double ones keep the whole property list one module argument, the
// single ones keep a description with spaces one property. A render_name of "a" at 48000 with 2
// channels starts as: sink_name=a rate=48000 channels=2.
std::string sink_arguments(const VirtualCable& cable) {
    return "sink_name=" + cable.render_name + " rate=" + std::to_string(cable.rate) +
           " channels=" + std::to_string(cable.channels) + " sink_properties=\"device.description='" +
           cable.render_description + "' device.form_factor=speaker " + driver_properties(cable) + "\"";
}

// The master is the monitor of the sink that sink_arguments names, so both must build on the same
// render_name: for "a", the source a.capture reads from a.monitor.
std::string capture_arguments(const VirtualCable& cable) {
    return "source_name=" + cable.render_name + ".capture master=" + cable.render_name +
           ".monitor rate=" + std::to_string(cable.rate) + " channels=" + std::to_string(cable.channels) +
           " source_properties=\"device.description='" + cable.capture_description + "' " +
           driver_properties(cable) + "\"";
}

class PulseCableSetup final : public CableSetup {
public:
    Status<std::string> create_missing(std::span<const VirtualCable> cables) override {
        auto connected = PulseModuleClient::connect("orvane-driver-setup");
        if (!connected) return fail("cannot reach the sound server: " + connected.error());
        PulseModuleClient& pulse = **connected;
        // An endpoint of the right name but of another kind, or one that is a monitor, counts as
        // missing. A failed lookup stays an error, so it never leads to a load.
        auto present = [&](const std::string& name, EndpointKind kind) -> Result<bool, std::string> {
            auto found = ORVANE_TRY(pulse.endpoint(name));
            return found.has_value() && found->kind == kind && !found->monitor;
        };
        // The sink comes first because the remap source needs its monitor as master. The first
        // failure ends the loop and what was loaded before it stays; a later call finds those
        // endpoints present and goes on from there.
        for (const auto& cable : cables) {
            const std::string& sink_name = cable.render_name;
            const std::string capture_name = cable.render_name + ".capture";
            auto sink = present(sink_name, EndpointKind::Render);
            if (!sink) return fail(sink_name + ": " + sink.error());
            if (!*sink) {
                if (auto loaded = pulse.load("module-null-sink", sink_arguments(cable)); !loaded) {
                    return fail(sink_name + ": " + loaded.error());
                }
            }
            auto capture = present(capture_name, EndpointKind::Capture);
            if (!capture) return fail(capture_name + ": " + capture.error());
            if (!*capture) {
                if (auto loaded = pulse.load("module-remap-source", capture_arguments(cable)); !loaded) {
                    return fail(capture_name + ": " + loaded.error());
                }
            }
        }
        return {};
    }
};

}  // namespace

std::unique_ptr<CableSetup> system_cable_setup() { return std::make_unique<PulseCableSetup>(); }

}  // namespace orvane::platform
