#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "unicode_text.hpp"

namespace orvane::text {
namespace {

TEST(UnicodeText, LowerCaseMapsEveryScriptWithCaseAndLeavesTheRest) {
    struct Case {
        std::string_view input;
        std::string_view lower;
    };
    const Case cases[] = {
        // The eight-byte steps must stop exactly at the letters' edges: @ [ ` { stay.
        {"@AZ[`az{ABCDEFGHIJKLMNOPQRSTUVWXYZ", "@az[`az{abcdefghijklmnopqrstuvwxyz"},
        {"MIXED 中文 TEXT 和 ÄÖÜ ΣΟΦΙΑ ЖУК", "mixed 中文 text 和 äöü σοφια жук"},
        {"ＦＵＬＬ ｗｉｄｔｈ", "ｆｕｌｌ ｗｉｄｔｈ"},
        {"한국어 ＡＢ カタカナ", "한국어 ａｂ カタカナ"},
        {"\xF0\x90\x90\x80 Deseret", "\xF0\x90\x90\xA8 deseret"},
        // Each byte of a broken sequence reads as U+FFFD and the text goes on.
        {"A\xE4\xB8Z", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(to_lower(c.input), c.lower);
    }
}

TEST(UnicodeText, CountsTrimsAndSlicesByCharacter) {
    EXPECT_EQ(char_count("a中é🙂"), 4u);
    EXPECT_EQ(trim("\u3000\t a b \u00A0\n"), "a b");
    EXPECT_EQ(trim("\u2028\u2029"), "");
    EXPECT_EQ(trim_end("  x \u205F"), "  x");
    // Zero-width space is not White_Space.
    EXPECT_EQ(trim("\u200Bx"), "\u200Bx");
    EXPECT_EQ(slice_chars("a中é🙂b", 1, 4), "中é🙂");
    EXPECT_EQ(slice_chars("abc", 2, 10), "c");
    EXPECT_EQ(prefix_chars("中文字幕", 2), "中文");

    CharIndex index;
    index.assign(" 你好 ");
    ASSERT_EQ(index.size(), 4u);
    std::size_t from = 0;
    std::size_t to = index.size();
    index.trim(from, to);
    EXPECT_EQ(index.slice(from, to), "你好");
}

}  // namespace
}  // namespace orvane::text
