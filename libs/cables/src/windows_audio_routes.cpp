/*
 * Holds the process-wide endpoint ids of the Speak and Listen virtual cables and turns them into
 * devices and streams. The registry validates a set before storing it and hands out copies. The
 * resolvers validate again and look the ids up in device lists, failing if an id matches no device
 * or several. Together with the driver tree, the same ids keep cable endpoints out of the
 * choosable devices, and detect_vb_cable_routes uses that tree to propose a Speak pair.
 */
#include "orvane/cables/windows_audio_routes.hpp"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

#include "orvane/cables/cable_driver.hpp"
#include "orvane/core/utf8.hpp"
#include "error_text.hpp"

namespace orvane {

namespace {

using cables_detail::as_text;

constexpr const char* kRoutesRegistryPoisoned = "Windows audio route registry poisoned";
constexpr const char* kRegistryEmpty =
    "Open Settings > Audio devices to detect VB-CABLE and follow the Hi-Fi Cable setup guide; system/app capture "
    "remains available";

// Looks at whole characters, not bytes, because a whitespace character can take several bytes in
// UTF-8.
bool has_surrounding_whitespace(std::string_view id) {
    if (id.empty()) return false;
    std::size_t at = 0;
    if (utf8::is_whitespace(utf8::decode_at(id, at))) return true;
    // The last character: step back over continuation bytes.
    std::size_t last = id.size() - 1;
    while (last > 0 && (static_cast<unsigned char>(id[last]) & 0xC0) == 0x80) --last;
    // For an id ending in the bytes E3 80 80 (U+3000), last has moved back two places to E3, where
    // decoding can start.
    std::size_t from = last;
    return utf8::is_whitespace(utf8::decode_at(id, from));
}

// Pointers to members let resolve_pair() serve both cables; label is the complete error text for
// an unset pair.
struct PairFields {
    const char* label;
    const std::string WindowsAudioRoutes::*render;
    const std::string WindowsAudioRoutes::*capture;
};

constexpr PairFields kSpeak{"Windows Speak cable is not configured", &WindowsAudioRoutes::speak_render_id,
                            &WindowsAudioRoutes::speak_capture_id};
constexpr PairFields kListen{"Windows Listen cable is not configured", &WindowsAudioRoutes::listen_render_id,
                             &WindowsAudioRoutes::listen_capture_id};

Result<CablePair, std::string> resolve_pair(const PairFields& fields, const WindowsAudioRoutes& routes,
                                            std::span<const AudioDeviceInfo> inputs,
                                            std::span<const AudioDeviceInfo> outputs) {
    // Checks the whole set, so a half-filled Listen pair also makes a Speak lookup fail.
    ORVANE_TRY(validate_windows_audio_routes(routes));
    const std::string& render_id = routes.*fields.render;
    // Testing the render id is enough: validation has made sure that both ids of a pair are set or
    // both are empty.
    if (render_id.empty()) return fail(std::string(fields.label));
    auto render = ORVANE_TRY(find_configured_endpoint(outputs, render_id, StreamDirection::Output));
    auto capture = ORVANE_TRY(find_configured_endpoint(inputs, routes.*fields.capture, StreamDirection::Input));
    return CablePair{std::move(render), std::move(capture)};
}

struct DeviceLists {
    std::vector<AudioDeviceInfo> inputs;
    std::vector<AudioDeviceInfo> outputs;
};

Result<DeviceLists, std::string> list_both() {
    auto controller = ORVANE_TRY(as_text(audio_controller()));
    DeviceLists lists;
    lists.inputs = ORVANE_TRY(as_text(controller.list_devices(StreamDirection::Input)));
    lists.outputs = ORVANE_TRY(as_text(controller.list_devices(StreamDirection::Output)));
    return lists;
}

}  // namespace

// ordered_json keeps the keys in the order they are added, where the default type would sort them.
// The replace handler puts U+FFFD in place of invalid UTF-8, which would otherwise make dump()
// throw.
std::string WindowsAudioRoutes::to_compact_json() const {
    nlohmann::ordered_json json;
    json["speak_render_id"] = speak_render_id;
    json["speak_capture_id"] = speak_capture_id;
    json["listen_render_id"] = listen_render_id;
    json["listen_capture_id"] = listen_capture_id;
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string_view endpoint_direction_label(StreamDirection direction) {
    return direction == StreamDirection::Input ? "Input" : "Output";
}

// Accepts one complete pair with the other wholly empty, or two complete pairs. The ids that are
// set must all differ and have no whitespace at either end.
Status<std::string> validate_windows_audio_routes(const WindowsAudioRoutes& routes) {
    const bool speak_complete = !routes.speak_render_id.empty() && !routes.speak_capture_id.empty();
    const bool listen_complete = !routes.listen_render_id.empty() && !routes.listen_capture_id.empty();
    if (!speak_complete && !listen_complete) {
        return fail(std::string("at least one complete Windows virtual cable pair is required"));
    }
    // The comparison is true when exactly one of the two ids is empty.
    const bool speak_half = routes.speak_render_id.empty() != routes.speak_capture_id.empty();
    const bool listen_half = routes.listen_render_id.empty() != routes.listen_capture_id.empty();
    if (speak_half || listen_half) {
        return fail(std::string("Windows virtual cable render/capture IDs must be configured in pairs"));
    }
    const std::array<std::pair<const char*, const std::string*>, 4> fields{{
        {"speak_render_id", &routes.speak_render_id},
        {"speak_capture_id", &routes.speak_capture_id},
        {"listen_render_id", &routes.listen_render_id},
        {"listen_capture_id", &routes.listen_capture_id},
    }};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string& id = *fields[i].second;
        // Without this, the two empty ids of an unset pair would be reported as a reused endpoint.
        if (id.empty()) continue;
        if (has_surrounding_whitespace(id)) {
            return fail(fmt::format("Windows virtual audio route {} is malformed", fields[i].first));
        }
        // Comparing with the earlier fields covers each pair of ids once, and also catches a cable
        // whose render and capture ids are equal.
        for (std::size_t earlier = 0; earlier < i; ++earlier) {
            if (*fields[earlier].second == id) {
                return fail(fmt::format(
                    "Windows virtual audio endpoint {} is reused; Speak and Listen require separate cables", id));
            }
        }
    }
    return {};
}

// Unset routes are empty strings, so without the first test an empty id would match them.
bool route_ids_contain(const WindowsAudioRoutes& routes, std::string_view id) {
    return !id.empty() && (routes.speak_render_id == id || routes.speak_capture_id == id ||
                           routes.listen_render_id == id || routes.listen_capture_id == id);
}

// The old routes are cleared before validation, so a rejected set leaves the registry empty and
// get() fails instead of returning stale ids. Passing an all-empty set is the way to clear it and
// succeeds.
Status<std::string> WindowsAudioRouteRegistry::set(const WindowsAudioRoutes& routes) {
    auto held = held_.lock();
    if (!held) return fail(std::string(kRoutesRegistryPoisoned));
    (**held).reset();
    if (routes.all_empty()) return {};
    ORVANE_TRY(validate_windows_audio_routes(routes));
    **held = routes;
    return {};
}

Result<WindowsAudioRoutes, std::string> WindowsAudioRouteRegistry::get() {
    auto held = held_.lock();
    if (!held) return fail(std::string(kRoutesRegistryPoisoned));
    if (!**held) return fail(std::string(kRegistryEmpty));
    // The three dereferences go through the lock result, the guard and the optional. The routes
    // are copied, so callers work on them without holding the lock.
    return ***held;
}

// Unlike get(), gives no reason: a poisoned lock and an empty registry both come back as nullopt.
std::optional<WindowsAudioRoutes> WindowsAudioRouteRegistry::peek() {
    auto held = held_.lock();
    if (!held) return std::nullopt;
    return **held;
}

// fn runs while held_ is locked, so it must not call set(), get() or peek() on the same registry,
// which take that lock too.
void WindowsAudioRouteRegistry::with_lock(const std::function<void()>& fn) {
    auto held = held_.lock_recover();
    fn();
}

// Created on first use and never destroyed, so threads still running at process exit can go on
// using it.
WindowsAudioRouteRegistry& process_windows_audio_routes() {
    static auto* registry = new WindowsAudioRouteRegistry();
    return *registry;
}

Status<std::string> set_windows_audio_routes(const WindowsAudioRoutes& routes) {
    return process_windows_audio_routes().set(routes);
}

Result<WindowsAudioRoutes, std::string> windows_audio_route_registry() { return process_windows_audio_routes().get(); }

// The search goes on after a hit, so a second device with the same id and direction is reported as
// ambiguous instead of the first one being picked.
Result<AudioDeviceInfo, std::string> find_configured_endpoint(std::span<const AudioDeviceInfo> devices,
                                                              std::string_view configured_id,
                                                              StreamDirection direction) {
    const AudioDeviceInfo* found = nullptr;
    for (const auto& device : devices) {
        if (device.id != configured_id || device.direction != direction) continue;
        if (found != nullptr) {
            return fail(fmt::format("configured {} endpoint {} is ambiguous", endpoint_direction_label(direction),
                                    configured_id));
        }
        found = &device;
    }
    if (found == nullptr) {
        return fail(fmt::format("configured {} endpoint {} is unavailable", endpoint_direction_label(direction),
                                configured_id));
    }
    return *found;
}

Result<CablePair, std::string> resolve_speak_cable(const WindowsAudioRoutes& routes,
                                                   std::span<const AudioDeviceInfo> inputs,
                                                   std::span<const AudioDeviceInfo> outputs) {
    return resolve_pair(kSpeak, routes, inputs, outputs);
}

Result<CablePair, std::string> resolve_listen_cable(const WindowsAudioRoutes& routes,
                                                    std::span<const AudioDeviceInfo> inputs,
                                                    std::span<const AudioDeviceInfo> outputs) {
    return resolve_pair(kListen, routes, inputs, outputs);
}

// Needs both cables: a set holding just the Speak pair passes validation but fails here at the
// Listen step.
Result<CablePairs, std::string> resolve_cable_pairs(const WindowsAudioRoutes& routes,
                                                    std::span<const AudioDeviceInfo> inputs,
                                                    std::span<const AudioDeviceInfo> outputs) {
    auto speak = ORVANE_TRY(resolve_speak_cable(routes, inputs, outputs));
    auto listen = ORVANE_TRY(resolve_listen_cable(routes, inputs, outputs));
    return CablePairs{std::move(speak), std::move(listen)};
}

// Any failure, from missing routes to a failed device listing, reads as not available. Each call
// with routes set lists the devices again.
bool listen_cable_available() {
    auto routes = windows_audio_route_registry();
    if (!routes) return false;
    auto lists = list_both();
    return lists && resolve_listen_cable(*routes, lists->inputs, lists->outputs).has_value();
}

Result<SpeakCableOutput, std::string> open_speak_cable_output(std::shared_ptr<PlaybackQueue> queue) {
    const auto routes = ORVANE_TRY(windows_audio_route_registry());
    std::string render_id;
    {
        const auto lists = ORVANE_TRY(list_both());
        // Both ends must resolve although the stream uses just the render end, so a Speak cable
        // whose capture end is missing fails here. The block frees the device lists before the
        // stream is opened.
        render_id = ORVANE_TRY(resolve_speak_cable(routes, lists.inputs, lists.outputs)).render.id;
    }
    auto controller = ORVANE_TRY(as_text(audio_controller()));
    auto stream = ORVANE_TRY(as_text(controller.open_output_stream_default(DeviceSelector::id(render_id), std::move(queue))
                                 ));
    watch_stream_device(stream);
    // Read before the stream is moved into the result.
    const std::uint32_t rate = stream.rate();
    return SpeakCableOutput{std::move(stream), rate};
}

// The driver test finds cables that were never configured; the routes add endpoints the user
// configured that the driver test does not recognise.
bool is_cable_or_route_endpoint(std::string_view endpoint_id) {
    if (endpoint_on_cable_driver(endpoint_id)) return true;
    const auto routes = process_windows_audio_routes().peek();
    return routes && route_ids_contain(*routes, endpoint_id);
}

void filter_choosable_devices(std::vector<AudioDeviceInfo>& devices, std::span<const DeviceEntry> entries,
                              MonitorChoices monitors) {
    // Tree and routes are read once, so all devices are judged against the same state.
    const auto tree = read_driver_tree();
    const auto routes = process_windows_audio_routes().peek();
    std::erase_if(devices, [&](const AudioDeviceInfo& device) {
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&](const DeviceEntry& entry) { return entry.id == device.id; });
        if (!listed) return true;
        // Without a driver tree, cables and monitors cannot be recognised, so beyond the entries
        // test just the configured route ids are removed.
        if (!tree) return routes && route_ids_contain(*routes, device.id);
        if (endpoint_on_cable_driver(*tree, device.id)) return true;
        if (monitors == MonitorChoices::Drop && tree->is_monitor(device.id)) return true;
        return routes && route_ids_contain(*routes, device.id);
    });
}

