#include "orvane/fakes/fake_json_service.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <variant>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <nlohmann/json.hpp>

#include "orvane/core/base64.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/once_cell.hpp"

namespace orvane::fakes {

namespace asio = boost::asio;

namespace {

std::optional<nlohmann::json> parse_object(std::string_view text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

struct Connection {
    Channel<WsAction> actions = Channel<WsAction>::unbounded();
    OnceCell<std::monostate> ended;
    std::optional<std::uint16_t> close_code;  // under State::mutex
    bool finished = false;                    // under State::mutex
};

}  // namespace

std::string json_message_kind(std::string_view text) {
    const auto value = parse_object(text);
    if (!value) return {};
    if (const auto type = value->find("type"); type != value->end() && type->is_string()) return type->get<std::string>();
    if (value->empty()) return {};
    return value->begin().key();
}

std::optional<std::string> json_text_at(std::string_view text, std::string_view pointer) {
    const auto value = parse_object(text);
    if (!value) return std::nullopt;
    try {
        const nlohmann::json::json_pointer path{std::string(pointer)};
        if (!value->contains(path)) return std::nullopt;
        const auto& node = value->at(path);
        if (!node.is_string()) return std::nullopt;
        return node.get<std::string>();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

struct FakeJsonService::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    JsonServiceScript script;
    std::optional<UpgradeRefusal> refusal;
    std::vector<JsonServiceMessage> received;
    std::vector<std::shared_ptr<Connection>> connections;
};

namespace {

using State = FakeJsonService::State;

asio::awaitable<void> read_loop(std::shared_ptr<State> state, std::shared_ptr<Connection> connection, WsPeer& peer,
                                std::size_t index, JsonReply reply) {
    while (auto message = co_await peer.read()) {
        JsonServiceMessage received{index, std::move(message->data), {}, std::chrono::steady_clock::now()};
        received.kind = json_message_kind(received.text);
        std::vector<WsAction> answer;
        if (reply) answer = reply(received);
        {
            std::lock_guard lock(state->mutex);
            state->received.push_back(std::move(received));
        }
        state->changed.notify_all();
        for (WsAction& action : answer) (void)connection->actions.try_send(std::move(action));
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
    JsonServiceScript script;
    std::optional<UpgradeRefusal> refusal;
    {
        std::lock_guard lock(state->mutex);
        script = state->script;
        refusal = state->refusal;
    }
    if (refusal) {
        co_await peer.refuse(refusal->status, std::move(refusal->body));
        co_return;
    }
    if (script.check_upgrade) {
        if (auto refusal = script.check_upgrade(peer.request())) {
            co_await peer.refuse(refusal->status, std::move(refusal->body));
            co_return;
        }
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
    for (WsAction& action : script.greeting) (void)connection->actions.try_send(std::move(action));

    using namespace boost::asio::experimental::awaitable_operators;
    co_await (read_loop(state, connection, peer, index, std::move(script.reply)) && act_loop(connection, peer));
}

}  // namespace

FakeJsonService::FakeJsonService(FakeServer& server, std::string path, JsonServiceScript script)
    : state_(std::make_shared<State>()) {
    state_->script = std::move(script);
    server.on_websocket(std::move(path), [state = state_](WsPeer& peer) { return serve(state, peer); });
}

FakeJsonService::~FakeJsonService() = default;

void FakeJsonService::set_script(JsonServiceScript script) {
    std::lock_guard lock(state_->mutex);
    state_->script = std::move(script);
}

void FakeJsonService::refuse_upgrades(unsigned status, std::string body) {
    std::lock_guard lock(state_->mutex);
    state_->refusal = UpgradeRefusal{status, std::move(body)};
}

bool FakeJsonService::act_on(std::size_t index, WsAction action) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(state_->mutex);
        if (index >= state_->connections.size() || state_->connections[index]->finished) return false;
        connection = state_->connections[index];
    }
    return connection->actions.try_send(std::move(action)).has_value();
}

bool FakeJsonService::act(WsAction action) {
    std::shared_ptr<Connection> newest;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->connections.empty() || state_->connections.back()->finished) return false;
        newest = state_->connections.back();
    }
    return newest->actions.try_send(std::move(action)).has_value();
}

std::size_t FakeJsonService::connections() const {
    std::lock_guard lock(state_->mutex);
    return state_->connections.size();
}

bool FakeJsonService::wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->connections.size() >= count; });
}

std::vector<JsonServiceMessage> FakeJsonService::received() const {
    std::lock_guard lock(state_->mutex);
    return state_->received;
}

std::vector<std::string> FakeJsonService::kinds() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> kinds;
    for (const JsonServiceMessage& message : state_->received) kinds.push_back(message.kind);
    return kinds;
}

std::vector<JsonServiceMessage> FakeJsonService::received_since(std::size_t from) const {
    std::lock_guard lock(state_->mutex);
    if (from >= state_->received.size()) return {};
    return {state_->received.begin() + static_cast<std::ptrdiff_t>(from), state_->received.end()};
}

bool FakeJsonService::wait_for_kind(std::string_view kind, std::chrono::milliseconds limit, std::size_t count) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] {
        const auto seen = std::count_if(state_->received.begin(), state_->received.end(),
                                        [&](const JsonServiceMessage& message) { return message.kind == kind; });
        return static_cast<std::size_t>(seen) >= count;
    });
}

bool FakeJsonService::wait_for_end(std::size_t index, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] {
        return state_->connections.size() > index && state_->connections[index]->finished;
    });
}

std::optional<std::uint16_t> FakeJsonService::client_close_code(std::size_t index) const {
    std::lock_guard lock(state_->mutex);
    if (index >= state_->connections.size()) return std::nullopt;
    return state_->connections[index]->close_code;
}

std::vector<ReceivedAudio> FakeJsonService::audio(std::string_view kind, std::string_view pointer) const {
    std::vector<ReceivedAudio> frames;
    for (const JsonServiceMessage& message : received()) {
        if (message.kind != kind) continue;
        ReceivedAudio frame{message.connection, {}, false, message.at};
        if (const auto data = json_text_at(message.text, pointer)) {
            if (auto pcm = base64_decode(*data)) frame.pcm = std::move(*pcm);
        }
        frame.silent = std::all_of(frame.pcm.begin(), frame.pcm.end(), [](std::uint8_t b) { return b == 0; });
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace orvane::fakes
