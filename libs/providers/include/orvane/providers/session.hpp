// One translation session with one of the four services, as the translation engine sees it:
// the vocabulary (audio chunks, events, the start request and the audio format), the session
// interface, and the factory.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/api/engine_error.hpp"
#include "orvane/api/provider_kind.hpp"
#include "orvane/api/token_usage.hpp"
#include "orvane/core/channel.hpp"
#include "orvane/core/net/tls_client_config.hpp"
#include "orvane/core/result.hpp"
#include "orvane/providers/provider_keys.hpp"
#include "orvane/providers/relay.hpp"
#include "orvane/providers/session_error.hpp"
#include "orvane/providers/voice_records.hpp"

namespace orvane {

namespace platform {
class SystemProxy;
}

// Audio between the engine and a session: 16-bit signed little-endian PCM. The bytes are
// shared and immutable, so a copy is cheap.
struct AudioChunk {
    std::shared_ptr<const std::vector<std::uint8_t>> data;  // null reads as no bytes
    std::uint32_t sample_rate = 0;
    std::uint16_t channels = 1;

    static AudioChunk from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t sample_rate,
                                 std::uint16_t channels = 1);
    std::span<const std::uint8_t> bytes() const noexcept;
    std::size_t size_bytes() const noexcept { return data ? data->size() : 0; }

    // Same bytes, rate and channel count.
    friend bool operator==(const AudioChunk& a, const AudioChunk& b);
};

// Token usage a service reported for one response.
struct UsageReport {
    TokenUsage usage;
    std::string response_id;
    // The counters are running totals for the whole session, not the amounts of one response.
    bool cumulative = false;

    friend bool operator==(const UsageReport&, const UsageReport&) = default;
};

// Append only, never reorder: the numbers are the phase bytes the engine and UI read.
enum class TranscriptPhase : std::uint8_t {
    Increment = 0,  // continues the current caption
    Interim = 1,    // the caption so far; it will still change
    Final = 2,      // the caption's final text
};

// What a running session reports to the engine, one event per channel message. A session
// ends with at most one Error, Closed or Ended, after which it sends nothing more.
struct ProviderEvent {
    struct Usage {
        UsageReport report;
        friend bool operator==(const Usage&, const Usage&) = default;
    };
    // Translated speech, mono, at the session's output rate; may be empty.
    struct Audio {
        AudioChunk chunk;
        friend bool operator==(const Audio&, const Audio&) = default;
    };
    struct Transcript {
        std::string text;
        bool translation = false;  // true for the translated (output) side, false for the source side
        TranscriptPhase phase = TranscriptPhase::Increment;
        friend bool operator==(const Transcript&, const Transcript&) = default;
    };
    // A code for the engine's usage accounting: "usage_unavailable" (a response ended
    // without usable usage) or "goAway" (the service announced the end of the connection).
    struct UsageUnavailable {
        std::string code;
        friend bool operator==(const UsageUnavailable&, const UsageUnavailable&) = default;
    };
    // A failure reported by the service or met by the session (already redacted); last event.
    // `connection_lost` is set where the session's transport raised it: the connection broke
    // after it was made (a failed read, an end without the service's reason), not the service's
    // refusal. Its text never says which: a service's message may hold any words.
    // `balance_spent` is set where the relay ended the session because the account's balance
    // ran out (its close reason said so).
    struct Error {
        std::string text;
        bool connection_lost = false;
        bool balance_spent = false;
        friend bool operator==(const Error&, const Error&) = default;
    };
    // The service finished the session in order (its own finish message), so no further usage
    // can come and what it reported is final; last event.
    struct Closed {
        friend bool operator==(const Closed&, const Closed&) = default;
    };
    // The connection ended without the service's finish message: after mark_closing (the
    // service dropped it, or this side closed it once the service had its time to finish), or
    // closed from this side while the session ran. Nothing more comes, but nothing confirmed
    // the usage either: the engine takes it as the end of the event stream; last event.
    struct Ended {
        friend bool operator==(const Ended&, const Ended&) = default;
    };
    // Append only, never reorder.
    using Variant = std::variant<Usage, Audio, Transcript, UsageUnavailable, Error, Closed, Ended>;

    Variant value;

    static ProviderEvent usage(UsageReport report) { return {Usage{std::move(report)}}; }
    static ProviderEvent audio(AudioChunk chunk) { return {Audio{std::move(chunk)}}; }
    static ProviderEvent transcript(std::string text, bool translation, TranscriptPhase phase) {
        return {Transcript{std::move(text), translation, phase}};
    }
    static ProviderEvent usage_unavailable(std::string code) { return {UsageUnavailable{std::move(code)}}; }
    static ProviderEvent error(std::string text) { return {Error{std::move(text)}}; }
    static ProviderEvent connection_lost(std::string text) { return {Error{std::move(text), true}}; }
    static ProviderEvent balance_spent(std::string text) { return {Error{std::move(text), false, true}}; }
    static ProviderEvent closed() { return {Closed{}}; }
    static ProviderEvent ended() { return {Ended{}}; }

    template <class Alternative>
    const Alternative* get_if() const noexcept {
        return std::get_if<Alternative>(&value);
    }
    // Error, Closed or Ended: the session ends after it.
    bool ends_session() const noexcept;
    // One line for logs and test failures, e.g. `Audio(3200 bytes, 24000 Hz, 1 ch)`,
    // `Error("...")`. Texts are shown as they are (events carry redacted texts only).
    std::string describe() const;

