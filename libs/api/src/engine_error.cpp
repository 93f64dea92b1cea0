/*
 * Turns an engine error into text to show, and rebuilds an error around new text. Both functions
 * depend on which alternative the stored variant holds.
 */
#include "orvane/api/engine_error.hpp"

#include <fmt/format.h>

#include "orvane/core/overloaded.hpp"

namespace orvane {

std::string EngineError::display() const {
    // There is no catch-all handler, so a new alternative without its own lambda stops the build.
    return std::visit(Overloaded{
                          [](const SampleRate& e) { return fmt::format("sample rate {} != {}", e.got, e.expected); },
                          [](const Audio& e) { return e.text; },
                          [](const MissingApiKey& e) {
                              return fmt::format("missing api key for {}", provider_display_name(e.provider));
                          },
                          [](const Provider& e) { return e.text; },
                          [](const Input& e) { return e.text; },
                          [](const ConnectionLost& e) { return e.text; },
                          [](const BalanceSpent& e) { return e.text; },
                      },
                      value_);
}

// Audio, Input, ConnectionLost and BalanceSpent keep their kind. Everything else, including
// SampleRate and MissingApiKey, comes back as a provider error, so their structured fields are
// lost.
EngineError EngineError::with_text(std::string text) const {
    if (get_if<Audio>() != nullptr) return audio(std::move(text));
    if (get_if<Input>() != nullptr) return input(std::move(text));
    if (get_if<ConnectionLost>() != nullptr) return connection_lost(std::move(text));
    if (get_if<BalanceSpent>() != nullptr) return balance_spent(std::move(text));
    return provider(std::move(text));
}

}  // namespace orvane
