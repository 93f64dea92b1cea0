// A scriptable fake WebSocket service on one path of a FakeServer: greetings, replies to
// matching messages, refused or unanswered upgrades, a peer that stops reading, and live
// commands (send, close, drop) from the test thread. Every message it receives is recorded
// with its arrival time. The translation-service fakes are built on it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvane/core/net/ws_client.hpp"
#include "orvane/fakes/fake_server.hpp"

namespace orvane::fakes {

// One step the service takes on a connection.
struct WsAction {
    enum class Kind : std::uint8_t {
        Text,    // send `data` as a text message
        Binary,  // send `data` as a binary message
        Close,   // send a close frame (`code`, reason `data`) and wait for the client's
        Drop,    // drop the TCP connection: no close frame, no TLS close_notify
        Reset,   // reset the TCP connection (an RST): no close frame, no orderly end
        Pause,   // wait `pause` before the next step
    };
    Kind kind = Kind::Text;
    std::string data;
    std::uint16_t code = 1000;
    std::chrono::milliseconds pause{0};

    static WsAction text(std::string data);
    static WsAction binary(std::string data);
    static WsAction close(std::uint16_t code, std::string reason = {});
    static WsAction drop();
    static WsAction reset();
    static WsAction pause_for(std::chrono::milliseconds duration);
};

// A message as the service received it.
struct ReceivedMessage {
    std::size_t connection = 0;  // 0 for the first connection, and so on
    net::WsMessage message;
    std::chrono::steady_clock::time_point at;
};

// Runs on the server thread for every message received; must not block.
using WsMatch = std::function<bool(const net::WsMessage&)>;

// The service keeps its state in a shared block that the server's handler holds too, so
// either may go first. Every public function may be called from any thread. The script
// (refusals, greeting, replies, reading) applies to connections that arrive after it is set.
class FakeWsService {
public:
    FakeWsService(FakeServer& server, std::string path);
    FakeWsService(const FakeWsService&) = delete;
    FakeWsService& operator=(const FakeWsService&) = delete;
    ~FakeWsService();

    // Answer every upgrade with `status` and `body` instead of switching protocols.
    void refuse_upgrades(unsigned status, std::string body, std::string content_type = "application/json");
    // Never answer the upgrade (the connection stays open until the server stops).
    void hang_upgrades();
    // Steps taken right after the upgrade (reading starts at the same time).
    void set_greeting(std::vector<WsAction> actions);
    // Every received message that `match` accepts triggers `actions` (after earlier ones).
    void add_reply(WsMatch match, std::vector<WsAction> actions);
    // After the first received message that `match` accepts, read nothing more on that
    // connection: the client's writes back up in the socket buffers. Live actions still run.
    void stop_reading_when(WsMatch match);

    // Queues a step on the newest connection (after the steps already queued). False when
    // there is no open connection.
    bool act(WsAction action);
    // Queues a step on connection `index`; false when it has ended or never was.
    bool act_on(std::size_t index, WsAction action);

    std::size_t connections() const;
    bool wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const;
    std::vector<ReceivedMessage> received() const;
    // The messages from the `from`-th on (over all connections), in arrival order.
    std::vector<ReceivedMessage> received_since(std::size_t from) const;
    // Waits until at least `count` messages have arrived (over all connections).
    bool wait_for_received(std::size_t count, std::chrono::milliseconds limit) const;
    // Waits until a received message (of any connection) matches.
    bool wait_for_message(const WsMatch& match, std::chrono::milliseconds limit) const;
    // Waits until connection `index` has ended (closed by either side, dropped, or failed).
    bool wait_for_end(std::size_t index, std::chrono::milliseconds limit) const;
    // The close code the client sent on connection `index`, once it sent one.
    std::optional<std::uint16_t> client_close_code(std::size_t index) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvane::fakes
