/*
 * Gives an enrollment error its log text and tells whether the service may have carried out the
 * request despite the error. Both methods visit the variant inside the error, and each alternative
 * brings its own fields.
 */
#include "orvane/providers/voice_enrollment_error.hpp"

#include <fmt/format.h>

#include "orvane/core/overloaded.hpp"
#include "orvane/core/quoted_text.hpp"

namespace orvane {
namespace {

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

// Debug form of an optional text, as the enrollment code has always logged it:
// None, or Some("...") with the text quoted.
std::string debug_optional_text(const std::optional<std::string>& text) {
    // An absent code reads None; a code whose text is "None" still comes out inside Some(...), so
    // the two stay apart in a log.
    if (!text) return "None";
    return "Some(" + quoted_text(*text) + ")";
}

}  // namespace

std::string VoiceEnrollmentError::display() const {
    // There is no catch-all here, so a new alternative does not compile until it has a text.
    return std::visit(Overloaded{
                          [](const Invalid& e) { return e.message; },
                          [](const MissingApiKey&) { return std::string("voice enrollment api key is missing"); },
                          [](const Request& e) {
                              return fmt::format("voice enrollment request failed (timeout={}, result_unknown={})",
                                                 bool_text(e.timeout), bool_text(e.result_unknown));
                          },
                          [](const Rejected& e) {
                              // For status 502 without a code and with an unknown result: "voice
                              // enrollment rejected (HTTP 502, code=None, result_unknown=true)".
                              return fmt::format("voice enrollment rejected (HTTP {}, code={}, result_unknown={})",
                                                 e.status, debug_optional_text(e.code), bool_text(e.result_unknown));
                          },
                          [](const InvalidResponse& e) {
                              return fmt::format("invalid voice enrollment response (result_unknown={})",
                                                 bool_text(e.result_unknown));
                          },
                      },
                      value);
}

// Invalid and MissingApiKey carry no such flag and fall to the generic lambda, which gives false.
// A new alternative would land there silently, so one with a flag needs its own lambda.
bool VoiceEnrollmentError::result_unknown() const {
    return std::visit(Overloaded{
                          [](const Request& e) { return e.result_unknown; },
                          [](const Rejected& e) { return e.result_unknown; },
                          [](const InvalidResponse& e) { return e.result_unknown; },
                          [](const auto&) { return false; },
                      },
                      value);
}

}  // namespace orvane
