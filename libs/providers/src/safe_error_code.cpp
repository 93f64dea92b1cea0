/*
 * Reduces the code field of a service's error to short plain text that can be shown, or to nothing
 * when any test on its type, length, content or characters fails.
 */
#include "orvane/providers/safe_error_code.hpp"

namespace orvane {

namespace {

bool is_code_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

}  // namespace

std::optional<std::string> safe_error_code(const json::Value* code, std::string_view api_key) {
    if (code == nullptr) return std::nullopt;
    std::string text;
    if (code->is_number()) {
        // A number is tested as its JSON text, so 429 becomes "429" and passes.
        text = code->dump();
    } else if (code->is_string()) {
        text = code->get<std::string>();
    } else {
        return std::nullopt;
    }
    if (text.empty() || text.size() > 80) return std::nullopt;
    // An empty key would be found everywhere: it rejects every code.
    if (api_key.empty() || text.find(api_key) != std::string::npos) return std::nullopt;
    for (const char c : text) {
        if (!is_code_char(c)) return std::nullopt;
    }
    return text;
}

}  // namespace orvane
