// Qwen LiveTranslate on DashScope: the endpoint choice, the voice modes, the checks a start
// makes, the messages the session sends, the reading of the service's messages and usage, and
// the first-voice latency probe. The session itself comes from
// open_provider_session(ProviderKind::QwenLiveTranslate, ...).
//
// Every message is a JSON object written compactly with its keys in ascending byte order.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvane/core/json_reader.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "orvane/providers/qwen_workspace.hpp"
#include "orvane/providers/session.hpp"
#include "orvane/providers/voice_records.hpp"

namespace orvane {

// The built-in hosts. The development build reaches a fake through ORVANE_TEST_RESOLVE.
inline constexpr std::string_view kQwenIntlHost = "dashscope-intl.aliyuncs.com";
inline constexpr std::string_view kQwenBeijingHost = "dashscope.aliyuncs.com";
// A workspace's host is "<workspace id>." followed by its region's workspace domain
// (kQwenBeijingWorkspaceDomain for Beijing).
inline constexpr std::string_view kQwenIntlWorkspaceDomain = "ap-southeast-1.maas.aliyuncs.com";

inline constexpr std::string_view kQwenModel = "qwen3.8-livetranslate-flash-realtime";

// The voice used when the options name none.
inline constexpr std::string_view kQwenDefaultPresetVoice = "Tina";

// The codes the service translates into, and the 60 it hears (those 29 first). Codes are
// passed to the service as they are; membership is exact.
inline constexpr std::array<std::string_view, 29> kQwenTargetLanguages = {
    "zh", "en", "ar", "de", "fr", "es", "pt", "id", "it", "ko", "ru", "th", "vi", "ja", "tr",
    "hi", "ms", "nl", "ur", "nb", "sv", "da", "he", "fi", "pl", "is", "cs", "fil", "fa"};
inline constexpr std::array<std::string_view, 60> kQwenInputLanguages = {
    "zh", "en", "ar", "de", "fr", "es", "pt", "id", "it", "ko", "ru", "th", "vi", "ja", "tr",
    "hi", "ms", "nl", "ur", "nb", "sv", "da", "he", "fi", "pl", "is", "cs", "fil", "fa", "yue",
    "el", "af", "ast", "be", "bg", "bn", "bs", "ca", "ceb", "et", "gl", "gu", "hr", "hu", "jv",
    "kk", "kn", "ky", "lv", "mk", "ml", "mr", "pa", "ro", "sk", "sl", "sw", "tg", "az", "uk"};

bool is_qwen_target_language(std::string_view code);
bool is_qwen_input_language(std::string_view code);

// What a Qwen session reads of the keys and the session options.
struct QwenSettings {
    std::string voice{kQwenDefaultPresetVoice};
    // Normalised by parse_qwen_workspace_id when that accepts it, else kept as given (so the
    // start can refuse it); empty counts as none.
    std::optional<std::string> workspace_id;
    std::optional<QwenRegion> region;
    std::optional<QwenClonedVoice> cloned_voice;
    // The service clones the speaker's voice while translating.
    bool realtime_clone = false;

    static QwenSettings from(const ProviderKeys& keys, const SessionOptions& options);

