/*
 * Supplies what sessions of different services have in common: audio chunks over a shared
 * read-only buffer, events that can describe themselves and tell whether they are the last, and an
 * audio format per service. open_provider_session picks the service's key, has
 * make_service_dialect build the dialect, and hands both to a RuntimeSession with the relay, the
 * endpoint override and the network. The format and the key are chosen by separate switches over
 * the same services, so a new service needs a case in each.
 */
#include "orvane/providers/session.hpp"

#include <fmt/format.h>

#include "orvane/core/overloaded.hpp"
#include "runtime_session.hpp"

namespace orvane {

namespace {

std::string_view phase_name(TranscriptPhase phase) {
    switch (phase) {
        case TranscriptPhase::Increment: return "increment";
        case TranscriptPhase::Interim: return "interim";
        case TranscriptPhase::Final: return "final";
    }
    // Reached only by a value outside the enumeration; describing an event then still gives a
    // text.
    return "unknown";
}

// A missing count prints as "-", which keeps it apart from a reported 0.
std::string optional_number(const std::optional<double>& value) {
    return value ? fmt::format("{}", *value) : std::string("-");
}

}  // namespace

// The bytes are moved into a const buffer with shared ownership, so copying a chunk does not copy
// its samples.
AudioChunk AudioChunk::from_bytes(std::vector<std::uint8_t> bytes, std::uint32_t sample_rate, std::uint16_t channels) {
    return AudioChunk{std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), sample_rate, channels};
}

std::span<const std::uint8_t> AudioChunk::bytes() const noexcept {
    // A chunk without a buffer reads as empty. Otherwise the span points into the shared buffer
    // and is valid only while some owner keeps that buffer alive.
    if (!data) return {};
    return std::span<const std::uint8_t>(data->data(), data->size());
}

bool operator==(const AudioChunk& a, const AudioChunk& b) {
    const auto x = a.bytes();
    const auto y = b.bytes();
    // Compares content and not buffer identity, so a chunk without a buffer equals an empty one of
    // the same rate and channels. The four-iterator form also checks that the lengths match.
    return a.sample_rate == b.sample_rate && a.channels == b.channels && std::equal(x.begin(), x.end(), y.begin(), y.end());
}

// The reader task stops after delivering an event for which this is true. A lost connection and a
// spent balance count too, as they are flags on Error.
bool ProviderEvent::ends_session() const noexcept {
    return std::holds_alternative<Error>(value) || std::holds_alternative<Closed>(value) ||
           std::holds_alternative<Ended>(value);
}

std::string ProviderEvent::describe() const {
    return std::visit(
        Overloaded{
            [](const Usage& e) {
                return fmt::format("Usage(total={}, input={}, output={}, response_id=\"{}\", cumulative={})",
                                   optional_number(e.report.usage.total_tokens),
                                   optional_number(e.report.usage.input_tokens),
                                   optional_number(e.report.usage.output_tokens), e.report.response_id,
                                   e.report.cumulative);
            },
            [](const Audio& e) {
                return fmt::format("Audio({} bytes, {} Hz, {} ch)", e.chunk.size_bytes(), e.chunk.sample_rate,
                                   e.chunk.channels);
            },
            [](const Transcript& e) {
                return fmt::format("Transcript(\"{}\", {}, {})", e.text, e.translation ? "translation" : "source",
                                   phase_name(e.phase));
            },
            [](const UsageUnavailable& e) { return fmt::format("UsageUnavailable(\"{}\")", e.code); },
            [](const Error& e) {
                // connection_lost is tested first, so an event with both flags set prints as
                // ConnectionLost.
                return fmt::format("{}(\"{}\")",
                                   e.connection_lost ? "ConnectionLost" : (e.balance_spent ? "BalanceSpent" : "Error"),
                                   e.text);
            },
            [](const Closed&) { return std::string("Closed"); },
            [](const Ended&) { return std::string("Ended"); },
        },
        value);
}

SessionAudioFormat session_audio_format(ProviderKind kind) {
    using std::chrono::milliseconds;
    switch (kind) {
        case ProviderKind::DoubaoAst: return SessionAudioFormat{milliseconds(80), 16000, 16000, 1};
        case ProviderKind::GeminiLiveTranslate: return SessionAudioFormat{milliseconds(100), 16000, 24000, 1};
        case ProviderKind::OpenAiTranslate: return SessionAudioFormat{milliseconds(200), 24000, 24000, 1};
        case ProviderKind::QwenLiveTranslate: return SessionAudioFormat{milliseconds(100), 16000, 24000, 1};
    }
    // An unlisted kind gets the same values as Gemini and Qwen here, whereas make_service_dialect
    // panics on it.
    return SessionAudioFormat{milliseconds(100), 16000, 24000, 1};
}

std::unique_ptr<ProviderSession> open_provider_session(ProviderKind kind, const ProviderKeys& keys,
                                                       const SessionOptions& options, SessionNetwork network) {
    std::optional<std::string> key;
    switch (kind) {
        case ProviderKind::DoubaoAst: key = keys.doubao; break;
        case ProviderKind::GeminiLiveTranslate: key = keys.gemini; break;
        case ProviderKind::OpenAiTranslate: key = keys.openai; break;
        case ProviderKind::QwenLiveTranslate: key = keys.qwen; break;
    }
    // The dialect is built from the full set of keys, while the session receives only its own
    // service's key. Whether that key is present is not tested here.
    return std::make_unique<detail::RuntimeSession>(kind, detail::make_service_dialect(kind, keys, options), std::move(key),
                                                    options.endpoint_override, options.relay, std::move(network));
}

}  // namespace orvane
