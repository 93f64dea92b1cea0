// A fake Doubao speech translation service: binary protocol-buffers messages over a WebSocket.
// It reads the client's three requests (start, audio, finish) strictly, answers the start and
// the finish with scripted replies, and lets a test push any reply while a session runs.
//
// Its wire-format writer and reader are written apart from the client's codec on purpose, so
// a fault in the codec cannot hide itself in the fake.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvane/fakes/fake_server.hpp"
#include "orvane/fakes/fake_ws_service.hpp"

namespace orvane::fakes {

// The path of the translate endpoint.
inline constexpr std::string_view kDoubaoTranslatePath = "/api/v4/ast/v2/translate";
// The status code of a successful reply.
inline constexpr std::uint64_t kDoubaoStatusOk = 20000000;

// Writes a protocol-buffers message field by field, in the order called. `data()` is a byte
// string (the form WsAction carries).
class ProtoWriter {
public:
    ProtoWriter& varint(std::uint64_t field, std::uint64_t value);
    ProtoWriter& bytes(std::uint64_t field, std::span<const std::uint8_t> content);
    ProtoWriter& text(std::uint64_t field, std::string_view content);
    ProtoWriter& message(std::uint64_t field, const ProtoWriter& inner);
    ProtoWriter& fixed32(std::uint64_t field, std::uint32_t bits);
    ProtoWriter& float32(std::uint64_t field, float value);
    ProtoWriter& fixed64(std::uint64_t field, std::uint64_t bits);
    // Any bytes as they are (a malformed tail, a stray key).
    ProtoWriter& raw(std::string_view bytes);

    const std::string& data() const noexcept { return data_; }

private:
    void key(std::uint64_t field, unsigned wire_type);
    void append_varint(std::uint64_t value);
    std::string data_;
};

// One decoded field of a message. `bytes` holds a length-delimited field's content, `value` a
// varint or the bits of a fixed32/fixed64 field.
struct ProtoField {
    std::uint64_t number = 0;
    unsigned wire_type = 0;  // 0, 1, 2 or 5
    std::uint64_t value = 0;
    std::string bytes;
    // Offset just past this field in the message it was read from.
    std::size_t end = 0;
};

// Every field of `message` in order; none when a field is cut short, a varint runs past 64
// bits, a field number is 0, or a wire type is 3, 4, 6 or 7.
std::optional<std::vector<ProtoField>> read_proto(std::string_view message);

// The replies the service sends. Each has a reply meta (field 1) and, except status_only, an
// event code (field 2).
namespace doubao_replies {
std::string session_started();                                      // 150
std::string session_finished();                                     // 152
std::string session_failed(std::uint64_t status, std::string_view message);  // 153
// A reply without an event field whose meta carries a status code and a message: how the
// service answers some bad starts.
std::string status_only(std::uint64_t status, std::string_view message);
// 154, the meta's usage table with one entry per counter, in order.
std::string usage(const std::vector<std::pair<std::string, float>>& counters);
// 352 with the audio in field 3; without audio field when `pcm` is none.
std::string translated_speech(std::optional<std::span<const std::uint8_t>> pcm);
// 651, 652, 654 or 655 with the text in field 4; without text field when `text` is none.
std::string subtitle(std::uint64_t event, std::optional<std::string_view> text);
// Any other event code, with an empty meta.
std::string event_only(std::uint64_t event);
}  // namespace doubao_replies

// A request as the service reads it. Only the fields of the event's request kind are filled.
struct DoubaoRequest {
    std::uint64_t event = 0;  // 100 start, 200 audio, 102 finish
    // The top-level field numbers in message order, to check order and uniqueness.
    std::vector<std::uint64_t> fields;

    // Start request.
    std::string resource_id;
    std::string session_id;
    std::optional<std::uint64_t> meta_field7;
    std::string client_name;
    std::string platform;
    // The source and target audio formats are exactly "pcm", 16000 Hz, 16 bits, 1 channel,
    // written in that order without audio.
    bool formats_exact = false;
    std::string mode;
    std::string source_language;
    std::string target_language;
    std::optional<std::string> speaker;
    std::optional<std::uint64_t> clone_flag;
    std::optional<std::string> voice_model;
    // The translation parameters' field numbers in order.
    std::vector<std::uint64_t> parameter_fields;

    // Audio request: the format is "pcm", 16000 Hz, 16 bits, 1 channel, then the audio.
    bool audio_format_exact = false;
    std::optional<std::string> audio;

    bool is_silence() const;
};

// Reads one client request; none when it is not a well-formed message with an event field.
std::optional<DoubaoRequest> read_doubao_request(std::string_view message);

// A request the service received, with its arrival.
struct ReceivedDoubaoRequest {
    std::size_t connection = 0;
    std::chrono::steady_clock::time_point at;
    bool binary = true;
    std::string raw;
    std::optional<DoubaoRequest> request;  // none: not a readable request
};

struct FakeDoubaoOptions {
    std::string path = std::string(kDoubaoTranslatePath);
    // Sent in answer to every start request.
    std::vector<WsAction> on_start = {WsAction::binary(doubao_replies::session_started())};
    // Sent in answer to every finish request.
    std::vector<WsAction> on_finish = {WsAction::binary(doubao_replies::session_finished())};
};

// Serves one path of `server`. Every public function may be called from any thread.
class FakeDoubao {
public:
    explicit FakeDoubao(FakeServer& server, FakeDoubaoOptions options = {});

    // Sends one binary reply on the newest connection (after the steps already queued).
    bool send(std::string reply);
    // Sends one binary reply on connection `index`.
    bool send_on(std::size_t index, std::string reply);
    // Any other step on the newest connection (a close, a drop, a text message).
    bool act(WsAction action);
    // The underlying scriptable service (refusals, silence, connection ends).
    FakeWsService& service() noexcept { return service_; }

    std::vector<ReceivedDoubaoRequest> received() const;
    // The requests from the `from`-th message on, in arrival order.
    std::vector<ReceivedDoubaoRequest> received_since(std::size_t from) const;
    // The readable requests with event `event`, in arrival order.
    std::vector<ReceivedDoubaoRequest> received_of(std::uint64_t event) const;
    // Waits until at least `count` readable requests with event `event` have arrived.
    bool wait_for(std::uint64_t event, std::size_t count, std::chrono::milliseconds limit) const;

private:
    FakeWsService service_;
};

}  // namespace orvane::fakes
