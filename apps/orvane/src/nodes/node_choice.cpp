#include "nodes/node_choice.hpp"

#include <algorithm>

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "account/official_origins.hpp"

namespace orvane {
namespace {

namespace urls = boost::urls;

// The extra time a preferred node may take over the fastest and still be chosen.
constexpr std::chrono::nanoseconds kPreferredNodeSlack = std::chrono::milliseconds(120);

std::string lower_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string choice_text(std::string_view text) { return std::string(text); }

}  // namespace

std::optional<std::string_view> official_node_origin(std::string_view node_id) {
    if (node_id == kShanghaiNodeId) return kShanghaiNodeOrigin;
    if (node_id == kSingaporeNodeId) return kSingaporeNodeOrigin;
    return std::nullopt;
}

Result<std::string, std::string> validate_node_origin(const ServiceNode& node) {
    const auto official = official_node_origin(node.node_id);
    if (!official) return fail(choice_text(node_text::kUnknownNode));
    const auto parsed = urls::parse_uri(node.origin);
    if (!parsed || !parsed->has_authority() || parsed->encoded_host().empty()) {
        return fail(choice_text(node_text::kNodeAddressInvalid));
    }
    const urls::url_view& url = *parsed;
    const std::string scheme = lower_text(url.scheme());
    // An empty port ("host:") means the default one.
    const bool default_port = !url.has_port() || url.port().empty() || url.port_number() == 443;
    const bool bare = !url.has_userinfo() && !url.has_query() && !url.has_fragment();
    const std::string_view path = url.encoded_path();
    const bool root = path.empty() || path == "/";
    const std::string origin = scheme + "://" + lower_text(url.encoded_host());
    if (scheme != "https" || !default_port || !bare || !root || origin != *official) {
        return fail(choice_text(node_text::kNodeNotAllowed));
    }
    return origin + "/";
}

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
    if (const auto wanted = node_preference_id(preference)) {
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const NodeCandidate& c) { return c.node.node_id == *wanted; });
        if (found == candidates.end()) return fail(choice_text(node_text::kChosenNodeUnavailable));
        return std::move(found->node);
    }
    if (candidates.empty()) return fail(choice_text(node_text::kNodesUnreachable));
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const NodeCandidate& a, const NodeCandidate& b) { return a.latency < b.latency; });
    const std::chrono::nanoseconds fastest = candidates.front().latency;
    if (preferred_node) {
        const auto found = std::find_if(candidates.begin(), candidates.end(),
                                        [&](const NodeCandidate& c) { return c.node.node_id == *preferred_node; });
        if (found != candidates.end()) {
            const bool near_enough = found->latency <= fastest + kPreferredNodeSlack ||
                                     found->latency.count() <= fastest.count() * 3 / 2;
            if (near_enough) return std::move(found->node);
        }
    }
    return std::move(candidates.front().node);
}

}  // namespace orvane
