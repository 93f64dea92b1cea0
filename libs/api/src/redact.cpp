#include "orvane/api/redact.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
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

// `at` moved past the characters that stand there for which `skipped` holds.
template <class Skipped>
std::size_t past_characters(std::string_view text, std::size_t at, Skipped skipped) {
    while (at < text.size()) {
        std::size_t next = at;
        if (!skipped(utf8::decode_at(text, next))) break;
        at = next;
    }
    return at;
}

// `at` moved past the characters a display draws as nothing that stand there.
std::size_t past_invisible(std::string_view text, std::size_t at) { return past_characters(text, at, draws_as_nothing); }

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

// Where the value after a marker that ends at `at` starts and ends. A value written in quotes
// (`key="..."`, also with the quotes escaped as a JSON body holds them, `key=\"...\"`) runs
// to its closing quote, which stays in the text with the opening one; without a closing quote
// it starts after the opening one and ends as value_end says. A value without quotes starts at
// `at` and ends as value_end says.
std::pair<std::size_t, std::size_t> value_at(std::string_view text, std::size_t at) {
    std::size_t open = past_invisible(text, at);
    const bool escaped = open + 1 < text.size() && text[open] == '\\';
    if (escaped) ++open;
    if (open < text.size() && (text[open] == '"' || text[open] == '\'')) {
        const std::size_t start = open + 1;
        std::size_t close = text.find(text[open], start);
        if (close == std::string_view::npos) return {start, value_end(text, start)};
        if (escaped && close > start && text[close - 1] == '\\') --close;
        return {start, close};
    }
    return {at, value_end(text, at)};
}

// The markers' values of the clean `text` replaced.
std::string without_marked_values(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;  // text before this offset is already in `out`
    std::size_t at = 0;
    while (at < text.size()) {
        std::optional<std::size_t> marker_end;
        for (const std::string_view marker : kMarkers) {
            if ((marker_end = seen_at(text, at, marker, true))) break;
        }
        if (!marker_end) {
            ++at;
            continue;
        }
        const auto [value_start, value_stop] = value_at(text, *marker_end);
        out.append(text.substr(copied, value_start - copied));  // the marker as written
        out.append(kRedacted);
        at = copied = value_stop;
    }
    out.append(text.substr(copied));
    return out;
}

// Whether a character may split a secret where a reader still reads it as one: what a display
// draws as nothing, white space (what a line break became) and the replacement mark (what an
// invalid byte became, or a service wrote).
bool splits_secret(char32_t c) { return draws_as_nothing(c) || utf8::is_whitespace(c) || c == U'\uFFFD'; }

// `at` moved past the characters that may split a secret standing there.
std::size_t past_splitters(std::string_view text, std::size_t at) { return past_characters(text, at, splits_secret); }

// The secret's characters a reader reads, without those that may split it.
std::string secret_core(std::string_view secret) {
    return utf8::without_chars(visible_text(secret), [](char32_t c) { return splits_secret(c); });
}

// Where `core` (a secret_core) ends when a reader reads it at `at` of the clean `text`: its
// characters in order, splitters allowed between them.
std::optional<std::size_t> secret_seen_at(std::string_view text, std::size_t at, std::string_view core) {
    for (std::size_t i = 0; i < core.size(); ++i) {
        if (i > 0 && !is_continuation(core[i])) at = past_splitters(text, at);
        if (at >= text.size() || text[at] != core[i]) return std::nullopt;
        ++at;
    }
    return at;
}

}  // namespace

std::string redact_secrets(std::string_view text) { return redact_secrets(text, {}); }

std::string redact_secrets(std::string_view text, std::span<const std::string> secrets) {
    // Redacted in the form it leaves in: every service text passes here before it is shown,
    // logged or stored.
    const std::string shown = display_clean(text);
    std::vector<std::string> cores;
    for (const std::string& secret : secrets) {
        std::string core = secret_core(secret);
        if (!core.empty()) cores.push_back(std::move(core));
    }
    if (cores.empty()) return without_marked_values(shown);
    std::sort(cores.begin(), cores.end());
    cores.erase(std::unique(cores.begin(), cores.end()), cores.end());

    // Every place where a secret stands is taken out, also where two overlap: the places that
    // overlap are joined and replaced together, so no tail of one is left beside the other.
    std::string out;
    out.reserve(shown.size());
    std::size_t copied = 0;       // shown before this offset is in `out`
    std::size_t taken_begin = 0;  // the run of places being joined: [taken_begin, taken_end)
    std::size_t taken_end = 0;
    const auto flush = [&] {
        if (taken_end == 0) return;
        out.append(shown, copied, taken_begin - copied);
        out.append(kRedacted);
        copied = taken_end;
        taken_end = 0;
    };
    // The first "<redacted>" at or after `at`, found once for the whole stretch before it: the
    // text is read a bounded number of times however many secrets stand in it.
    std::size_t next_taken_out = shown.find(kRedacted);
    std::size_t at = 0;
    while (at < shown.size()) {
        // A text taken out before (by the service's codec, or an earlier pass) stays as it is.
        if (at == next_taken_out) {
            if (at >= taken_end) flush();
            at += kRedacted.size();
            next_taken_out = shown.find(kRedacted, at);
            continue;
        }
        std::size_t end = 0;
        for (const std::string& core : cores) {
            const std::optional<std::size_t> seen = secret_seen_at(shown, at, core);
            // A secret running into a "<redacted>" is no secret there.
            if (seen && *seen > end && next_taken_out >= *seen) end = *seen;
        }
        if (end > 0) {
            if (taken_end == 0 || at >= taken_end) {
                flush();
                taken_begin = at;
            }
            taken_end = std::max(taken_end, end);
        }
        ++at;
    }
    flush();
    out.append(shown, copied);
    return without_marked_values(out);
}

}  // namespace orvane
