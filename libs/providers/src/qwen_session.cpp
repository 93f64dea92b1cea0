/*
 * Holds the Qwen side of a live translation session: it chooses the address and voice, builds the
 * JSON messages to send, and turns received text into provider events. qwen_url and
 * resolve_qwen_voice check the settings made by QwenSettings::from and return an error where these
 * do not fit together. The result of parse_qwen_event, empty or not, can be handed to
 * QwenLatencyProbe::note_event. The probe shares the time of the first voice between input and
 * events through atomics, and reports no event until note_input has found voice.
 */
#include "orvane/providers/qwen_session.hpp"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "json_service_support.hpp"
#include "orvane/core/base64.hpp"
#include "orvane/providers/voice_validation.hpp"
#include "session_tasks.hpp"

namespace orvane {

namespace {

constexpr std::string_view kQwenEndpointPath = "/api-ws/v1/realtime?model=qwen3.8-livetranslate-flash-realtime";
// The mean square of a loud chunk: about 1 % of full scale RMS.
constexpr std::uint64_t kVoiceMeanSquare = 107374;

// An empty id counts as no workspace, so qwen_url uses the region's plain host instead of failing
// the label check.
bool has_workspace(const std::optional<std::string>& workspace_id) { return workspace_id && !workspace_id->empty(); }

std::string endpoint_on(std::string_view host) { return fmt::format("wss://{}{}", host, kQwenEndpointPath); }

// A message without transcript text still gives a final event, with empty text.
ProviderEvent transcript_final(const json::Object& message, bool translation) {
    const auto transcript = detail::json_text_member(message, "transcript");
    return ProviderEvent::transcript(std::string(transcript.value_or("")), translation, TranscriptPhase::Final);
}

// A usage counter: absent is fine (none); present must be a finite, non-negative number.
Result<std::optional<double>, std::monostate> usage_counter(const json::Object& object, std::string_view key) {
    auto member = object.find(key);
    if (!member) return fail(std::monostate{});
    // The outer result fails when the lookup itself fails; the inner optional is empty when the
    // key is absent, which is not a failure.
    if (!*member) return std::optional<double>{};
    if (!(*member)->value().is_number()) return fail(std::monostate{});
    // The test below is written as !(x >= 0) so that a NaN is refused too; x < 0 would let it
    // through.
    auto number = (*member)->number();
    // -0 compares equal to 0 and passes.
    if (!number || !(*number >= 0.0) || *number == std::numeric_limits<double>::infinity()) return fail(std::monostate{});
    return std::optional<double>(*number);
}

// `qwen_usage_detail`: the details object `details_key` of `usage` (absent: no counters; present:
// an object), and in it the counter `counter_key`.
Result<std::optional<double>, std::monostate> qwen_usage_detail(const json::Object& usage, std::string_view details_key,
                                                                std::string_view counter_key) {
    auto member = usage.find(details_key);
    if (!member) return fail(std::monostate{});
    if (!*member) return std::optional<double>{};
    if (!(*member)->value().is_object()) return fail(std::monostate{});
    auto details = (*member)->object();
    if (!details) return fail(std::monostate{});
    return usage_counter(*details, counter_key);
}

// The usage report of a "response.done" message already parsed: `root` is the message.
std::optional<UsageReport> read_qwen_usage(json::Node root) {
    const auto usage_node = detail::json_pointer(root, {"response", "usage"});
    if (!usage_node) return std::nullopt;
    if (!usage_node->value().is_object()) return std::nullopt;
    const auto usage = usage_node->object();
    if (!usage) return std::nullopt;

    TokenUsage counters;
    struct Counter {
        std::optional<double> TokenUsage::*field;
        std::string_view details;  // empty: a member of `usage` itself
        std::string_view key;
    };
    static constexpr Counter kCounters[] = {
        {&TokenUsage::total_tokens, "", "total_tokens"},
        {&TokenUsage::input_tokens, "", "input_tokens"},
        {&TokenUsage::output_tokens, "", "output_tokens"},
        {&TokenUsage::input_audio_tokens, "input_tokens_details", "audio_tokens"},
        {&TokenUsage::input_text_tokens, "input_tokens_details", "text_tokens"},
        {&TokenUsage::input_image_tokens, "input_tokens_details", "image_tokens"},
        {&TokenUsage::output_audio_tokens, "output_tokens_details", "audio_tokens"},
        {&TokenUsage::output_text_tokens, "output_tokens_details", "text_tokens"},
    };
    // One malformed counter gives up the whole report, so a caller never gets a half-filled one.
    // For a usage of {"total_tokens":30,"input_tokens":-1} the first row stores 30 and the second
    // returns nothing.
    for (const Counter& counter : kCounters) {
        auto value = counter.details.empty() ? usage_counter(*usage, counter.key)
                                             : qwen_usage_detail(*usage, counter.details, counter.key);
        if (!value) return std::nullopt;
        counters.*counter.field = *value;
    }
    // Checked like the others, though not kept.
    if (!qwen_usage_detail(*usage, "output_tokens_details", "image_tokens")) return std::nullopt;
    if (!counters.total()) return std::nullopt;

    const auto id = detail::json_pointer(root, {"response", "id"});
    if (!id) return std::nullopt;
    auto response_id = id->text();
    // The id ties the report to its response, so a missing or empty id counts as no usage at all.
    if (!response_id || response_id->empty()) return std::nullopt;
    return UsageReport{counters, std::move(*response_id), true};
}

}  // namespace

bool is_qwen_target_language(std::string_view code) {
    return std::find(kQwenTargetLanguages.begin(), kQwenTargetLanguages.end(), code) != kQwenTargetLanguages.end();
}

bool is_qwen_input_language(std::string_view code) {
    return std::find(kQwenInputLanguages.begin(), kQwenInputLanguages.end(), code) != kQwenInputLanguages.end();
}

QwenSettings QwenSettings::from(const ProviderKeys& keys, const SessionOptions& options) {
    QwenSettings settings;
    if (options.qwen_voice) settings.voice = *options.qwen_voice;
    // Text that parses is stored as the bare label. Other text is kept as typed, so that qwen_url
    // can refuse it instead of connecting without the workspace.
    if (keys.qwen_workspace_id) {
        settings.workspace_id = parse_qwen_workspace_id(*keys.qwen_workspace_id).value_or(*keys.qwen_workspace_id);
    }
    settings.region = options.qwen_region;
    settings.cloned_voice = options.qwen_cloned_voice;
    settings.realtime_clone = options.qwen_realtime_clone;
    return settings;
}

// An override is returned as it is, before workspace or region are looked at; after that, a bad
// workspace id is reported before a missing region. With the Beijing region and workspace "abc"
// the host is "abc." followed by kQwenBeijingWorkspaceDomain.
Result<std::string, EngineError> qwen_url(const QwenSettings& settings, const std::optional<std::string>& endpoint_override) {
    if (endpoint_override) return *endpoint_override;
    const bool workspace = has_workspace(settings.workspace_id);
    // The id goes into the host name unescaped, so it has to be a single label; a dot or slash
    // would change the host.
    if (workspace && !qwen_workspace_label_ok(*settings.workspace_id)) {
        return fail(protocol_error("invalid qwen workspace id"));
    }
    if (!settings.region) return fail(protocol_error("qwen region is not selected"));
    switch (*settings.region) {
        case QwenRegion::Beijing:
            if (workspace) return endpoint_on(fmt::format("{}.{}", *settings.workspace_id, kQwenBeijingWorkspaceDomain));
            return endpoint_on(kQwenBeijingHost);
        case QwenRegion::Intl:
            if (workspace) return endpoint_on(fmt::format("{}.{}", *settings.workspace_id, kQwenIntlWorkspaceDomain));
            return endpoint_on(kQwenIntlHost);
    }
    return fail(protocol_error("qwen region is not selected"));
}

// Gives the voice name for the session update. Through the relay a cloned voice is refused and the
// region is not needed. On a direct connection the two clone modes exclude each other, and a
// pre-created voice must fit the region and workspace in use. The preset name is checked only when
// neither clone mode applies, so an unsupported preset left in the settings does not block a
// clone.
Result<std::string, EngineError> resolve_qwen_voice(const QwenSettings& settings, bool relay) {
    const auto preset = [&]() -> Result<std::string, EngineError> {
        if (!is_qwen_preset_voice(settings.voice)) return fail(protocol_error("unsupported qwen voice"));
        return settings.voice;
    };
    if (relay) {
        if (settings.cloned_voice) {
            return fail(protocol_error("personal cloned voice cannot be used with the Orvane managed service"));
        }
        if (settings.realtime_clone) return std::string("default");
        return preset();
    }
    if (settings.realtime_clone) {
        if (settings.cloned_voice) {
            return fail(protocol_error("qwen realtime and pre-created voice modes cannot be combined"));
        }
        return std::string("default");
    }
    if (!settings.cloned_voice) return preset();
    if (!settings.region) return fail(protocol_error("qwen region is not selected"));
    const QwenVoiceScope scope{*settings.region, settings.workspace_id.value_or("")};
    if (auto valid = settings.cloned_voice->validate_for_scope(scope); !valid) {
        return fail(protocol_error(valid.error().display()));
    }
    return settings.cloned_voice->voice_id;
}

json::Value qwen_session_update(std::string_view target_language, std::string_view voice) {
    json::Value message;
    message["type"] = "session.update";
    json::Value& session = message["session"];
    session["output_modalities"] = json::Value::array({"text", "audio"});
    session["audio"]["output"]["voice"] = std::string(voice);
    // For a voice that is not a preset, the message says nothing about turn detection.
    if (is_qwen_preset_voice(voice)) session["audio"]["input"]["turn_detection"]["type"] = "server_vad";
    session["translation"]["language"] = std::string(target_language);
    return message;
}

// Starts from the ordinary update with the name resolve_qwen_voice returns for realtime cloning,
// then adds the cloning options to the same session object.
json::Value qwen_session_update_default(std::string_view target_language) {
    json::Value message = qwen_session_update(target_language, "default");
    json::Value& session = message["session"];
    session["enable_voice_clone"] = true;
    session["voice_clone_options"]["frequency"] = "always";
    return message;
}

json::Value qwen_audio_append(std::string_view base64_audio) {
    json::Value message;
    message["audio"] = std::string(base64_audio);
    message["type"] = "input_audio_buffer.append";
    return message;
}

// Writes the frame around the encoded audio without building a JSON value. The bytes 01 02 03 give
// {"audio":"AQID","type":"input_audio_buffer.append"}; head and tail must stay in step with
// qwen_audio_append.
std::string qwen_audio_frame(std::span<const std::uint8_t> pcm) {
    // The same text as qwen_audio_append(...).dump(): base64 needs no escaping.
    static constexpr std::string_view kHead = R"({"audio":")";
    static constexpr std::string_view kTail = R"(","type":"input_audio_buffer.append"})";
    return detail::base64_between(kHead, pcm, kTail);
}

