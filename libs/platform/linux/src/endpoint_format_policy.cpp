// The PulseAudio endpoint format policy: an endpoint's format is its null-sink module's rate and
// channels, and a write reloads the module.
#include "orvane/platform/endpoint_format_policy.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "pulse_modules.hpp"

namespace orvane::platform {

namespace {

constexpr auto kUnloadWait = std::chrono::seconds(2);
constexpr auto kUnloadPoll = std::chrono::milliseconds(20);

FormatPolicyError policy_error(std::uint32_t status, std::string message) { return FormatPolicyError{status, std::move(message)}; }

FormatPolicyError endpoint_not_found(std::string_view endpoint_id) {
    return policy_error(kStatusNotFound, fmt::format("Element not found: {}", endpoint_id));
}

FormatPolicyError unsupported_format() { return policy_error(kStatusUnsupportedFormat, "The requested format is not supported"); }

class PulseEndpointFormatPolicy final : public EndpointFormatPolicy {
public:
    Status<FormatPolicyError> connect() override { return client().has_value() ? Status<FormatPolicyError>{} : fail(client().error()); }

    Status<FormatPolicyError> activate(std::string_view endpoint_id) override {
        auto found = ORVANE_TRY(find(endpoint_id));
        (void)found;
        return {};
    }

    Result<WaveFormat, FormatPolicyError> device_format(std::string_view endpoint_id) override {
        const PulseEndpoint endpoint = ORVANE_TRY(find(endpoint_id));
        auto format = wave_format_of_sample_spec(endpoint.sample_format, endpoint.rate, endpoint.channels);
        if (!format) return fail(unsupported_format());
        return std::move(*format);
    }

    // The server mixes every stream of a sink or source into the spec it runs: the mix format
    // is the device format.
    Result<WaveFormat, FormatPolicyError> mix_format(std::string_view endpoint_id) override {
        return device_format(endpoint_id);
    }

    bool supports_exclusive(std::string_view endpoint_id, const WaveFormat& format) override {
        if (!sample_spec_of_wave_format(format)) return false;
        auto endpoint = find(endpoint_id);
        return endpoint && endpoint->owner_module != kNoModule;
    }

    // The module runs one spec, so the mix format follows the endpoint format and is not
    // written on its own.
    Status<FormatPolicyError> set_device_format(std::string_view endpoint_id, const WaveFormat& endpoint_format,
                                                const WaveFormat& /*mix_format*/) override {
        const auto spec = sample_spec_of_wave_format(endpoint_format);
        if (!spec) return fail(unsupported_format());
        const PulseEndpoint endpoint = ORVANE_TRY(find(endpoint_id));
        if (endpoint.sample_format == spec->format && endpoint.rate == spec->rate &&
            endpoint.channels == spec->channels) {
            return {};
        }
        if (endpoint.owner_module == kNoModule) {
            return fail(policy_error(kStatusFailed, fmt::format("{} belongs to no module and cannot be reconfigured", endpoint_id)));
        }
        PulseModuleClient& pulse = *ORVANE_TRY(client());
        auto modules = pulse.modules();
        if (!modules) return fail(server_error(modules.error()));
        const auto owner = std::find_if(modules->begin(), modules->end(),
                                        [&](const PulseModule& module) { return module.index == endpoint.owner_module; });
        if (owner == modules->end()) return fail(endpoint_not_found(endpoint_id));

        auto arguments = parse_module_arguments(owner->argument);
        const auto old_channels = module_argument(arguments, "channels");
        set_module_argument(arguments, "format", spec->format);
        set_module_argument(arguments, "rate", std::to_string(spec->rate));
        set_module_argument(arguments, "channels", std::to_string(spec->channels));
        // A channel map names one position per channel: it cannot stay with another count.
        if (old_channels != std::to_string(spec->channels)) remove_module_argument(arguments, "channel_map");

        // The remap sources on a sink's monitor go with the sink; they are loaded again as
        // they were.
        std::vector<PulseModule> dependents;
        if (endpoint.kind == EndpointKind::Render) {
            const std::string monitor = endpoint.name + ".monitor";
            for (const auto& module : *modules) {
                if (module.name != "module-remap-source") continue;
                if (module_argument(parse_module_arguments(module.argument), "master") == monitor) {
                    dependents.push_back(module);
                }
            }
        }

        if (auto unloaded = pulse.unload(owner->index); !unloaded) return fail(server_error(unloaded.error()));
        // The server answers an unload before it frees the module: loading again while the old
        // endpoint still holds its name would not bring the endpoint back under that name.
        std::vector<PulseModule> going = dependents;
        going.push_back(*owner);
        wait_until_unloaded(pulse, going);
        auto loaded = pulse.load(owner->name, join_module_arguments(arguments));
        if (!loaded) {
            // Put the endpoint back as it was, so a refused format never leaves it missing.
            (void)pulse.load(owner->name, owner->argument);
        }
        for (const auto& dependent : dependents) {
            auto again = pulse.load(dependent.name, dependent.argument);
            if (loaded && !again) loaded = fail(again.error());
        }
        if (!loaded) return fail(server_error(loaded.error()));
        return {};
    }

private:
    static FormatPolicyError server_error(std::string text) { return policy_error(kStatusFailed, std::move(text)); }

    Result<PulseModuleClient*, FormatPolicyError> client() {
        if (!client_) {
            auto connected = PulseModuleClient::connect("orvane-format-policy");
            if (!connected) return fail(policy_error(kStatusServiceNotRunning, std::move(connected).error()));
            client_ = std::move(*connected);
        }
        return client_.get();
    }

    Result<PulseEndpoint, FormatPolicyError> find(std::string_view endpoint_id) {
        PulseModuleClient& pulse = *ORVANE_TRY(client());
        auto found = pulse.endpoint(std::string(endpoint_id));
        if (!found) {
            client_.reset();
            return fail(server_error(found.error()));
        }
        if (!*found || (*found)->monitor) return fail(endpoint_not_found(endpoint_id));
        return std::move(**found);
    }

    static void wait_until_unloaded(PulseModuleClient& pulse, const std::vector<PulseModule>& going) {
        if (going.empty()) return;
        const auto deadline = std::chrono::steady_clock::now() + kUnloadWait;
        while (std::chrono::steady_clock::now() < deadline) {
            auto modules = pulse.modules();
            if (!modules) return;
            const bool any_left = std::any_of(going.begin(), going.end(), [&](const PulseModule& unloaded) {
                return std::any_of(modules->begin(), modules->end(),
                                   [&](const PulseModule& module) { return module.index == unloaded.index; });
            });
            if (!any_left) return;
            std::this_thread::sleep_for(kUnloadPoll);
        }
    }

    std::unique_ptr<PulseModuleClient> client_;
};

}  // namespace

std::unique_ptr<EndpointFormatPolicy> system_endpoint_format_policy() {
    return std::make_unique<PulseEndpointFormatPolicy>();
}

}  // namespace orvane::platform
