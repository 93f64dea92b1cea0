// A fake Qwen LiveTranslate (DashScope realtime) service on a FakeServer: the upgrade at
// /api-ws/v1/realtime with a bearer key, "session.created" on connection, "session.updated"
// echoing the requested session for every "session.update", "session.finished" and a normal
// close for "session.finish", and the service's messages for tests to send.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvane/fakes/fake_json_service.hpp"

namespace orvane::fakes {

struct FakeQwenOptions {
    // The only key (or relay token) the upgrade accepts ("Authorization: Bearer KEY"); none
    // accepts any request. A wrong one is refused with 401 and the service's error body.
    std::optional<std::string> api_key = std::nullopt;
    bool greet = true;           // send "session.created" on connection
    bool confirm_update = true;  // answer "session.update" with "session.updated"
    // Echoed as the session's voice instead of the requested one.
    std::optional<std::string> confirmed_voice = std::nullopt;
    // Added to an echoed turn detection, as the service reports its defaults.
    std::optional<std::uint32_t> silence_duration_ms = 800;
    bool finish_on_finish = true;  // answer "session.finish" with "session.finished", then close 1000
    // How long to wait before confirming this "session.update"; none answers at once.
    std::function<std::chrono::milliseconds(const JsonServiceMessage& update)> update_delay = nullptr;
};

class FakeQwenService : public FakeJsonService {
public:
    static constexpr std::string_view kPath = "/api-ws/v1/realtime";

    explicit FakeQwenService(FakeServer& server, FakeQwenOptions options = {});

    // The service's behaviour for later connections (set_script replaces it with any other).
    void set_options(FakeQwenOptions options);

    // The decoded audio of every "input_audio_buffer.append", in arrival order.
    std::vector<ReceivedAudio> appended_audio() const;

    // The service's messages.
    static std::string session_created();
    static std::string audio_delta(std::span<const std::uint8_t> pcm);
    static std::string audio_transcript_delta(std::string_view text);
    static std::string text_delta(std::string_view text);
    static std::string input_transcription_delta(std::string_view text);
    static std::string audio_transcript_done(std::string_view text);
    static std::string input_transcription_completed(std::string_view text);
    // "response.done" with `usage_json` (a JSON object text) as response.usage and `id`.
    static std::string response_done(std::string_view usage_json, std::string_view id);
    static std::string speech_started();
    static std::string speech_stopped();
    static std::string error(std::string_view message);
    static std::string session_finished();
};

}  // namespace orvane::fakes
