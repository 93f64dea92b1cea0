#include "orvane/api/redact.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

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

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// `at` moved past the characters a display draws as nothing that stand there.
std::size_t past_invisible(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        std::size_t next = at;
        if (!draws_as_nothing(utf8::decode_at(text, next))) break;
        at = next;
    }
    return at;
}

// Where `word` (visible text, well-formed) ends when a reader sees it at `at` of the clean
// `text`: its bytes in order, characters a display draws as nothing allowed between its
// characters; ASCII case folded in `text` when `fold_case` (then `word` is lower case).
std::optional<std::size_t> seen_at(std::string_view text, std::size_t at, std::string_view word, bool fold_case) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (i > 0 && !is_continuation(word[i])) at = past_invisible(text, at);
        if (at >= text.size()) return std::nullopt;
        const char c = fold_case ? ascii_lower(text[at]) : text[at];
        if (c != word[i]) return std::nullopt;
        ++at;
    }
    return at;
}

// Where the secret value starting at `at` ends: at the first white-space character, '"', '&'
// or '\'', or at the end of the text.
std::size_t value_end(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' || c == '&' || c == '\'') return at;
        std::size_t next = at;
        if (utf8::is_whitespace(utf8::decode_at(text, next))) return at;
        at = next;
    }
    return at;
}

// The markers' values of the clean `text` replaced.
std::string without_marked_values(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;  // text before this offset is already in `out`
    std::size_t at = 0;
    while (at < text.size()) {
        std::optional<std::size_t> value_start;
        for (const std::string_view marker : kMarkers) {
            if ((value_start = seen_at(text, at, marker, true))) break;
        }
        if (!value_start) {
            ++at;
            continue;
        }
        out.append(text.substr(copied, *value_start - copied));  // the marker as written
        out.append(kRedacted);
        at = copied = value_end(text, *value_start);
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace

std::string redact_secrets(std::string_view text) { return redact_secrets(text, {}); }

std::string redact_secrets(std::string_view text, std::span<const std::string> secrets) {
    // Redacted in the form it leaves in: every service text passes here before it is shown,
    // logged or stored.
    const std::string shown = display_clean(text);
    std::vector<std::string> seen;  // as a reader sees each secret, longest first
    for (const std::string& secret : secrets) {
        std::string visible = visible_text(secret);
        if (!visible.empty()) seen.push_back(std::move(visible));
    }
    if (seen.empty()) return without_marked_values(shown);
    std::sort(seen.begin(), seen.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());

    std::string out;
    out.reserve(shown.size());
    std::size_t at = 0;
    while (at < shown.size()) {
        // A text taken out before (by the service's codec, or an earlier pass) stays as it is.
        if (shown.compare(at, kRedacted.size(), kRedacted) == 0) {
            out.append(kRedacted);
            at += kRedacted.size();
            continue;
        }
        std::optional<std::size_t> end;
        for (const std::string& secret : seen) {
            if ((end = seen_at(shown, at, secret, false))) break;
        }
        if (!end) {
            out.push_back(shown[at]);
            ++at;
            continue;
        }
        out.append(kRedacted);
        at = *end;
    }
    return without_marked_values(out);
}

}  // namespace orvane
