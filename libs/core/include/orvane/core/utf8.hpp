// UTF-8 decoding and encoding shared by everything that cuts, counts or cleans text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane::utf8 {

// Unicode White_Space.
constexpr bool is_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the character starting at `at` (which must be < text.size()) and advances `at` past
// it. A byte that does not start a well-formed sequence (overlong forms, surrogates, values
// above U+10FFFF and cut sequences included) reads as U+FFFD and is skipped alone, so offsets
// stay on byte boundaries the input already has.
char32_t decode_multibyte_at(std::string_view text, std::size_t& at);
inline char32_t decode_at(std::string_view text, std::size_t& at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        ++at;
        return byte;
    }
    return decode_multibyte_at(text, at);
}

// `text` without the characters for which `drop` is true; the others keep their bytes.
template <class Drop>
std::string without_chars(std::string_view text, Drop drop) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        if (!drop(decode_at(text, at))) out.append(text, start, at - start);
    }
    return out;
}

// White space (is_whitespace) removed at both ends, or at the end only.
std::string_view trim(std::string_view text);
std::string_view trim_end(std::string_view text);

// The number of characters (Unicode scalar values; each ill-formed byte counts as one).
std::size_t count_chars(std::string_view text);

// Appends the UTF-8 form of a Unicode scalar value.
void append(std::string& out, char32_t c);

bool is_valid(std::string_view bytes) noexcept;

// The bytes as text, each ill-formed sequence (its longest prefix that could have started a
// valid one, at least one byte) replaced by U+FFFD.
std::string to_lossy(std::string_view bytes);

}  // namespace orvane::utf8
