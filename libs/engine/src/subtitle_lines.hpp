// Cutting a spoken piece (its original and its translation) into subtitle cues a viewer can
// read: each side of a cue fits one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::subtitle_lines {

// A line holds 42 characters of a script written with spaces, or 20 of the wide scripts (CJK,
// kana, hangul): widths are counted in tenths of a narrow character.
inline constexpr std::uint32_t kNarrowWidth = 10;
inline constexpr std::uint32_t kWideWidth = 21;
inline constexpr std::uint32_t kLineWidth = 420;

struct CuePiece {
    std::string original;
    std::string translation;
    std::uint64_t weight = 0;  // characters of both sides
};

// A character drawn twice as wide as a Latin letter (East Asian width wide or full-width).
bool is_wide(char32_t c);

// The width of `text` in tenths of a narrow character: each character as a reader sees it (a
// letter with its accents, an emoji with its modifiers, a flag) counts once.
std::uint32_t line_width(std::string_view text);

// `original` and `translation` (one sentence or one stretch without a sentence mark, each side
// trimmed) cut into as few cues as keep every side within one line and every word whole. The
// places to cut are where the Unicode line-break rules allow (ICU); of them, best first: a clause
// mark, a space, between two wide characters of a script written without spaces, and elsewhere
// where the rules allow (after a hyphen). A word of a spaced script (hangul included) and a
// number with its prefix or counter ("第3章", "5个") are cut only where a word is longer than a
// line. Both sides get the same number of parts, as many as the side that needs most; each side
// is cut at its own places, each near its even share. A character as a reader sees it is never
// parted. Parts without text go. With `translation_first` (the two sides are not known to run side
// by side: their sentences were not matched) a translation that fits one line is not divided but
// goes whole with the first part of the speech.
std::vector<CuePiece> readable_cues(std::string_view original, std::string_view translation,
                                    bool translation_first = false);

}  // namespace orvane::subtitle_lines
