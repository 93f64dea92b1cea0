/*
 * Checks quoted_text against a table of inputs and the exact quoted form expected for each,
 * surrounding quotes included.
 */
#include <string>

#include <gtest/gtest.h>

#include "orvane/core/quoted_text.hpp"

namespace orvane {
namespace {

TEST(QuotedText, EscapesQuotesBackslashesAndControlCharactersAndKeepsEverythingElse) {
    struct Case {
        const char* name;
        // A std::string and not a C string, so that the "nul" case keeps all three of its bytes; a
        // const char* would end at the embedded zero.
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"empty", "", R"("")"},
        {"plain", "OrvaneVirtualMic", R"("OrvaneVirtualMic")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"named controls", "1\n2\r3\t4", R"("1\n2\r3\t4")"},
        {"nul", std::string("a\0b", 3), R"("a\0b")"},
        {"other controls in hex", "\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"UTF-8 kept", "麦克风 \xE2\x82\xAC", "\"麦克风 \xE2\x82\xAC\""},
        {"invalid bytes kept", "\xFF\x80", "\"\xFF\x80\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoted_text(c.text), c.shown);
    }
}

}  // namespace
}  // namespace orvane
