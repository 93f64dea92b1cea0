/*
 * Pins down how text is cleaned for display: control characters and direction overrides vanish,
 * line breaks and tabs become spaces, and ill-formed UTF-8 reads as U+FFFD. A table covers mixed
 * strings, and a sweep compares single code points with ranges written out in the test. The
 * escaped form is checked to spell out what cleaning would alter.
 */
#include <string>

#include <gtest/gtest.h>

#include "orvane/core/display_text.hpp"
#include "orvane/core/utf8.hpp"

namespace orvane {
namespace {

TEST(DisplayText, ControlsGoBreaksBecomeSpacesAndDirectionOverridesAreNeutralised) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Literals are split after a hex escape because the escape takes in every hex digit that
    // follows: "\x7Fb" would be one escape, not DEL and a letter.
    const Case cases[] = {
        {"plain text stays", "Fake User 测试 😀", "Fake User 测试 😀"},
        {"NUL, BEL and ESC go", std::string("Fa\0ke\a \x1B[31mUser", 16), "Fake [31mUser"},
        {"DEL and C1 controls go", "a\x7F" "b\xC2\x80" "c\xC2\x9F" "d", "abcd"},
        {"line breaks and tabs become spaces", "one\ntwo\tthree\x0B" "four\x0C" "five", "one two three four five"},
        {"CR LF is one space", "one\r\ntwo\rthree", "one two three"},
        {"NEL and the Unicode separators", "a\xC2\x85" "b\xE2\x80\xA8" "c\xE2\x80\xA9" "d", "a b c d"},
        {"embeddings and overrides go", "\xE2\x80\xAA" "a\xE2\x80\xAB" "b\xE2\x80\xAC" "c\xE2\x80\xAD" "d\xE2\x80\xAE" "e",
         "abcde"},
        {"isolates go", "\xE2\x81\xA6" "a\xE2\x81\xA7" "b\xE2\x81\xA8" "c\xE2\x81\xA9", "abc"},
        {"directional marks stay", "a\xE2\x80\x8E" "b\xE2\x80\x8F" "c\xD8\x9C", "a\xE2\x80\x8E" "b\xE2\x80\x8F" "c\xD8\x9C"},
        {"neighbours of the cleaned characters stay", "\xE2\x80\xAE" "gpj.exe", "gpj.exe"},
        {"ill-formed bytes read as U+FFFD", "a\xFF" "b\xE4\xBD", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        {"a no-break space and U+FEFF stay", "a\xC2\xA0" "b\xEF\xBB\xBF", "a\xC2\xA0" "b\xEF\xBB\xBF"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cleaned = display_clean(c.text);
        EXPECT_EQ(cleaned, c.expected);
        EXPECT_TRUE(is_display_clean(cleaned));
        EXPECT_EQ(display_clean(cleaned), cleaned);
        // The check must agree with the cleaning in both directions: it accepts a text exactly
        // when cleaning leaves it unchanged.
        EXPECT_EQ(is_display_clean(c.text), cleaned == c.text);
    }
}

// Every code point on its own: the clean form is empty, one space, or the character itself.
TEST(DisplayText, EveryCharacterIsKeptDroppedOrSpacedAlone) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates have no valid UTF-8 form, so they cannot be tried as characters.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string one;
        utf8::append(one, c);
        const std::string cleaned = display_clean(one);
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        const bool override_or_isolate = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
        const bool line_break = (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
        // Tested before the controls, since the ranges overlap: U+0009 and U+0085 count as both
        // and must give a space.
        if (line_break) {
            ASSERT_EQ(cleaned, " ") << std::hex << static_cast<unsigned>(c);
        } else if (control || override_or_isolate) {
            ASSERT_EQ(cleaned, "") << std::hex << static_cast<unsigned>(c);
        } else {
            ASSERT_EQ(cleaned, one) << std::hex << static_cast<unsigned>(c);
        }
    }
}

TEST(DisplayText, EscapedFormNamesWhatTheCleanFormWouldChange) {
    EXPECT_EQ(display_escaped("Fake User"), "Fake User");
    // The length of 13 carries the text past its NUL. The stray byte FF is written as \x{FF} while
    // a real U+FFFD stays as it is, so the two remain distinct here, though cleaning gives U+FFFD
    // for both.
    EXPECT_EQ(display_escaped(std::string("a\0b\n\xE2\x80\xAE" "c\xFF" "d\xEF\xBF\xBD", 13)),
              "a\\u{0}b\\u{A}\\u{202E}c\\x{FF}d\xEF\xBF\xBD");
}

}  // namespace
}  // namespace orvane
