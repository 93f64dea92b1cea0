#include "orvane/engine/venue_captions.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "sentence_breaks.hpp"
#include "unicode_text.hpp"

namespace orvane {
namespace {

// Rows made without segments are keyed past every position a caption log can have.
constexpr std::size_t kRowsWithoutSegments = std::numeric_limits<std::size_t>::max() / 2;

bool starts_a_character_at(std::string_view text, std::size_t at) {
    return at <= text.size() && (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

// One segment pair as the display rows give it.
struct GivenSegment {
    std::size_t row = 0;
    bool mine = false;
    bool original_spaced = false;
    std::string_view original;
    std::string_view translation;  // without the mark
    std::string_view mark;
};

std::vector<GivenSegment> given_segments(std::span<const CaptionRow> rows, bool several) {
    std::vector<GivenSegment> out;
    std::set<std::size_t> seen;  // caption log rows: one cut over two display rows stands in both
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const CaptionRow& row = rows[j];
        const std::string_view mark = several ? venue_language_mark(row.translation) : std::string_view();
        if (row.segments.empty()) {
            out.push_back(GivenSegment{kRowsWithoutSegments + j, row.mine, row.original_uses_spaces, row.original,
                                       std::string_view(row.translation).substr(mark.size()), mark});
            continue;
        }
        for (const CaptionSegment& segment : row.segments) {
            if (!seen.insert(segment.row).second) continue;
            out.push_back(GivenSegment{segment.row, row.mine, row.original_uses_spaces, segment.original.view(),
                                       segment.translation.view(), mark});
        }
    }
    return out;
}

// Where the speech after a pause starts its caption, given that the speech before it ends at
// byte `at` of `text`: past the marks and white space that close what was said before, and in a
// language written with spaces past the rest of a word the pause fell in. text.size(): nowhere.
std::size_t split_place(std::string_view text, std::size_t at, bool spaced) {
    if (spaced && at > 0 && at < text.size()) {
        std::size_t back = text::char_start_before(text, at);
        const bool word_before = !text::is_whitespace(text::decode_at(text, back));
        while (word_before && at < text.size()) {
            std::size_t next = at;
            if (text::is_whitespace(text::decode_at(text, next))) break;
            at = next;
        }
    }
    while (at < text.size()) {
        std::size_t next = at;
        const char32_t c = text::decode_at(text, next);
        if (!text::is_whitespace(c) && !text::closes_what_stands_before(c)) break;
        at = next;
    }
    return at;
}

// A rewrite by the service: each later part's start is read again from the new wording. A part
// whose speech before still stands unchanged keeps its place; one that began after a finished
// sentence begins after as many sentences of the new wording; any other joins the part before.
template <class Part>
void reread_parts(std::vector<Part>& parts, std::string_view was, std::string_view now, std::string_view language) {
    for (std::size_t p = 1; p < parts.size(); ++p) {
        const std::size_t at = parts[p].original_at;
        if (at <= now.size() && now.substr(0, at) == was.substr(0, at)) continue;
        const std::string_view before = was.substr(0, std::min(at, was.size()));
        parts[p].original_at = now.size();
        if (sentences::ends_a_sentence(before, language)) {
            parts[p].original_at = sentences::after_sentences(now, language, sentences::finished_sentences(before, language));
        }
    }
    std::erase_if(parts, [&, previous = std::size_t{0}, first = true](const Part& part) mutable {
        const bool keep = first || (part.original_at > previous && part.original_at < now.size() &&
                                    starts_a_character_at(now, part.original_at));
        if (keep) previous = part.original_at;
        first = false;
        return !keep;
    });
}

}  // namespace

std::string_view venue_language_mark(std::string_view translation) {
    constexpr std::size_t kLongestMark = 24;
    if (!translation.starts_with('[')) return {};
    const std::size_t close = translation.find("] ");
    if (close == std::string_view::npos || close > kLongestMark ||
        translation.substr(1, close - 1).find_first_of(" []") != std::string_view::npos) {
        return {};
    }
    return translation.substr(0, close + 2);
}

std::string_view venue_mark_code(std::string_view mark) {
    return mark.size() > 3 ? mark.substr(1, mark.size() - 3) : std::string_view();
}

std::vector<std::string_view> venue_target_codes(std::string_view joined) {
    std::vector<std::string_view> codes;
    constexpr std::string_view kSeparator = " / ";
    for (std::size_t from = 0;;) {
        const std::size_t at = joined.find(kSeparator, from);
        codes.push_back(joined.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + kSeparator.size();
    }
    return codes;
}

std::vector<Caption> VenueCaptionTimes::update(std::span<const std::span<const CaptionRow>> outputs,
                                               std::uint64_t elapsed_ms, const VenueLanguages& languages) {
    outputs_.resize(outputs.size());
    const bool several = outputs.size() > 1;
    const std::string_view source = languages.source;
    std::vector<Caption> captions;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        Output& output = outputs_[k];
        const std::vector<GivenSegment> given = given_segments(outputs[k], several);
        std::map<std::size_t, const Segment*> before;
        for (const Segment& segment : output.segments) before.emplace(segment.row, &segment);
        const auto find = [&before](const GivenSegment& segment) -> const Segment* {
            const auto found = before.find(segment.row);
            return found == before.end() ? nullptr : found->second;
        };
        bool changed = given.size() != output.segments.size();
        bool spoke = changed;  // a segment more or less, or a segment's speech changed
        for (const GivenSegment& segment : given) {
            const Segment* was = find(segment);
            spoke = spoke || !was || was->original != segment.original;
            changed = changed || spoke || was->translation != segment.translation || was->mark != segment.mark;
        }
        const bool after_pause = changed && !output.segments.empty() && elapsed_ms >= output.changed_ms + kVenuePauseMs;
        std::string target;
        if (k < languages.targets.size()) {
            target = languages.targets[k];
        } else if (!given.empty()) {
            target = venue_mark_code(given.front().mark);
        }

        std::vector<Segment> next;
        next.reserve(given.size());
        for (const GivenSegment& segment : given) {
            Segment now{segment.row, segment.mine, std::string(segment.original),
                        std::string(segment.translation), std::string(segment.mark), {}};
            const Segment* was = find(segment);
            if (!was) {
                now.parts.push_back(Part{0, 0, elapsed_ms});
                next.push_back(std::move(now));
                continue;
            }
            now.parts = was->parts;
            if (now.original != was->original) {
                const bool grew = now.original.starts_with(was->original);
                if (!grew) reread_parts(now.parts, was->original, now.original, source);
                // Speech after a pause, or after a finished sentence of the segment: a caption of
                // its own, at its time, whether the segment's translation has come or not (so each
                // sentence keeps the time it was said, however long the segment grows).
                const bool finished = sentences::ends_a_sentence(was->original, source);
                const bool new_sentence = finished && elapsed_ms > now.parts.back().elapsed_ms;
                if ((after_pause || new_sentence) && !text::trim(was->original).empty()) {
                    std::size_t at = now.original.size();
                    if (grew) {
                        at = was->original.size();
                    } else if (finished) {
                        at = sentences::after_sentences(now.original, source,
                                                        sentences::finished_sentences(was->original, source));
                    }
                    at = split_place(now.original, at, segment.original_spaced);
                    if (at < now.original.size() && at > now.parts.back().original_at) {
                        // The translation of the sentences the speech before began, and all that
                        // had come before this speech came, belong before.
                        const std::size_t translated =
                            std::max({sentences::begun_sentences(std::string_view(now.original).substr(0, at), source),
                                      sentences::begun_sentences(was->translation, target),
                                      now.parts.back().translation_sentences});
                        now.parts.push_back(Part{at, translated, elapsed_ms});
                    }
                }
            }
            next.push_back(std::move(now));
        }
        output.segments = std::move(next);
        // A translation that comes after a pause belongs to the speech before it: the pause goes on
        // until speech comes.
        if (spoke || (changed && !after_pause)) output.changed_ms = elapsed_ms;

        for (const Segment& segment : output.segments) {
            const std::string_view original = segment.original;
            const std::string_view translation = segment.translation;
            std::vector<std::size_t> starts(segment.parts.size(), 0);
            for (std::size_t p = 1; p < segment.parts.size(); ++p) {
                starts[p] = std::clamp(sentences::after_sentences(translation, target, segment.parts[p].translation_sentences),
                                       starts[p - 1], translation.size());
            }
            for (std::size_t p = 0; p < segment.parts.size(); ++p) {
                const Part& part = segment.parts[p];
                const bool last = p + 1 == segment.parts.size();
                const std::size_t original_to = last ? original.size() : segment.parts[p + 1].original_at;
                const std::size_t translation_to = last ? translation.size() : starts[p + 1];
                Caption caption{segment.mine, std::string(text::trim(original.substr(part.original_at, original_to - part.original_at))),
                                std::string(text::trim(translation.substr(starts[p], translation_to - starts[p]))),
                                part.elapsed_ms};
                if (several) caption.output = k;
                // Each caption keeps the row's language mark before its translation; a caption
                // without a translation shows none, nor the mark.
                if (!caption.translation.empty()) caption.translation.insert(0, segment.mark);
                if (caption.original.empty() && caption.translation.empty()) continue;
                captions.push_back(std::move(caption));
            }
        }
    }
    return captions;
}

}  // namespace orvane
