#include "orvane/fakes/fake_gemini.hpp"

#include <nlohmann/json.hpp>

#include "orvane/core/base64.hpp"

namespace orvane::fakes {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

JsonServiceScript gemini_script(FakeGeminiOptions options) {
    JsonServiceScript script;
    if (options.api_key) {
        script.check_upgrade = [key = *options.api_key](const RecordedRequest& request) -> std::optional<UpgradeRefusal> {
            if (FakeGeminiService::query_key(request.target) == key) return std::nullopt;
            return UpgradeRefusal{
                400, R"({"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})"};
        };
    }
    script.reply = [replies = std::move(options.setup_replies)](const JsonServiceMessage& message) {
        std::vector<WsAction> answer;
        if (message.kind == "setup") {
            for (const std::string& reply : replies) answer.push_back(WsAction::text(reply));
        }
        return answer;
    };
    return script;
}

std::string server_content(nlohmann::json content) { return nlohmann::json{{"serverContent", std::move(content)}}.dump(); }

}  // namespace

FakeGeminiService::FakeGeminiService(FakeServer& server, FakeGeminiOptions options)
    : FakeJsonService(server, std::string(kPath), gemini_script(std::move(options))) {}

void FakeGeminiService::set_options(FakeGeminiOptions options) { set_script(gemini_script(std::move(options))); }

std::vector<ReceivedAudio> FakeGeminiService::realtime_audio() const {
    return audio("realtimeInput", "/realtimeInput/audio/data");
}

std::optional<std::string> FakeGeminiService::query_key(std::string_view target) {
    const auto query_at = target.find('?');
    if (query_at == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(query_at + 1);
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        if (!pair.starts_with("key=")) continue;
        std::string key;
        for (std::size_t i = 4; i < pair.size(); ++i) {
            if (pair[i] == '%' && i + 2 < pair.size() && hex_value(pair[i + 1]) >= 0 && hex_value(pair[i + 2]) >= 0) {
                key.push_back(static_cast<char>(hex_value(pair[i + 1]) * 16 + hex_value(pair[i + 2])));
                i += 2;
            } else {
                key.push_back(pair[i] == '+' ? ' ' : pair[i]);
            }
        }
        return key;
    }
    return std::nullopt;
}

std::string FakeGeminiService::input_transcription(std::string_view text) {
    return server_content({{"inputTranscription", {{"text", text}}}});
}

std::string FakeGeminiService::output_transcription(std::string_view text) {
    return server_content({{"outputTranscription", {{"text", text}}}});
}

std::string FakeGeminiService::model_audio(std::span<const std::uint8_t> pcm) {
    nlohmann::json part = {{"inlineData", {{"data", base64_encode(pcm)}, {"mimeType", "audio/pcm;rate=24000"}}}};
    return server_content({{"modelTurn", {{"parts", nlohmann::json::array({std::move(part)})}}}});
}

std::string FakeGeminiService::turn_complete() { return server_content({{"turnComplete", true}}); }

std::string FakeGeminiService::go_away() { return nlohmann::json{{"goAway", {{"timeLeft", "10s"}}}}.dump(); }

}  // namespace orvane::fakes
