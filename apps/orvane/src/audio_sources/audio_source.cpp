/*
 * Turns listen sources into their stored texts and tells which texts occur once in a list.
 * Comparison is in lower case. The count map used by drop_ambiguous_sources and the single pass of
 * unambiguous_sources both build their keys from setting_value and unicode_lowercase, and have to
 * keep the same rule.
 */
#include "audio_sources/audio_source.hpp"

#include <string_view>
#include <unordered_map>

#include "orvane/core/overloaded.hpp"
#include "orvane/core/utf8.hpp"
#include "orvane/platform/text_case.hpp"

namespace orvane::audio_sources {

namespace {

// The one character whose full lower-case mapping is two characters.
constexpr char32_t kCapitalIWithDot = 0x0130;

}  // namespace

std::string AudioSource::setting_value() const {
    return std::visit(Overloaded{
                          [](const OffSource&) { return std::string("off"); },
                          [](const MeetingBusSource&) { return std::string("meeting-bus"); },
                          [](const SystemSource&) { return std::string("system"); },
                          [](const RunningAppSource& app) { return "app:" + app.exe; },
                          [](const StoppedAppSource& app) { return "app:" + app.exe; },
                      },
                      value);
}

std::string unicode_lowercase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of ASCII, by far the most common in paths and labels, map without the case tables.
        std::size_t end = at;
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
        if (end > at) {
            const std::size_t from = out.size();
            out.append(text.substr(at, end - at));
            for (std::size_t i = from; i < out.size(); ++i) {
                if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + ('a' - 'A'));
            }
            at = end;
            continue;
        }
        // decode_at has to move at past the character, since nothing else in this branch does and
        // the loop would not end.
        const char32_t c = utf8::decode_at(text, at);
        // A one-to-one mapping cannot give this result, so it is written out: i followed by the
        // combining dot U+0307. Two input bytes become three, so out can outgrow what was
        // reserved.
        if (c == kCapitalIWithDot) {
            out += 'i';
            utf8::append(out, 0x0307);
            continue;
        }
        utf8::append(out, platform::simple_lower_case(c));
    }
    return out;
}

std::map<std::string, std::size_t> source_text_counts(std::span<const AudioSource> candidates) {
    std::map<std::string, std::size_t> counts;
    for (const auto& source : candidates) ++counts[unicode_lowercase(source.setting_value())];
    return counts;
}

// True keeps the source, despite the name. A text that is not in counts gives false, so counts has
// to come from a list that holds the source.
bool drop_ambiguous_sources(const AudioSource& source, const std::map<std::string, std::size_t>& counts) {
    const auto found = counts.find(unicode_lowercase(source.setting_value()));
    return found != counts.end() && found->second == 1;
}

std::vector<bool> unambiguous_sources(std::span<const AudioSource> candidates) {
    std::vector<std::string> keys;
    keys.reserve(candidates.size());
    for (const auto& source : candidates) keys.push_back(unicode_lowercase(source.setting_value()));
    // The views point into the strings of keys, so keys must not change while counts is in use.
    std::unordered_map<std::string_view, std::size_t> counts;
    counts.reserve(keys.size());
    for (const auto& key : keys) ++counts[key];
    std::vector<bool> keep;
    keep.reserve(keys.size());
    // The texts app:C:\A.exe and app:c:\a.exe share one key with count 2, so both get false.
    for (const auto& key : keys) keep.push_back(counts[key] == 1);
    return keep;
}

}  // namespace orvane::audio_sources
