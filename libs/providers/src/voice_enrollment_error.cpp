#include "orvane/providers/voice_enrollment_error.hpp"

#include <fmt/format.h>

#include "orvane/core/overloaded.hpp"

namespace orvane {
namespace {

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

// Debug form of an optional text, as the enrollment code has always logged it:
// None, or Some("...") with quotes, backslashes and control characters escaped.
std::string debug_optional_text(const std::optional<std::string>& text) {
    if (!text) return "None";
    std::string out = "Some(\"";
    for (const char c : *text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    out += fmt::format("\\u{{{:x}}}", byte);
                } else {
                    out += c;
                }
        }
    }
    out += "\")";
    return out;
}

}  // namespace

std::string VoiceEnrollmentError::display() const {
    return std::visit(Overloaded{
                          [](const Invalid& e) { return e.message; },
                          [](const MissingApiKey&) { return std::string("voice enrollment api key is missing"); },
                          [](const Request& e) {
                              return fmt::format("voice enrollment request failed (timeout={}, result_unknown={})",
                                                 bool_text(e.timeout), bool_text(e.result_unknown));
                          },
                          [](const Rejected& e) {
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
