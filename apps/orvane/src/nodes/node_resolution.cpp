#include "nodes/node_resolution.hpp"

#include <tuple>
#include <utility>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/url/url.hpp>

#include "account/account_http.hpp"
#include "account/account_texts.hpp"
#include "account/official_origins.hpp"
#include "account/service_url.hpp"
#include "nodes/node_discovery.hpp"
#include "nodes/node_probe.hpp"
#include "orvane/core/log.hpp"
#include "orvane/core/net/http_client.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;

std::string resolution_text(std::string_view text) { return std::string(text); }

std::int64_t elapsed_ms(const AccountClient& client, AccountClock::TimePoint start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(client.now() - start).count();
}

std::chrono::nanoseconds age_since(const AccountClient& client, AccountClock::TimePoint then) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(client.now() - then);
}

// "/v1/service-nodes?provider=..&mode=.." with both values form-urlencoded.
std::string discovery_path(std::string_view provider, std::string_view mode) {
    boost::urls::url path("/v1/service-nodes");
    path.params().append({"provider", provider});
    path.params().append({"mode", mode});
    return std::string(path.buffer());
}

// What the discovery exchange gave: an answer (status and body), an answered request whose
// body failed, or nothing at all.
struct DiscoveryExchange {
    std::optional<unsigned> status;
    std::optional<std::string> body;
    bool body_too_large = false;
};

asio::awaitable<DiscoveryExchange> send_discovery(net::TlsClientConfig tls, PreparedRequest prepared) {
    net::HttpRequest request;
    request.method = std::move(prepared.method);
    request.url = std::move(prepared.url);
    request.headers = std::move(prepared.headers);
    net::HttpOptions options;
    options.exchange = kDiscoveryRequestLimit;
    options.total = kDiscoveryRequestLimit;
    options.body_limit = kServiceNodesBodyLimit;
    auto answer = co_await net::http_request(std::move(tls), std::move(request), options);
    DiscoveryExchange exchange;
    if (answer) {
        exchange.status = answer->status;
        exchange.body = std::move(answer->body);
    } else if (answer.error().head_received()) {
        exchange.status = answer.error().http_status;
        exchange.body_too_large = answer.error().kind == net::NetErrorKind::TooLarge;
    }
    co_return exchange;
}

// The fallback answer: the cached one when it may stand in, else node "sg-1" on the account
// origin. Never an error.
ServiceNodes discovery_fallback(const AccountClient& client, NodeRoute& route,
                                const std::shared_ptr<const NodeDiscoveryCache>& entry, bool not_found) {
    route.legacy_discovery.store(not_found);
    if (entry && discovery_entry_serves_fallback(age_since(client, entry->fetched_at), not_found)) {
        return entry->answer;
    }
    std::string origin = account_node_origin(client.base_url()).value_or(client.base_url());
    return fallback_service_nodes(not_found, std::move(origin));
}

// Whether a probe list may serve this route's choice.
bool probe_list_serves(const AccountClient& client, const NodeProbeCache& entry, const NodeRoute& route) {
    return entry.sign_in == route.sign_in && entry.provider == route.provider && entry.mode == route.mode &&
           probe_list_reusable(age_since(client, entry.probed_at)) &&
           (entry.all_nodes || entry.preference == route.preference);
}

using ProbeTask = asio::awaitable<std::optional<NodeCandidate>>;

// Runs every probe at once; the candidates in the order their probes finished. Leaving early
// (the caller cancelled) cancels the probes still running.
asio::awaitable<std::vector<NodeCandidate>> run_probes(std::vector<ProbeTask> probes) {
    std::vector<NodeCandidate> candidates;
    if (probes.empty()) co_return candidates;
    auto executor = co_await asio::this_coro::executor;
    using Op = decltype(asio::co_spawn(executor, std::declval<ProbeTask>(), asio::deferred));
    std::vector<Op> ops;
    ops.reserve(probes.size());
    for (ProbeTask& probe : probes) ops.push_back(asio::co_spawn(executor, std::move(probe), asio::deferred));
    auto [order, errors, results] = co_await asio::experimental::make_parallel_group(std::move(ops))
                                        .async_wait(asio::experimental::wait_for_all(), asio::use_awaitable);
    for (const std::size_t index : order) {
        // A probe that failed or ended abnormally only leaves its node out.
        if (!errors[index] && results[index]) candidates.push_back(std::move(*results[index]));
    }
    co_return candidates;
}

}  // namespace

