#include "orvane/fakes/fake_openai.hpp"

#include <atomic>
#include <memory>

#include <nlohmann/json.hpp>

#include "orvane/core/base64.hpp"
#include "typed_message.hpp"

namespace orvane::fakes {

namespace {

// Event ids as the service numbers them, shared by all connections of one fake.
std::string with_event_id(nlohmann::json message, std::atomic<unsigned>& counter) {
    message["event_id"] = "event_" + std::to_string(counter.fetch_add(1) + 1);
    return message.dump();
}

JsonServiceScript openai_script(FakeOpenAiOptions options) {
    auto counter = std::make_shared<std::atomic<unsigned>>(0);
    JsonServiceScript script;
    if (options.greet) script.greeting.push_back(WsAction::text(FakeOpenAiService::session_created()));
    if (options.api_key) {
        script.check_upgrade = [key = *options.api_key](const RecordedRequest& request) -> std::optional<UpgradeRefusal> {
            if (request.header("Authorization") == "Bearer " + key) return std::nullopt;
            return UpgradeRefusal{401, R"({"error":{"code":"invalid_api_key","message":"Incorrect API key provided.","type":"invalid_request_error"}})"};
        };
    }
    script.reply = [options, counter](const JsonServiceMessage& message) {
        std::vector<WsAction> answer;
        if (message.kind == "session.update" && options.confirm_update) {
            auto update = nlohmann::json::parse(message.text, nullptr, false);
            nlohmann::json updated;
            updated["type"] = "session.updated";
            updated["session"] = update.is_object() && update.contains("session") ? update["session"] : nlohmann::json::object();
            answer.push_back(WsAction::text(with_event_id(std::move(updated), *counter)));
        } else if (message.kind == "session.close" && options.finish_on_close) {
            answer.push_back(WsAction::text(FakeOpenAiService::session_closed()));
            answer.push_back(WsAction::close(1000));
        }
        return answer;
    };
    return script;
}

}  // namespace

FakeOpenAiService::FakeOpenAiService(FakeServer& server, FakeOpenAiOptions options)
    : FakeJsonService(server, std::string(kPath), openai_script(std::move(options))) {}

void FakeOpenAiService::set_options(FakeOpenAiOptions options) { set_script(openai_script(std::move(options))); }

std::vector<ReceivedAudio> FakeOpenAiService::appended_audio() const {
    return audio("session.input_audio_buffer.append", "/audio");
}

std::string FakeOpenAiService::session_created() {
    return detail::typed_message("session.created", {{"event_id", "event_0"}, {"session", {{"id", "sess_fake"}, {"type", "translation"}}}});
}

std::string FakeOpenAiService::output_audio_delta(std::span<const std::uint8_t> pcm) {
    return detail::typed_message("session.output_audio.delta", {{"delta", base64_encode(pcm)}, {"item_id", "item_1"}});
}

std::string FakeOpenAiService::input_transcript_delta(std::string_view text) {
    return detail::typed_message("session.input_transcript.delta", {{"delta", text}, {"item_id", "item_1"}});
}

std::string FakeOpenAiService::output_transcript_delta(std::string_view text) {
    return detail::typed_message("session.output_transcript.delta", {{"delta", text}, {"item_id", "item_1"}});
}

std::string FakeOpenAiService::error(std::string_view message) {
    return detail::typed_message("error", {{"error", {{"code", "server_error"}, {"message", message}, {"type", "server_error"}}}});
}

std::string FakeOpenAiService::session_closed() { return detail::typed_message("session.closed", {{"event_id", "event_last"}}); }

}  // namespace orvane::fakes
