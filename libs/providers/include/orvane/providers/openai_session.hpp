// OpenAI realtime translations: the address, the checks a start makes, the messages the
// session sends and the reading of the service's messages. The session itself comes from
// open_provider_session(ProviderKind::OpenAiTranslate, ...).
//
// Every message is a JSON object written compactly with its keys in ascending byte order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvane/core/json_reader.hpp"
#include "orvane/providers/session.hpp"

namespace orvane {

// The built-in service host. The development build reaches a fake through ORVANE_TEST_RESOLVE.
inline constexpr std::string_view kOpenAiApiHost = "api.openai.com";

// "wss://api.openai.com/v1/realtime/translations?model=gpt-realtime-translate"
std::string openai_endpoint();

// The targets the service translates into; only these exact two-letter codes are accepted.
inline constexpr std::array<std::string_view, 13> kOpenAiTargetLanguages = {
    "en", "zh", "es", "pt", "fr", "ja", "ru", "de", "ko", "hi", "id", "vi", "it"};

bool is_openai_target_language(std::string_view code);

// Whether `url` names one of the conversation models ("gpt-realtime-2.1", "gpt-live-1" as plain
// substrings) rather than the translation model; a start refuses such an endpoint with "not the
// translation model".
bool names_openai_conversation_model(std::string_view url);

// {"session":{"audio":{"output":{"language":LANGUAGE}}},"type":"session.update"}
json::Value openai_session_update(std::string_view language);

// {"audio":BASE64,"type":"session.input_audio_buffer.append"}
json::Value openai_audio_append(std::string_view base64_audio);

// openai_audio_append of the frame's bytes (24 kHz mono 16-bit PCM) in standard base64,
// serialised: the text of one audio message. Built directly, without a JSON value in between.
std::string openai_audio_frame(std::span<const std::uint8_t> pcm);

// {"type":"session.close"}
json::Value openai_session_close();

// One frame of the handshake after the one that answered "session.created" (state 0: waiting
// for "session.created", 1: "session.update" sent, 2: confirmed). Moves 0 to 1 on
// "session.created" and 1 to 2 on "session.updated"; returns the frame's whole text, unchanged,
// for a message of type "error" in any state; ignores everything else.
std::optional<std::string> openai_handshake_step(std::uint8_t& state, std::string_view text);

// The event one service message gives, if any:
//   "error"                          -> Error with the whole text (redacted by the reader)
//   "session.closed"                 -> Closed
//   "session.output_audio.delta"     -> Audio of the base64 `delta` (no bytes when it is missing
//                                       or does not decode)
//   "session.input_transcript.delta" -> Transcript(delta, source side, increment)
//   "session.output_transcript.delta"-> Transcript(delta, translation side, increment)
// A transcript without a non-empty text `delta`, a text that is not a JSON object with a text
// `type`, and every other type give nothing. Pure; any input is safe.
std::optional<ProviderEvent> parse_openai_event(std::string_view text);

}  // namespace orvane
