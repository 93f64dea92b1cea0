#include "orvane/fakes/fake_ws_service.hpp"

#include <condition_variable>
#include <mutex>
#include <utility>
#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "orvane/core/channel.hpp"
#include "orvane/core/once_cell.hpp"

namespace orvane::fakes {

namespace asio = boost::asio;

WsAction WsAction::text(std::string data) { return WsAction{Kind::Text, std::move(data), 1000, {}}; }
WsAction WsAction::binary(std::string data) { return WsAction{Kind::Binary, std::move(data), 1000, {}}; }
WsAction WsAction::close(std::uint16_t code, std::string reason) {
    return WsAction{Kind::Close, std::move(reason), code, {}};
}
WsAction WsAction::drop() { return WsAction{Kind::Drop, {}, 1000, {}}; }
WsAction WsAction::reset() { return WsAction{Kind::Reset, {}, 1000, {}}; }
WsAction WsAction::pause_for(std::chrono::milliseconds duration) { return WsAction{Kind::Pause, {}, 1000, duration}; }

namespace {

struct Refusal {
    unsigned status = 0;
    std::string body;
    std::string content_type;
};

struct Reply {
    WsMatch match;
    std::vector<WsAction> actions;
};

// One accepted connection. The action channel feeds the connection's writing coroutine.
struct Connection {
    Channel<WsAction> actions = Channel<WsAction>::unbounded();
    OnceCell<std::monostate> ended;
    std::optional<std::uint16_t> close_code;  // under State::mutex
    bool finished = false;                    // under State::mutex
};

}  // namespace

struct FakeWsService::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;

    std::optional<Refusal> refusal;
    bool hang = false;
    std::vector<WsAction> greeting;
    std::vector<Reply> replies;
    WsMatch stop_reading;

    std::vector<ReceivedMessage> received;
    std::vector<std::shared_ptr<Connection>> connections;
};

namespace {

using State = FakeWsService::State;

asio::awaitable<void> read_loop(std::shared_ptr<State> state, std::shared_ptr<Connection> connection, WsPeer& peer,
                                std::size_t index, std::vector<Reply> replies, WsMatch stop_reading) {
    bool reading = true;
    for (;;) {
        if (!reading) {
            // A peer that stopped reading: wait until a live Close or Drop ends the connection.
            co_await connection->ended.wait();
            break;
        }
        auto message = co_await peer.read();
        if (!message) break;
        if (stop_reading && stop_reading(*message)) reading = false;
        std::vector<WsAction> triggered;
        for (const Reply& reply : replies) {
            if (reply.match(*message)) triggered.insert(triggered.end(), reply.actions.begin(), reply.actions.end());
        }
        {
            std::lock_guard lock(state->mutex);
            state->received.push_back(ReceivedMessage{index, std::move(*message), std::chrono::steady_clock::now()});
        }
        state->changed.notify_all();
        for (WsAction& action : triggered) (void)connection->actions.try_send(std::move(action));
    }
    {
        std::lock_guard lock(state->mutex);
        connection->close_code = peer.peer_close_code();
        connection->finished = true;
    }
    state->changed.notify_all();
    connection->ended.set(std::monostate{});
    connection->actions.close();
}

asio::awaitable<void> act_loop(std::shared_ptr<Connection> connection, WsPeer& peer) {
    while (auto action = co_await connection->actions.receive()) {
        switch (action->kind) {
            case WsAction::Kind::Text: co_await peer.write_text(std::move(action->data)); break;
            case WsAction::Kind::Binary: co_await peer.write_binary(std::move(action->data)); break;
            case WsAction::Kind::Close:
                co_await peer.close(action->code, std::move(action->data));
                connection->ended.set(std::monostate{});
                break;
            case WsAction::Kind::Drop:
            case WsAction::Kind::Reset:
                if (action->kind == WsAction::Kind::Reset) {
                    peer.reset();
                } else {
                    peer.drop();
                }
                connection->ended.set(std::monostate{});
                break;
            case WsAction::Kind::Pause: co_await peer.sleep(action->pause); break;
        }
    }
}

asio::awaitable<void> serve(std::shared_ptr<State> state, WsPeer& peer) {
    std::optional<Refusal> refusal;
    bool hang = false;
    std::vector<WsAction> greeting;
    std::vector<Reply> replies;
    WsMatch stop_reading;
    {
        std::lock_guard lock(state->mutex);
        refusal = state->refusal;
        hang = state->hang;
        greeting = state->greeting;
        replies = state->replies;
        stop_reading = state->stop_reading;
    }
    if (refusal) {
        co_await peer.refuse(refusal->status, std::move(refusal->body), std::move(refusal->content_type));
        co_return;
    }
    if (hang) {
        // Longer than any test; the server's stop destroys this wait.
        co_await peer.sleep(std::chrono::hours(1));
        co_return;
    }
    if (!co_await peer.accept()) co_return;

    auto connection = std::make_shared<Connection>();
    std::size_t index = 0;
    {
        std::lock_guard lock(state->mutex);
        index = state->connections.size();
        state->connections.push_back(connection);
    }
    state->changed.notify_all();
    for (WsAction& action : greeting) (void)connection->actions.try_send(std::move(action));

    using namespace boost::asio::experimental::awaitable_operators;
    co_await (read_loop(state, connection, peer, index, std::move(replies), std::move(stop_reading)) && act_loop(connection, peer));
}

}  // namespace

