#include "orvane/engine/venue_captions.hpp"

#include <algorithm>
#include <string_view>

#include "unicode_text.hpp"

namespace orvane {
namespace {

bool starts_a_character_at(std::string_view text, std::size_t at) {
    return at <= text.size() && (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80);
}

// Bytes [from, to) of `text`, trimmed when the row is stored in several captions.
std::string_view part_text(std::string_view text, std::size_t from, std::size_t to, bool split) {
    const std::string_view part = text.substr(from, to - from);
    return split ? text::trim(part) : part;
}

// The byte offsets at which the sentences of `text` end: after a terminator that ends the text,
// is followed by white space, or is a full-width one (as the caption log cuts its sentences). A
// run of terminators ("?!", "……") ends one sentence.
std::vector<std::size_t> sentence_ends(std::string_view text) {
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = text::decode_at(text, at);
        if (!text::is_sentence_terminator(c)) continue;
        std::size_t next_at = at;
        const char32_t next = at < text.size() ? text::decode_at(text, next_at) : U' ';
        if (text::is_sentence_terminator(next)) continue;
        if (text::cuts_without_space(c) || text::is_whitespace(next)) ends.push_back(at);
    }
    return ends;
}

// Whether `text` (trimmed) ends where a sentence does: a point after a digit may be a number's
// ("3." of "3.5" still coming).
bool ends_a_sentence(std::string_view text) {
    const std::string_view trimmed = text::trim_end(text);
    if (trimmed.size() >= 2 && trimmed.back() == '.' && trimmed[trimmed.size() - 2] >= '0' && trimmed[trimmed.size() - 2] <= '9') {
        return false;
    }
    const std::vector<std::size_t> ends = sentence_ends(trimmed);
    return !ends.empty() && ends.back() == trimmed.size();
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

std::size_t VenueCaptionTimes::translation_start(const Row& row, std::size_t p, std::size_t mark) {
    const Part& part = row.parts[p];
    if (!part.translation_pending) return part.translation_at;
    // The translation the row lacked when the speech after the pause came: of what has come
    // since, as many sentences as the speech before the pause said belong to it, and the rest to
    // the speech after. Where the translation has not yet as many, all of it belongs before; where
    // the speech before said no whole sentence, only what had come at the pause does.
    const std::size_t said = sentence_ends(std::string_view(row.original).substr(0, part.original_at)).size();
    if (said == 0) return part.translation_at;
    const std::string_view body = std::string_view(row.translation).substr(mark);
    const std::vector<std::size_t> ends = sentence_ends(body);
    const std::size_t at = ends.size() >= said ? mark + ends[said - 1] : row.translation.size();
    return std::max(at, part.translation_at);
}

std::vector<Caption> VenueCaptionTimes::update(std::span<const std::span<const CaptionRow>> outputs,
                                               std::uint64_t elapsed_ms) {
    outputs_.resize(outputs.size());
    const bool several = outputs.size() > 1;
    const auto mark_of = [several](std::string_view translation) {
        return several ? venue_language_mark(translation) : std::string_view();
    };
    std::vector<Caption> captions;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::span<const CaptionRow> rows = outputs[k];
        Output& output = outputs_[k];
        bool changed = rows.size() != output.rows.size();
        bool spoke = changed;  // a row more or less, or a row's speech changed
        for (std::size_t j = 0; j < rows.size() && !spoke; ++j) {
            spoke = rows[j].original != output.rows[j].original;
            changed = changed || spoke || rows[j].translation != output.rows[j].translation;
        }
        const bool after_pause = changed && !output.rows.empty() && elapsed_ms >= output.changed_ms + kVenuePauseMs;
        output.rows.resize(std::min(output.rows.size(), rows.size()));
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const CaptionRow& given = rows[j];
            if (j == output.rows.size()) {
                output.rows.push_back(Row{given.original, given.translation, {Part{0, 0, false, elapsed_ms}}});
                continue;
            }
            Row& row = output.rows[j];
            // Speech after a pause, added to a row that shows speech already: a caption of its own,
            // whether or not the row's translation has come. A translation that comes late
            // belongs to the speech it translates (translation_start), so no caption is left with
            // one side, or the language mark, alone.
            const bool said_more = given.original.size() > row.original.size() && given.original.starts_with(row.original) &&
                                   !text::trim(std::string_view(given.original).substr(row.original.size())).empty();
            // Speech that follows a finished sentence is a caption of its own too, pause or not:
            // so each sentence keeps the time it was said, however long the row grows.
            const bool new_sentence = ends_a_sentence(row.original) && elapsed_ms > row.parts.back().elapsed_ms;
            if ((after_pause || new_sentence) && said_more && !text::trim(row.original).empty()) {
                const std::size_t mark = mark_of(row.translation).size();
                const std::string_view shown = std::string_view(row.translation).substr(mark);
                const bool kept = given.translation.starts_with(row.translation);
                const std::size_t known = kept ? row.translation.size() : mark_of(given.translation).size();
                // Caught up: the translation ended a sentence for every sentence said before.
                const bool caught_up = kept && ends_a_sentence(shown) &&
                                       sentence_ends(shown).size() >= sentence_ends(row.original).size();
                row.parts.push_back(Part{row.original.size(), known, !caught_up, elapsed_ms});
            }
            row.original = given.original;
            row.translation = given.translation;
            // A row rewritten by its service may leave a later part without a place: it joins the
            // part before.
            std::erase_if(row.parts, [&, previous = Part{}, first = true](const Part& part) mutable {
                const bool keep = first || (part.original_at >= previous.original_at &&
                                            part.translation_at >= previous.translation_at &&
                                            starts_a_character_at(row.original, part.original_at) &&
                                            starts_a_character_at(row.translation, part.translation_at));
                if (keep) previous = part;
                first = false;
                return !keep;
            });
        }
        // A translation that comes after a pause belongs to the speech before it: the pause goes on
        // until speech comes.
        if (spoke || (changed && !after_pause)) output.changed_ms = elapsed_ms;

        for (std::size_t j = 0; j < rows.size(); ++j) {
            const Row& row = output.rows[j];
            const bool split = row.parts.size() > 1;
            const std::string_view mark = mark_of(row.translation);
            // Where each part's translation starts: never before the part before's.
            std::vector<std::size_t> starts(row.parts.size(), mark.size());
            for (std::size_t p = 1; p < row.parts.size(); ++p) {
                starts[p] = std::clamp(translation_start(row, p, mark.size()), starts[p - 1], row.translation.size());
            }
            for (std::size_t p = 0; p < row.parts.size(); ++p) {
                const Part& part = row.parts[p];
                const bool last = p + 1 == row.parts.size();
                const std::size_t original_to = last ? row.original.size() : row.parts[p + 1].original_at;
                const std::size_t translation_to = last ? row.translation.size() : starts[p + 1];
                Caption caption{rows[j].mine, std::string(part_text(row.original, part.original_at, original_to, split)),
                                std::string(part_text(row.translation, starts[p], translation_to, split)),
                                part.elapsed_ms};
                if (several) caption.output = k;
                // Each caption keeps the row's language mark before its translation; a caption
                // without a translation shows none, nor the mark.
                if (!text::trim(caption.translation).empty() && !mark.empty()) caption.translation.insert(0, mark);
                if (text::trim(caption.translation).empty()) caption.translation.clear();
                if (text::trim(caption.original).empty() && caption.translation.empty()) continue;
                captions.push_back(std::move(caption));
            }
        }
    }
    return captions;
}

}  // namespace orvane
