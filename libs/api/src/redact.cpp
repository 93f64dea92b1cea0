#include "orvane/api/redact.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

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

bool is_unicode_white_space(std::uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct Decoded {
    std::uint32_t code_point;
    std::size_t length;
};

// Decodes the character at `at`. A byte that does not start a well-formed sequence counts as a
// character of its own that is no white space, so it stays inside the secret.
Decoded decode_utf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    struct Form {
        std::uint8_t lead_mask;
        std::uint8_t lead_bits;
        std::size_t length;
        std::uint32_t minimum;  // smaller values are overlong
    };
    constexpr Form kForms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    const Form* form = nullptr;
    for (const Form& candidate : kForms) {
        if ((lead & candidate.lead_mask) == candidate.lead_bits) form = &candidate;
    }
    if (form == nullptr) return {0xFFFD, 1};
    const std::size_t length = form->length;
    const std::uint32_t minimum = form->minimum;
    std::uint32_t code_point = lead & static_cast<std::uint8_t>(~form->lead_mask);
    if (text.size() - at < length) return {0xFFFD, 1};
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + i);
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        code_point = (code_point << 6) | (next & 0x3F);
    }
    if (code_point < minimum || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        return {0xFFFD, 1};
    }
    return {code_point, length};
}

// Where the secret value starting at `at` ends: at the first white-space character, '"', '&'
// or '\'', or at the end of the text.
std::size_t value_end(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' || c == '&' || c == '\'') return at;
        const Decoded decoded = decode_utf8(text, at);
        if (is_unicode_white_space(decoded.code_point)) return at;
        at += decoded.length;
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
    return out;
}

}  // namespace orvane
