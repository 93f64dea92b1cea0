#include "subtitle_lines.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "unicode_text.hpp"

namespace orvane::subtitle_lines {
namespace {

// One ICU break iterator of a kind per thread, opened on first use (opening one reads its rules;
// setting a text on it is cheap). Null where ICU cannot give one.
class ThreadBreakIterator {
public:
    explicit ThreadBreakIterator(UBreakIteratorType type) {
        UErrorCode status = U_ZERO_ERROR;
        iterator_ = ubrk_open(type, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            if (iterator_) ubrk_close(iterator_);
            iterator_ = nullptr;
        }
    }
    ~ThreadBreakIterator() {
        if (iterator_) ubrk_close(iterator_);
    }
    ThreadBreakIterator(const ThreadBreakIterator&) = delete;
    ThreadBreakIterator& operator=(const ThreadBreakIterator&) = delete;

    // Calls `boundary(unit)` for each boundary of `units` the iterator finds, in order; false when
    // the iterator is not at hand.
    template <class Boundary>
    bool each_boundary(const std::u16string& units, Boundary&& boundary) {
        if (!iterator_) return false;
        UErrorCode status = U_ZERO_ERROR;
        ubrk_setText(iterator_, reinterpret_cast<const UChar*>(units.data()), static_cast<std::int32_t>(units.size()),
                     &status);
        if (U_FAILURE(status)) return false;
        for (std::int32_t at = ubrk_first(iterator_); at != UBRK_DONE; at = ubrk_next(iterator_)) {
            boundary(static_cast<std::size_t>(at));
        }
        return true;
    }

private:
    UBreakIterator* iterator_ = nullptr;
};

// The places of a text where the Unicode rules let a line break, where a character (as the
// reader sees one: a letter with its accents, an emoji with its modifiers, a flag) ends and where
// a word ends (in Chinese and Japanese by ICU's dictionary), by index of code point:
// `grapheme_end[i]`, `line_break[i]` and `word_end[i]` say so of the place before code point i
// (i = size: the text's end).
struct TextBreaks {
    std::vector<bool> grapheme_end;
    std::vector<bool> line_break;
    std::vector<bool> word_end;
};

TextBreaks text_breaks(const text::CharIndex& side) {
    const std::size_t size = side.size();
    std::u16string units;
    units.reserve(size);
    // The code point that starts at each UTF-16 unit, or none inside a surrogate pair.
    std::vector<std::size_t> point_at;
    point_at.reserve(size + 1);
    constexpr std::size_t kInsidePair = std::numeric_limits<std::size_t>::max();
    for (std::size_t i = 0; i < size; ++i) {
        const char32_t c = side.at(i);
        point_at.push_back(i);
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            point_at.push_back(kInsidePair);
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    point_at.push_back(size);
    TextBreaks breaks{std::vector<bool>(size + 1, false), std::vector<bool>(size + 1, false),
                      std::vector<bool>(size + 1, false)};
    const auto mark = [&point_at](std::vector<bool>& places) {
        return [&point_at, &places](std::size_t unit) {
            if (unit < point_at.size() && point_at[unit] != kInsidePair) places[point_at[unit]] = true;
        };
    };
    thread_local ThreadBreakIterator graphemes(UBRK_CHARACTER);
    thread_local ThreadBreakIterator lines(UBRK_LINE);
    thread_local ThreadBreakIterator words(UBRK_WORD);
    // Without ICU's rules every code point stands alone, and a line breaks after white space.
    if (!graphemes.each_boundary(units, mark(breaks.grapheme_end))) {
        std::fill(breaks.grapheme_end.begin(), breaks.grapheme_end.end(), true);
    }
    if (!lines.each_boundary(units, mark(breaks.line_break))) {
        for (std::size_t i = 1; i < size; ++i) breaks.line_break[i] = text::is_whitespace(side.at(i - 1));
    }
    // Without them every place a line may break ends a word.
    if (!words.each_boundary(units, mark(breaks.word_end))) breaks.word_end = breaks.line_break;
    breaks.grapheme_end[0] = breaks.grapheme_end[size] = true;
    return breaks;
}

bool is_digit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

// The numerals of Chinese and Japanese numbers ("三百五十", "十二", "3.5亿"), the formal ones too.
constexpr std::u32string_view kCjkNumerals = U"〇零一二两三四五六七八九十百千万亿兆壹贰叁肆伍陆柒捌玖拾佰仟萬億";

bool is_numeral(char32_t c) { return is_digit(c) || kCjkNumerals.find(c) != std::u32string_view::npos; }

// What stands before a number as part of it: an ordinal's prefix, a share's, a currency sign.
constexpr std::u32string_view kNumberPrefixes[] = {U"第", U"百分之", U"千分之", U"万分之", U"$", U"€", U"£",
                                                   U"¥", U"￥", U"₩", U"US$", U"HK$"};
// Units and counters of more than one character that follow a number (a wide character right
// after a number is taken as its counter anyway); the spaced ones only as a word of their own.
constexpr std::u32string_view kWideUnits[] = {U"美元", U"欧元", U"日元", U"英镑", U"港元", U"韩元", U"人民币",
                                              U"季度", U"小时", U"分钟", U"公里", U"千米", U"公斤", U"平方米",
                                              U"百分点", U"个月", U"周年", U"年代", U"世纪", U"时间", U"時間",
                                              U"分間", U"年間", U"か月", U"ヶ月", U"カ月", U"万円", U"億円", U"ドル",
                                              U"ユーロ", U"キロ", U"メートル", U"パーセント"};
constexpr std::u32string_view kSpacedUnits[] = {
    U"%",  U"‰",  U"km", U"m",  U"cm",  U"mm", U"kg",  U"g",   U"mg",  U"t",   U"l",  U"ml", U"h",  U"min",
    U"s",  U"ms", U"°C", U"°F", U"°",   U"℃",  U"GB",  U"MB",  U"KB",  U"TB",  U"kW", U"kWh", U"MW", U"Hz",
    U"kHz", U"MHz", U"GHz", U"km/h", U"m²", U"€", U"$", U"USD", U"EUR", U"CNY", U"RMB", U"pp", U"x"};

bool matches_at(const text::CharIndex& side, std::size_t at, std::u32string_view word) {
    if (at + word.size() > side.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (side.at(at + k) != word[k]) return false;
    }
    return true;
}

bool is_letter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }

// Where a number and what belongs to it (its prefix, its counter or unit, its separators "1,000",
// "3.5", "12:30") keep a line from breaking: `joined[i]` says so of the place before code point
// i. ICU's line rules join a number's digits and a currency sign before them, but not a prefix
// or counter of the wide scripts, a Chinese numeral's characters, nor a unit after a space.
std::vector<bool> number_joins(const text::CharIndex& side) {
    const std::size_t size = side.size();
    std::vector<bool> joined(size + 1, false);
    const auto join = [&joined](std::size_t from, std::size_t to) {
        for (std::size_t i = from + 1; i < to; ++i) joined[i] = true;
    };
    for (std::size_t i = 0; i < size;) {
        if (!is_numeral(side.at(i))) {
            ++i;
            continue;
        }
        std::size_t from = i;
        std::size_t to = i + 1;
        for (;;) {
            if (to < size && is_numeral(side.at(to))) {
                ++to;
            } else if (to + 1 < size && is_digit(side.at(to - 1)) && is_digit(side.at(to + 1)) &&
                       std::u32string_view(U",.:/").find(side.at(to)) != std::u32string_view::npos) {
                to += 2;
            } else {
                break;
            }
        }
        i = to;
        std::size_t start = from;
        const std::size_t before = from > 0 && text::is_whitespace(side.at(from - 1)) ? from - 1 : from;
        for (const std::u32string_view prefix : kNumberPrefixes) {
            if (before >= prefix.size() && matches_at(side, before - prefix.size(), prefix)) {
                start = std::min(start, before - prefix.size());
            }
        }
        std::size_t end = to;
        const std::size_t after = to < size && text::is_whitespace(side.at(to)) ? to + 1 : to;
        bool unit = false;
        for (const std::u32string_view word : kWideUnits) {
            if (matches_at(side, after, word)) {
                end = std::max(end, after + word.size());
                unit = true;
            }
        }
        for (const std::u32string_view word : kSpacedUnits) {
            const std::size_t word_end = after + word.size();
            if (matches_at(side, after, word) && (word_end == size || !is_letter(side.at(word_end)))) {
                end = std::max(end, word_end);
                unit = true;
            }
        }
        if (!unit && after < size && is_wide(side.at(after)) && !is_numeral(side.at(after)) &&
            u_isalpha(static_cast<UChar32>(side.at(after)))) {
            end = after + 1;  // a counter: "5个", "3 季", "十二章"
        }
        join(start, end);
    }
    return joined;
}

bool is_hangul(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HANGUL && U_SUCCESS(status);
}

bool is_clause_mark(char32_t c) {
    return c == U',' || c == U';' || c == U':' || c == 0x2014 || c == 0x3001 || c == 0xFF0C || c == 0xFF1B ||
           c == 0xFF1A || text::is_sentence_terminator(c);
}

// How good a place to cut before character `i` is, best first; none where a character would be
// parted.
enum class Cut : std::uint8_t { Clause, Space, Wide, Break, TextEnd, InsideWord };

// Where a reader would cut: at white space (after a clause mark, best); where a script without
// spaces lets a line break between two words ("收入" stays whole, though the line rules let any
// two ideographs part); elsewhere where the rules let a line break (after a hyphen, between the
// words of a script the rules find them in). A number stays with its prefix, counter and unit
// ("第3章", "5个", "三百五十个", "3 季度", "50 %"; number_joins), and a word of hangul, written with
// spaces, stays whole.
std::optional<Cut> cut_before(const text::CharIndex& side, const TextBreaks& breaks, const std::vector<bool>& joined,
                              std::size_t i) {
    if (!breaks.grapheme_end[i]) return std::nullopt;
    if (joined[i]) return Cut::InsideWord;
    const char32_t before = side.at(i - 1);
    const char32_t after = side.at(i);
    if (text::is_whitespace(before) || text::is_whitespace(after)) {
        // A run of white space is one place: where the line may break after it.
        std::size_t start = i;
        while (start > 0 && text::is_whitespace(side.at(start - 1))) --start;
        std::size_t end = i;
        while (end < side.size() && text::is_whitespace(side.at(end))) ++end;
        if (start == 0 || end == side.size()) return Cut::TextEnd;
        if (!breaks.line_break[end]) return Cut::InsideWord;
        return is_clause_mark(side.at(start - 1)) ? Cut::Clause : Cut::Space;
    }
    if (!breaks.line_break[i]) return Cut::InsideWord;
    if (is_clause_mark(before)) return Cut::Clause;
    if (is_digit(before) || is_digit(after)) return Cut::InsideWord;
    if (is_hangul(before) && is_hangul(after)) return Cut::InsideWord;
    if (is_wide(before) && is_wide(after) && !breaks.word_end[i]) return Cut::InsideWord;
    if (is_wide(before) || is_wide(after)) return Cut::Wide;
    return Cut::Break;
}

// How far a cut may move from its even share to reach a better place, in width units.
std::uint64_t penalty(Cut cut) {
    switch (cut) {
        case Cut::Clause: return 0;
        case Cut::Space: return 12 * kNarrowWidth;
        case Cut::Wide: return 12 * kNarrowWidth;
        // After a hyphen a line may break, but a space near is the better place.
        case Cut::Break: return 24 * kNarrowWidth;
        case Cut::TextEnd: return 12 * kNarrowWidth;
        case Cut::InsideWord: return 1'000'000'000;
    }
    return 0;
}

// A part wider than a line, which only a division into too few parts has.
constexpr std::uint64_t kOverLinePenalty = 1'000'000'000'000;

std::uint32_t point_width(char32_t c) { return is_wide(c) ? kWideWidth : kNarrowWidth; }

// One side prepared for cutting: its characters, the running widths of the characters a reader
// sees (one a letter with all that joins it), and the places it may be cut.
class Side {
public:
    explicit Side(std::string_view text) {
        index_.assign(text);
        const TextBreaks breaks = text_breaks(index_);
        const std::vector<bool> joined = number_joins(index_);
        widths_.assign(index_.size() + 1, 0);
        for (std::size_t i = 0; i < index_.size(); ++i) {
            widths_[i + 1] = widths_[i] + (breaks.grapheme_end[i] ? point_width(index_.at(i)) : 0);
        }
        for (std::size_t i = 0; i <= index_.size(); ++i) {
            const std::optional<Cut> kind =
                i == 0 || i == index_.size() ? std::optional<Cut>(Cut::TextEnd) : cut_before(index_, breaks, joined, i);
            if (!kind) continue;
            places_.push_back(i);
            kinds_.push_back(*kind);
        }
    }

