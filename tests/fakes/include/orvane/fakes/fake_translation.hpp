// A translation service on a FakeServer that answers like a live one, for end-to-end runs: one
// of the four service fakes, followed by a thread that listens to each session's input audio.
// After each second of input whose RMS reaches 0.01 the service replies with 600 ms of a sine at
// amplitude 0.3 at its output rate, the source text "fake <service> heard <n>", the translation
// "fake <service> says <n>" and, where its protocol has one, a usage report. Keep-alive silence
// gets no reply. Every session event is told as one line:
//   "FAKE <service> start source=<code> target=<code>" (source= only where the set-up message
//   carries a source language), "FAKE <service> reply <n>" (when the reply is sent),
//   "FAKE <service> held <n>" (a reply held by a stall), "FAKE <service> close".
// A script (set_script) gives the replies their texts and the translations their moment instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/result.hpp"
#include "orvane/fakes/fake_json_service.hpp"
#include "orvane/fakes/fake_server.hpp"

namespace orvane::fakes {

enum class FakeServiceKind : std::uint8_t { Doubao, Gemini, OpenAi, Qwen };

// "doubao", "gemini", "openai", "qwen".
std::string_view fake_service_name(FakeServiceKind kind);
std::optional<FakeServiceKind> fake_service_from_name(std::string_view name);
// The service's own reply tone: Doubao 700 Hz, Gemini 800 Hz, OpenAI 900 Hz, Qwen 1000 Hz.
double fake_service_tone(FakeServiceKind kind);

struct FakeTranslationOptions {
    // The reply tone of every session; 0 keeps the service's own.
    double tone_hz = 0.0;
    // The reply tone of the sessions with this target language, over tone_hz.
    std::map<std::string, double, std::less<>> tone_by_target = {};
    // How long the service waits before confirming a session's start (Doubao and Qwen).
    std::chrono::milliseconds start_delay{0};
    std::map<std::string, std::chrono::milliseconds, std::less<>> start_delay_by_target = {};
    // Takes every event line, on the service's own thread.
    std::function<void(const std::string& line)> report = nullptr;
    // A stall of the service's answers: while the instant this gives lies ahead, every reply is
    // held ("FAKE <service> held <n>") and input audio is still taken; once it has passed the
    // held replies go out in order, each told as it is sent.
    std::function<std::chrono::steady_clock::time_point()> stall_until = nullptr;
};

// When a scripted reply's translation goes out.
enum class FakeTranslationTiming : std::uint8_t {
    AtOnce,  // with its original text
    Late,    // just after the next reply's original text, so it arrives with the later speech
    Never,
};

// One reply of a script: the original text the service heard, its translation per target
// language (`says_otherwise` for every other target) and when the translation goes out.
struct FakeScriptedReply {
    std::string heard;
    std::map<std::string, std::string, std::less<>> says = {};
    std::string says_otherwise = {};
    FakeTranslationTiming timing = FakeTranslationTiming::AtOnce;

    const std::string& says_for(std::string_view target) const;
};

// Each session's n-th reply is the script's n-th, whatever the other sessions have had; past
// its end a session's replies are the unscripted ones, numbered by the session.
using FakeReplyScript = std::vector<FakeScriptedReply>;

// Reads a script from JSON text:
//   {"replies": [{"heard": "...", "says": {"en": "...", "*": "..."}, "translation": "now"}, ...]}
// "*" gives the translation of every target not named; "translation" is "now" (the default),
// "late" or "never".
Result<FakeReplyScript, std::string> parse_fake_reply_script(std::string_view json);

// A session's start as the service received it.
struct FakeSessionStart {
    std::size_t connection = 0;
    std::string source;  // empty where the set-up message carries none
    std::string target;
    std::chrono::steady_clock::time_point at;  // the set-up message's arrival
};

class FakeTranslationService {
public:
    FakeTranslationService(FakeServer& server, FakeServiceKind kind, FakeTranslationOptions options = {});
    ~FakeTranslationService();
    FakeTranslationService(const FakeTranslationService&) = delete;
    FakeTranslationService& operator=(const FakeTranslationService&) = delete;

    FakeServiceKind kind() const noexcept;
    // Answers every later upgrade with `status` and `body` instead of switching protocols.
    void refuse_upgrades(unsigned status, std::string body);

    // Scripts the replies from now on (an empty script: the unscripted replies again). A
    // scripted session hears utterances: one starts with an input message whose RMS reaches
    // 0.01 and ends after half a second of messages below it, told as "FAKE <service> quiet
    // target=<code>"; a reply follows each full second of its messages of sound, so an
    // utterance of one to two seconds draws one reply. Its events are told as "FAKE
    // <service> reply <n> target=<code>" (the original sent, with the translation when it goes
    // at once) and "FAKE <service> translation <n> target=<code>" (the translation sent), n
    // counted per session.
    void set_script(FakeReplyScript script);

    // Resets the TCP connection of every session still open (an RST, no close frame); returns
    // how many it reset.
    std::size_t reset_sessions();

    // The starts so far, in arrival order.
    std::vector<FakeSessionStart> starts() const;
    // Every input audio message of every session, decoded, in arrival order.
    std::vector<ReceivedAudio> input_audio() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvane::fakes
