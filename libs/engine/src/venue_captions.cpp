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

// The language mark ("[code] ") a row's translation starts with when the record has several
// outputs; each caption of the row keeps it, as every reader of the record expects.
std::string_view language_mark(std::string_view translation) {
    constexpr std::size_t kLongestMark = 24;
    if (!translation.starts_with('[')) return {};
    const std::size_t close = translation.find("] ");
    if (close == std::string_view::npos || close > kLongestMark ||
        translation.substr(1, close - 1).find_first_of(" []") != std::string_view::npos) {
        return {};
    }
    return translation.substr(0, close + 2);
}

}  // namespace

std::vector<Caption> VenueCaptionTimes::update(std::span<const std::span<const CaptionRow>> outputs,
                                               std::uint64_t elapsed_ms) {
    outputs_.resize(outputs.size());
    const bool several = outputs.size() > 1;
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
                output.rows.push_back(Row{given.original, given.translation, {Part{0, 0, elapsed_ms}}});
                continue;
            }
            Row& row = output.rows[j];
            // Speech after a pause, added to a row that already shows text on both sides: a
            // caption of its own. A translation that comes late, or a side's first text, belongs
            // to what the row shows already, so no caption is left with one side (or the language
            // mark) alone.
            const bool said_more = given.original.size() > row.original.size() && given.original.starts_with(row.original);
            const std::string_view shown_translation =
                std::string_view(row.translation).substr(several ? language_mark(row.translation).size() : 0);
            if (after_pause && said_more && given.translation.starts_with(row.translation) &&
                !text::trim(row.original).empty() && !text::trim(shown_translation).empty()) {
                row.parts.push_back(Part{row.original.size(), row.translation.size(), elapsed_ms});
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
            const std::string_view mark = several ? language_mark(row.translation) : std::string_view();
            for (std::size_t p = 0; p < row.parts.size(); ++p) {
                const Part& part = row.parts[p];
                const bool last = p + 1 == row.parts.size();
                const std::size_t original_to = last ? row.original.size() : row.parts[p + 1].original_at;
                const std::size_t translation_to = last ? row.translation.size() : row.parts[p + 1].translation_at;
                Caption caption{rows[j].mine, std::string(part_text(row.original, part.original_at, original_to, split)),
                                std::string(part_text(row.translation, part.translation_at, translation_to, split)),
                                part.elapsed_ms};
                if (several) caption.output = k;
                if (p > 0 && !mark.empty()) {
                    if (caption.original.empty() && caption.translation.empty()) continue;
                    caption.translation.insert(0, mark);
                }
                if (split && caption.original.empty() && caption.translation.empty()) continue;
                captions.push_back(std::move(caption));
            }
        }
    }
    return captions;
}

}  // namespace orvane
