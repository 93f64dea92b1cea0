/*
 * Checks how language pairs are parsed, built from codes, described, reversed and matched against
 * what each provider supports. A pair holds a speak direction and a listen direction, and the
 * tests mostly compare it field by field with an Expected value through expect_pair, which treats
 * an empty optional as "no pair". Tests that need a pair as input get it from text through
 * pair_of, so a parsing mistake shows up in the description, equality and reversal tests as well.
 * The provider tests work on bare source and target codes and need no pair.
 */
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "orvane/api/language_pair.hpp"
#include "orvane/api/languages.hpp"

namespace orvane {

// GoogleTest finds this overload by argument-dependent lookup, so it has to sit in the namespace
// of LanguagePair itself. Inside the unnamed namespace below it would not be found, and failures
// would not print in this form. The four codes follow the description because two pairs can hold
// the same codes and differ only in kind.
void PrintTo(const LanguagePair& pair, std::ostream* os) {
    *os << language_pair_description(pair) << " (speak " << pair.speak_source() << "->" << pair.speak_target()
        << ", listen " << pair.listen_source() << "->" << pair.listen_target() << ")";
}

namespace {

// The fields keep the order speak source, speak target, listen source, listen target, and the
// helpers below fill them by position. The views point at string literals, so an Expected can be
// copied and kept without owning text.
struct Expected {
    LanguagePairKind kind;
    std::string_view speak_source, speak_target, listen_source, listen_target;
};

// Listening mirrors speaking: you speak zh->en and hear en->zh.
constexpr Expected kZhToEn{LanguagePairKind::ZhToEn, "zh", "en", "en", "zh"};
constexpr Expected kEnToZh{LanguagePairKind::EnToZh, "en", "zh", "zh", "en"};

// Takes only the speak direction and derives the listen direction by swapping it. other("ja",
// "en") expects speak ja->en and listen en->ja.
constexpr Expected other(std::string_view source, std::string_view target) {
    return {LanguagePairKind::Other, source, target, target, source};
}

// Takes the four codes as they are and mirrors nothing. separate("zh", "en", "en", "zh") has the
// same codes as kZhToEn but a different kind, so expect_pair tells the two apart.
constexpr Expected separate(std::string_view a, std::string_view b, std::string_view c, std::string_view d) {
    return {LanguagePairKind::Separate, a, b, c, d};
}

// Passing std::nullopt as expected means that no pair may come back. A failed ASSERT leaves only
// this function, so a table loop that calls it goes on to its next row, and the caller's
// SCOPED_TRACE names the row that failed.
void expect_pair(const std::optional<LanguagePair>& actual, const std::optional<Expected>& expected) {
    ASSERT_EQ(actual.has_value(), expected.has_value())
        << (actual ? "got " + language_pair_description(*actual) : std::string("got none"));
    // The assertion above has shown that both optionals agree, so past this line both hold a value
    // and can be dereferenced.
    if (!actual) return;
    EXPECT_EQ(actual->kind(), expected->kind);
    EXPECT_EQ(actual->speak_source(), expected->speak_source);
    EXPECT_EQ(actual->speak_target(), expected->speak_target);
    EXPECT_EQ(actual->listen_source(), expected->listen_source);
    EXPECT_EQ(actual->listen_target(), expected->listen_target);
    // Codes refer to the table's own texts.
    for (const std::string_view code :
         {actual->speak_source(), actual->speak_target(), actual->listen_source(), actual->listen_target()}) {
        EXPECT_NE(find_language(code), nullptr) << code;
    }
}

// Turns a text that is expected to parse into a plain LanguagePair for tests that are not about
// parsing.
LanguagePair pair_of(std::string_view text) {
    const auto pair = parse_language_pair(text);
    // The ASSERT macros need a function that returns void, so this records a failure without
    // leaving. The zh_to_en fallback only gives the caller something to go on with; the test has
    // failed by then.
    if (!pair) ADD_FAILURE() << "does not parse: " << text;
    return pair.value_or(LanguagePair::zh_to_en());
}

TEST(ParseLanguagePair, ReadsTheTextForms) {
    struct Case {
        std::string_view text;
        std::optional<Expected> expected;
    };
    // A plain hyphen is accepted only for zh-en and en-zh. Other pairs need the arrow, so "ja-en"
    // is refused, while "zh-Hans->pt-BR" shows hyphens as part of the codes. Case and spaces
    // count. A bar joins exactly two arrow forms into a Separate pair, which is why "zh-en|en-zh"
    // fails. Equal codes are refused in a single direction ("ja->ja") but allowed inside a
    // Separate pair ("ja->ja|en->en").
    const Case cases[] = {
        {"zh-en", kZhToEn},
        {"zh->en", kZhToEn},
        {"en-zh", kEnToZh},
        {"en->zh", kEnToZh},
        {"ja->en", other("ja", "en")},
        {"zh-Hans->pt-BR", other("zh-Hans", "pt-BR")},
        {"ja->ja", std::nullopt},
        {"zh-en ", std::nullopt},
        {"ZH-EN", std::nullopt},
        {"ja -> en", std::nullopt},
        {"->", std::nullopt},
        {"", std::nullopt},
        {"ja-en", std::nullopt},
        {"japanese", std::nullopt},
        {"xx->en", std::nullopt},
        {"ja->", std::nullopt},
        {"ja->en->zh", std::nullopt},
        {"zh->en|en->zh", separate("zh", "en", "en", "zh")},
        {"ja->ja|en->en", separate("ja", "ja", "en", "en")},
        {"zh->en|ja->zh", separate("zh", "en", "ja", "zh")},
        {"zh-en|en-zh", std::nullopt},
        {"ja->en|", std::nullopt},
        {"|ja->en", std::nullopt},
        {"ja->en|en->ja|ko->en", std::nullopt},
        {"ja->en|en->xx", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expect_pair(parse_language_pair(c.text), c.expected);
    }
}

TEST(ResolveLanguagePair, KnownDistinctCodesOnly) {
    struct Case {
        std::string_view source;
        std::string_view target;
        std::optional<Expected> expected;
    };
    // The ZhToEn and EnToZh kinds need exactly the codes zh and en. zh-Hans with en is a valid
    // pair but gets the kind Other.
    const Case cases[] = {
        {"zh", "en", kZhToEn},
        {"en", "zh", kEnToZh},
        {"ja", "en", other("ja", "en")},
        {"en", "ja", other("en", "ja")},
        {"zh-Hans", "en", other("zh-Hans", "en")},
        // Two equal codes make no pair.
        {"zh", "zh", std::nullopt},
        {"ja", "ja", std::nullopt},
        {"xx", "en", std::nullopt},
        {"en", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::string(c.target));
        expect_pair(resolve_language_pair(c.source, c.target), c.expected);
    }
}

TEST(ResolveLanguagePairs, AnyFourTableCodes) {
    // These codes would fit the ZhToEn kind, yet the four-code form still yields Separate, since
    // it does not fold a mirrored pair into a shorter kind.
    expect_pair(resolve_language_pairs("zh", "en", "en", "zh"), separate("zh", "en", "en", "zh"));
    // Unlike resolve_language_pair, equal codes are accepted here, even the same code four times.
    expect_pair(resolve_language_pairs("ja", "ja", "ja", "ja"), separate("ja", "ja", "ja", "ja"));
    // One bad code is enough to refuse the whole pair, wherever it stands: an uppercase one in
    // last place here, an empty one in first place below.
    expect_pair(resolve_language_pairs("zh", "en", "en", "ZH"), std::nullopt);
    expect_pair(resolve_language_pairs("", "en", "en", "zh"), std::nullopt);
}

TEST(LanguagePairDescription, WritesTheTextFormThatParsesBack) {
    struct Case {
        std::string_view text;
        std::string_view description;
    };
    // Only the two zh/en kinds have the short hyphen form. Other and Separate pairs come back with
    // their arrows unchanged.
    const Case cases[] = {
        {"zh-en", "zh-en"},
        {"en-zh", "en-zh"},
        {"ja->en", "ja->en"},
        {"zh->en|ja->zh", "zh->en|ja->zh"},
        // A stored zh->en is rewritten in its short form.
        {"zh->en", "zh-en"},
        {"en->zh", "en-zh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LanguagePair pair = pair_of(c.text);
        EXPECT_EQ(language_pair_description(pair), c.description);
        // The parse result is an optional compared with a plain pair. An empty optional is unequal
        // to any pair, so a description that does not parse fails the check without being
        // dereferenced.
        EXPECT_EQ(parse_language_pair(language_pair_description(pair)), pair);
    }
}

TEST(LanguagePair, EqualityComparesKindAndCodes) {
    EXPECT_EQ(pair_of("zh-en"), pair_of("zh->en"));
    EXPECT_NE(pair_of("zh-en"), pair_of("en-zh"));
    // Both sides hold the codes zh, en, en, zh, so only the kind makes them unequal.
    EXPECT_NE(pair_of("zh-en"), pair_of("zh->en|en->zh"));
    EXPECT_NE(pair_of("ja->en"), pair_of("en->ja"));
    EXPECT_EQ(pair_of("ja->en|ko->ja"), pair_of("ja->en|ko->ja"));
    // The speak halves match and the listen halves are turned round, so equality has to look at
    // the listen codes too.
    EXPECT_NE(pair_of("ja->en|ko->ja"), pair_of("ja->en|ja->ko"));
}

TEST(ReverseLanguagePair, SeesThePairFromTheOtherSide) {
    struct Case {
        std::string_view text;
        Expected reversed;
    };
    // Reversing swaps the speak half with the listen half and keeps the direction inside each.
    // "zh->en|ja->zh" becomes speak ja->zh, listen zh->en. For a mirrored pair this amounts to
    // swapping the codes: ja->en with listen en->ja becomes en->ja with listen ja->en.
    const Case cases[] = {
        {"zh-en", kEnToZh},
        {"en-zh", kZhToEn},
        {"ja->en", other("en", "ja")},
        {"zh->en|ja->zh", separate("ja", "zh", "zh", "en")},
        {"ja->ja|en->en", separate("en", "en", "ja", "ja")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LanguagePair pair = pair_of(c.text);
        const LanguagePair reversed = reverse_language_pair(pair);
        expect_pair(reversed, c.reversed);
        // Reversing twice must give back the first pair, kind included.
        EXPECT_EQ(reverse_language_pair(reversed), pair);
    }
}

TEST(ProviderSupportsLanguagePair, FollowsEachServicesLists) {
    struct Case {
        ProviderKind provider;
        bool relaxed;
        std::string_view source;
        std::string_view target;
        bool supported;
    };
    // A pair needs its source in the provider's source list, its target in the target list, and
    // two different languages. Gemini counts zh and zh-Hans as one language, and pt and pt-BR as
    // another, so those rows are false while pt to pt-PT is true. Qwen accepts yue and uk only as
    // sources, so uk->fa holds and fa->uk does not. The relaxed flag does not widen the Doubao
    // list.
    const Case cases[] = {
        {ProviderKind::DoubaoAst, false, "zh", "en", true},
        {ProviderKind::DoubaoAst, false, "en", "zh", true},
        {ProviderKind::DoubaoAst, false, "zh", "zh", false},
        {ProviderKind::DoubaoAst, false, "ja", "en", false},
        {ProviderKind::DoubaoAst, true, "zh", "en", true},
        {ProviderKind::DoubaoAst, true, "ja", "en", false},
        {ProviderKind::DoubaoAst, true, "en", "ja", false},
        {ProviderKind::GeminiLiveTranslate, false, "zh", "en", true},
        {ProviderKind::GeminiLiveTranslate, false, "zh", "zh-Hans", false},
        {ProviderKind::GeminiLiveTranslate, false, "pt", "pt-BR", false},
        {ProviderKind::GeminiLiveTranslate, false, "pt", "pt-PT", true},
        {ProviderKind::GeminiLiveTranslate, false, "zh-Hant", "ja", true},
        {ProviderKind::GeminiLiveTranslate, false, "yue", "en", false},
        {ProviderKind::GeminiLiveTranslate, false, "am", "zu", true},
        {ProviderKind::OpenAiTranslate, false, "zh-Hans", "en", false},
        {ProviderKind::OpenAiTranslate, false, "zh", "en", true},
        {ProviderKind::OpenAiTranslate, false, "it", "ko", true},
        {ProviderKind::OpenAiTranslate, false, "en", "nl", false},
        {ProviderKind::QwenLiveTranslate, false, "yue", "zh", true},
        {ProviderKind::QwenLiveTranslate, false, "zh", "yue", false},
        {ProviderKind::QwenLiveTranslate, false, "uk", "fa", true},
        {ProviderKind::QwenLiveTranslate, false, "fa", "uk", false},
        {ProviderKind::QwenLiveTranslate, false, "zh", "fil", true},
        {ProviderKind::QwenLiveTranslate, false, "zh-Hans", "en", false},
        {ProviderKind::QwenLiveTranslate, false, "en", "en", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(provider_display_name(c.provider)) + " " + std::string(c.source) + "->" +
                     std::string(c.target) + (c.relaxed ? " relaxed" : ""));
        EXPECT_EQ(provider_supports_language_pair(c.provider, c.relaxed, c.source, c.target), c.supported);
    }
}

TEST(ProviderSupportsBothDirections, NeedsEachWay) {
    // yue->zh works alone, but zh->yue does not, so the answer is false whichever code is given
    // first.
    EXPECT_FALSE(provider_supports_both_directions(ProviderKind::QwenLiveTranslate, false, "yue", "zh"));
    EXPECT_FALSE(provider_supports_both_directions(ProviderKind::QwenLiveTranslate, false, "zh", "yue"));
    EXPECT_TRUE(provider_supports_both_directions(ProviderKind::QwenLiveTranslate, false, "zh", "fa"));
    EXPECT_TRUE(provider_supports_both_directions(ProviderKind::DoubaoAst, false, "en", "zh"));
    EXPECT_TRUE(provider_supports_both_directions(ProviderKind::GeminiLiveTranslate, false, "zh", "pt"));
    // Both codes mean the same language to Gemini, so neither direction is available.
    EXPECT_FALSE(provider_supports_both_directions(ProviderKind::GeminiLiveTranslate, false, "zh", "zh-Hans"));
}

}  // namespace
}  // namespace orvane