FakeWsService::FakeWsService(FakeServer& server, std::string path) : state_(std::make_shared<State>()) {
    server.on_websocket(std::move(path), [state = state_](WsPeer& peer) { return serve(state, peer); });
}

FakeWsService::~FakeWsService() = default;

void FakeWsService::refuse_upgrades(unsigned status, std::string body, std::string content_type) {
    std::lock_guard lock(state_->mutex);
    state_->refusal = Refusal{status, std::move(body), std::move(content_type)};
}

void FakeWsService::hang_upgrades() {
    std::lock_guard lock(state_->mutex);
    state_->hang = true;
}

void FakeWsService::set_greeting(std::vector<WsAction> actions) {
    std::lock_guard lock(state_->mutex);
    state_->greeting = std::move(actions);
}

void FakeWsService::add_reply(WsMatch match, std::vector<WsAction> actions) {
    std::lock_guard lock(state_->mutex);
    state_->replies.push_back(Reply{std::move(match), std::move(actions)});
}

void FakeWsService::stop_reading_when(WsMatch match) {
    std::lock_guard lock(state_->mutex);
    state_->stop_reading = std::move(match);
}

bool FakeWsService::act(WsAction action) {
    std::shared_ptr<Connection> newest;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->connections.empty() || state_->connections.back()->finished) return false;
        newest = state_->connections.back();
    }
    return newest->actions.try_send(std::move(action)).has_value();
}

bool FakeWsService::act_on(std::size_t index, WsAction action) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(state_->mutex);
        if (index >= state_->connections.size() || state_->connections[index]->finished) return false;
        connection = state_->connections[index];
    }
    return connection->actions.try_send(std::move(action)).has_value();
}

std::size_t FakeWsService::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections.size();
}

bool FakeWsService::wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->connections.size() >= count; });
}

std::vector<ReceivedMessage> FakeWsService::received() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

std::vector<ReceivedMessage> FakeWsService::received_since(std::size_t from) const {
    std::lock_guard lock(state_->mutex);
    if (from >= state_->received.size()) return {};
    return {state_->received.begin() + static_cast<std::ptrdiff_t>(from), state_->received.end()};
}

bool FakeWsService::wait_for_received(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->received.size() >= count; });
}

bool FakeWsService::wait_for_message(const WsMatch& match, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] {
        for (const ReceivedMessage& received : state_->received) {
            if (match(received.message)) return true;
        }
        return false;
    });
}

bool FakeWsService::wait_for_end(std::size_t index, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] {
        return state_->connections.size() > index && state_->connections[index]->finished;
    });
}

std::optional<std::uint16_t> FakeWsService::client_close_code(std::size_t index) const {
    std::lock_guard lock(state_->mutex);
    if (index >= state_->connections.size()) return std::nullopt;
    return state_->connections[index]->close_code;
}

}  // namespace orvane::fakes
