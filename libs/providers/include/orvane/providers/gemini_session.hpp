// Gemini Live (BidiGenerateContent) as a translation service: the address with its key, the
// target check, the setup and audio messages, the reading of the setup's answer and of the
// service's messages. The session itself comes from
// open_provider_session(ProviderKind::GeminiLiveTranslate, ...).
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
inline constexpr std::string_view kGeminiApiHost = "generativelanguage.googleapis.com";
inline constexpr std::string_view kGeminiEndpointPath =
    "/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent";
inline constexpr std::string_view kGeminiModel = "gemini-3.5-live-translate-preview";

// The targets the service translates into (searched in this order). Chinese and Portuguese
// exist only with their script or region; the callers turn "zh" and "pt" into "zh-Hans" and
// "pt-BR" first (normalize_language_code).
inline constexpr std::array<std::string_view, 79> kGeminiTargetLanguages = {
    "en", "zh-Hans", "zh-Hant", "af", "ak", "sq", "am", "ar", "hy", "az", "eu", "be", "bn", "bg", "my", "ca",
    "hr", "cs", "da", "nl", "et", "fil", "fi", "fr", "gl", "ka", "de", "el", "gu", "ha", "he", "hi",
    "hu", "is", "id", "it", "ja", "jv", "kn", "kk", "km", "rw", "ko", "lo", "lv", "lt", "mk", "ms",
    "ml", "mr", "mn", "ne", "no", "nb", "fa", "pl", "pt-BR", "pt-PT", "pa", "ro", "ru", "sr", "sd", "si",
    "sk", "sl", "es", "su", "sw", "sv", "ta", "te", "th", "tr", "uk", "ur", "uz", "vi", "zu"};

// Exact, case-sensitive membership; "cmn-CN" is refused outright.
bool is_gemini_target_language(std::string_view code);

// The key as the URL's query carries it: every byte outside A-Z a-z 0-9 - . _ ~ percent-encoded
// (upper-case hex), so no key can change the URL.
std::string gemini_query_key(std::string_view api_key);

// "wss://generativelanguage.googleapis.com/ws/...BidiGenerateContent?key=" + gemini_query_key.
std::string gemini_endpoint(std::string_view api_key);

// {"setup":{"generationConfig":{"responseModalities":["AUDIO"]},"inputAudioTranscription":{},
//  "model":"models/gemini-3.5-live-translate-preview","outputAudioTranscription":{},
//  "translationConfig":{"echoTargetLanguage":false,"targetLanguageCode":TARGET}}}
json::Value gemini_setup(std::string_view target_language);

// {"realtimeInput":{"audio":{"data":BASE64,"mimeType":"audio/pcm;rate=16000"}}} for the frame's
// bytes (16 kHz mono 16-bit PCM), serialised: the text of one audio message.
std::string gemini_realtime_input(std::span<const std::uint8_t> pcm);

// What one frame's text means while the start waits for the setup's answer (the wait has no
// timer of its own: the service answers, refuses or closes the socket).
enum class GeminiSetupReply : std::uint8_t {
    Ignored,   // anything else: the wait goes on
    Complete,  // a JSON object with a member "setupComplete" (whatever its value)
    Refused,   // otherwise a text holding "error" anywhere (case-sensitive; keys, values or plain text)
};
GeminiSetupReply read_gemini_setup_reply(std::string_view text);

// The event one service message gives, if any, by the first rule that applies:
//   the text contains "goAway" in double quotes -> UsageUnavailable("goAway");
//   /serverContent/inputTranscription/text, a non-empty text -> Transcript(source, final);
//   /serverContent/outputTranscription/text, a non-empty text -> Transcript(translation, final);
//   /serverContent/modelTurn/parts/0/inlineData/data, a text that decodes as base64 -> Audio.
// Nothing else (no Error, no Closed: the end of a session comes with its socket). Pure; any
// input is safe.
std::optional<ProviderEvent> parse_gemini_event(std::string_view text);

}  // namespace orvane
