/*
 * Builds the texts a Gemini Live session sends and reads the ones it gets back, holding no state
 * between calls. A start checks the target language, connects to the endpoint with the encoded
 * key, sends the setup and reads replies until one completes or refuses it. Only then do audio
 * frames go out through gemini_realtime_input and incoming messages through parse_gemini_event.
 */
#include "orvane/providers/gemini_session.hpp"

#include <algorithm>

#include "json_service_support.hpp"
#include "orvane/core/base64.hpp"
#include "session_tasks.hpp"

namespace orvane {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void append_percent_encoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        // Through unsigned char, a byte above 0x7F gives table indexes from 0 to 15; a negative
        // char would index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High half first: '+' is 0x2B, so 2 and 11 give "%2B". Left bare, '&' or '+' would
            // change how the query is read.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
}

// None when the path is missing or its value is not a string. Callers copy the text into their
// event, as the parsed document ends with their call.
std::optional<std::string_view> text_at(json::Node root, std::initializer_list<std::string_view> tokens) {
    const auto node = detail::json_pointer(root, tokens);
    if (!node || !node->value().is_string()) return std::nullopt;
    auto text = node->text_view();
    if (!text) return std::nullopt;
    return *text;
}

}  // namespace

bool is_gemini_target_language(std::string_view code) {
    // Refused even if the table lists it.
    if (code == "cmn-CN") return false;
    return std::find(kGeminiTargetLanguages.begin(), kGeminiTargetLanguages.end(), code) != kGeminiTargetLanguages.end();
}

std::string gemini_query_key(std::string_view api_key) {
    std::string out;
    append_percent_encoded(out, api_key);
    return out;
}

std::string gemini_endpoint(std::string_view api_key) {
    std::string url = "wss://";
    url.append(kGeminiApiHost);
    url.append(kGeminiEndpointPath);
    url.append("?key=");
    append_percent_encoded(url, api_key);
    return url;
}

json::Value gemini_setup(std::string_view target_language) {
    json::Value setup;
    setup["generationConfig"]["responseModalities"] = json::Value::array({"AUDIO"});
    // The empty object is enough to ask for source transcripts, as outputAudioTranscription is for
    // translated ones.
    setup["inputAudioTranscription"] = json::Value::object();
    setup["model"] = "models/" + std::string(kGeminiModel);
    setup["outputAudioTranscription"] = json::Value::object();
    setup["translationConfig"]["echoTargetLanguage"] = false;
    setup["translationConfig"]["targetLanguageCode"] = std::string(target_language);
    json::Value message;
    message["setup"] = std::move(setup);
    return message;
}

std::string gemini_realtime_input(std::span<const std::uint8_t> pcm) {
    // The same text as the JSON value's dump(): base64 needs no escaping.
    static constexpr std::string_view kHead = R"({"realtimeInput":{"audio":{"data":")";
    static constexpr std::string_view kTail = R"(","mimeType":"audio/pcm;rate=16000"}}})";
    return detail::base64_between(kHead, pcm, kTail);
}

GeminiSetupReply read_gemini_setup_reply(std::string_view text) {
    const auto message = detail::parse_json_message(text);
    // Present even if repeated: the answer counts whatever its value.
    if (message && message->object.value().contains("setupComplete")) return GeminiSetupReply::Complete;
    // Before its answer the service sends nothing but a refusal, and a refusal need not be
    // JSON ("internal error" from a proxy in front of it): a text holding the word anywhere
    // refuses the setup, with its whole text, rather than leaving the start waiting until the
    // service closes the socket.
    if (text.find("error") != std::string_view::npos) return GeminiSetupReply::Refused;
    // The start reads on after this.
    return GeminiSetupReply::Ignored;
}

// Gives at most one event per message; the first match in the order below wins.
std::optional<ProviderEvent> parse_gemini_event(std::string_view text) {
    // Searched in the raw text, so it counts even in damaged JSON. Quoted inside a transcript it
    // is escaped as \"goAway\" and does not match.
    if (text.find("\"goAway\"") != std::string_view::npos) return ProviderEvent::usage_unavailable("goAway");
    const auto document = detail::json_parse_value(text);
    if (!document) return std::nullopt;
    const json::Node root = document->root();
    // An empty transcript falls through, so the message can still yield its translation or audio.
    if (const auto source = text_at(root, {"serverContent", "inputTranscription", "text"}); source && !source->empty()) {
        return ProviderEvent::transcript(std::string(*source), false, TranscriptPhase::Final);
    }
    if (const auto translation = text_at(root, {"serverContent", "outputTranscription", "text"});
        translation && !translation->empty()) {
        return ProviderEvent::transcript(std::string(*translation), true, TranscriptPhase::Final);
    }
    // Only the first part is looked at; data that is not valid base64 gives no event.
    if (const auto data = text_at(root, {"serverContent", "modelTurn", "parts", "0", "inlineData", "data"})) {
        if (auto pcm = base64_decode(*data)) return ProviderEvent::audio(AudioChunk::from_bytes(std::move(*pcm), 0, 1));
    }
    return std::nullopt;
}

}  // namespace orvane
