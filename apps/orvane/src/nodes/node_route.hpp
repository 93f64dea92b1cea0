// The way one managed session reaches its translation node, and the node slots of the account
// state that the resolution fills: the discovery answer, the probe list, the node in use and
// the node a start prefetch chose.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/account_state.hpp"
#include "nodes/node_choice.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/api/service_nodes.hpp"
#include "orvane/core/async_mutex.hpp"
#include "settings/settings.hpp"

namespace orvane {

inline constexpr std::string_view kMeetingRouteMode = "meeting";
inline constexpr std::string_view kVenueRouteMode = "venue";

// Shared by every connection of one managed session (both directions of a meeting), so they
// all reach the same node. The atomics are read and written without any lock; the resolved
// node sits behind an async lock held for a whole resolution.
class NodeRoute {
public:
    NodeRoute(SignInSnapshot sign_in, std::string mode, NodePreference preference, ProviderKind provider);
    NodeRoute(const NodeRoute&) = delete;
    NodeRoute& operator=(const NodeRoute&) = delete;

    // The sign-in the route was made for.
    const SignInSnapshot sign_in;
    // A random version-4 UUID, sent to the relay as the session run.
    const std::string session_run;
    const std::string mode;
    const NodePreference preference;
    const ProviderKind provider;

    // Managed connections using the route; 0 for the routes of the prefetch and route probe.
    std::atomic<std::uint64_t> active_count{0};
    // Empty until the first successful resolution; never emptied.
    AsyncMutex<std::optional<ServiceNode>> resolved_node;
    // Set when a relay start of the session failed: no further resolution succeeds.
    std::atomic<bool> closed{false};
    // Set by a discovery fallback after HTTP 404, cleared by any other fallback.
    std::atomic<bool> legacy_discovery{false};
};

// The last valid node list answer.
struct NodeDiscoveryCache {
    std::string provider;  // the provider's short name
    std::string mode;
    ServiceNodes answer;
    AccountClock::TimePoint fetched_at;
    std::uint64_t generation = 0;
};

// The nodes probed by the last resolution that ended in a choice.
struct NodeProbeCache {
    SignInSnapshot sign_in;
    ProviderKind provider = ProviderKind::DoubaoAst;
    std::string mode;
    AccountClock::TimePoint probed_at;
    // In the order their probes finished.
    std::vector<NodeCandidate> candidates;
    // Made for the automatic choice, so every node was probed.
    bool all_nodes = false;
    // The choice the list was made for: a list of one explicit choice serves only that one.
    NodePreference preference = NodePreference::Auto;
};

// The node last chosen for the signed-in account (shown by the route settings).
struct CurrentNodeRoute {
    std::optional<ServiceNode> node;
    AccountClock::TimePoint chosen_at;
    std::string mode;
    std::uint64_t generation = 0;
    ProviderKind provider = ProviderKind::DoubaoAst;
};

// The node a start prefetch chose.
struct PrefetchedNode {
    std::string account_key;
    std::string node_id;
    AccountClock::TimePoint fetched_at;
    std::string mode;
    std::uint64_t generation = 0;
    ProviderKind provider = ProviderKind::DoubaoAst;
};

// Whether the state is still signed in as `sign_in`, under its generation, with no sign-out
// pending. Caller holds the state lock.
bool state_matches_sign_in(const AccountState& state, const SignInSnapshot& sign_in);

// The node index the window shows for a node id: 1 "cn-shanghai-1", 2 "sg-1", else 0 (whole,
// case-sensitive comparison).
int node_index_for_id(std::string_view node_id);

}  // namespace orvane
