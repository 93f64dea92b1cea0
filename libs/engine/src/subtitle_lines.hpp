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

// A character drawn twice as wide as a Latin letter.
bool is_wide(char32_t c);

// The width of `text` in tenths of a narrow character.
std::uint32_t line_width(std::string_view text);

// `original` and `translation` (one sentence or one stretch without a sentence mark, each side
// trimmed) cut into as few cues as keep every side within one line. Both sides are cut into the
// same number of parts, each at the place that shares the side out like the other: at a clause
// mark where one is near, else at a space, else between two wide characters, and inside a word
// only where a word is longer than a line. A character and the marks that join it (accents,
// joiners, variation selectors, skin tones, the two halves of a flag) are never parted. Parts
// without text go.
std::vector<CuePiece> readable_cues(std::string_view original, std::string_view translation);

}  // namespace orvane::subtitle_lines
