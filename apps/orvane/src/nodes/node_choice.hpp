// Which translation nodes are trusted and which one a session takes. A node is trusted only
// under its own id's official origin; the choice follows the user's preference, else the
// service's preferred node when it is nearly as fast as the fastest, else the fastest.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/api/service_nodes.hpp"
#include "orvane/core/result.hpp"
#include "settings/settings.hpp"

namespace orvane {

namespace node_text {
inline constexpr std::string_view kUnknownNode = "未知翻译节点";
inline constexpr std::string_view kNodeAddressInvalid = "翻译节点地址无效";
inline constexpr std::string_view kNodeNotAllowed = "翻译节点不在官方允许列表中";
inline constexpr std::string_view kChosenNodeUnavailable = "所选翻译节点不可用，请选择自动或稍后重试";
inline constexpr std::string_view kNodesUnreachable = "翻译节点暂不可达，请检查网络后重试";
}  // namespace node_text

// A node that answered its probe, with the mean time of its two requests.
struct NodeCandidate {
    ServiceNode node;
    std::chrono::nanoseconds latency{0};
};

// The official origin of a node id ("https://" and a host), or none for an unknown id. Ids are
// compared exactly.
std::optional<std::string_view> official_node_origin(std::string_view node_id);

// The node's origin as the base URL further URLs are built on (its official origin followed by
// "/"), or the text that refuses it: unknown id, no URL, or anything differing from the
// official origin of its id (host, scheme, port, user, password, path, query, fragment).
// The origin is read as a browser reads a URL (`parse_web_url`): every spelling that reads as
// the official origin is accepted ("HTTPS://Account…", ":443", "https:account…", an empty "@",
// a percent-encoded host, a trailing "\" or "/.", surrounding spaces).
Result<std::string, std::string> validate_node_origin(const ServiceNode& node);

// The preferred id of a node preference; none for automatic choice.
std::optional<std::string_view> node_preference_id(NodePreference preference);

// The node a session takes among the probed nodes (in the order their probes finished).
Result<ServiceNode, std::string> select_service_node(std::vector<NodeCandidate> candidates,
                                                     const std::optional<std::string>& preferred_node,
                                                     NodePreference preference);

}  // namespace orvane