// nullopt means that at least one end was not found; several matches in one direction are an
// error. A found pair fills the Speak ids and leaves the Listen ids empty.
Result<std::optional<WindowsAudioRoutes>, std::string> detect_vb_cable_routes(
    const platform::DriverTreeSnapshot& tree, std::span<const AudioDeviceInfo> endpoints) {
    auto find = [&](StreamDirection direction) -> Result<std::optional<std::string>, std::string> {
        std::optional<std::string> found;
        for (const auto& endpoint : endpoints) {
            if (!is_vb_cable_endpoint(tree, endpoint, direction)) continue;
            if (found) return fail(std::string("Multiple VB-CABLE endpoints match; reconnect the intended cable"));
            found = endpoint.id;
        }
        return found;
    };
    const auto render = ORVANE_TRY(find(StreamDirection::Output));
    // Searched even if no render end was found, so duplicate capture ends are still reported.
    const auto capture = ORVANE_TRY(find(StreamDirection::Input));
    if (!render || !capture) return std::optional<WindowsAudioRoutes>();
    return std::optional<WindowsAudioRoutes>(WindowsAudioRoutes{*render, *capture, "", ""});
}

// Runs the same search on the current driver tree; a tree that cannot be read is returned as an
// error, not as nullopt.
Result<std::optional<WindowsAudioRoutes>, std::string> detect_vb_cable_routes(
    std::span<const AudioDeviceInfo> endpoints) {
    const auto tree = ORVANE_TRY(read_driver_tree());
    return detect_vb_cable_routes(tree, endpoints);
}

}  // namespace orvane
