#include "subtitle_lines.hpp"

#include <algorithm>
#include <limits>
#include <optional>

#include "unicode_text.hpp"

namespace orvane::subtitle_lines {
namespace {

bool in(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// A mark drawn on or joined to the character before it, or a joiner: never the start of a part.
bool joins_previous(char32_t c) {
    if (in(c, 0x0300, 0x036F) || in(c, 0x0483, 0x0489) || in(c, 0x0591, 0x05BD) || in(c, 0x0610, 0x061A) ||
        in(c, 0x064B, 0x065F) || c == 0x0670 || in(c, 0x06D6, 0x06DC) || in(c, 0x06DF, 0x06E4) ||
        in(c, 0x1AB0, 0x1AFF) || in(c, 0x1DC0, 0x1DFF) || in(c, 0x200C, 0x200D) || in(c, 0x20D0, 0x20FF) ||
        in(c, 0x3099, 0x309A) || in(c, 0xFE00, 0xFE0F) || in(c, 0xFE20, 0xFE2F) || in(c, 0x1F3FB, 0x1F3FF) ||
        in(c, 0xE0020, 0xE007F) || in(c, 0xE0100, 0xE01EF)) {
        return true;
    }
    // The Indic blocks from Devanagari to Malayalam share one layout of vowel signs and viramas.
    if (in(c, 0x0900, 0x0D7F)) {
        const char32_t at = c & 0x7F;
        return in(at, 0x01, 0x03) || (in(at, 0x3A, 0x4F) && at != 0x3D) || in(at, 0x51, 0x57) || in(at, 0x62, 0x63);
    }
    return in(c, 0x0D81, 0x0D83) || in(c, 0x0DCA, 0x0DDF) || in(c, 0x0DF2, 0x0DF3) || c == 0x0E31 ||
           in(c, 0x0E34, 0x0E3A) || in(c, 0x0E47, 0x0E4E) || c == 0x0EB1 || in(c, 0x0EB4, 0x0EBC) ||
           in(c, 0x0EC8, 0x0ECD) || in(c, 0x102B, 0x103E) || in(c, 0x1056, 0x1059) || in(c, 0x17B4, 0x17D3);
}

bool is_regional_indicator(char32_t c) { return in(c, 0x1F1E6, 0x1F1FF); }

// Full-width marks end a clause without a following space.
bool is_full_width_clause_mark(char32_t c) {
    return c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF1B || c == 0xFF1A || c == 0xFF01 || c == 0xFF1F;
}

bool is_clause_mark(char32_t c) {
    return c == U',' || c == U';' || c == U':' || c == 0x2014 || text::is_sentence_terminator(c) ||
           is_full_width_clause_mark(c);
}

// Where a line may not begin (closing marks, small kana) or end (opening marks).
bool no_line_start(char32_t c) {
    switch (c) {
        case U')': case U']': case U'}': case 0x3001: case 0x3002: case 0xFF0C: case 0xFF1B: case 0xFF1A:
        case 0xFF01: case 0xFF1F: case 0xFF09: case 0x300D: case 0x300F: case 0x3011: case 0x3009: case 0x300B:
        case 0x201D: case 0x2019: case 0x30FC: case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049:
        case 0x3063: case 0x3083: case 0x3085: case 0x3087: case 0x308E: case 0x30A1: case 0x30A3: case 0x30A5:
        case 0x30A7: case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5: case 0x30E7: case 0x30EE: case 0x30F5:
        case 0x30F6: return true;
        default: return false;
    }
}

bool no_line_end(char32_t c) {
    switch (c) {
        case U'(': case U'[': case U'{': case 0xFF08: case 0x300C: case 0x300E: case 0x3010: case 0x3008:
        case 0x300A: case 0x201C: case 0x2018: return true;
        default: return false;
    }
}

// How good a place to cut before character `i` is; none where a character would be parted.
enum class Cut : std::uint8_t { Clause, Space, Wide, TextEnd, InsideWord };

// Whether characters i - 1 and i are the two halves of one flag: an even number of regional
// indicators stands before i - 1.
bool inside_flag(const text::CharIndex& side, std::size_t i) {
    if (!is_regional_indicator(side.at(i - 1)) || !is_regional_indicator(side.at(i))) return false;
    std::size_t run = 1;
    while (run < i && is_regional_indicator(side.at(i - 1 - run))) ++run;
    return run % 2 == 1;
}

std::optional<Cut> cut_before(const text::CharIndex& side, std::size_t i) {
    const char32_t before = side.at(i - 1);
    const char32_t after = side.at(i);
    if (joins_previous(after) || before == 0x200D || inside_flag(side, i)) return std::nullopt;
    if (text::is_whitespace(before) || text::is_whitespace(after)) {
        return is_clause_mark(before) ? Cut::Clause : Cut::Space;
    }
    if (no_line_start(after) || no_line_end(before)) return Cut::InsideWord;
    if (is_full_width_clause_mark(before)) return Cut::Clause;
    if (is_wide(before) || is_wide(after)) return Cut::Wide;
    return Cut::InsideWord;
}

// How far a cut may move from its even share to reach a better place, in width units.
std::uint64_t penalty(Cut cut) {
    switch (cut) {
        case Cut::Clause: return 0;
        case Cut::Space: return 12 * kNarrowWidth;
        case Cut::Wide: return 12 * kNarrowWidth;
        case Cut::TextEnd: return 12 * kNarrowWidth;
        case Cut::InsideWord: return 1'000'000;
    }
    return 0;
}

std::uint32_t char_width(char32_t c) {
    if (joins_previous(c)) return 0;
    return is_wide(c) ? kWideWidth : kNarrowWidth;
}

// One side prepared for cutting: its characters and their running widths.
class Side {
public:
    explicit Side(std::string_view text) {
        index_.assign(text);
        widths_.assign(index_.size() + 1, 0);
        for (std::size_t i = 0; i < index_.size(); ++i) widths_[i + 1] = widths_[i] + char_width(index_.at(i));
    }

    std::size_t size() const { return index_.size(); }
    std::uint64_t total() const { return widths_.back(); }
    std::uint64_t width(std::size_t from, std::size_t to) const {
        index_.trim(from, to);
        return widths_[to] - widths_[from];
    }
    std::uint64_t width_before(std::size_t i) const { return widths_[i]; }
    std::optional<Cut> cut(std::size_t i) const {
        if (i == 0 || i == size()) return Cut::TextEnd;
        return cut_before(index_, i);
    }
    std::string_view text(std::size_t from, std::size_t to) const {
        index_.trim(from, to);
        return index_.slice(from, to);
    }
    std::size_t chars(std::size_t from, std::size_t to) const {
        index_.trim(from, to);
        return to - from;
    }

    // The ends of `parts` parts, as even as the places to cut allow, and whether every part
    // fits in a line. A part that cannot fit (a word longer than a line, after every other
    // choice) runs on to the first place to cut after it.
    std::pair<std::vector<std::size_t>, bool> divide(std::size_t parts) const {
        std::vector<std::size_t> ends;
        bool fits = true;
        std::size_t from = 0;
        for (std::size_t k = 1; k < parts; ++k) {
            const std::uint64_t target = total() * k / parts;
            std::optional<std::size_t> best;
            std::uint64_t best_score = std::numeric_limits<std::uint64_t>::max();
            std::size_t i = from;
            for (; i <= size() && width(from, i) <= kLineWidth; ++i) {
                const std::optional<Cut> kind = cut(i);
                if (!kind) continue;
                const std::uint64_t at = width_before(i);
                std::uint64_t score = (at > target ? at - target : target - at) + penalty(*kind);
                // A cut that leaves more than the remaining parts can hold comes last.
                if (width(i, size()) > (parts - k) * std::uint64_t{kLineWidth}) score += 10'000'000;
                if (score < best_score) {
                    best_score = score;
                    best = i;
                }
            }
            if (!best) {
                while (i < size() && !cut(i)) ++i;
                best = std::min(i, size());
                fits = false;
            }
            ends.push_back(*best);
            from = *best;
        }
        if (width(from, size()) > kLineWidth) fits = false;
        ends.push_back(size());
        return {std::move(ends), fits};
    }

private:
    text::CharIndex index_;
    std::vector<std::uint64_t> widths_;
};

std::size_t lines_needed(const Side& side) {
    const std::uint64_t width = side.width(0, side.size());
    return static_cast<std::size_t>(std::max<std::uint64_t>(1, (width + kLineWidth - 1) / kLineWidth));
}

}  // namespace

bool is_wide(char32_t c) {
    return in(c, 0x1100, 0x115F) || in(c, 0x2E80, 0x303E) || in(c, 0x3041, 0x33FF) || in(c, 0x3400, 0x4DBF) ||
           in(c, 0x4E00, 0x9FFF) || in(c, 0xA000, 0xA4CF) || in(c, 0xAC00, 0xD7A3) || in(c, 0xF900, 0xFAFF) ||
           in(c, 0xFE30, 0xFE4F) || in(c, 0xFF00, 0xFF60) || in(c, 0xFFE0, 0xFFE6) || in(c, 0x1F300, 0x1F64F) ||
           in(c, 0x1F900, 0x1F9FF) || in(c, 0x20000, 0x3FFFD);
}

std::uint32_t line_width(std::string_view text_in) {
    std::uint32_t width = 0;
    for (std::size_t at = 0; at < text_in.size();) width += char_width(text::decode_at(text_in, at));
    return width;
}

std::vector<CuePiece> readable_cues(std::string_view original, std::string_view translation) {
    const Side said(original);
    const Side put(translation);
    // More parts than lines are needed where the places to cut fall unevenly; a side that still
    // does not fit holds a word longer than a line.
    const std::size_t fewest = std::max(lines_needed(said), lines_needed(put));
    auto [said_ends, said_fit] = said.divide(fewest);
    auto [put_ends, put_fit] = put.divide(fewest);
    for (std::size_t parts = fewest + 1; (!said_fit || !put_fit) && parts <= 2 * fewest + 4; ++parts) {
        auto [said_next, said_next_fit] = said.divide(parts);
        auto [put_next, put_next_fit] = put.divide(parts);
        if (said_next_fit && put_next_fit) {
            said_ends = std::move(said_next);
            put_ends = std::move(put_next);
            break;
        }
    }
    std::vector<CuePiece> cues;
    std::size_t said_from = 0;
    std::size_t put_from = 0;
    for (std::size_t k = 0; k < said_ends.size(); ++k) {
        const std::size_t said_to = said_ends[k];
        const std::size_t put_to = put_ends[k];
        CuePiece cue{std::string(said.text(said_from, said_to)), std::string(put.text(put_from, put_to)),
                     said.chars(said_from, said_to) + put.chars(put_from, put_to)};
        if (cue.weight > 0) cues.push_back(std::move(cue));
        said_from = said_to;
        put_from = put_to;
    }
    return cues;
}

}  // namespace orvane::subtitle_lines