json::Value qwen_session_finish() {
    json::Value message;
    message["type"] = "session.finish";
    return message;
}

std::optional<std::string> qwen_handshake_step(std::uint8_t& state, std::string_view text) {
    return detail::session_update_handshake_step(state, text);
}

// Describes the settings the service answered with, as one line of fields. A detection type other
// than the two known ones stays "unspecified", and a duration that is absent or not an unsigned
// integer prints None. For example: "session=3 turn_detection=server_vad
// silence_duration_ms=Some(500) builtin_voice=true".
std::optional<std::string> qwen_config_fields(std::uint64_t session_id, std::string_view updated_text,
                                              bool builtin_voice) {
    const auto document = detail::json_parse_value(updated_text);
    if (!document) return std::nullopt;
    std::string_view turn_detection = "unspecified";
    std::string silence = "None";
    if (const auto detection = detail::json_pointer(document->root(), {"session", "audio", "input", "turn_detection"})) {
        if (const auto object = detection->object()) {
            const auto type = detail::json_text_member(*object, "type");
            if (type == "server_vad" || type == "speaker_detection") turn_detection = *type;
            if (const auto duration = detail::json_member(*object, "silence_duration_ms")) {
                if (const auto ms = duration->u64()) silence = fmt::format("Some({})", *ms);
            }
        }
    }
    return fmt::format("session={} turn_detection={} silence_duration_ms={} builtin_voice={}", session_id,
                       turn_detection, silence, builtin_voice);
}

