/*
 * Works out whether each of the two virtual cables is installed and usable, and which endpoint ids
 * form its render and capture ends. A driver tree snapshot yields the nodes that carry a cable
 * hardware id; resolve_driver_status then checks the node's state and gathers the audio endpoints
 * lying under it. Both results go into one AudioDriverDetection, from which the fingerprint is
 * built. Node indexes hold only within the snapshot they came from, so identities and endpoint
 * checks must share one tree.
 */
#include "orvane/cables/cable_detection.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "orvane/cables/cable_driver.hpp"

namespace orvane {

namespace {

// One present node carrying one of the cable hardware ids (a node with both ids gives two).
struct DriverIdentity {
    std::string hardware_id;
    std::size_t node = 0;
    bool started = false;
};

struct ResolvedDriver {
    CableDriverStatus status;
    // Also set when the status asks for attention over sample rates, so the routes are filled in
    // although the cable is not ready.
    std::optional<std::pair<std::string, std::string>> pair;  // render id, capture id
};

// Folds A to Z only, independent of the locale; other bytes must match exactly.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::vector<DriverIdentity> driver_identities(const platform::DriverTreeSnapshot& tree) {
    std::vector<DriverIdentity> out;
    for (std::size_t index = 0; index < tree.nodes.size(); ++index) {
        const auto& node = tree.nodes[index];
        for (const auto& id : readable_hardware_ids(node)) {
            if (!is_cable_hardware_id(id)) continue;
            // An unreadable status counts as not started, and so does a node with a problem code
            // other than 0.
            const bool started = node.status_readable && node.status.problem == 0 && node.status.started;
            out.push_back(DriverIdentity{id, index, started});
        }
    }
    return out;
}

// The endpoint's ancestors, from its parent up to the eighth, include `driver_node`. The
// endpoint's own node is never compared.
bool endpoint_under_dev_node(const platform::DriverTreeSnapshot& tree, std::string_view endpoint_id,
                             std::size_t driver_node) {
    // An endpoint missing from the snapshot, or a parent chain that ends before the limit, counts
    // as lying under no driver.
    std::optional<std::size_t> node = tree.locate(endpoint_id);
    if (!node) return false;
    for (int step = 0; step < kCableNodeDepth; ++step) {
        node = tree.nodes[*node].parent;
        if (!node) return false;
        if (*node == driver_node) return true;
    }
    return false;
}

// A Speak-cable render endpoint counts only when its form factor reads as speakers.
bool cable_endpoint_form_factor_ok(const platform::DriverTreeSnapshot& tree, std::string_view wanted_id,
                                   const AudioDeviceInfo& endpoint) {
    if (wanted_id != kSpeakCableHardwareId || endpoint.direction != StreamDirection::Output) return true;
    const auto node = tree.locate(endpoint.id);
    // Without a node there is no form factor to read, so the endpoint is refused rather than
    // assumed to be speakers.
    if (!node) return false;
    return tree.nodes[*node].form_factor == platform::kFormFactorSpeakers;
}

// The checks run from the driver outwards, and the first that fails decides the status: number of
// matching identities, pending restart, started, then the endpoints. Later checks rely on the
// earlier ones, since there must be a single node before its endpoints can be gathered.
ResolvedDriver resolve_driver_status(const std::vector<DriverIdentity>& identities,
                                     const platform::DriverTreeSnapshot& tree,
                                     const std::vector<AudioDeviceInfo>& endpoints, std::string_view wanted_id) {
    std::vector<const DriverIdentity*> matching;
    for (const auto& identity : identities) {
        if (same_ignoring_ascii_case(identity.hardware_id, wanted_id)) matching.push_back(&identity);
    }
    if (matching.empty()) return {CableDriverStatus::not_installed(), std::nullopt};
    // It is identities that are counted, so the same id on two nodes stops here before either node
    // is preferred.
    if (matching.size() > 1) return {CableDriverStatus::needs_attention(kDuplicateDriverText), std::nullopt};
    const DriverIdentity& identity = *matching.front();
    const auto& node = tree.nodes[identity.node];
    // Asked before `started`, because the need-restart problem is also a reason for `started` to
    // be false; in the other order such a node would be reported as not started.
    if (node.status_readable && (node.status.problem == platform::kProblemNeedRestart || node.status.need_restart)) {
        return {CableDriverStatus::restart_required(), std::nullopt};
    }
    if (!identity.started) return {CableDriverStatus::needs_attention(kDriverNotStartedText), std::nullopt};

    std::vector<const AudioDeviceInfo*> renders;
    std::vector<const AudioDeviceInfo*> captures;
    for (const auto& endpoint : endpoints) {
        if (!endpoint_under_dev_node(tree, endpoint.id, identity.node)) continue;
        if (!cable_endpoint_form_factor_ok(tree, wanted_id, endpoint)) continue;
        // Only stereo ends count. If the sole capture end is set to 8 channels it is skipped here,
        // and the cable is reported as not ready.
        if (endpoint.channels != 2) continue;
        (endpoint.direction == StreamDirection::Output ? renders : captures).push_back(&endpoint);
    }
    // Tested before the exact count: two renders and no capture are not ready, while two renders
    // and one capture are ambiguous.
    if (renders.empty() || captures.empty()) return {CableDriverStatus::not_ready(), std::nullopt};
    if (renders.size() != 1 || captures.size() != 1) {
        return {CableDriverStatus::needs_attention(kAmbiguousCableEndpointsText), std::nullopt};
    }
    const AudioDeviceInfo& render = *renders.front();
    const AudioDeviceInfo& capture = *captures.front();
    auto pair = std::make_optional(std::make_pair(render.id, capture.id));
    // Rate 0 is refused separately because two zeros would compare equal. A render end at 48000
    // and a capture end at 44100 ask for attention with the pair still attached; 48000 at both
    // ends falls through to ready. The speak cable's rates are not compared here.
    if (wanted_id == kListenCableHardwareId && (render.rate == 0 || capture.rate != render.rate)) {
        return {CableDriverStatus::needs_attention(fmt::format(
                    "Hi-Fi Cable sample rates differ ({} / {} Hz); set both ends to stereo 48 kHz in mmsys.cpl",
                    render.rate, capture.rate)),
                std::move(pair)};
    }
    return {CableDriverStatus::ready(), std::move(pair)};
}

}  // namespace