NodeRoute::NodeRoute(SignInSnapshot sign_in_at, std::string route_mode, NodePreference route_preference,
                     ProviderKind route_provider)
    : sign_in(std::move(sign_in_at)),
      session_run(new_idempotency_key()),
      mode(std::move(route_mode)),
      preference(route_preference),
      provider(route_provider) {}

bool state_matches_sign_in(const AccountState& state, const SignInSnapshot& sign_in) {
    return state.profile && !state.store_clear_pending && state.generation == sign_in.generation &&
           state.profile->user.id == sign_in.account_key;
}

int node_index_for_id(std::string_view node_id) {
    if (node_id == kShanghaiNodeId) return 1;
    if (node_id == kSingaporeNodeId) return 2;
    return 0;
}

std::shared_ptr<NodeRoute> make_node_route(SignInSnapshot sign_in, std::string mode, NodePreference preference,
                                           ProviderKind provider) {
    return std::make_shared<NodeRoute>(std::move(sign_in), std::move(mode), preference, provider);
}

asio::awaitable<Result<ServiceNodes, std::string>> fetch_service_nodes(AccountClient client,
                                                                       std::shared_ptr<NodeRoute> route) {
    // The caller may have waited for another resolution of the route since its own check.
    if (auto same = client.ensure_same_sign_in(route->sign_in); !same) co_return fail(std::move(same.error()));
    const std::string provider(provider_short_name(route->provider));
    std::shared_ptr<const NodeDiscoveryCache> entry;
    {
        auto state = lock_account_state(*client.state());
        if (!state) co_return fail(std::move(state.error()));
        const auto& cached = (*state)->node_discovery_cache;
        if (cached && cached->generation == route->sign_in.generation && cached->provider == provider &&
            cached->mode == route->mode) {
            entry = cached;
        }
    }
    if (entry && discovery_entry_fresh(age_since(client, entry->fetched_at), entry->answer.ttl_seconds)) {
        co_return entry->answer;
    }

    auto token = co_await client.refresh_tokens();
    if (!token) co_return fail(std::move(token.error()));
    auto request = prepare_request(client.base_url(), "GET", discovery_path(provider, route->mode),
                                   {{"Authorization", "Bearer " + *token}});
    if (!request) co_return fail(std::move(request.error()));
    // A token that cannot travel in a header field gets no answer, like a failed exchange.
    DiscoveryExchange exchange;
    if (!request->unsendable) exchange = co_await send_discovery(client.transport().tls(), std::move(*request));

    if (auto same = client.ensure_same_sign_in(route->sign_in); !same) co_return fail(std::move(same.error()));
    switch (classify_discovery_status(exchange.status)) {
        case DiscoveryOutcome::Fallback: co_return discovery_fallback(client, *route, entry, false);
        case DiscoveryOutcome::LegacyFallback: co_return discovery_fallback(client, *route, entry, true);
        case DiscoveryOutcome::AuthorizationExpired: co_return fail(resolution_text(node_text::kAuthorizationExpired));
        case DiscoveryOutcome::Refused: co_return fail(resolution_text(node_text::kDiscoveryRefused));
        case DiscoveryOutcome::Answer: break;
    }
    if (exchange.body_too_large) co_return fail(resolution_text(node_text::kAnswerTooLarge));
    if (!exchange.body) co_return fail(resolution_text(node_text::kAnswerIncomplete));
    auto answer = read_service_nodes_json(*exchange.body);
    if (!answer) co_return fail(resolution_text(node_text::kAnswerInvalid));
    if (auto refusal = service_nodes_answer_refusal(*answer)) co_return fail(std::move(*refusal));
    if (auto same = client.ensure_same_sign_in(route->sign_in); !same) co_return fail(std::move(same.error()));
    {
        auto state = lock_account_state(*client.state());
        if (!state) co_return fail(std::move(state.error()));
        (*state)->node_discovery_cache = std::make_shared<const NodeDiscoveryCache>(
            NodeDiscoveryCache{provider, route->mode, *answer, client.now(), route->sign_in.generation});
    }
    co_return std::move(*answer);
}

