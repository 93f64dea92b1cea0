// The steps that turn one caption row into display pieces: sentences of one side, the other
// side divided to match, and over-long pairs cut to the character limit.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "unicode_text.hpp"

namespace orvane::caption_layout {

using Range = std::pair<std::size_t, std::size_t>;  // characters [first, second)

inline std::size_t length(const Range& range) { return range.second - range.first; }

// A sentence-side range and the other side's range that one emitted pair covers.
struct PiecePair {
    Range sentence;
    Range other;
};

// Replaces `out` with the sentences of `side`: a cut falls after a terminator that ends the
// text, is followed by whitespace, or is a full-width terminator. The rest after the last cut is
// a further sentence when not empty, or when there was no cut (an empty text gives one).
void split_sentences(const text::CharIndex& side, std::vector<Range>& out);

// Replaces `out` with one piece of `other` per sentence, cut in proportion to the sentences'
// lengths (`sentence_chars` in total) and moved to the nearest position after a terminator.
void divide_other_side(std::span<const Range> sentences, std::size_t sentence_chars, const text::CharIndex& other,
                       std::vector<std::size_t>& scratch, std::vector<Range>& out);

// Appends the pairs that cut `sentence` and `other` until neither side is longer than the limit;
// the longer side yields exactly that many characters per pair.
void split_caption_pair(Range sentence, Range other, std::vector<PiecePair>& out);

// The same steps on plain texts, for tests and tools.
std::vector<std::string> sentences_of(std::string_view text);
std::vector<std::string> divide_to_match(std::string_view sentence_side, std::string_view other);
std::vector<std::pair<std::string, std::string>> split_caption_pair_text(std::string_view sentence,
                                                                        std::string_view other);

}  // namespace orvane::caption_layout
