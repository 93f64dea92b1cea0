#include "orvane/fakes/fake_relay.hpp"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <utility>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "orvane/core/net/ws_client.hpp"

namespace orvane::fakes {

// One session the relay carries; `ending` (under the state's mutex) once the node ends it.
struct RelaySession {
    std::optional<std::pair<std::uint16_t, std::string>> ending;
};

struct FakeRelay::State {
    std::map<std::string, std::string> upstreams;
    std::optional<std::filesystem::path> upstream_ca;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<RecordedRequest> upgrades;
    RelayRefusal refusal;
    std::list<std::shared_ptr<RelaySession>> running;

    std::optional<std::pair<std::uint16_t, std::string>> ending_of(const RelaySession& session) const {
        std::lock_guard lock(mutex);
        return session.ending;
    }
};

namespace {

namespace asio = boost::asio;

constexpr const char* kServices[] = {"doubao", "gemini", "openai", "qwen"};

// Frames from the client to the service; the client's close frame closes the service side. A
// session the node ends closes the service side at the client's next frame (a running session's
// client sends one every interval, silence included); the close ends the service's read below.
asio::awaitable<void> client_to_service(const FakeRelay::State& state, const RelaySession& session, WsPeer& peer,
                                        net::WsClient& service) {
    // Each co_await stands in a statement of its own: g++ 12 destroys the temporaries of a
    // conditional expression holding two co_awaits twice (a corrupted heap under load).
    while (auto message = co_await peer.read()) {
        if (state.ending_of(session)) {
            co_await service.close(1000, "");
            co_return;
        }
        bool sent = false;
        if (message->is_text()) {
            sent = static_cast<bool>(co_await service.write_text(std::move(message->data)));
        } else {
            std::vector<std::uint8_t> bytes(message->bytes().begin(), message->bytes().end());
            sent = static_cast<bool>(co_await service.write_binary(std::move(bytes)));
        }
        if (!sent) break;
    }
    co_await service.close(peer.peer_close_code().value_or(1000), "");
}

// Frames from the service to the client; the service's close frame closes the client side, and
// the end of a session the node ended closes it with the node's code and reason.
asio::awaitable<void> service_to_client(const FakeRelay::State& state, const RelaySession& session, WsPeer& peer,
                                        net::WsClient& service) {
    for (;;) {
        auto message = co_await service.read();
        if (!message) {
            if (auto ending = state.ending_of(session)) {
                co_await peer.close(ending->first, std::move(ending->second));
            } else if (message.error().peer_closed()) {
                co_await peer.close(message.error().close_code, message.error().detail);
            } else if (message.error().end_of_stream()) {
                peer.drop();
            }
            co_return;
        }
        bool sent = false;
        if (message->is_text()) {
            sent = co_await peer.write_text(std::move(message->data));
        } else {
            sent = co_await peer.write_binary(std::move(message->data));
        }
        if (!sent) co_return;
    }
}

asio::awaitable<void> serve_relay(std::shared_ptr<FakeRelay::State> state, std::string service, WsPeer& peer) {
    RelayRefusal refusal;
    std::optional<std::string> upstream;
    {
        std::lock_guard lock(state->mutex);
        state->upgrades.push_back(peer.request());
        state->changed.notify_all();
        refusal = state->refusal;
        if (auto found = state->upstreams.find(service); found != state->upstreams.end()) upstream = found->second;
    }
    if (refusal) {
        if (auto refused = refusal(peer.request())) {
            co_await peer.refuse(refused->status, std::move(refused->body));
            co_return;
        }
    }
    if (!upstream) {
        co_await peer.refuse(502, R"({"code":"UPSTREAM_UNAVAILABLE"})");
        co_return;
    }
    std::vector<std::filesystem::path> trusted;
    if (state->upstream_ca) trusted.push_back(*state->upstream_ca);
    auto tls = net::TlsClientConfig::create(
        {.system_roots = false, .extra_ca_files = std::move(trusted), .resolve_overrides = {}});
    if (!tls) {
        co_await peer.refuse(502, R"({"code":"UPSTREAM_UNAVAILABLE"})");
        co_return;
    }
    // The relay authenticates the client itself; the service sees the relay's own key.
    // The client's query goes along (a service may read its model there) unless the upstream
    // names one of its own.
    if (const auto query = peer.request().target.find('?');
        query != std::string::npos && upstream->find('?') == std::string::npos) {
        *upstream += peer.request().target.substr(query);
    }
    net::WsConnectRequest request{*upstream, {{"Authorization", "Bearer relay-upstream-key"}}};
    auto connected = co_await net::WsClient::connect(*tls, std::move(request));
    if (!connected) {
        co_await peer.refuse(502, R"({"code":"UPSTREAM_UNAVAILABLE"})");
        co_return;
    }
    net::WsClient upstream_connection = std::move(*connected);
    if (!co_await peer.accept()) co_return;
    auto session = std::make_shared<RelaySession>();
    {
        std::lock_guard lock(state->mutex);
        state->running.push_back(session);
    }
    using namespace asio::experimental::awaitable_operators;
    co_await (client_to_service(*state, *session, peer, upstream_connection) &&
              service_to_client(*state, *session, peer, upstream_connection));
    std::lock_guard lock(state->mutex);
    state->running.remove(session);
}

}  // namespace

FakeRelay::FakeRelay(FakeServer& node, std::map<std::string, std::string> upstreams,
                     std::optional<std::filesystem::path> upstream_ca)
    : state_(std::make_shared<State>()) {
    state_->upstreams = std::move(upstreams);
    state_->upstream_ca = std::move(upstream_ca);
    for (const char* service : kServices) {
        node.on_websocket(std::string("/v1/proxy/") + service + "/realtime",
                          [state = state_, name = std::string(service)](WsPeer& peer) {
                              return serve_relay(state, name, peer);
                          });
    }
}

FakeRelay::~FakeRelay() = default;

void FakeRelay::refuse_when(RelayRefusal refusal) {
    std::lock_guard lock(state_->mutex);
    state_->refusal = std::move(refusal);
}

std::size_t FakeRelay::end_sessions(std::uint16_t code, std::string reason) {
    std::lock_guard lock(state_->mutex);
    std::size_t ended = 0;
    for (const auto& session : state_->running) {
        if (session->ending) continue;
        session->ending.emplace(code, reason);
        ++ended;
    }
    return ended;
}

std::size_t FakeRelay::running_sessions() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::count_if(state_->running.begin(), state_->running.end(),
                                                  [](const auto& session) { return !session->ending; }));
}

std::vector<RecordedRequest> FakeRelay::upgrades() const {
    std::lock_guard lock(state_->mutex);
    return state_->upgrades;
}

bool FakeRelay::wait_for_upgrades(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->upgrades.size() >= count; });
}

}  // namespace orvane::fakes
