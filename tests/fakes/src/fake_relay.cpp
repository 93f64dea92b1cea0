#include "orvane/fakes/fake_relay.hpp"

#include <condition_variable>
#include <mutex>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "orvane/core/net/ws_client.hpp"

namespace orvane::fakes {

struct FakeRelay::State {
    std::map<std::string, std::string> upstreams;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<RecordedRequest> upgrades;
    RelayRefusal refusal;
};

namespace {

namespace asio = boost::asio;

constexpr const char* kServices[] = {"doubao", "gemini", "openai", "qwen"};

// Frames from the client to the service; the client's close frame closes the service side.
asio::awaitable<void> client_to_service(WsPeer& peer, net::WsClient& service) {
    // Each co_await stands in a statement of its own: g++ 12 destroys the temporaries of a
    // conditional expression holding two co_awaits twice (a corrupted heap under load).
    while (auto message = co_await peer.read()) {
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

// Frames from the service to the client; the service's close frame closes the client side.
asio::awaitable<void> service_to_client(WsPeer& peer, net::WsClient& service) {
    for (;;) {
        auto message = co_await service.read();
        if (!message) {
            if (message.error().peer_closed()) {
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
    auto tls = net::TlsClientConfig::create({.system_roots = false, .extra_ca_files = {}, .resolve_overrides = {}});
    if (!tls) {
        co_await peer.refuse(502, R"({"code":"UPSTREAM_UNAVAILABLE"})");
        co_return;
    }
    // The relay authenticates the client itself; the service sees the relay's own key.
    net::WsConnectRequest request{*upstream, {{"Authorization", "Bearer relay-upstream-key"}}};
    auto connected = co_await net::WsClient::connect(*tls, std::move(request));
    if (!connected) {
        co_await peer.refuse(502, R"({"code":"UPSTREAM_UNAVAILABLE"})");
        co_return;
    }
    net::WsClient upstream_connection = std::move(*connected);
    if (!co_await peer.accept()) co_return;
    using namespace asio::experimental::awaitable_operators;
    co_await (client_to_service(peer, upstream_connection) && service_to_client(peer, upstream_connection));
}

}  // namespace

FakeRelay::FakeRelay(FakeServer& node, std::map<std::string, std::string> upstreams)
    : state_(std::make_shared<State>()) {
    state_->upstreams = std::move(upstreams);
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

std::vector<RecordedRequest> FakeRelay::upgrades() const {
    std::lock_guard lock(state_->mutex);
    return state_->upgrades;
}

bool FakeRelay::wait_for_upgrades(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->upgrades.size() >= count; });
}

}  // namespace orvane::fakes
