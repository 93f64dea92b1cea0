// A fake Gemini Live service on a FakeServer: the BidiGenerateContent upgrade with the key as
// the query parameter "key" (percent-decoded), "setupComplete" in answer to the "setup"
// message, and the service's messages for tests to send. Like the real service it sends
// nothing before the setup and has no close message of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/fakes/fake_json_service.hpp"

namespace orvane::fakes {

struct FakeGeminiOptions {
    // The only key the upgrade accepts; none accepts any request. A wrong or missing key is
    // refused with 400 and the service's INVALID_ARGUMENT body.
    std::optional<std::string> api_key = std::nullopt;
    // Sent in answer to "setup", in this order.
    std::vector<std::string> setup_replies = {R"({"setupComplete":{}})"};
};

class FakeGeminiService : public FakeJsonService {
public:
    static constexpr std::string_view kPath = "/ws/google.ai.generativelanguage.v1beta.GenerativeService.BidiGenerateContent";

    explicit FakeGeminiService(FakeServer& server, FakeGeminiOptions options = {});

    // The service's behaviour for later connections (set_script replaces it with any other).
    void set_options(FakeGeminiOptions options);

    // The decoded audio of every "realtimeInput", in arrival order.
    std::vector<ReceivedAudio> realtime_audio() const;

    // The query parameter "key" of an upgrade target, percent-decoded; none when absent.
    static std::optional<std::string> query_key(std::string_view target);

    // The service's messages.
    static std::string input_transcription(std::string_view text);
    static std::string output_transcription(std::string_view text);
    static std::string model_audio(std::span<const std::uint8_t> pcm);
    static std::string turn_complete();
    static std::string go_away();
};

}  // namespace orvane::fakes
