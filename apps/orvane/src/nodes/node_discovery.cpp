/*
 * Holds the decisions of node discovery as functions without I/O or stored state: the caller
 * passes in statuses, ages and addresses. A request's status is classified first, then a read
 * answer is checked, and cached or made-up lists cover the cases without one. Probe addresses are
 * built from the node that results, and whether discovery ended in a 404 also decides which probe
 * path is used.
 */
#include "nodes/node_discovery.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <fmt/format.h>

#include "account/service_url.hpp"

namespace orvane {
namespace {

namespace urls = boost::urls;

constexpr std::uint32_t kMaxTtlSeconds = 300;
constexpr std::int64_t kFreshSecondsCap = 60;
constexpr std::int64_t kFallbackSeconds = 600;
constexpr std::int64_t kProbeListSeconds = 30;
constexpr std::size_t kMaxNodes = 2;

// Cuts off the fraction, so an age of 59.9 seconds counts as 59 and is still below a limit of 60.
std::int64_t whole_seconds(std::chrono::nanoseconds age) {
    return std::chrono::duration_cast<std::chrono::seconds>(age).count();
}

}  // namespace

// Statuses outside the listed ones, such as 302 or 400, end as Refused and so don't lead to a
// fallback list.
DiscoveryOutcome classify_discovery_status(std::optional<unsigned> status) {
    if (!status) return DiscoveryOutcome::Fallback;
    const unsigned code = *status;
    if (code >= 200 && code <= 299) return DiscoveryOutcome::Answer;
    if (code == 401 || code == 403) return DiscoveryOutcome::AuthorizationExpired;
    if (code == 404) return DiscoveryOutcome::LegacyFallback;
    if (code == 429 || code == 500 || code == 502 || code == 503 || code == 504) return DiscoveryOutcome::Fallback;
    return DiscoveryOutcome::Refused;
}

// An empty node list passes these checks.
std::optional<std::string> service_nodes_answer_refusal(const ServiceNodes& answer) {
    if (answer.api_version != 1 || answer.nodes.size() > kMaxNodes || answer.ttl_seconds > kMaxTtlSeconds) {
        return std::string(node_text::kProtocolIncompatible);
    }
    for (const ServiceNode& node : answer.nodes) {
        if (auto base = validate_node_origin(node); !base) return std::move(base.error());
    }
    // Comparing one pair is enough only because kMaxNodes is 2; raising that limit needs a
    // comparison of all pairs.
    if (answer.nodes.size() == 2 && answer.nodes[0].node_id == answer.nodes[1].node_id) {
        return std::string(node_text::kAnswerDuplicated);
    }
    return std::nullopt;
}

bool discovery_entry_fresh(std::chrono::nanoseconds age, std::uint32_t ttl_seconds) {
    return whole_seconds(age) < std::min<std::int64_t>(ttl_seconds, kFreshSecondsCap);
}

bool discovery_entry_serves_fallback(std::chrono::nanoseconds age, bool not_found) {
    return !not_found && whole_seconds(age) < kFallbackSeconds;
}

bool probe_list_reusable(std::chrono::nanoseconds age) { return whole_seconds(age) < kProbeListSeconds; }

ServiceNodes fallback_service_nodes(bool not_found, std::string account_origin) {
    ServiceNodes answer;
    answer.api_version = 1;
    // A zero ttl keeps this made-up list from counting as fresh, so it doesn't hold off the next
    // discovery request.
    answer.ttl_seconds = 0;
    answer.preferred_node = "sg-1";
    answer.reason = not_found ? "legacy_account_node" : "discovery_unavailable";
    answer.nodes.push_back(ServiceNode{"sg-1", std::move(account_origin)});
    return answer;
}

std::optional<std::string> account_node_origin(std::string_view account_base_url) {
    return url_origin(account_base_url);
}

bool node_probe_uses_legacy_path(std::string_view node_base_url, std::string_view node_id, bool legacy_discovery,
                                 std::string_view account_base_url) {
    // The node's origin must be present before the comparison: two empty optionals are equal, so
    // two unreadable URLs would otherwise pass as the same origin.
    const auto node_origin = url_origin(node_base_url);
    return legacy_discovery && node_id == "sg-1" && node_origin && node_origin == url_origin(account_base_url);
}

Result<std::string, std::string> node_probe_url(std::string_view node_base_url, std::string_view node_id,
                                                bool legacy_discovery, std::string_view account_base_url,
                                                std::string_view provider_name, std::string_view mode) {
    const bool legacy = node_probe_uses_legacy_path(node_base_url, node_id, legacy_discovery, account_base_url);
    const auto base = urls::parse_uri(node_base_url);
    if (!base) return fail(std::string(node_text::kProbeAddressInvalid));
    // Copies the parsed view into an owning URL that can be edited. Clearing query and fragment
    // leaves only the pairs appended below.
    urls::url url = *base;
    url.remove_query();
    url.remove_fragment();
    if (legacy) {
        url.set_path("/health/ready");
        return std::string(url.buffer());
    }
    url.set_path("/v1/node-probe");
    url.params().append({"provider", provider_name});
    url.params().append({"mode", mode});
    return std::string(url.buffer());
}

// Escaping line breaks and quotes keeps the reason within its quotes on a single log line,
// whatever text the service sent.
std::string node_choice_log_line(std::string_view node_id, std::string_view reason) {
    std::string quoted = "\"";
    for (const char c : reason) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the "below 0x20"
        // test. The unsigned copy lets UTF-8 text through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    quoted += fmt::format("\\u{{{:x}}}", byte);
                } else {
                    quoted += c;
                }
        }
    }
    quoted += '"';
    return fmt::format("ORVANE_NODE {} reason={}", node_id, quoted);
}

}  // namespace orvane
