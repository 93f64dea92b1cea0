/*
 * Checks where text is split into sentences, and whether its end counts as finished, for several
 * languages. The same points and marks are judged by each language's own rules, so the tables pair
 * short texts with a language code and the expected result. The functions work on byte offsets
 * into UTF-8 text, and their views of one text must agree: the ends give the pieces, while the
 * finished and begun counts differ when the last piece is still open.
 */
#include "sentence_breaks.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Each end is the offset where the next sentence starts, so the space after a mark belongs to the
// piece before it. The last end must be the text's length or the tail would be missing: "One. Two"
// gives 5 and 8.
std::vector<std::string> sentences_of(std::string_view text, std::string_view language) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (const std::size_t end : sentences::sentence_ends(text, language)) {
        out.emplace_back(text.substr(from, end - from));
        from = end;
    }
    return out;
}

// Points that end no sentence in the language they are written in, and marks that end one.
TEST(SentenceBreaks, EachLanguagesRulesAndAbbreviationsDecideWhereASentenceEnds) {
    struct Case {
        std::string_view language;
        std::string_view text;
        std::vector<std::string> sentences;
    };
    // A number's point shows why the language matters: in German "3. Mai" is an ordinal and goes
    // on, while in English "2024. Then" is a break.
    const std::vector<Case> cases = {
        {"de", "Z. B. das dritte Quartal. Wir sehen z. B. Berlin.", {"Z. B. das dritte Quartal. ", "Wir sehen z. B. Berlin."}},
        {"de", "Im 3. Quartal stieg der Umsatz. Nr. 5 ist da.", {"Im 3. Quartal stieg der Umsatz. ", "Nr. 5 ist da."}},
        {"de", "Danke; wir machen um 9 Uhr weiter. Der Umsatz wuchs um 50 %.",
         {"Danke; wir machen um 9 Uhr weiter. ", "Der Umsatz wuchs um 50 %."}},
        {"de", "Am 3. Mai kam er. Dann ging er.", {"Am 3. Mai kam er. ", "Dann ging er."}},
        {"en", "Mr. Smith went to the U.S. yesterday. It grew 3.5 percent, e.g. in Asia. Wait... what is this?",
         {"Mr. Smith went to the U.S. yesterday. ", "It grew 3.5 percent, e.g. in Asia. ", "Wait... what is this?"}},
        {"en", "He came in 2024. Then he left.", {"He came in 2024. ", "Then he left."}},
        {"fr", "M. Smith est allé aux États-Unis. Il a crû de 3,5 %, p. ex. en Asie.",
         {"M. Smith est allé aux États-Unis. ", "Il a crû de 3,5 %, p. ex. en Asie."}},
        {"zh", "第三季度收入增长了，利润也增加了。我们到了。请坐。", {"第三季度收入增长了，利润也增加了。", "我们到了。", "请坐。"}},
        {"ja", "来年の予算です。ちょっと待って……これは何？", {"来年の予算です。", "ちょっと待って……これは何？"}},
        {"ko", "매출이 늘었습니다. 이익도 늘었습니다.", {"매출이 늘었습니다. ", "이익도 늘었습니다."}},
        {"", "One. Two", {"One. ", "Two"}},
        {"AUTO", "One. Two", {"One. ", "Two"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sentences_of(c.text, c.language), c.sentences) << c.language << ": " << c.text;
    }
    EXPECT_TRUE(sentences::sentence_ends("", "de").empty());
}

TEST(SentenceBreaks, ASentenceIsFinishedByItsMarkNotByAnAbbreviationOrANumbersPoint) {
    struct Case {
        std::string_view language;
        std::string_view text;
        bool finished;
        std::size_t finished_count;
        std::size_t begun;
    };
    // An open tail counts as begun but not as finished, hence 1 and 2 for the first row. A closing
    // bracket or space after the mark leaves the sentence finished, and blank text has begun none.
    const std::vector<Case> cases = {
        {"zh", "第一句话。第二", false, 1, 2},
        {"zh", "第一句话。", true, 1, 1},
        {"zh", "第一句话。」 ", true, 1, 1},
        {"en", "It was 3.", false, 0, 1},
        {"en", "Ask Mr.", false, 0, 1},
        {"en", "Wait...", true, 1, 1},
        {"de", "Im 3.", false, 0, 1},
        {"de", "Wir sehen z.", false, 0, 1},
        {"ja", "ちょっと待って……", false, 0, 1},
        {"en", "   ", false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sentences::ends_a_sentence(c.text, c.language), c.finished) << c.text;
        EXPECT_EQ(sentences::finished_sentences(c.text, c.language), c.finished_count) << c.text;
        EXPECT_EQ(sentences::begun_sentences(c.text, c.language), c.begun) << c.text;
    }
    // "The first. " is 11 bytes with its space, so the offset points at the second sentence. A
    // count of 0 stays at the start, and one beyond the sentences present stops at the text's end,
    // 22.
    EXPECT_EQ(sentences::after_sentences("The first. The second.", "en", 1), 11u);
    EXPECT_EQ(sentences::after_sentences("The first. The second.", "en", 0), 0u);
    EXPECT_EQ(sentences::after_sentences("The first. The second.", "en", 5), 22u);
}

}  // namespace
}  // namespace orvane
