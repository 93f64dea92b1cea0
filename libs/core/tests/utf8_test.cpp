/*
 * Checks UTF-8 decoding, encoding, white space and character counting, with malformed input
 * replaced or counted byte by byte.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/utf8.hpp"

namespace orvane {
namespace {

std::vector<char32_t> decode_all(std::string_view text) {
    std::vector<char32_t> out;
    // The loop has no step of its own: decode_at moves `at` past what it read. It must advance by
    // at least one byte even on bad input, or the loop would not end.
    for (std::size_t at = 0; at < text.size();) out.push_back(utf8::decode_at(text, at));
    return out;
}

TEST(Utf8, DecodesWellFormedTextAndReplacesEachBadByteAlone) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<char32_t> expected;
    };
    // In the cut sequence, both bytes of the unfinished character become U+FFFD and the "a" after
    // them survives. Its literal is split because a hex escape would otherwise take the "a" as
    // another digit.
    const Case cases[] = {
        {"ascii", "ab", {U'a', U'b'}},
        {"two, three and four bytes", "\xC3\xA4\xE4\xBD\xA0\xF0\x9F\x98\x80", {0xE4, 0x4F60, 0x1F600}},
        {"highest scalar", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"overlong two-byte", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"overlong three-byte", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"cut sequence then ascii", "\xE4\xBD" "a", {0xFFFD, 0xFFFD, U'a'}},
        {"lone continuation", "\x80", {0xFFFD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_all(c.text), c.expected);
    }
}

// The values sit on both sides of each change in length, such as 0x7F with one byte and 0x80 with
// two.
TEST(Utf8, EncodingRoundTripsEveryLengthBoundary) {
    for (const char32_t c : {U'\0', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFF},
                             char32_t{0x10000}, char32_t{0x10FFFF}}) {
        std::string text;
        utf8::append(text, c);
        std::size_t at = 0;
        EXPECT_EQ(utf8::decode_at(text, at), c);
        EXPECT_EQ(at, text.size());
    }
}

TEST(Utf8, WhiteSpaceIncludesNoBreakAndIdeographicSpaces) {
    for (const char32_t c : {U' ', U'\t', char32_t{0xA0}, char32_t{0x3000}, char32_t{0x2028}})
        EXPECT_TRUE(utf8::is_whitespace(c));
    for (const char32_t c : {U'a', char32_t{0x200B}, char32_t{0xFEFF}}) EXPECT_FALSE(utf8::is_whitespace(c));
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

TEST(Utf8Count, CountsScalarValuesNotBytes) {
    struct Case {
        std::string_view text;
        std::size_t chars;
    };
    // Bytes that form no character count one each, as in decoding, so "\xFF\xFE" gives 2.
    const Case cases[] = {{"", 0}, {"abc", 3}, {"语音", 2}, {"a\xF0\x9F\x98\x80z", 3}, {"\xFF\xFE", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(utf8::count_chars(c.text), c.chars);
    }
}

}  // namespace
}  // namespace orvane
