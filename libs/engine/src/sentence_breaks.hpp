// Where the sentences of a caption's text end, by the sentence rules of the text's language
// (ICU's, with the language's abbreviations that end no sentence: "Mr.", "e.g.", "Nr.", "z. B."),
// never by a bare "." or "。".
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace orvane::sentences {

// The byte offsets in `text` (UTF-8) at which its sentences end, each after the white space that
// follows the sentence; the last is text.size() for a non-empty text (what follows the last end
// is a sentence too, finished or not). `language` is a language code ("de", "en-US", "zh"); an
// unknown or empty one reads the text by the rules common to all languages. An ordinal's point
// ("3. Quartal") ends no sentence in the languages that write ordinals so.
std::vector<std::size_t> sentence_ends(std::string_view text, std::string_view language);

// Whether the last sentence of `text` is finished: it ends (closing quotes, brackets and white
// space aside) with a sentence mark that the rules read as an end, not with a point after a
// number ("3." of "3.5" may still be coming) or after an abbreviation.
bool ends_a_sentence(std::string_view text, std::string_view language);

// How many sentences of `text` are finished (ends_a_sentence for the last one).
std::size_t finished_sentences(std::string_view text, std::string_view language);

// How many sentences `text` has begun: its finished ones, and one more when something follows
// the last of them.
std::size_t begun_sentences(std::string_view text, std::string_view language);

// The byte offset in `text` where its first `count` sentences end, white space after them
// included; text.size() when it has no more than that many.
std::size_t after_sentences(std::string_view text, std::string_view language, std::size_t count);

}  // namespace orvane::sentences