// Types not listed here give nothing, as does text without a type. An error passes on the whole
// message text, so no detail from the service is lost.
std::optional<ProviderEvent> parse_qwen_event(std::string_view text) {
    const auto message = detail::parse_json_message(text);
    if (!message) return std::nullopt;
    const auto type = detail::json_text_member(message->object, "type");
    if (!type) return std::nullopt;
    if (*type == "error") return ProviderEvent::error(std::string(text));
    if (*type == "response.done") {
        // The message read once: its usage comes from the same document.
        if (auto report = read_qwen_usage(message->document.root())) return ProviderEvent::usage(std::move(*report));
        // A finished response yields an event either way: without a valid report, the caller is
        // told that usage is unavailable.
        return ProviderEvent::usage_unavailable("usage_unavailable");
    }
    if (*type == "session.finished") return ProviderEvent::closed();
    if (*type == "response.audio.delta") {
        // Missing or undecodable audio leaves this empty, and an empty chunk is still returned.
        // The latency probe skips empty chunks, so they do not count as first audio.
        std::vector<std::uint8_t> pcm;
        if (const auto delta = detail::json_text_member(message->object, "delta")) {
            if (auto decoded = base64_decode(*delta)) pcm = std::move(*decoded);
        }
        return ProviderEvent::audio(AudioChunk::from_bytes(std::move(pcm), 0, 1));
    }
    if (*type == "response.audio_transcript.delta" || *type == "response.text.delta") {
        return detail::transcript_delta_event(message->object, true);
    }
    if (*type == "conversation.item.input_audio_transcription.delta") return detail::transcript_delta_event(message->object, false);
    if (*type == "response.audio_transcript.done") return transcript_final(message->object, true);
    if (*type == "conversation.item.input_audio_transcription.completed") return transcript_final(message->object, false);
    return std::nullopt;
}

