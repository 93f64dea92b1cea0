// The one error type of the translation engine and the service sessions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "orvane/api/provider_kind.hpp"

namespace orvane {

class EngineError {
public:
    // The alternatives, in this order: append only, the index is the kind.
    struct SampleRate {
        std::uint32_t got;
        std::uint32_t expected;
        friend bool operator==(const SampleRate&, const SampleRate&) = default;
    };
    struct Audio {
        std::string text;
        friend bool operator==(const Audio&, const Audio&) = default;
    };
    struct MissingApiKey {
        ProviderKind provider;
        friend bool operator==(const MissingApiKey&, const MissingApiKey&) = default;
    };
    struct Provider {
        std::string text;
        friend bool operator==(const Provider&, const Provider&) = default;
    };
    struct Input {
        std::string text;
        friend bool operator==(const Input&, const Input&) = default;
    };
    // The connection to the service broke after it was made: raised by the session's
    // transport, never told apart from a refusal by the words of its text.
    struct ConnectionLost {
        std::string text;
        friend bool operator==(const ConnectionLost&, const ConnectionLost&) = default;
    };
    // The Orvane service refused or ended the session because the account's balance does not
    // cover it (the relay's code or close reason said so, never the words of a text).
    struct BalanceSpent {
        std::string text;
        friend bool operator==(const BalanceSpent&, const BalanceSpent&) = default;
    };
    using Variant = std::variant<SampleRate, Audio, MissingApiKey, Provider, Input, ConnectionLost, BalanceSpent>;

    EngineError(SampleRate value) : value_(value) {}
    EngineError(Audio value) : value_(std::move(value)) {}
    EngineError(MissingApiKey value) : value_(value) {}
    EngineError(Provider value) : value_(std::move(value)) {}
    EngineError(Input value) : value_(std::move(value)) {}
    EngineError(ConnectionLost value) : value_(std::move(value)) {}
    EngineError(BalanceSpent value) : value_(std::move(value)) {}

    static EngineError sample_rate(std::uint32_t got, std::uint32_t expected) { return SampleRate{got, expected}; }
    static EngineError audio(std::string text) { return Audio{std::move(text)}; }
    static EngineError missing_api_key(ProviderKind provider) { return MissingApiKey{provider}; }
    static EngineError provider(std::string text) { return Provider{std::move(text)}; }
    static EngineError input(std::string text) { return Input{std::move(text)}; }
    static EngineError connection_lost(std::string text) { return ConnectionLost{std::move(text)}; }
    static EngineError balance_spent(std::string text) { return BalanceSpent{std::move(text)}; }

    // The same kind of error with another text; SampleRate and MissingApiKey, which have no
    // text, become Provider errors with it.
    EngineError with_text(std::string text) const;

    const Variant& value() const { return value_; }
    template <class Alternative>
    const Alternative* get_if() const { return std::get_if<Alternative>(&value_); }

    // "sample rate 48000 != 16000", "missing api key for GeminiLiveTranslate", or the text itself
    // for Audio, Provider, Input, ConnectionLost and BalanceSpent. Not redacted: callers pass it through redact_secrets before
    // showing, logging or storing it.
    std::string display() const;

    friend bool operator==(const EngineError&, const EngineError&) = default;

private:
    Variant value_;
};

}  // namespace orvane

// Formats an EngineError as its display text.
template <>
struct fmt::formatter<orvane::EngineError> : fmt::formatter<std::string_view> {
    template <class FormatContext>
    auto format(const orvane::EngineError& error, FormatContext& context) const {
        return fmt::formatter<std::string_view>::format(error.display(), context);
    }
};
