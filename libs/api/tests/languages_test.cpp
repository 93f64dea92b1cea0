/*
 * Pins the language table, the per-provider code lists and the lookups built on them. The table's
 * order matters as well as its content: Gemini's lists are compared with the first 79 rows, and
 * other tests reach rows by number. The expected codes are written out by hand here, so a moved,
 * added or dropped row fails instead of changing both sides at once. The later tests cover exact
 * code lookup, display names, provider-specific normalizing and the word-spacing rule, each with
 * codes that are not in the table.
 */
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/api/language_pair.hpp"
#include "orvane/api/languages.hpp"

namespace orvane {
namespace {

// The table's codes in their fixed order, written out independently of the table itself.
constexpr std::array<std::string_view, 89> kExpectedCodes = {
    "en", "zh-Hans", "zh-Hant", "af", "ak", "sq", "am", "ar", "hy", "az", "eu", "be", "bn", "bg", "my",
    "ca", "hr", "cs", "da", "nl", "et", "fil", "fi", "fr", "gl", "ka", "de", "el", "gu", "ha",
    "he", "hi", "hu", "is", "id", "it", "ja", "jv", "kn", "kk", "km", "rw", "ko", "lo", "lv",
    "lt", "mk", "ms", "ml", "mr", "mn", "ne", "no", "nb", "fa", "pl", "pt-BR", "pt-PT", "pa", "ro",
    "ru", "sr", "sd", "si", "sk", "sl", "es", "su", "sw", "sv", "ta", "te", "th", "tr", "uk",
    "ur", "uz", "vi", "zu", "zh", "pt", "yue", "ast", "bs", "ceb", "ky", "tg", "yue-CN", "sh-CN",
};

// Reads count rows starting at the zero-based index first. There is no bounds check, so first +
// count must not go past the end of the table.
std::vector<std::string_view> codes_of_rows(std::size_t first, std::size_t count) {
    std::vector<std::string_view> codes;
    for (std::size_t i = first; i < first + count; ++i) codes.push_back(language_table()[i].code);
    return codes;
}

// std::span has no operator==, so the lists are copied into vectors that EXPECT_EQ can compare and
// print. Only the views are copied, not the text.
std::vector<std::string_view> to_vector(std::span<const std::string_view> codes) {
    return {codes.begin(), codes.end()};
}

TEST(LanguageTable, Has89RowsWithUniqueCodesInTheFixedOrder) {
    const auto table = language_table();
    // This has to be an ASSERT, because codes_of_rows indexes 89 rows without checking and must
    // not run on a shorter table.
    ASSERT_EQ(table.size(), 89u);
    EXPECT_EQ(codes_of_rows(0, 89), std::vector<std::string_view>(kExpectedCodes.begin(), kExpectedCodes.end()));
    std::set<std::string_view> unique;
    for (const Language& row : table) {
        SCOPED_TRACE(row.code);
        // insert returns false in second when the code is already in the set, so the failure is
        // reported at the later of two equal rows.
        EXPECT_TRUE(unique.insert(row.code).second) << "repeated code";
        EXPECT_FALSE(row.native_name.empty());
        EXPECT_FALSE(row.chinese_name.empty());
        EXPECT_FALSE(row.english_name.empty());
    }
}

TEST(LanguageTable, RowsOtherPartsDependOnCarryTheirExactNames) {
    struct Row {
        std::size_t number;  // 1-based
        Language expected;
    };
    // The numbers are one-based positions, so these rows pin the order along with the names. Rows
    // 82 and 88 carry the same three names under different codes, which means a name cannot be
    // used to identify a row.
    const Row rows[] = {
        {1, {"en", "English", "英语", "English"}},
        {2, {"zh-Hans", "简体中文", "中文（简体）", "Chinese (Simplified)"}},
        {3, {"zh-Hant", "繁體中文", "中文（繁体）", "Chinese (Traditional)"}},
        {53, {"no", "norsk", "挪威语", "Norwegian"}},
        {54, {"nb", "norsk bokmål", "书面挪威语", "Norwegian Bokmål"}},
        {57, {"pt-BR", "português (Brasil)", "巴西葡萄牙语", "Brazilian Portuguese"}},
        {58, {"pt-PT", "português europeu", "欧洲葡萄牙语", "European Portuguese"}},
        {80, {"zh", "中文", "中文", "Chinese"}},
        {81, {"pt", "português", "葡萄牙语", "Portuguese"}},
        {82, {"yue", "粵語", "粤语", "Cantonese"}},
        {88, {"yue-CN", "粵語", "粤语", "Cantonese"}},
        {89, {"sh-CN", "上海话", "上海话", "Shanghainese"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected.code);
        // Turns the one-based row number into an index: row 80, zh, is at index 79.
        const Language& actual = language_table()[row.number - 1];
        EXPECT_EQ(actual.code, row.expected.code);
        EXPECT_EQ(actual.native_name, row.expected.native_name);
        EXPECT_EQ(actual.chinese_name, row.expected.chinese_name);
        EXPECT_EQ(actual.english_name, row.expected.english_name);
    }
}

TEST(ServiceLanguages, ListsHaveTheirFixedSizesAndOrder) {
    // Gemini's lists equal rows 1 to 79 of the table, in order, ending with zu. The unmarked zh
    // starts at row 80 and stays out. A new row placed before that point shifts this boundary and
    // breaks the comparison.
    const auto gemini = codes_of_rows(0, 79);
    EXPECT_EQ(to_vector(provider_source_languages(ProviderKind::GeminiLiveTranslate)), gemini);
    EXPECT_EQ(to_vector(provider_target_languages(ProviderKind::GeminiLiveTranslate)), gemini);
    EXPECT_EQ(gemini.back(), "zu");

    const std::vector<std::string_view> doubao = {"zh", "en"};
    EXPECT_EQ(to_vector(provider_source_languages(ProviderKind::DoubaoAst)), doubao);
    EXPECT_EQ(to_vector(provider_target_languages(ProviderKind::DoubaoAst)), doubao);

    const std::vector<std::string_view> openai = {"en", "zh", "es", "pt", "fr", "ja", "ru",
                                                  "de", "ko", "hi", "id", "vi", "it"};
    EXPECT_EQ(to_vector(provider_source_languages(ProviderKind::OpenAiTranslate)), openai);
    EXPECT_EQ(to_vector(provider_target_languages(ProviderKind::OpenAiTranslate)), openai);

    const auto qwen_source = to_vector(provider_source_languages(ProviderKind::QwenLiveTranslate));
    const auto qwen_target = to_vector(provider_target_languages(ProviderKind::QwenLiveTranslate));
    // The sizes are asserted first because the lines below step 29 places into the source list and
    // read index 29 directly.
    ASSERT_EQ(qwen_source.size(), 60u);
    ASSERT_EQ(qwen_target.size(), 29u);
    // The target list is the first 29 entries of the source list. The remaining 31, from yue at
    // index 29 to uk at the end, can be spoken but not translated into. A new target language
    // therefore has to go in before that boundary, not at the end.
    EXPECT_EQ(qwen_target, std::vector<std::string_view>(qwen_source.begin(), qwen_source.begin() + 29));
    EXPECT_EQ(qwen_source.front(), "zh");
    EXPECT_EQ(qwen_source[28], "fa");
    EXPECT_EQ(qwen_source[29], "yue");
    EXPECT_EQ(qwen_source.back(), "uk");
}

TEST(ServiceLanguages, EveryListedCodeIsInTheTableOnce) {
    for (const ProviderKind provider : kAllProviderKinds) {
        for (const auto& list : {provider_source_languages(provider), provider_target_languages(provider)}) {
            // A fresh set for each list, since a code may well be both a source and a target; only
            // a repeat inside one list is an error.
            std::set<std::string_view> seen;
            for (const std::string_view code : list) {
                SCOPED_TRACE(std::string(provider_display_name(provider)) + " " + std::string(code));
                // A listed code that is missing from the table would have no row to take its names
                // from.
                EXPECT_NE(find_language(code), nullptr);
                EXPECT_TRUE(seen.insert(code).second) << "listed twice";
            }
        }
    }
}

TEST(ServiceLanguages, GeminiUsesMarkedCodesAndTheOthersUnmarkedOnes) {
    // Looking at source lists alone is enough here: the size and order test shows that each target
    // list equals the source list or is its beginning.
    const auto gemini = provider_source_languages(ProviderKind::GeminiLiveTranslate);
    for (const std::string_view code : {"zh", "pt", "yue-CN", "sh-CN"}) {
        EXPECT_EQ(std::count(gemini.begin(), gemini.end(), code), 0) << code;
    }
    // These providers list plain zh and pt where they have them, so the codes with a script or
    // region must not appear. It is the reverse of the Gemini check above.
    for (const ProviderKind provider :
         {ProviderKind::DoubaoAst, ProviderKind::OpenAiTranslate, ProviderKind::QwenLiveTranslate}) {
        const auto list = provider_source_languages(provider);
        for (const std::string_view code : {"zh-Hans", "zh-Hant", "pt-BR", "pt-PT", "yue-CN", "sh-CN"}) {
            EXPECT_EQ(std::count(list.begin(), list.end(), code), 0) << code;
        }
    }
}

TEST(FindLanguage, MatchesWholeCodesExactly) {
    struct Case {
        std::string_view code;
        int row;  // 1-based, 0 for not found
    };
    // Lookup does no case folding, trimming or shortening. "zh-hans" and "en " are not found, and
    // "zh-Hans-CN" does not fall back to zh-Hans.
    const Case cases[] = {
        {"zh-Hans", 2}, {"sh-CN", 89}, {"en", 1}, {"yue-CN", 88}, {"zh-hans", 0}, {"zh-CN", 0},
        {"", 0},        {"ZH", 0},     {"pt-br", 0}, {" en", 0},   {"en ", 0},    {"zh-Hans-CN", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Language* found = find_language(c.code);
        if (c.row == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            // Compares addresses, not contents: the result must point at the table's own row, not
            // at a copy with equal fields.
            EXPECT_EQ(found, &language_table()[static_cast<std::size_t>(c.row - 1)]);
        }
    }
}

TEST(FindLanguage, RowsStayAtTheSameAddress) {
    // Both sides are pointers, so this checks that two lookups give the same row object, not just
    // equal text.
    EXPECT_EQ(find_language("ja"), find_language("ja"));
    EXPECT_EQ(find_language("ja")->english_name, "Japanese");
}

TEST(LanguageDisplayName, PicksTheColumnByTheFlag) {
    struct Case {
        std::string_view code;
        bool english;
        std::string_view expected;
    };
    // A code that is not in the table comes back unchanged, whatever the flag says, so the caller
    // has something to show.
    const Case cases[] = {
        {"pt-BR", true, "Brazilian Portuguese"},
        {"pt-BR", false, "巴西葡萄牙语"},
        {"xx", true, "xx"},
        {"xx", false, "xx"},
        {"zh-Hant", false, "中文（繁体）"},
        {"zh", true, "Chinese"},
        // The native name is never the answer, even where it differs from both.
        {"ja", false, "日语"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(language_display_name(c.code, c.english), c.expected);
    }
}

TEST(NormalizeLanguageCode, OnlyGeminiMarksChineseAndPortuguese) {
    struct Case {
        ProviderKind provider;
        std::string_view code;
        std::string_view expected;
    };
    // Normalizing gives Gemini the marked codes that its list contains: zh becomes zh-Hans and pt
    // becomes pt-BR. The match is exact, so "ZH" passes through, and so do codes that already
    // carry a mark and unknown ones. It does not validate: "xx" comes back as "xx". The other
    // providers get the code unchanged.
    const Case cases[] = {
        {ProviderKind::GeminiLiveTranslate, "zh", "zh-Hans"},
        {ProviderKind::GeminiLiveTranslate, "pt", "pt-BR"},
        {ProviderKind::GeminiLiveTranslate, "zh-Hant", "zh-Hant"},
        {ProviderKind::GeminiLiveTranslate, "yue", "yue"},
        {ProviderKind::GeminiLiveTranslate, "en", "en"},
        {ProviderKind::GeminiLiveTranslate, "ZH", "ZH"},
        {ProviderKind::GeminiLiveTranslate, "xx", "xx"},
        {ProviderKind::QwenLiveTranslate, "zh", "zh"},
        {ProviderKind::OpenAiTranslate, "pt", "pt"},
        {ProviderKind::DoubaoAst, "zh", "zh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(provider_display_name(c.provider)) + " " + std::string(c.code));
        EXPECT_EQ(normalize_language_code(c.provider, c.code), c.expected);
    }
}

TEST(LanguageSeparatesWords, FalseOnlyForTheElevenUnspacedCodes) {
    // The check is made on the full code, with no fallback to a base language, so each Chinese
    // variant has to be named by itself.
    for (const std::string_view code :
         {"zh", "ja", "th", "lo", "km", "my", "yue", "sh-CN", "yue-CN", "zh-Hans", "zh-Hant"}) {
        EXPECT_FALSE(language_separates_words(code)) << code;
    }
    // True is the default for a code outside the eleven. That covers unknown and empty codes, and
    // also "ZH" and "zh-CN", which do not match exactly. Korean is here because it is written with
    // spaces, unlike Chinese and Japanese.
    for (const std::string_view code : {"ko", "vi", "en", "xx", "", "ZH", "zh-CN", "pt-BR"}) {
        EXPECT_TRUE(language_separates_words(code)) << code;
    }
}

}  // namespace
}  // namespace orvane