    std::size_t size() const { return index_.size(); }
    std::uint64_t total() const { return widths_.back(); }
    std::uint64_t width(std::size_t from, std::size_t to) const {
        index_.trim(from, to);
        return widths_[to] - widths_[from];
    }
    std::string_view text(std::size_t from, std::size_t to) const {
        index_.trim(from, to);
        return index_.slice(from, to);
    }
    std::size_t chars(std::size_t from, std::size_t to) const {
        index_.trim(from, to);
        return to - from;
    }

    // The fewest parts of a line each this side can be cut into with every word whole; with a
    // word longer than a line, as many as cut inside words least often.
    std::size_t fewest_parts() const {
        if (const std::optional<std::size_t> clean = fewest_parts_at(false)) return *clean;
        const std::size_t fewest = fewest_parts_at(true).value_or(1);
        const std::size_t keeping = parts_keeping_words();
        if (keeping <= fewest) return fewest;
        return inside_word_cuts(divide(keeping).first) < inside_word_cuts(divide(fewest).first) ? keeping : fewest;
    }

    // The ends of `parts` parts, each at the best place near its even share of the width (a
    // clause mark before a space, a word left whole unless it is longer than a line), and
    // whether every part fits in a line.
    std::pair<std::vector<std::size_t>, bool> divide(std::size_t parts) const {
        const std::size_t places = places_.size();
        constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
        // cost[k][p]: the least cost of k parts ending at place p; from[k][p] where the last began.
        std::vector<std::vector<std::uint64_t>> cost(parts + 1, std::vector<std::uint64_t>(places, kNone));
        std::vector<std::vector<std::size_t>> from(parts + 1, std::vector<std::size_t>(places, 0));
        cost[0][0] = 0;
        for (std::size_t k = 1; k <= parts; ++k) {
            const std::uint64_t target = total() * k / parts;
            for (std::size_t p = 0; p < places; ++p) {
                if (k == parts && p + 1 != places) continue;
                std::uint64_t here = 0;
                if (k < parts) {
                    const std::uint64_t at = widths_[places_[p]];
                    here = (at > target ? at - target : target - at) + penalty(kinds_[p]);
                }
                std::uint64_t best = kNone;
                std::size_t best_from = p;
                for (std::size_t q = p + 1; q-- > 0;) {
                    const std::uint64_t part = width(places_[q], places_[p]);
                    const bool over = part > kLineWidth;
                    // Past a line only the place just before is looked at, so a division exists.
                    if (over && q + 1 < p) break;
                    if (cost[k - 1][q] == kNone) continue;
                    const std::uint64_t total_cost = cost[k - 1][q] + here + (over ? kOverLinePenalty : 0);
                    if (total_cost < best) {
                        best = total_cost;
                        best_from = q;
                    }
                }
                cost[k][p] = best;
                from[k][p] = best_from;
            }
        }
        std::vector<std::size_t> ends(parts);
        std::size_t p = places - 1;
        bool fits = true;
        for (std::size_t k = parts; k > 0; --k) {
            ends[k - 1] = places_[p];
            const std::size_t q = from[k][p];
            if (width(places_[q], places_[p]) > kLineWidth) fits = false;
            p = q;
        }
        return {std::move(ends), fits};
    }

private:
    // Lines filled as far as they go from the start, at the places that keep words whole (or at
    // every place with `inside_words`); none when some part cannot be cut to fit.
    std::optional<std::size_t> fewest_parts_at(bool inside_words) const {
        std::size_t parts = 1;
        std::size_t start = 0;
        std::size_t reach = 0;  // the farthest place within a line of `start`
        for (std::size_t p = 1; p < places_.size(); ++p) {
            if (!inside_words && kinds_[p] == Cut::InsideWord) continue;
            if (width(places_[start], places_[p]) <= kLineWidth) {
                reach = p;
                continue;
            }
            if (reach == start) return std::nullopt;
            start = reach;
            ++parts;
            if (width(places_[start], places_[p]) > kLineWidth) return std::nullopt;
            reach = p;
        }
        return parts;
    }

