/*
 * Scripts a JSON-over-WebSocket service that plays the server side of a realtime speech session.
 * qwen_script turns the options into a greeting, an upgrade check and a reply function, and both
 * the constructor and set_options hand the result to the FakeJsonService base. A session.update is
 * answered with the client's own session, adjusted by the options; a session.finish is answered
 * with a last event and a close. The static functions return message text and send nothing
 * themselves.
 */
#include "orvane/fakes/fake_qwen.hpp"

#include <atomic>
#include <memory>

#include <nlohmann/json.hpp>

#include "orvane/core/base64.hpp"
#include "typed_message.hpp"

namespace orvane::fakes {

namespace {

// Echoes the client's session object back. Parsing runs with exceptions off, so broken JSON, or a
// message without a session object, yields an empty session rather than a throw.
std::string session_updated(const JsonServiceMessage& message, const FakeQwenOptions& options, unsigned event) {
    auto update = nlohmann::json::parse(message.text, nullptr, false);
    nlohmann::json session = update.is_object() && update.contains("session") && update["session"].is_object()
                                 ? update["session"]
                                 : nlohmann::json::object();
    // Replaces an id the client may have sent, so that it matches the one in session_created().
    session["id"] = "sess_fake";
    // Indexing creates the audio and output objects when the client left them out.
    if (options.confirmed_voice) session["audio"]["output"]["voice"] = *options.confirmed_voice;
    const nlohmann::json::json_pointer detection("/audio/input/turn_detection");
    // The duration is changed only where the client sent a turn_detection object; an absent or
    // null one stays as it was.
    if (options.silence_duration_ms && session.contains(detection) && session[detection].is_object()) {
        session[detection]["silence_duration_ms"] = *options.silence_duration_ms;
    }
    return detail::typed_message("session.updated", {{"event_id", "event_" + std::to_string(event)}, {"session", std::move(session)}});
}

JsonServiceScript qwen_script(FakeQwenOptions options) {
    // Copies of the reply lambda share this one count. Every new script starts again at 0.
    auto counter = std::make_shared<std::atomic<unsigned>>(0);
    JsonServiceScript script;
    if (options.greet) script.greeting.push_back(WsAction::text(FakeQwenService::session_created()));
    if (options.api_key) {
        // The key is copied into the lambda, which outlives this function's options. An empty
        // optional lets the upgrade go on.
        script.check_upgrade = [key = *options.api_key](const RecordedRequest& request) -> std::optional<UpgradeRefusal> {
            if (request.header("Authorization") == "Bearer " + key) return std::nullopt;
            return UpgradeRefusal{401, R"({"code":"InvalidApiKey","message":"Invalid API-key provided.","request_id":"req-1"})"};
        };
    }
    script.reply = [options, counter](const JsonServiceMessage& message) {
        std::vector<WsAction> answer;
        // With confirm_update off, an update matches neither branch and gets an empty answer.
        if (message.kind == "session.update" && options.confirm_update) {
            if (options.update_delay) {
                // The pause must come before the text in the answer to delay it; a delay of zero
                // or less adds no pause.
                if (const auto delay = options.update_delay(message); delay.count() > 0) {
                    answer.push_back(WsAction::pause_for(delay));
                }
            }
            // fetch_add returns the old value, so the first update gives 0 + 1, "event_1";
            // "event_0" belongs to the greeting.
            answer.push_back(WsAction::text(session_updated(message, options, counter->fetch_add(1) + 1)));
        } else if (message.kind == "session.finish" && options.finish_on_finish) {
            // The event goes ahead of the close, since nothing can be sent after a close frame.
            answer.push_back(WsAction::text(FakeQwenService::session_finished()));
            answer.push_back(WsAction::close(1000));
        }
        return answer;
    };
    return script;
}

}  // namespace

FakeQwenService::FakeQwenService(FakeServer& server, FakeQwenOptions options)
    : FakeJsonService(server, std::string(kPath), qwen_script(std::move(options))) {}

// Replaces the whole script, so options not set again are lost and event numbers restart.
void FakeQwenService::set_options(FakeQwenOptions options) { set_script(qwen_script(std::move(options))); }

std::vector<ReceivedAudio> FakeQwenService::appended_audio() const { return audio("input_audio_buffer.append", "/audio"); }

std::string FakeQwenService::session_created() {
    return detail::typed_message("session.created", {{"event_id", "event_0"}, {"session", {{"id", "sess_fake"}, {"object", "realtime.session"}}}});
}

// Carries the fixed id "resp_1", as the other response deltas do; response_done() needs the same
// id to end that response.
std::string FakeQwenService::audio_delta(std::span<const std::uint8_t> pcm) {
    return detail::typed_message("response.audio.delta", {{"delta", base64_encode(pcm)}, {"response_id", "resp_1"}});
}

std::string FakeQwenService::audio_transcript_delta(std::string_view text) {
    return detail::typed_message("response.audio_transcript.delta", {{"delta", text}, {"response_id", "resp_1"}});
}

std::string FakeQwenService::text_delta(std::string_view text) {
    return detail::typed_message("response.text.delta", {{"delta", text}, {"response_id", "resp_1"}});
}

std::string FakeQwenService::input_transcription_delta(std::string_view text) {
    return detail::typed_message("conversation.item.input_audio_transcription.delta", {{"delta", text}, {"item_id", "item_1"}});
}

std::string FakeQwenService::audio_transcript_done(std::string_view text) {
    return detail::typed_message("response.audio_transcript.done", {{"response_id", "resp_1"}, {"transcript", text}});
}

std::string FakeQwenService::input_transcription_completed(std::string_view text) {
    return detail::typed_message("conversation.item.input_audio_transcription.completed", {{"item_id", "item_1"}, {"transcript", text}});
}

std::string FakeQwenService::response_done(std::string_view usage_json, std::string_view id) {
    nlohmann::json response = {{"id", id}, {"status", "completed"}};
    // Nests the usage as a JSON value, not as a quoted string, so usage_json must itself be valid
    // JSON.
    response["usage"] = nlohmann::json::parse(usage_json, nullptr, false);
    return detail::typed_message("response.done", {{"response", std::move(response)}});
}

std::string FakeQwenService::speech_started() { return detail::typed_message("input_audio_buffer.speech_started", {{"audio_start_ms", 120}}); }

std::string FakeQwenService::speech_stopped() { return detail::typed_message("input_audio_buffer.speech_stopped", {{"audio_end_ms", 980}}); }

std::string FakeQwenService::error(std::string_view message) {
    return detail::typed_message("error", {{"error", {{"code", "InvalidParameter"}, {"message", message}, {"type", "invalid_request_error"}}}});
}

std::string FakeQwenService::session_finished() { return detail::typed_message("session.finished", {{"event_id", "event_last"}}); }

}  // namespace orvane::fakes
