// What the JSON services' messages, parsers and starts share: reading members of a service
// message, the text of a handshake frame, and errors with the session's secret taken out.
#pragma once

#include <initializer_list>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvane/api/engine_error.hpp"
#include "orvane/core/json_reader.hpp"
#include "orvane/core/net/ws_client.hpp"
#include "orvane/providers/session.hpp"

namespace orvane::detail {

// A service message that is a JSON object, parsed once for all its lookups. The object view
// borrows from the document, which stays in place however the message is moved.
struct JsonMessage {
    json::Document document;
    json::Object object;
};

// `text` parsed by json_parse_value; none unless it is one JSON object.
std::optional<JsonMessage> parse_json_message(std::string_view text);

// The member `key`; none when absent or repeated in the message (a repeated key is read as
// neither of its values).
std::optional<json::Node> json_member(const json::Object& object, std::string_view key);

// The member `key` when it is a text; the view borrows from the message.
std::optional<std::string_view> json_text_member(const json::Object& object, std::string_view key);

// A transcript delta message's "delta" text (OpenAI's and Qwen's have the one form) as an
// increment of the translated (`translation`) or the spoken transcript; none when it is empty.
std::optional<ProviderEvent> transcript_delta_event(const json::Object& message, bool translation);

// The node a JSON pointer names, given as its reference tokens: a token of digits indexes an
// array, any other token names an object member. None when a step is missing.
std::optional<json::Node> json_pointer(json::Node root, std::initializer_list<std::string_view> tokens);

// A handshake frame as text: text frames as they are, binary ones with ill-formed UTF-8
// replaced.
std::string frame_text(net::WsMessage message);

// `head`, the base64 form of `pcm`, then `tail`, built in one allocation. The services' audio
// messages are written this way because base64 needs no JSON escaping, so the text equals the
// JSON value's dump() without building the value.
std::string base64_between(std::string_view head, std::span<const std::uint8_t> pcm, std::string_view tail);

// The handshake of the services that answer a session.update with "session.created" and then
// "session.updated": advances `state` (0, 1, 2 = done) and gives the message text of an
// "error" reply.
std::optional<std::string> session_update_handshake_step(std::uint8_t& state, std::string_view text);

}  // namespace orvane::detail
