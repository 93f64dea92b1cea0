// The sound server's modules: listing, loading and unloading them, and reading one sink or
// source with the module that owns it. The virtual cables are modules (a null sink and a remap
// source on its monitor); the driver set-up program creates them and the format layer reloads
// them with another sample format.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/result.hpp"
#include "orvane/platform/driver_tree.hpp"

namespace orvane::platform {

// A module index that names no module (PulseAudio's PA_INVALID_INDEX).
inline constexpr std::uint32_t kNoModule = 0xFFFFFFFFu;

struct PulseModule {
    std::uint32_t index = kNoModule;
    std::string name;
    // The argument text exactly as the module was loaded with it.
    std::string argument;
};

// One sink (render end) or source (capture end).
struct PulseEndpoint {
    std::string name;
    EndpointKind kind = EndpointKind::Render;
    // The module that created it; kNoModule when none did.
    std::uint32_t owner_module = kNoModule;
    // PulseAudio's name of the sample format: "s16le", "s24le", "s32le", "float32le", "u8", ...
    std::string sample_format;
    std::uint32_t rate = 0;
    std::uint8_t channels = 0;
    bool monitor = false;
};

// One "key=value" of a module's argument text. `raw_value` keeps the quotes and escapes as
// written, so an argument joined again reads exactly as before.
struct ModuleArgument {
    std::string key;
    std::string raw_value;
};

// Splits an argument text the way the server reads it: white space between arguments, values
// quoted with ' or " (a backslash escapes the next character) or bare up to the next white
// space. A key without "=" keeps an empty value.
std::vector<ModuleArgument> parse_module_arguments(std::string_view text);
// "key=raw_value" pieces joined by single spaces.
std::string join_module_arguments(const std::vector<ModuleArgument>& arguments);
// The value of `key` with its quotes and escapes removed; none when absent.
std::optional<std::string> module_argument(const std::vector<ModuleArgument>& arguments, std::string_view key);
// Replaces the value of `key` (the first one) or appends it.
void set_module_argument(std::vector<ModuleArgument>& arguments, std::string_view key, std::string raw_value);
// Removes every argument named `key`.
void remove_module_argument(std::vector<ModuleArgument>& arguments, std::string_view key);

// One connection to the server the environment names (never spawning one). Every call waits at
// most two seconds for the server. Errors are the server's texts. One thread at a time.
class PulseModuleClient {
public:
    static Result<std::unique_ptr<PulseModuleClient>, std::string> connect(const char* client_name);
    ~PulseModuleClient();
    PulseModuleClient(const PulseModuleClient&) = delete;
    PulseModuleClient& operator=(const PulseModuleClient&) = delete;

    Result<std::vector<PulseModule>, std::string> modules();
    // The index of the loaded module.
    Result<std::uint32_t, std::string> load(const std::string& name, const std::string& argument);
    Status<std::string> unload(std::uint32_t index);
    // The sink named `name`, else the source named `name`; none when neither exists.
    Result<std::optional<PulseEndpoint>, std::string> endpoint(const std::string& name);
    // Every sink, then every source.
    Result<std::vector<PulseEndpoint>, std::string> endpoints();

private:
    struct Impl;
    explicit PulseModuleClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::platform