    friend bool operator==(const ProviderEvent&, const ProviderEvent&) = default;
};

// The sending end of the engine's bounded event channel.
using ProviderEventSender = ChannelSender<ProviderEvent>;

struct StartRequest {
    std::string target_language;
    std::optional<std::string> source_language;
    // The speech mixes Chinese and English; only the Doubao session reads it.
    bool mixed_zh_en = false;

    friend bool operator==(const StartRequest&, const StartRequest&) = default;
};

// What a successful start reports.
struct SessionAudioFormat {
    // The interval at which the session's writer paces the audio it sends.
    std::chrono::nanoseconds chunk{0};
    // Every chunk given to send_audio must have this rate.
    std::uint32_t input_rate = 0;
    // The rate of the translated speech the session delivers.
    std::uint32_t output_rate = 0;
    std::uint8_t flag = 1;

    friend bool operator==(const SessionAudioFormat&, const SessionAudioFormat&) = default;
};

// The fixed format of each service: Doubao 80 ms, 16000 -> 16000 Hz; Gemini 100 ms,
// 16000 -> 24000; OpenAI 200 ms, 24000 -> 24000; Qwen 100 ms, 16000 -> 24000; flag 1.
SessionAudioFormat session_audio_format(ProviderKind kind);

// The per-session settings given to the factory; the factory copies what the service reads.
struct SessionOptions {
    std::optional<DoubaoClonedVoice> doubao_cloned_voice;
    std::optional<std::string> doubao_voice;  // a fixed Doubao voice id
    std::optional<std::string> qwen_voice;    // a Qwen voice name
    std::optional<QwenClonedVoice> qwen_cloned_voice;
    // A complete WebSocket URL that replaces the service's built-in endpoint when no relay is used.
    std::optional<std::string> endpoint_override;
    // Present when the session runs through the Orvane relay.
    std::optional<RelayOptions> relay;
    // Qwen: the service clones the speaker's voice while translating.
    bool qwen_realtime_clone = false;
    std::optional<QwenRegion> qwen_region;
};

// Time limits of a session's connection.
struct SessionLimits {
    // Connect, TLS, upgrade and the service's handshake together. With a proxy in the path
    // the tunnel's own limit comes on top, so a slow tunnel leaves the rest its full share.
    std::chrono::milliseconds connect_and_handshake{15'000};
    // The HTTP CONNECT tunnel: reaching the proxy and its answer.
    std::chrono::milliseconds proxy_tunnel{20'000};
    // After the writer's close message (or its end for another reason), how long the service
    // may take to finish before the socket is closed from this side.
    std::chrono::milliseconds close_linger{10'000};
};

// How sessions reach their services; built once at start-up and shared by every session.
struct SessionNetwork {
    net::TlsClientConfig tls;
    // Consulted at every connection; none: always direct. Loopback destinations never use it.
    std::shared_ptr<const platform::SystemProxy> proxy;
    SessionLimits limits;
};

// One session with one service. The engine owns it; it is idle until started.
//
// Threads: start() runs on the engine's executor, a single-threaded io_context; the session's
// writer and reader tasks run there too. send_audio() and mark_closing() may be called from
// any thread at any time, also while a start is running; neither waits.
class ProviderSession {
public:
    virtual ~ProviderSession() = default;

    virtual ProviderKind kind() const noexcept = 0;

    // Connects, performs the service's handshake and starts the writer and reader tasks,
    // which then deliver the service's events through `events` (waiting while the channel is
    // full; events for a receiver that is gone are dropped). The start is bounded in time (see
    // SessionLimits). Fails with EngineError::missing_api_key when neither a relay nor a
    // personal key is configured, with the service's validation texts, or with the connection
    // texts of close_code_text / relay_rejection_text and the proxy tunnel.
    //
    // A session may be started again; each start replaces the previous one's writer (whose
    // tasks then close their connection). A mark_closing() that arrives while a start is
    // running applies to that start: its session closes right after it has started. The
    // session object may be released while a start is running; the start then finishes on
    // its own and its session closes at once.
    virtual boost::asio::awaitable<Result<SessionAudioFormat, EngineError>> start(StartRequest request,
                                                                                  ProviderEventSender events) = 0;

    // Queues a chunk for the writer without waiting. Fails (dropping the chunk) with
    // EngineError::sample_rate when its rate is not the service's input rate, or with the
    // writer's texts: "provider session already closed", "provider audio writer not started",
    // "provider audio input backlog exceeded" (128 chunks wait already), "provider audio
    // writer closed". The channel count is not checked.
    virtual Status<EngineError> send_audio(AudioChunk chunk) = 0;

    // Asks the session to finish: chunks queued so far are still sent, then the service's
    // close message, and the session ends with ProviderEvent::Closed (or the service's own
    // last event). Later send_audio calls fail. Idempotent.
    virtual void mark_closing() = 0;
};

// The session object for `kind`. Copies the key of that service, the endpoint override, the
// relay options and the service's own settings; never fails (a missing key is reported by
// start). Releasing the session ends its writer, which closes the service connection.
std::unique_ptr<ProviderSession> open_provider_session(ProviderKind kind, const ProviderKeys& keys,
                                                       const SessionOptions& options, SessionNetwork network);

}  // namespace orvane