    friend bool operator==(const QwenSettings&, const QwenSettings&) = default;
};

// The address of a session without relay: `endpoint_override` unchanged when present; else
// the region's endpoint, or its workspace endpoint when a workspace is set, each ending in
// "/api-ws/v1/realtime?model=qwen3.8-livetranslate-flash-realtime". Errors (protocol_error):
// "invalid qwen workspace id", "qwen region is not selected".
Result<std::string, EngineError> qwen_url(const QwenSettings& settings, const std::optional<std::string>& endpoint_override);

// The voice the session sends: "default" for the realtime clone, the clone's voice id for a
// pre-created clone (checked against the session's region and workspace), else the chosen
// preset voice. `relay`: the session runs through the Orvane service, which takes no personal
// clone. Errors (protocol_error): "personal cloned voice cannot be used with the Orvane managed
// service", "qwen realtime and pre-created voice modes cannot be combined", "qwen region is not
// selected", the clone check's text, "unsupported qwen voice".
Result<std::string, EngineError> resolve_qwen_voice(const QwenSettings& settings, bool relay);

// The "session.update" for a voice (with server-side turn detection for a preset voice):
// {"session":{"audio":{"input":{"turn_detection":{"type":"server_vad"}},"output":{"voice":V}},
//  "output_modalities":["text","audio"],"translation":{"language":L}},"type":"session.update"}
json::Value qwen_session_update(std::string_view target_language, std::string_view voice);
// The same for the realtime clone: voice "default", "enable_voice_clone":true and
// "voice_clone_options":{"frequency":"always"}.
json::Value qwen_session_update_default(std::string_view target_language);

// {"audio":BASE64,"type":"input_audio_buffer.append"}
json::Value qwen_audio_append(std::string_view base64_audio);
// qwen_audio_append of the frame's bytes (16 kHz mono 16-bit PCM) in standard base64,
// serialised: the text of one audio message, built without a JSON value in between.
std::string qwen_audio_frame(std::span<const std::uint8_t> pcm);
// {"type":"session.finish"}
json::Value qwen_session_finish();

// One handshake frame after the one that answered "session.created" (state 0: waiting for
// "session.created", 1: update sent, 2: confirmed). Moves 0 to 1 on "session.created" and 1 to
// 2 on "session.updated"; returns the frame's whole text for a message of type "error" in any
// state; ignores everything else.
std::optional<std::string> qwen_handshake_step(std::uint8_t& state, std::string_view text);

// The fields of the "ORVANE_QWEN_CONFIG" line for the "session.updated" text:
// "session=N turn_detection=server_vad|speaker_detection|unspecified
//  silence_duration_ms=Some(N)|None builtin_voice=true|false"; none when the text is no JSON.
std::optional<std::string> qwen_config_fields(std::uint64_t session_id, std::string_view updated_text,
                                              bool builtin_voice);

// The event one service message gives, if any:
//   "error"                                             -> Error with the whole text
//   "response.done"                                     -> Usage (parse_qwen_usage), else
//                                                          UsageUnavailable("usage_unavailable")
//   "session.finished"                                  -> Closed
//   "response.audio.delta"                              -> Audio of the base64 `delta` (no
//                                                          bytes when missing or bad)
//   "response.audio_transcript.delta", "response.text.delta"
//                                                       -> Transcript(delta, translation, increment)
//   "conversation.item.input_audio_transcription.delta" -> Transcript(delta, source, increment)
//   "response.audio_transcript.done"                    -> Transcript(transcript, translation, final)
//   "conversation.item.input_audio_transcription.completed"
//                                                       -> Transcript(transcript, source, final)
// A delta needs a non-empty text; a final without a text `transcript` is an empty caption.
// Anything else, and any text that is not a JSON object with a text `type`, gives nothing.
// Pure; any input is safe.
std::optional<ProviderEvent> parse_qwen_event(std::string_view text);

// The usage of a "response.done" message: response.usage's counters (each present one a
// finite, non-negative number; the two details members objects), of which TokenUsage::total
// must find a total, and a non-empty response.id; always cumulative (running totals for the
// session). None for anything else.
std::optional<UsageReport> parse_qwen_usage(std::string_view text);

// The diagnostics of one Qwen start: when its first loud input arrived, and the first
// service reactions after it. Every line is produced at most once per probe, also when the
// send path and the reader race. Thread-safe.
class QwenLatencyProbe {
public:
    using Clock = std::chrono::steady_clock;

    QwenLatencyProbe(std::uint64_t session_id, Clock::time_point ready_at) noexcept
        : session_id_(session_id), ready_at_(ready_at) {}

    std::uint64_t session_id() const noexcept { return session_id_; }

    // Send path. For the first chunk of at least 2 bytes whose mean square (16-bit LE samples,
    // an odd last byte ignored) is at least 107374 (about 1 % of full scale RMS): records the
    // time and gives the fields "session=N first_input_voice_ms=M". Once voice was found, costs
    // one atomic load.
    std::optional<std::string> note_input(std::span<const std::uint8_t> pcm, Clock::time_point now);

    // Reader side, after voice was found: the first "input_audio_buffer.speech_started" and
    // "…speech_stopped" messages that give no event ("session=N event=TYPE since_ready_ms=M"),
    // and the first Audio event with bytes ("session=N input_to_first_audio_delta_ms=M
    // speech_stopped_before_audio=true|false").
    std::optional<std::string> note_event(std::string_view text, const std::optional<ProviderEvent>& event,
                                          Clock::time_point now);

private:
    std::uint64_t since_ready_ms(Clock::time_point now) const noexcept;

    const std::uint64_t session_id_;
    const Clock::time_point ready_at_;
    // 0 until voice was found, then 1 + its milliseconds since ready (0 ms stays distinct).
    std::atomic<std::uint64_t> first_input_voice_{0};
    std::atomic<bool> first_audio_logged_{false};
    std::atomic<bool> speech_started_logged_{false};
    std::atomic<bool> speech_stopped_seen_{false};
};

// The next id of a Qwen session whose connection succeeded: 1, 2, ... for the whole process.
std::uint64_t next_qwen_session_id() noexcept;

}  // namespace orvane
