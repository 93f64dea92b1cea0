// A fake OpenAI realtime translations service on a FakeServer: the upgrade at
// /v1/realtime/translations with a bearer key, "session.created" on connection,
// "session.updated" (echoing the session) for every "session.update", "session.closed" and a
// normal close for "session.close", and the service's messages for tests to send.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvane/fakes/fake_json_service.hpp"

namespace orvane::fakes {

struct FakeOpenAiOptions {
    // The only key the upgrade accepts ("Authorization: Bearer KEY"); none accepts any request.
    // A wrong key is refused with 401 and the service's invalid_api_key body.
    std::optional<std::string> api_key = std::nullopt;
    bool greet = true;             // send "session.created" on connection
    bool confirm_update = true;    // answer "session.update" with "session.updated"
    bool finish_on_close = true;   // answer "session.close" with "session.closed", then close 1000
};

class FakeOpenAiService : public FakeJsonService {
public:
    static constexpr std::string_view kPath = "/v1/realtime/translations";

    explicit FakeOpenAiService(FakeServer& server, FakeOpenAiOptions options = {});

    // The service's behaviour for later connections (set_script replaces it with any other).
    void set_options(FakeOpenAiOptions options);

    // The decoded audio of every "session.input_audio_buffer.append", in arrival order.
    std::vector<ReceivedAudio> appended_audio() const;

    // The service's messages.
    static std::string session_created();
    static std::string output_audio_delta(std::span<const std::uint8_t> pcm);
    static std::string input_transcript_delta(std::string_view text);
    static std::string output_transcript_delta(std::string_view text);
    static std::string error(std::string_view message);
    static std::string session_closed();
};

}  // namespace orvane::fakes
