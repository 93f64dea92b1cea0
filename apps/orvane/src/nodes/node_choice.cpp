/*
 * Decides which node origins may be used and which probed node a session gets.
 * validate_node_origin reads an origin as a web URL, compares it with the fixed origin of the
 * node's id and returns a normalized base URL. select_service_node works on the probe results
 * alone and doesn't check origins, so callers validate separately. Both report refusals as
 * user-facing texts.
 */
#include "nodes/node_choice.hpp"

#include <algorithm>

#include "account/official_origins.hpp"
#include "nodes/web_url.hpp"

namespace orvane {
namespace {

// The extra time a preferred node may take over the fastest and still be chosen.
constexpr std::chrono::nanoseconds kPreferredNodeSlack = std::chrono::milliseconds(120);

std::string choice_text(std::string_view text) { return std::string(text); }

}  // namespace

std::optional<std::string_view> official_node_origin(std::string_view node_id) {
    if (node_id == kShanghaiNodeId) return kShanghaiNodeOrigin;
    if (node_id == kSingaporeNodeId) return kSingaporeNodeOrigin;
    return std::nullopt;
}

// The id is looked up first, so an unknown id is reported as such even when its address is
// malformed too.
Result<std::string, std::string> validate_node_origin(const ServiceNode& node) {
    const auto official = official_node_origin(node.node_id);
    if (!official) return fail(choice_text(node_text::kUnknownNode));
    const auto url = parse_web_url(node.origin);
    if (!url) return fail(choice_text(node_text::kNodeAddressInvalid));
    // The port is none for https's own 443; an empty user name and password are none.
    const bool bare = url->username.empty() && url->password.empty() && !url->query && !url->fragment;
    std::string origin = url->serialized();
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    if (!url->special || url->scheme != "https" || !url->ascii_host || url->port || !bare || url->path != "/" ||
        origin != *official) {
        return fail(choice_text(node_text::kNodeNotAllowed));
    }
    return origin + "/";
}

// Automatic choice leaves the switch and yields none, which select_service_node takes as leave to
// compare latencies.
std::optional<std::string_view> node_preference_id(NodePreference preference) {
    switch (preference) {
        case NodePreference::Shanghai:
            return kShanghaiNodeId;
        case NodePreference::Singapore:
            return kSingaporeNodeId;
        case NodePreference::Auto:
            break;
    }
    return std::nullopt;
}

Result<ServiceNode, std::string> select_service_node(std::vector<NodeCandidate> candidates,
                                                     const std::optional<std::string>& preferred_node,
                                                     NodePreference preference) {
    // An explicit choice is binding: if that node didn't answer its probe, the call fails instead
    // of moving to another. This comes before the empty check, so with no candidates the user
    // still reads that the chosen node is unavailable.
    if (const auto wanted = node_preference_id(preference)) {
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const NodeCandidate& c) { return c.node.node_id == *wanted; });
        if (found == candidates.end()) return fail(choice_text(node_text::kChosenNodeUnavailable));
        return std::move(found->node);
    }
    if (candidates.empty()) return fail(choice_text(node_text::kNodesUnreachable));
    // Stable, so among equal latencies the node whose probe finished first stays in front.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const NodeCandidate& a, const NodeCandidate& b) { return a.latency < b.latency; });
    const std::chrono::nanoseconds fastest = candidates.front().latency;
    if (preferred_node) {
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const NodeCandidate& c) { return c.node.node_id == *preferred_node; });
        if (found != candidates.end()) {
            // Either allowance is enough. With a fastest node at 100 ms the fixed slack admits up
            // to 220 ms, where the ratio gives only 150; at 300 ms the ratio admits 450 ms against
            // 420. The two meet at 240 ms.
            const bool near_enough = found->latency <= fastest + kPreferredNodeSlack ||
                                     found->latency.count() <= fastest.count() * 3 / 2;
            if (near_enough) return std::move(found->node);
        }
    }
    return std::move(candidates.front().node);
}

}  // namespace orvane
