// Character-level text helpers: captions are cut, counted and trimmed in Unicode scalar values,
// never inside a UTF-8 sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/utf8.hpp"

namespace orvane::text {

using utf8::is_whitespace;

// ". ! ?" and their full-width forms 。！？.
constexpr bool is_sentence_terminator(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?' || c == 0x3002 || c == 0xFF01 || c == 0xFF1F;
}

// The full-width terminators end a sentence without a following space.
constexpr bool cuts_without_space(char32_t c) { return c == 0x3002 || c == 0xFF01 || c == 0xFF1F; }

using utf8::decode_at;

inline void append_utf8(std::string& out, char32_t c) { utf8::append(out, c); }

std::size_t char_count(std::string_view text);

// Where the character that ends at byte `at` of `text` starts (0 when `at` is 0).
inline std::size_t char_start_before(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    std::size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

using utf8::trim;
using utf8::trim_end;

// Characters [from, to) of `text`, clamped to its length.
std::string_view slice_chars(std::string_view text, std::size_t from, std::size_t to);

// The first `count` characters.
std::string_view prefix_chars(std::string_view text, std::size_t count);

// Unicode lower case, one character for one (the simple case mapping).
std::string to_lower(std::string_view text);
void to_lower_into(std::string_view text, std::string& out);

// A mark that closes or continues what stands before it (a comma, a full stop, a closing
// bracket or quote), by its Unicode category; quotes that open as well as close, and marks such
// as "#", "@", "&", "*", "¿" and "¡", are not among them. No caption or cue line begins with one.
bool closes_what_stands_before(char32_t c);

// A text decoded once so that it can be cut at character indexes in constant time.
class CharIndex {
public:
    void assign(std::string_view text);

    std::size_t size() const { return chars_.size(); }
    char32_t at(std::size_t index) const { return chars_[index]; }
    // Bytes of characters [from, to).
    std::string_view slice(std::size_t from, std::size_t to) const {
        return text_.substr(offsets_[from], offsets_[to] - offsets_[from]);
    }
    // [from, to) narrowed past whitespace at both ends (or the end only).
    void trim(std::size_t& from, std::size_t& to) const;
    void trim_end(std::size_t from, std::size_t& to) const;

private:
    std::string_view text_;
    std::vector<char32_t> chars_;
    std::vector<std::uint32_t> offsets_;  // size() + 1 entries
};

}  // namespace orvane::text