    // Lines filled as far as a place that keeps words whole lets them, or where none is within a
    // line, as far as any place does.
    std::size_t parts_keeping_words() const {
        std::size_t parts = 1;
        for (std::size_t start = 0; width(places_[start], places_.back()) > kLineWidth; ++parts) {
            std::size_t clean = start;
            std::size_t any = start;
            for (std::size_t p = start + 1; p < places_.size() && width(places_[start], places_[p]) <= kLineWidth; ++p) {
                any = p;
                if (kinds_[p] != Cut::InsideWord) clean = p;
            }
            start = clean > start ? clean : std::max(any, start + 1);
        }
        return parts;
    }

    std::size_t inside_word_cuts(const std::vector<std::size_t>& ends) const {
        std::size_t cuts = 0;
        for (const std::size_t end : ends) {
            const auto at = std::lower_bound(places_.begin(), places_.end(), end);
            if (at != places_.end() && *at == end && kinds_[static_cast<std::size_t>(at - places_.begin())] == Cut::InsideWord) {
                ++cuts;
            }
        }
        return cuts;
    }

    text::CharIndex index_;
    std::vector<std::uint64_t> widths_;
    std::vector<std::size_t> places_;  // where the side may be cut, its start and end included
    std::vector<Cut> kinds_;
};

}  // namespace

bool is_wide(char32_t c) {
    const std::int32_t width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

std::uint32_t line_width(std::string_view text_in) {
    text::CharIndex index;
    index.assign(text_in);
    const TextBreaks breaks = text_breaks(index);
    std::uint32_t width = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (breaks.grapheme_end[i]) width += point_width(index.at(i));
    }
    return width;
}

std::vector<CuePiece> readable_cues(std::string_view original, std::string_view translation, bool translation_first) {
    const Side said(original);
    const Side put(translation);
    // Both sides in as many parts as the one that needs the most to keep its words whole; a side
    // that needs fewer is cut at its own places, more finely.
    std::size_t parts = std::max(said.fewest_parts(), put.fewest_parts());
    auto [said_ends, said_fit] = said.divide(parts);
    auto [put_ends, put_fit] = put.divide(parts);
    // Widths that do not add up evenly (wide and narrow characters in one line) may need one more.
    for (std::size_t more = 0; (!said_fit || !put_fit) && more < 4; ++more) {
        ++parts;
        std::tie(said_ends, said_fit) = said.divide(parts);
        std::tie(put_ends, put_fit) = put.divide(parts);
    }
    // A translation that fits one line, of speech that does not, goes whole with the speech's first
    // part where the two are not known to run side by side.
    if (translation_first && parts > 1 && put.fewest_parts() == 1) {
        const std::size_t end = put.divide(1).first.back();
        put_ends.assign(parts, end);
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