asio::awaitable<Result<ServiceNode, std::string>> resolve_translation_node(AccountClient client,
                                                                          std::shared_ptr<NodeRoute> route) {
    const AccountClock::TimePoint start = client.now();
    if (auto same = client.ensure_same_sign_in(route->sign_in); !same) co_return fail(std::move(same.error()));
    auto resolved = co_await route->resolved_node.lock();
    if (!resolved) co_return fail(resolution_text(node_text::kRouteClosed));  // only when this wait was cancelled
    if (route->closed.load(std::memory_order_acquire)) co_return fail(resolution_text(node_text::kRouteClosed));
    if (**resolved) co_return ***resolved;

    auto answer = co_await fetch_service_nodes(client, route);
    if (!answer) co_return fail(std::move(answer.error()));

    std::shared_ptr<const NodeProbeCache> probe_list;
    {
        auto state = lock_account_state(*client.state());
        if (!state) co_return fail(std::move(state.error()));
        probe_list = (*state)->node_probe_cache;
    }
    if (probe_list && probe_list_serves(client, *probe_list, *route)) {
        auto chosen = select_service_node(probe_list->candidates, answer->preferred_node, route->preference);
        if (!chosen) co_return fail(std::move(chosen.error()));
        if (auto same = client.ensure_same_sign_in(route->sign_in); !same) co_return fail(std::move(same.error()));
        log_linef(LogStream::Err, "ORVANE_START", "phase=node cached=true elapsed_ms={}", elapsed_ms(client, start));
        **resolved = *chosen;
        co_return std::move(*chosen);
    }

    const std::string provider(provider_short_name(route->provider));
    const bool legacy = route->legacy_discovery.load();
    const ProbeClock probe_clock = [client] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(client.now().time_since_epoch());
    };
    // Every listed node is checked before any is probed, so a list with one unacceptable node
    // sends nothing to the others either.
    std::vector<ProbeTask> probes;
    const auto wanted = node_preference_id(route->preference);
    for (const ServiceNode& node : answer->nodes) {
        if (wanted && node.node_id != *wanted) continue;
        auto base = validate_node_origin(node);
        if (!base) co_return fail(std::move(base.error()));
        auto url = node_probe_url(*base, node.node_id, legacy, client.base_url(), provider, route->mode);
        if (!url) co_return fail(resolution_text(node_text::kProbeAddressInvalid));
        NodeProbeTarget target{node, provider, route->mode,
                               node_probe_uses_legacy_path(*base, node.node_id, legacy, client.base_url())};
        probes.push_back(probe_node(client.transport().tls(), std::move(*url), std::move(target), probe_clock));
    }
    std::vector<NodeCandidate> candidates = co_await run_probes(std::move(probes));

    if (auto same = client.ensure_same_sign_in(route->sign_in); !same) co_return fail(std::move(same.error()));
    auto chosen = select_service_node(candidates, answer->preferred_node, route->preference);
    if (!chosen) co_return fail(std::move(chosen.error()));
    {
        auto state = lock_account_state(*client.state());
        if (!state) co_return fail(std::move(state.error()));
        (*state)->node_probe_cache = std::make_shared<const NodeProbeCache>(
            NodeProbeCache{route->sign_in, route->provider, route->mode, client.now(), std::move(candidates),
                           route->preference == NodePreference::Auto, route->preference});
    }
    log_linef(LogStream::Err, "ORVANE_START", "phase=node cached=false elapsed_ms={}", elapsed_ms(client, start));
    const std::string choice = node_choice_log_line(chosen->node_id, answer->reason);
    log_line(LogStream::Err, "ORVANE_NODE", std::string_view(choice).substr(std::string_view("ORVANE_NODE ").size()));

    if (route->preference == NodePreference::Auto && route->active_count.load() > 0) {
        auto state = lock_account_state(*client.state());
        if (!state) co_return fail(std::move(state.error()));
        if (state_matches_sign_in(**state, route->sign_in)) {
            (*state)->current_route = std::make_shared<const CurrentNodeRoute>(
                CurrentNodeRoute{*chosen, client.now(), route->mode, route->sign_in.generation, route->provider});
        }
    }
    **resolved = *chosen;
    co_return std::move(*chosen);
}

