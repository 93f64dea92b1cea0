// The common part of the fake JSON translation services (OpenAI, Qwen, Gemini): one WebSocket
// path of a FakeServer that greets each connection, answers each message through the
// service's reply function, records what it received, and takes live steps from the test
// thread. The services' own fakes script it with their protocols.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_ws_service.hpp"

namespace orvane::fakes {

// The kind of a client message: its text member "type"; else, for an object without one, its
// smallest key (Gemini's messages have one: "setup", "realtimeInput"); empty for anything that
// is not a non-empty JSON object.
std::string json_message_kind(std::string_view text);

// The text at a JSON pointer ("/session/audio/output/voice") of a message; none when the
// message is no JSON or the pointer names no text.
std::optional<std::string> json_text_at(std::string_view text, std::string_view pointer);

// A message as the service received it (binary messages as their bytes).
struct JsonServiceMessage {
    std::size_t connection = 0;  // 0 for the first connection, and so on
    std::string text;
    std::string kind;  // json_message_kind
    std::chrono::steady_clock::time_point at;
};

// The audio of one audio message, decoded.
struct ReceivedAudio {
    std::size_t connection = 0;
    std::vector<std::uint8_t> pcm;
    bool silent = false;  // every byte zero
    std::chrono::steady_clock::time_point at;
};

// Runs on the server thread for every message of a connection: the steps to take in answer.
// Must not block.
using JsonReply = std::function<std::vector<WsAction>(const JsonServiceMessage& message)>;

// Runs on the server thread for every upgrade request: a refusal (status and JSON body), or
// none to accept.
struct UpgradeRefusal {
    unsigned status = 401;
    std::string body;
};
using UpgradeCheck = std::function<std::optional<UpgradeRefusal>(const RecordedRequest& request)>;

struct JsonServiceScript {
    std::vector<WsAction> greeting;
    JsonReply reply;
    UpgradeCheck check_upgrade;
};

// Every public function may be called from any thread. The script applies to connections
// that arrive after it is set. The state is shared with the server's handler, so either may
// go first.
class FakeJsonService {
public:
    FakeJsonService(FakeServer& server, std::string path, JsonServiceScript script);
    FakeJsonService(const FakeJsonService&) = delete;
    FakeJsonService& operator=(const FakeJsonService&) = delete;
    ~FakeJsonService();

    void set_script(JsonServiceScript script);
    // Answers every later upgrade with `status` and the JSON `body`, before the script's check.
    void refuse_upgrades(unsigned status, std::string body);

    // Queues a step on the newest open connection; false when there is none.
    bool act(WsAction action);
    bool send(std::string text) { return act(WsAction::text(std::move(text))); }
    // Queues a step on connection `index`; false when it has ended or never was.
    bool act_on(std::size_t index, WsAction action);

    std::size_t connections() const;
    bool wait_for_connections(std::size_t count, std::chrono::milliseconds limit) const;
    std::vector<JsonServiceMessage> received() const;
    // The messages from the `from`-th on (over all connections), in arrival order.
    std::vector<JsonServiceMessage> received_since(std::size_t from) const;
    // The kinds of the received messages, in arrival order.
    std::vector<std::string> kinds() const;
    // Waits until a message of `kind` has arrived `count` times.
    bool wait_for_kind(std::string_view kind, std::chrono::milliseconds limit, std::size_t count = 1) const;
    // Waits until connection `index` has ended.
    bool wait_for_end(std::size_t index, std::chrono::milliseconds limit) const;
    // The close code the client sent on connection `index`, once it sent one.
    std::optional<std::uint16_t> client_close_code(std::size_t index) const;

    // The messages of `kind`, each decoded from the base64 text at `pointer`; a message whose
    // text there is missing or does not decode gives an entry with no bytes.
    std::vector<ReceivedAudio> audio(std::string_view kind, std::string_view pointer) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace orvane::fakes
