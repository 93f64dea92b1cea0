/*
 * Builds the texts sent to the OpenAI translation service and turns its replies into provider
 * events. The session start checks the language and address first, sends the session update during
 * the handshake, then hands openai_audio_frame, parse_openai_event and the close text to the
 * session's tasks. The functions keep no state of their own; the handshake's progress is in the
 * caller's variable.
 */
#include "orvane/providers/openai_session.hpp"

#include <algorithm>

#include "json_service_support.hpp"
#include "orvane/core/base64.hpp"
#include "session_tasks.hpp"

namespace orvane {

namespace {

constexpr std::string_view kOpenAiEndpointPath = "/v1/realtime/translations?model=gpt-realtime-translate";

}  // namespace

std::string openai_endpoint() {
    std::string url = "wss://";
    url.append(kOpenAiApiHost);
    url.append(kOpenAiEndpointPath);
    return url;
}

bool is_openai_target_language(std::string_view code) {
    // The length is tested first, so a code with a region such as "en-US" is refused without
    // searching the list.
    return code.size() == 2 &&
           std::find(kOpenAiTargetLanguages.begin(), kOpenAiTargetLanguages.end(), code) != kOpenAiTargetLanguages.end();
}

bool names_openai_conversation_model(std::string_view url) {
    // The names are searched for anywhere in the address, not just in its model parameter. The
    // default endpoint passes, since "gpt-realtime-translate" contains neither.
    return url.find("gpt-realtime-2.1") != std::string_view::npos || url.find("gpt-live-1") != std::string_view::npos;
}

json::Value openai_session_update(std::string_view language) {
    json::Value message;
    message["type"] = "session.update";
    message["session"]["audio"]["output"]["language"] = std::string(language);
    return message;
}

json::Value openai_audio_append(std::string_view base64_audio) {
    json::Value message;
    message["audio"] = std::string(base64_audio);
    message["type"] = "session.input_audio_buffer.append";
    return message;
}

std::string openai_audio_frame(std::span<const std::uint8_t> pcm) {
    // The same text as openai_audio_append(...).dump(): base64 needs no escaping.
    static constexpr std::string_view kHead = R"({"audio":")";
    static constexpr std::string_view kTail = R"(","type":"session.input_audio_buffer.append"})";
    // For the bytes 1, 2, 3 the message is
    // {"audio":"AQID","type":"session.input_audio_buffer.append"}. A change to the members of
    // openai_audio_append has to be made in both literals too.
    return detail::base64_between(kHead, pcm, kTail);
}

json::Value openai_session_close() {
    json::Value message;
    message["type"] = "session.close";
    return message;
}

std::optional<std::string> openai_handshake_step(std::uint8_t& state, std::string_view text) {
    return detail::session_update_handshake_step(state, text);
}

std::optional<ProviderEvent> parse_openai_event(std::string_view text) {
    const auto message = detail::parse_json_message(text);
    if (!message) return std::nullopt;
    const auto type = detail::json_text_member(message->object, "type");
    if (!type) return std::nullopt;
    if (*type == "error") return ProviderEvent::error(std::string(text));
    if (*type == "session.closed") return ProviderEvent::closed();
    if (*type == "session.output_audio.delta") {
        std::vector<std::uint8_t> pcm;
        // A delta that is absent, not a text or not valid base64 leaves pcm empty, and the audio
        // event is still given, with no bytes.
        if (const auto delta = detail::json_text_member(message->object, "delta")) {
            if (auto decoded = base64_decode(*delta)) pcm = std::move(*decoded);
        }
        return ProviderEvent::audio(AudioChunk::from_bytes(std::move(pcm), 0, 1));
    }
    if (*type == "session.input_transcript.delta") return detail::transcript_delta_event(message->object, false);
    if (*type == "session.output_transcript.delta") return detail::transcript_delta_event(message->object, true);
    // Other types, such as a late "session.updated", give no event and no error.
    return std::nullopt;
}

}  // namespace orvane