// The message appears for NeedsAttention alone. The last return covers a value outside the listed
// kinds.
std::string CableDriverStatus::describe() const {
    switch (kind) {
        case Kind::NotInstalled: return "NotInstalled";
        case Kind::NotReady: return "NotReady";
        case Kind::RestartRequired: return "RestartRequired";
        case Kind::NeedsAttention: return "NeedsAttention(" + message + ")";
        case Kind::Ready: return "Ready";
    }
    return "Unknown";
}

// Captures come first in the result, then renders, and a failure of either listing fails the whole
// call. Capture devices that the tree knows as monitors are left out, so they cannot be counted as
// a second capture end of a cable.
Result<std::vector<AudioDeviceInfo>, std::string> collect_audio_endpoints(const platform::DriverTreeSnapshot& tree) {
    auto captures = list_devices_of_kind(true);
    if (!captures) return fail(captures.error().display());
    auto renders = list_devices_of_kind(false);
    if (!renders) return fail(renders.error().display());
    std::vector<AudioDeviceInfo> out;
    out.reserve(captures->size() + renders->size());
    for (auto& capture : *captures) {
        if (!tree.is_monitor(capture.id)) out.push_back(std::move(capture));
    }
    for (auto& render : *renders) out.push_back(std::move(render));
    return out;
}

// Reads a snapshot of its own and discards it; a caller that goes on to resolve the cables needs
// the overload above, so that both steps see one tree.
Result<std::vector<AudioDeviceInfo>, std::string> collect_audio_endpoints() {
    const auto tree = ORVANE_TRY(read_driver_tree());
    return collect_audio_endpoints(tree);
}

AudioDriverDetection detect_audio_driver_identities(const platform::DriverTreeSnapshot& tree,
                                                    std::vector<AudioDeviceInfo> endpoints) {
    const auto identities = driver_identities(tree);
    auto vb = resolve_driver_status(identities, tree, endpoints, kSpeakCableHardwareId);
    auto hifi = resolve_driver_status(identities, tree, endpoints, kListenCableHardwareId);
    AudioDriverDetection detection;
    if (vb.pair) {
        detection.routes.speak_render_id = vb.pair->first;
        detection.routes.speak_capture_id = vb.pair->second;
    }
    if (hifi.pair) {
        detection.routes.listen_render_id = hifi.pair->first;
        detection.routes.listen_capture_id = hifi.pair->second;
    }
    // Moved only after both cables are resolved, since each resolution reads the full list; moved
    // earlier, the second would find no endpoints.
    detection.endpoints = std::move(endpoints);
    detection.vb_cable = std::move(vb.status);
    detection.hifi_cable = std::move(hifi.status);
    return detection;
}

// The endpoints are listed after the snapshot is taken, so one that appears in between is not
// located in the tree and counts for no cable.
Result<AudioDriverDetection, std::string> detect_audio_driver_identities() {
    const auto tree = ORVANE_TRY(read_driver_tree());
    auto endpoints = ORVANE_TRY(collect_audio_endpoints(tree));
    return detect_audio_driver_identities(tree, std::move(endpoints));
}

// Gives a text that changes with the id, rate or channel count of a routed endpoint. It is empty
// unless both cables are ready, so an empty result means there is nothing to compare.
std::string driver_identity_fingerprint(const AudioDriverDetection& detection) {
    if (!detection.vb_cable.is_ready() || !detection.hifi_cable.is_ready()) return {};
    std::vector<std::string> items;
    for (const auto& endpoint : detection.endpoints) {
        if (!route_ids_contain(detection.routes, endpoint.id)) continue;
        items.push_back(fmt::format("{}:{}:{}", endpoint.id, endpoint.rate, endpoint.channels));
    }
    // Sorting removes the dependence on listing order: endpoints "b" then "a", both stereo at
    // 48000 Hz, give "a:48000:2|b:48000:2".
    std::sort(items.begin(), items.end());
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out.push_back('|');
        out += item;
    }
    return out;
}

}  // namespace orvane
