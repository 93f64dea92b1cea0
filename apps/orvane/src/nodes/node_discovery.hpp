// The rules of translation node discovery that need no network: how an answer of the node list
// request is classified and checked, when a cached list is fresh or may stand in for a failed
// request, the list made up when none is available, and the probe address of a node.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nodes/node_choice.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/api/service_nodes.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

namespace node_text {
inline constexpr std::string_view kAuthorizationExpired = "登录或节点使用授权已失效，请刷新账户后重试";
inline constexpr std::string_view kDiscoveryRefused = "翻译节点发现请求被拒绝";
inline constexpr std::string_view kAnswerTooLarge = "翻译节点响应过大";
inline constexpr std::string_view kAnswerIncomplete = "翻译节点响应不完整";
inline constexpr std::string_view kAnswerInvalid = "翻译节点响应无效";
inline constexpr std::string_view kProtocolIncompatible = "翻译节点协议不兼容，请更新客户端";
inline constexpr std::string_view kAnswerDuplicated = "翻译节点响应重复";
inline constexpr std::string_view kProbeAddressInvalid = "节点探测地址无效";
inline constexpr std::string_view kRouteClosed = "本场翻译连接失败，请停止后重试";
}  // namespace node_text

// Largest node list answer read, in bytes.
inline constexpr std::size_t kServiceNodesBodyLimit = 16'384;
inline constexpr std::chrono::seconds kDiscoveryRequestLimit{3};

// What a node list request's outcome leads to.
enum class DiscoveryOutcome : std::uint8_t {
    Answer,          // 2xx: the body is read and checked
    Fallback,        // no answer, or a passing server trouble (429, 500, 502, 503, 504)
    LegacyFallback,  // 404: a service without node discovery
    AuthorizationExpired,  // 401, 403
    Refused,         // any other status
};
// `status` none: no answer at all (transport failure or the time limit).
DiscoveryOutcome classify_discovery_status(std::optional<unsigned> status);

// The checks of a read answer, in order: protocol version, at most two nodes, `ttl_seconds` at
// most 300, each node's origin, no node id twice. Empty on success.
std::optional<std::string> service_nodes_answer_refusal(const ServiceNodes& answer);

// Whether a cached list is still fresh: fewer whole seconds than min(ttl, 60) since it came.
bool discovery_entry_fresh(std::chrono::nanoseconds age, std::uint32_t ttl_seconds);
// Whether a cached list may stand in for a failed request: not after a 404, and fewer than 600
// whole seconds old.
bool discovery_entry_serves_fallback(std::chrono::nanoseconds age, bool not_found);
// Whether a probe list is reusable: fewer than 30 whole seconds old.
bool probe_list_reusable(std::chrono::nanoseconds age);

// The list used when discovery gives none: node "sg-1" on the account service's origin.
ServiceNodes fallback_service_nodes(bool not_found, std::string account_origin);
// The ASCII origin of the account base URL (no path, default port left out), as the fallback
// names it.
std::optional<std::string> account_node_origin(std::string_view account_base_url);

// Whether the node is probed on the legacy readiness path: node "sg-1" on the account
// service's own origin (scheme, host and port) after the service answered discovery with 404.
bool node_probe_uses_legacy_path(std::string_view node_base_url, std::string_view node_id, bool legacy_discovery,
                                 std::string_view account_base_url);

// The probe address of a node from its validated base URL ("https://host/"): the legacy
// readiness path for "sg-1" on the account service's own origin when the service has no
// discovery, else the node probe with the service and mode as query pairs.
Result<std::string, std::string> node_probe_url(std::string_view node_base_url, std::string_view node_id,
                                                bool legacy_discovery, std::string_view account_base_url,
                                                std::string_view provider_name, std::string_view mode);

// "ORVANE_NODE <id> reason=\"...\"": the reason in double quotes, with quotes, backslashes and
// control characters escaped.
std::string node_choice_log_line(std::string_view node_id, std::string_view reason);

}  // namespace orvane
