// Finding the translation node of a managed session: discovery through the account service,
// the probes of the listed nodes, the choice, and the caches in the account state that let the
// usual start skip all of it. Also the route probe the route settings run.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "account/account_client.hpp"
#include "nodes/node_route.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/api/service_nodes.hpp"
#include "orvane/core/result.hpp"

namespace orvane {

namespace node_text {
inline constexpr std::string_view kRouteProbeTimedOut = "线路探测超时";
inline constexpr std::string_view kAccountStateChanged = "账户状态已变化，请重试";
}  // namespace node_text

inline constexpr std::chrono::seconds kRouteProbeLimit{12};

// A new route for `sign_in` with a fresh session run, no node and the flags clear.
std::shared_ptr<NodeRoute> make_node_route(SignInSnapshot sign_in, std::string mode, NodePreference preference,
                                           ProviderKind provider);

// The node list for the route's provider and mode: a fresh cached answer, else GET
// /v1/service-nodes with the bearer token (3 s for the whole exchange, 16384 bytes at most);
// a failed or unavailable request falls back to a cached answer or to node "sg-1" on the
// account origin. A sign-in that is no longer the route's ends it with the sign-in check's
// text, before anything is read or sent. Runs on the caller's single-threaded io_context.
boost::asio::awaitable<Result<ServiceNodes, std::string>> fetch_service_nodes(AccountClient client,
                                                                              std::shared_ptr<NodeRoute> route);

// The route's node: the stored one, else a choice among the probed nodes of the list (a probe
// list younger than 30 s stands in for probing). Holds the route's node lock throughout, so two
// connections of one session make one discovery and one probing. Writes
// "ORVANE_START phase=node cached=..." and, after probing, "ORVANE_NODE <id> reason=...".
boost::asio::awaitable<Result<ServiceNode, std::string>> resolve_translation_node(AccountClient client,
                                                                                 std::shared_ptr<NodeRoute> route);

// Resolves a route of its own (automatic choice, not in use) for the signed-in account and
// records the outcome as the account's current route. Success, or the error text.
boost::asio::awaitable<Status<std::string>> probe_translation_route(AccountClient client, ProviderKind provider,
                                                                    std::string mode);

// probe_translation_route within kRouteProbeLimit on the client's clock; past it the probe is
// abandoned with "线路探测超时".
boost::asio::awaitable<Status<std::string>> probe_route_task(AccountClient client, ProviderKind provider,
                                                             std::string mode);

// The route key of the signed-in account (its sign-in snapshot); none when signed out, a
// sign-out is pending or the state is unavailable.
std::optional<SignInSnapshot> current_route_key(AccountStateCell& state);

// How long the account's last route choice stands for the node the automatic choice takes,
// once no route in use vouches for it: the route settings probe again every 30 s, so an older
// choice means the probes stopped (personal access, an unusual page) or failed, and the node
// it names may no longer be the one a start would take.
inline constexpr std::chrono::seconds kRouteNodeShownFor{60};

// The node the route settings show for this provider and mode of the signed-in account at
// `now`: the node of the running managed session's route while that route is in use for the
// same sign-in, provider and mode (its node lock only tried, never waited for); else the node
// of the account's current route when it was chosen under the current session generation less
// than kRouteNodeShownFor ago; none otherwise, and none while signed out, a sign-out is pending
// or the state is unavailable.
std::optional<std::string> current_route_node_id(AccountStateCell& state, ProviderKind provider,
                                                 std::string_view mode, AccountClock::TimePoint now);

}  // namespace orvane
