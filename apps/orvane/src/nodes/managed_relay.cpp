/*
 * Wraps a provider's own session in one that first finds a translation node and points the relay
 * options at it. managed_route_config hands out the sessions; those of one sign-in, provider and
 * mode share a NodeRoute through the account state, so they use the same node and fail together.
 * start() delegates to run(), which installs the inner session, and send_audio() and
 * mark_closing() then forward to it. The shared state is the route's closed flag and use count,
 * plus this session's own stopped flag and mutex-guarded inner pointer. A session starts at most
 * once.
 */
#include "nodes/managed_relay.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>
#include <boost/url/url.hpp>
#include <fmt/format.h>

#include "account/account_texts.hpp"
#include "nodes/node_choice.hpp"
#include "nodes/node_resolution.hpp"
#include "orvane/core/panic.hpp"

namespace orvane {
namespace {

namespace asio = boost::asio;

// Wraps a plain text as a provider error, so failures found here have the same kind as those of
// the service session.
EngineError start_error(std::string_view text) { return EngineError::provider(std::string(text)); }

// The relay path resolved against `base` with the scheme turned into its WebSocket form; none
// when either step fails.
std::optional<std::string> relay_address_on(std::string_view base, std::string_view service) {
    const auto parsed = boost::urls::parse_uri(base);
    if (!parsed) return std::nullopt;
    boost::urls::url url;
    // The url_view below only refers to this string, so it has to stay a named local until resolve
    // has run.
    const std::string path = fmt::format("/v1/proxy/{}/realtime", service);
    if (auto resolved = boost::urls::resolve(*parsed, boost::urls::url_view(path), url); !resolved) return std::nullopt;
    url.set_scheme(url.scheme() == "https" ? "wss" : "ws");
    return std::string(url.buffer());
}

}  // namespace

Result<std::string, std::string> node_relay_address(std::string_view node_base_url, ProviderKind provider) {
    auto address = relay_address_on(node_base_url, provider_short_name(provider));
    if (!address) return fail(std::string(relay_text::kAddressInvalid));
    return std::move(*address);
}

Result<std::string, std::string> relay_url_for_provider(const AccountClient& client, std::string_view service_name) {
    // The name becomes a path segment, so only these exact lower-case spellings get through;
    // "OpenAI" is refused.
    if (service_name != "doubao" && service_name != "gemini" && service_name != "openai" && service_name != "qwen") {
        return fail(std::string(relay_text::kUnsupportedProvider));
    }
    auto address = relay_address_on(client.base_url(), service_name);
    if (!address) return fail(account_text::owned(account_text::kServiceUrlInvalid));
    return std::move(*address);
}

ManagedRelaySession::ManagedRelaySession(AccountClient client, ProviderKeys keys, SessionOptions options,
                                         std::shared_ptr<NodeRoute> route, SessionOpener open)
    : client_(std::move(client)),
      keys_(std::move(keys)),
      options_(std::move(options)),
      route_(std::move(route)),
      open_(std::move(open)) {}

// Returns a copy of the pointer, so callers use the session after the mutex is released and it
// stays alive for the length of their call. Null until run() has installed one.
std::shared_ptr<ProviderSession> ManagedRelaySession::installed() const {
    std::lock_guard lock(session_mutex_);
    return session_;
}

bool ManagedRelaySession::stop_once() {
    // The exchange lets exactly one caller see false, even when mark_closing() and a failing
    // start() race. Without it the route's count could drop twice for one session, and a route
    // still used by the other direction would look idle.
    if (stopped_.exchange(true, std::memory_order_acq_rel)) return false;
    route_->active_count.fetch_sub(1);
    return true;
}

// Closing the route comes first, so sessions sharing it begin refusing audio before the rest of
// the clean-up. If the account state can't be locked, the probe list stays as it is and the
// remaining steps still run.
void ManagedRelaySession::clean_up_failed_start() {
    route_->closed.store(true, std::memory_order_release);
    if (auto state = client_.state()->lock()) {
        // A session of an earlier sign-in never discards the new sign-in's probe list.
        if ((*state)->generation == route_->sign_in.generation) (*state)->node_probe_cache.reset();
    }
    // The inner session exists only if run() got as far as installing it; earlier failures have
    // nothing to close.
    if (auto session = installed()) session->mark_closing();
    stop_once();
}

asio::awaitable<Result<SessionAudioFormat, EngineError>> ManagedRelaySession::start(StartRequest request,
                                                                                   ProviderEventSender events) {
    // This refusal returns without the clean-up, so a mistaken second start() leaves the running
    // session and its route untouched.
    if (stopped_.load(std::memory_order_acquire) || installed()) co_return fail(start_error(relay_text::kAlreadyClosedOrStarted));
    auto started = co_await run(std::move(request), std::move(events));
    if (!started) clean_up_failed_start();
    co_return started;
}

// Each step feeds the next: node, token, origin, address, options, inner session. Any failure is
// returned at once, and start() does the clean-up for all of them.
asio::awaitable<Result<SessionAudioFormat, EngineError>> ManagedRelaySession::run(StartRequest request,
                                                                                 ProviderEventSender events) {
    auto node = co_await resolve_translation_node(client_, route_);
    if (!node) co_return fail(start_error(node.error()));
    auto token = co_await client_.refresh_tokens();
    if (!token) co_return fail(start_error(token.error()));
    // The sign-in may have changed while the two awaits above were suspended; going on would pair
    // this route with another account's token.
    if (auto same = client_.ensure_same_sign_in(route_->sign_in); !same) co_return fail(start_error(same.error()));
    auto base = validate_node_origin(*node);
    if (!base) co_return fail(start_error(base.error()));
    auto address = node_relay_address(*base, route_->provider);
    if (!address) co_return fail(start_error(address.error()));

    // Works on a copy, so the access token and node address are not written into the stored
    // options.
    SessionOptions options = options_;
    // The builder refuses options without relay options, so they are always present here.
    options.relay->url = std::move(*address);
    options.relay->access_token = std::move(*token);
    options.relay->session_run = route_->session_run;
    // mark_closing() may have been called during the awaits. Checking here avoids opening a
    // service session that nobody wants any more.
    if (stopped_.load(std::memory_order_acquire)) co_return fail(start_error(relay_text::kStopped));

    auto opened = open_(route_->provider, keys_, options);
    if (!opened) co_return fail(std::move(opened.error()));
    if (!*opened) panic("the session opener gave no session");
    std::shared_ptr<ProviderSession> session = std::move(*opened);
    {
        std::lock_guard lock(session_mutex_);
        // Installed before its start is awaited, so that mark_closing() from another thread can
        // reach a session that is still connecting.
        session_ = session;
    }
    auto format = co_await session->start(std::move(request), std::move(events));
    if (!format) co_return fail(std::move(format.error()));
    // Connecting takes time too, so the sign-in, the stop flag and the route are all checked again
    // before success is reported. A stop that arrived before the inner session was installed is
    // caught here, and the failed start's clean-up then closes that session.
    if (auto same = client_.ensure_same_sign_in(route_->sign_in); !same) co_return fail(start_error(same.error()));
    if (stopped_.load(std::memory_order_acquire) || route_->closed.load(std::memory_order_acquire)) {
        co_return fail(start_error(relay_text::kSessionStopped));
    }
    co_return format;
}

Status<EngineError> ManagedRelaySession::send_audio(AudioChunk chunk) {
    // The route's flag is checked beside this session's own, because the other direction's failed
    // start closes the route for both.
    if (stopped_.load(std::memory_order_acquire) || route_->closed.load(std::memory_order_acquire)) {
        return fail(start_error(relay_text::kSessionStopped));
    }
    if (auto session = installed()) return session->send_audio(std::move(chunk));
    return fail(start_error(relay_text::kNotStarted));
}

// May be called before, during or after start(), and repeatedly: the inner session is told each
// time, but the use count drops once. The route itself stays open, so the other direction carries
// on.
void ManagedRelaySession::mark_closing() {
    if (auto session = installed()) session->mark_closing();
    stop_once();
}

Result<std::unique_ptr<ProviderSession>, std::string> managed_route_config(const AccountClient& client,
                                                                          ProviderKind provider,
                                                                          const ProviderKeys& keys,
                                                                          const SessionOptions& options,
                                                                          NodePreference preference,
                                                                          SessionOpener open) {
    // run() dereferences the relay options without a check and relies on this refusal.
    if (!options.relay) return fail(std::string(relay_text::kManagedConfigMissing));
    auto snapshot = client.sign_in_snapshot();
    if (!snapshot) return fail(std::move(snapshot.error()));
    std::shared_ptr<NodeRoute> route;
    {
        // The lock is held from reading the current route until its count is raised and it is
        // stored. Two directions starting together therefore can't each make a route of their own.
        auto state = lock_account_state(*client.state());
        if (!state) return fail(std::move(state.error()));
        route = (*state)->current_node_route.lock();
        // A count of zero means every earlier user has stopped, so a route that is merely still
        // alive is not taken up again. For example, the first direction makes a route (count 1)
        // and the second joins it (count 2); once both have stopped, the next start gets a new
        // one. The node preference counts only for a new route.
        const bool reusable = route && route->sign_in == *snapshot && route->provider == provider &&
                              route->mode == options.relay->mode && route->active_count.load() > 0 &&
                              !route->closed.load(std::memory_order_acquire);
        if (!reusable) route = make_node_route(*snapshot, options.relay->mode, preference, provider);
        // The session built below takes over this use and gives it back through stop_once().
        route->active_count.fetch_add(1);
        (*state)->current_node_route = route;
    }
    return std::unique_ptr<ProviderSession>(
        std::make_unique<ManagedRelaySession>(client, keys, options, std::move(route), std::move(open)));
}

}  // namespace orvane