asio::awaitable<Status<std::string>> probe_translation_route(AccountClient client, ProviderKind provider,
                                                             std::string mode) {
    auto snapshot = client.sign_in_snapshot();
    if (!snapshot) co_return fail(std::move(snapshot.error()));
    auto route = make_node_route(*snapshot, std::move(mode), NodePreference::Auto, provider);
    auto outcome = co_await resolve_translation_node(client, route);
    if (auto same = client.ensure_same_sign_in(route->sign_in); !same) co_return fail(std::move(same.error()));
    {
        auto state = lock_account_state(*client.state());
        if (!state) co_return fail(std::move(state.error()));
        if (!state_matches_sign_in(**state, route->sign_in)) co_return fail(resolution_text(node_text::kAccountStateChanged));
        auto& current = (*state)->current_route;
        if (outcome) {
            current = std::make_shared<const CurrentNodeRoute>(
                CurrentNodeRoute{*outcome, client.now(), route->mode, route->sign_in.generation, provider});
        } else if (current) {
            CurrentNodeRoute emptied = *current;
            emptied.node.reset();
            current = std::make_shared<const CurrentNodeRoute>(std::move(emptied));
        }
    }
    if (!outcome) co_return fail(std::move(outcome.error()));
    co_return Status<std::string>{};
}

asio::awaitable<Status<std::string>> probe_route_task(AccountClient client, ProviderKind provider, std::string mode) {
    using namespace asio::experimental::awaitable_operators;
    const AccountClock::TimePoint deadline = client.now() + kRouteProbeLimit;
    const AccountClient& clock_owner = client;
    auto raced = co_await (probe_translation_route(client, provider, std::move(mode)) ||
                           clock_owner.clock().sleep_until(deadline));
    if (raced.index() == 0) co_return std::move(std::get<0>(raced));
    co_return fail(resolution_text(node_text::kRouteProbeTimedOut));
}

std::optional<SignInSnapshot> current_route_key(AccountStateCell& state) {
    auto guard = state.lock();
    if (!guard) return std::nullopt;
    const AccountState& s = **guard;
    if (!s.profile || s.store_clear_pending) return std::nullopt;
    return SignInSnapshot{s.profile->user.id, s.generation};
}

std::optional<std::string> current_route_node_id(AccountStateCell& state, ProviderKind provider,
                                                 std::string_view mode, AccountClock::TimePoint now) {
    std::shared_ptr<NodeRoute> live;
    std::optional<std::string> chosen;
    {
        auto guard = state.lock();
        if (!guard) return std::nullopt;
        const AccountState& s = **guard;
        if (!s.profile || s.store_clear_pending) return std::nullopt;
        if (auto route = s.current_node_route.lock();
            route && state_matches_sign_in(s, route->sign_in) && route->provider == provider && route->mode == mode &&
            route->active_count.load() > 0 && !route->closed.load(std::memory_order_acquire)) {
            live = std::move(route);
        }
        if (const auto& current = s.current_route; current && current->node && current->generation == s.generation &&
                                                   current->provider == provider && current->mode == mode &&
                                                   now - current->chosen_at < kRouteNodeShownFor) {
            chosen = current->node->node_id;
        }
    }
    // Outside the state lock: a resolution holds the node lock across its network waits, so it is
    // only tried, and while it is held the route knows no node yet anyway.
    if (live) {
        if (const auto node = live->resolved_node.try_lock(); node && **node) return (**node)->node_id;
    }
    return chosen;
}

}  // namespace orvane