// Reads the same fields as the "response.done" case of parse_qwen_event, but does not check the
// message type.
std::optional<UsageReport> parse_qwen_usage(std::string_view text) {
    const auto document = detail::json_parse_value(text);
    if (!document) return std::nullopt;
    return read_qwen_usage(document->root());
}

std::uint64_t QwenLatencyProbe::since_ready_ms(Clock::time_point now) const noexcept {
    // Without this, a time before ready_at_ would give a negative count, which turns into a huge
    // unsigned number.
    if (now <= ready_at_) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - ready_at_).count());
}

std::optional<std::string> QwenLatencyProbe::note_input(std::span<const std::uint8_t> pcm, Clock::time_point now) {
    // Once voice has been found, later chunks stop here and are not summed. Fewer than two bytes
    // hold no sample.
    if (pcm.size() < 2 || first_input_voice_.load(std::memory_order_acquire) != 0) return std::nullopt;
    const std::size_t samples = pcm.size() / 2;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        // Joins two bytes, the low one first, and reads them as signed: 00 80 becomes 0x8000,
        // which is -32768.
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8));
        sum += static_cast<std::uint64_t>(static_cast<std::int64_t>(sample) * sample);
    }
    // Tests the mean without a division. For 100 samples the limit is 10737400: a constant level
    // of 400 sums to 16000000 and passes, while 300 sums to 9000000 and does not.
    if (sum < static_cast<std::uint64_t>(samples) * kVoiceMeanSquare) return std::nullopt;
    const std::uint64_t ms = since_ready_ms(now);
    std::uint64_t expected = 0;
    // The time is stored plus one because 0 means no voice yet, so voice at 0 ms is stored as 1.
    // The exchange succeeds for one caller only, so two chunks racing here give one line.
    if (!first_input_voice_.compare_exchange_strong(expected, ms + 1, std::memory_order_acq_rel)) return std::nullopt;
    return fmt::format("session={} first_input_voice_ms={}", session_id_, ms);
}

std::optional<std::string> QwenLatencyProbe::note_event(std::string_view text, const std::optional<ProviderEvent>& event,
                                                        Clock::time_point now) {
    const std::uint64_t voice = first_input_voice_.load(std::memory_order_acquire);
    // Events before the first voice leave the flags unset, so a speech_stopped from that time is
    // not counted later.
    if (voice == 0) return std::nullopt;
    if (!event) {
        // Only these two messages matter here; most frames are skipped without parsing.
        if (text.find("input_audio_buffer.speech_") == std::string_view::npos) return std::nullopt;
        const auto type = detail::json_type_field(text);
        std::atomic<bool>* flag = nullptr;
        if (type == "input_audio_buffer.speech_started") flag = &speech_started_logged_;
        else if (type == "input_audio_buffer.speech_stopped") flag = &speech_stopped_seen_;
        // The exchange returns the old value, so each of the two messages is reported once. The
        // flag stays null when the searched text appears in a message of another type.
        if (!flag || flag->exchange(true, std::memory_order_acq_rel)) return std::nullopt;
        return fmt::format("session={} event={} since_ready_ms={}", session_id_, *type, since_ready_ms(now));
    }
    const auto* audio = event->get_if<ProviderEvent::Audio>();
    if (!audio || audio->chunk.size_bytes() == 0) return std::nullopt;
    if (first_audio_logged_.exchange(true, std::memory_order_acq_rel)) return std::nullopt;
    const std::uint64_t since = since_ready_ms(now);
    // Undoes the plus one. With 251 stored and audio at 900 ms, voice came at 250 ms and the delay
    // is 650; audio timed before the voice gives 0.
    const std::uint64_t voice_ms = voice - 1;
    return fmt::format("session={} input_to_first_audio_delta_ms={} speech_stopped_before_audio={}", session_id_,
                       since > voice_ms ? since - voice_ms : 0, speech_stopped_seen_.load(std::memory_order_acquire));
}

std::uint64_t next_qwen_session_id() noexcept {
    static std::atomic<std::uint64_t> counter{1};
    // Relaxed order is enough, since callers need only distinct numbers and no other data is
    // published through the counter.
    return counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace orvane
