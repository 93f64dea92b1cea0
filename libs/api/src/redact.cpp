#include "orvane/api/redact.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "orvane/core/display_text.hpp"
#include "orvane/core/utf8.hpp"

namespace orvane {
namespace {

// Lower-case spellings; matching folds ASCII case, so "AUTHORIZATION: BEARER " and
// "X-API-KEY: " are caught too. No two markers start with the same letter, so two can never
// start at the same place.
constexpr std::array<std::string_view, 3> kMarkers = {"authorization: bearer ", "x-api-key: ", "key="};
constexpr std::string_view kRedacted = "<redacted>";

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool marker_at(std::string_view text, std::size_t at, std::string_view marker) {
    if (text.size() - at < marker.size()) return false;
    for (std::size_t i = 0; i < marker.size(); ++i) {
        if (ascii_lower(text[at + i]) != marker[i]) return false;
    }
    return true;
}

// Where the secret value starting at `at` ends: at the first white-space character, '"', '&'
// or '\'', or at the end of the text.
std::size_t value_end(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' || c == '&' || c == '\'') return at;
        // A byte that is not well-formed UTF-8 is no white space, so it stays in the secret.
        std::size_t next = at;
        if (utf8::is_whitespace(utf8::decode_at(text, next))) return at;
        at = next;
    }
    return at;
}

}  // namespace

std::string redact_secrets(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;  // text before this offset is already in `out`
    std::size_t at = 0;
    while (at < text.size()) {
        std::string_view found;
        for (const std::string_view marker : kMarkers) {
            if (marker_at(text, at, marker)) {
                found = marker;
                break;
            }
        }
        if (found.empty()) {
            ++at;
            continue;
        }
        const std::size_t value_start = at + found.size();
        out.append(text.substr(copied, value_start - copied));  // the marker as written
        out.append(kRedacted);
        at = copied = value_end(text, value_start);
    }
    out.append(text.substr(copied));
    // Every service text passes here before it is shown, logged or stored.
    return display_clean(out);
}

}  // namespace orvane
