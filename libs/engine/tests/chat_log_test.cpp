/*
 * Exercises the caption chat log at three levels: updates filling chat rows, the caption_layout
 * helpers that cut text into sentences and matching pieces, and the display rows rendered from the
 * log. Most tests build a log from scripted updates with fixed time stamps, render it through
 * caption_rows, and compare the result with literal rows. Lengths in the expectations count
 * characters, not UTF-8 bytes, so many inputs are multi-byte on purpose. Each test builds its own
 * logs, and no state passes between tests.
 */
#include <cstddef>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "caption_layout.hpp"
#include "orvane/api/language_pair.hpp"
#include "orvane/engine/chat_log.hpp"

namespace orvane {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look into an unnamed
// namespace, so this stays directly in orvane. It makes a failed comparison of whole CaptionRow
// values readable.
void PrintTo(const CaptionRow& row, std::ostream* os) {
    *os << "{original=\"" << row.original << "\" translation=\"" << row.translation << "\" time=" << row.time.view()
        << " mine=" << row.mine << " en=" << row.source_is_english << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Counts pieces, not bytes: repeat("字", 30) is 30 characters but 90 bytes of UTF-8. Zero times
// gives an empty string.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

CaptionUpdate update(std::string text, CaptionSide side, CaptionPhase phase) {
    return CaptionUpdate{std::move(text), side, phase};
}

constexpr auto kOriginal = CaptionSide::Original;
constexpr auto kTranslation = CaptionSide::Translation;
// A Delta appends to the text of its side and a Replacement swaps out the text so far. A Final
// ends the segment for that side, so the next update to the same side goes to the next row. An
// empty Final keeps the wording already there: "Hello" survives one in the table below.
constexpr auto kDelta = CaptionPhase::Delta;
constexpr auto kReplace = CaptionPhase::Replacement;
constexpr auto kFinal = CaptionPhase::Final;

// Updates for a Chinese speaker translated into English (Speak) and the way back (Listen).
struct Step {
    Direction direction;
    CaptionUpdate update;
    // A view that owns nothing, so the text behind it must outlive the step. The tables pass
    // string literals, which last for the whole program.
    std::string_view stamp;
};

// Replays the steps in order into a fresh log, because pairing depends on arrival order. The three
// flags follow from the direction alone and are, in order, English source, original uses spaces,
// translation uses spaces. Speak therefore passes false, false, true and Listen passes true, true,
// false.
ChatLog run(const std::vector<Step>& steps) {
    ChatLog log;
    for (const Step& step : steps) {
        const bool speak = step.direction == Direction::Speak;
        // Speak: zh -> en; Listen: en -> zh.
        log.apply_update(step.direction, !speak, !speak, speak, step.update, step.stamp);
    }
    return log;
}

// The part of a display row that the tables spell out. The English-source flag is left out, so a
// mismatch in it does not fail these comparisons; the route test checks that flag on the chat rows
// instead.
struct RowTexts {
    std::string original;
    std::string translation;
    std::string time;
    bool mine;
    friend bool operator==(const RowTexts&, const RowTexts&) = default;
    friend std::ostream& operator<<(std::ostream& os, const RowTexts& row) {
        return os << "{\"" << row.original << "\", \"" << row.translation << "\", " << row.time << ", " << row.mine
                  << "}";
    }
};

// Keeps the order of the rows and copies each time into an owned string, so the result does not
// depend on the rows passed in.
std::vector<RowTexts> texts_of(const std::vector<CaptionRow>& rows) {
    std::vector<RowTexts> out;
    for (const CaptionRow& row : rows) {
        out.push_back({row.original, row.translation, std::string(row.time.view()), row.mine});
    }
    return out;
}

TEST(ChatLogUpdates, PairTheNthOriginalWithTheNthTranslationOfEachDirection) {
    struct Case {
        std::string_view name;
        std::vector<Step> steps;
        std::vector<RowTexts> rows;  // rendered, not recent-only
        // Counts the rows in the log itself, including those without text. It can exceed the
        // number of display rows, since neighbouring rows of one speaker are joined when rendered.
        std::size_t chat_rows;
    };
    // The time shown is that of the first text in the first row that has any. In the
    // closed-segment case the empty final opens row one at 10:00:00, "二" goes to row two at
    // 10:00:01, and "two" is the first translation, so it fills row one at 10:00:02. Row one comes
    // first in the joined display row, which therefore shows 10:00:02.
    const Case cases[] = {
        {"empty delta and empty replacement change nothing",
         {{Direction::Speak, update("", kOriginal, kDelta), "10:00:00"},
          {Direction::Speak, update("", kTranslation, kReplace), "10:00:01"}},
         {},
         0},
        {"delta appends, replacement replaces, final sets the wording",
         {{Direction::Speak, update("你", kOriginal, kDelta), "10:00:00"},
          {Direction::Speak, update("好", kOriginal, kDelta), "10:00:01"},
          {Direction::Speak, update("Hel", kTranslation, kReplace), "10:00:02"},
          {Direction::Speak, update("Hello", kTranslation, kReplace), "10:00:03"},
          {Direction::Speak, update("你好！", kOriginal, kFinal), "10:00:04"},
          {Direction::Speak, update("", kTranslation, kFinal), "10:00:05"}},
         {{"你好！", "Hello", "10:00:00", true}},
         1},
        {"empty finals close a row that never renders; the next updates open the next row",
         {{Direction::Speak, update("", kOriginal, kFinal), "10:00:00"},
          {Direction::Speak, update("", kTranslation, kFinal), "10:00:01"},
          {Direction::Speak, update("二", kOriginal, kDelta), "10:00:02"},
          {Direction::Speak, update("two", kTranslation, kDelta), "10:00:03"}},
         {{"二", "two", "10:00:02", true}},
         2},
        {"the other side of a closed segment still fills that segment's row",
         {{Direction::Speak, update("", kOriginal, kFinal), "10:00:00"},
          {Direction::Speak, update("二", kOriginal, kDelta), "10:00:01"},
          {Direction::Speak, update("two", kTranslation, kDelta), "10:00:02"}},
         {{"二", "two", "10:00:02", true}},
         2},
        {"a translation first opens the row and gives it its time",
         {{Direction::Listen, update("你好", kTranslation, kDelta), "10:00:00"},
          {Direction::Listen, update("Hello", kOriginal, kDelta), "10:00:05"}},
         {{"Hello", "你好", "10:00:00", false}},
         1},
        {"two originals finished before any translation",
         {{Direction::Speak, update("一。", kOriginal, kFinal), "10:00:00"},
          {Direction::Speak, update("二。", kOriginal, kFinal), "10:00:01"},
          {Direction::Speak, update("One.", kTranslation, kFinal), "10:00:02"},
          {Direction::Speak, update("Two.", kTranslation, kFinal), "10:00:03"}},
         {{"一。二。", "One. Two.", "10:00:00", true}},
         2},
        {"directions interleave in the order their rows opened",
         {{Direction::Speak, update("我", kOriginal, kDelta), "10:00:00"},
          {Direction::Listen, update("You", kOriginal, kDelta), "10:00:01"},
          {Direction::Speak, update("I", kTranslation, kDelta), "10:00:02"},
          {Direction::Speak, update("我", kOriginal, kFinal), "10:00:03"},
          {Direction::Speak, update("再见", kOriginal, kDelta), "10:00:04"}},
         {{"我", "I", "10:00:00", true}, {"You", "", "10:00:01", false}, {"再见", "", "10:00:04", true}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChatLog log = run(c.steps);
        // Checked apart from the rendered text because joining hides the pairing: two finished
        // segments show as the single row "一。二。", and only this count tells that the log holds
        // two.
        EXPECT_EQ(log.rows().size(), c.chat_rows);
        EXPECT_THAT(texts_of(log.caption_rows(false)), ElementsAreArray(c.rows));
    }
}

// Covers the two ways of adding a row that work the flags out from languages instead of taking
// them as arguments. A Listen row reads the pair backwards, so zh to en gives an English original
// and a Chinese translation.
TEST(ChatLogUpdates, MeetingRoutesAndVenuePairsSetTheRowFlags) {
    ChatLog log;
    const auto zh_en = LanguagePair::zh_to_en();
    log.push_row(Direction::Listen, zh_en, update("Hello", kOriginal, kDelta));
    const auto separate = resolve_language_pairs("ja", "en", "zh", "ja");
    // The result is an optional, so the test must stop here when it is empty; the next line
    // dereferences it.
    ASSERT_TRUE(separate.has_value());
    log.push_row(Direction::Speak, *separate, update("こんにちは", kOriginal, kDelta));
    ASSERT_EQ(log.rows().size(), 2u);
    const ChatRow& listen = log.rows()[0];
    EXPECT_FALSE(listen.mine);
    EXPECT_TRUE(listen.source_is_english);
    EXPECT_TRUE(listen.original_uses_spaces);
    EXPECT_FALSE(listen.translation_uses_spaces);
    // push_row takes no stamp, so the time cannot be predicted and only its HH:MM:SS shape is
    // checked. regex_match must cover the whole string, so extra characters around the time fail.
    // The seconds may start with 6, which lets a leap second through.
    EXPECT_TRUE(std::regex_match(std::string(listen.time.view()), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << listen.time.view();

    const ChatRow& speak = log.rows()[1];
    EXPECT_TRUE(speak.mine);
    EXPECT_FALSE(speak.source_is_english);
    EXPECT_FALSE(speak.original_uses_spaces);
    EXPECT_TRUE(speak.translation_uses_spaces);

    // A venue row is the user's side and never an English source, whatever its codes say.
    ChatLog venue_log;
    // The spacing flags still follow the codes here, en with spaces and zh without; only the
    // speaker and English-source flags are fixed for a venue row.
    venue_log.push_row_pair("en", "zh", update("Welcome", kOriginal, kDelta));
    ASSERT_EQ(venue_log.rows().size(), 1u);
    const ChatRow& venue = venue_log.rows()[0];
    EXPECT_TRUE(venue.mine);
    EXPECT_FALSE(venue.source_is_english);
    EXPECT_TRUE(venue.original_uses_spaces);
    EXPECT_FALSE(venue.translation_uses_spaces);
}

TEST(CaptionSentences, CutAfterTerminatorsFollowedBySpaceOrFullWidth) {
    struct Case {
        std::string_view text;
        std::vector<std::string> sentences;
    };
    // A full-width terminator cuts at once, while an ASCII one needs a space after it, so "3.14"
    // and "e.g.x" stay whole and "Wait..." is cut only after its third dot. The ideographic space
    // U+3000 counts as a space. Spaces stay at the head of the next sentence, so joining the
    // pieces gives back the input. Empty text yields one empty sentence, and a terminator at the
    // very end adds no empty one.
    const Case cases[] = {
        {"Dr. Smith arrived.", {"Dr.", " Smith arrived."}},
        {"你好。世界", {"你好。", "世界"}},
        {"3.14", {"3.14"}},
        {"Wait... what?", {"Wait...", " what?"}},
        {"", {""}},
        {"Hi!  Yes", {"Hi!", "  Yes"}},
        {"好！吗？", {"好！", "吗？"}},
        {"End.", {"End."}},
        {"a.\u3000b", {"a.", "\u3000b"}},
        {"e.g.x", {"e.g.x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(caption_layout::sentences_of(c.text), c.sentences);
    }
}

TEST(CaptionDivision, CutsTheOtherSideInProportionAtTheNearestTerminator) {
    const std::string plain = repeat("字", 30);
    // Terminators end at characters 6 and 17 of 30.
    const std::string marked = repeat("字", 5) + "。" + repeat("字", 10) + "。" + repeat("字", 13);
    // Candidates at 5 and 9 around a target of 7: the earlier wins.
    const std::string tie = repeat("x", 4) + "." + repeat("x", 3) + "." + repeat("x", 5);
    struct Case {
        std::string_view name;
        std::string sentence_side;
        std::string other;
        std::vector<std::string> pieces;
    };
    // "One.", " Two." and " Three." have 4, 5 and 7 characters, so the targets in a 30-character
    // side are 4*30/16 = 7 and 9*30/16 = 16. In the marked text the nearest terminator ends are 6
    // and 17, giving pieces of 6, 11 and 13. For the tie, 4*14/8 = 7 lies two away from both 5 and
    // 9. Those dots have no space after them, so a candidate here needs less than a sentence end
    // does. There is one piece per sentence, even when the other side is empty.
    const Case cases[] = {
        {"no terminators: exactly floor(4*30/16) and floor(9*30/16)", "One. Two. Three.", plain,
         {repeat("字", 7), repeat("字", 9), repeat("字", 14)}},
        {"nearest terminators", "One. Two. Three.", marked,
         {repeat("字", 5) + "。", repeat("字", 10) + "。", repeat("字", 13)}},
        {"tie goes to the earlier candidate", "Abc. Def", tie, {"xxxx.", "xxx.xxxxx"}},
        {"one sentence takes everything", "No terminator here", "整段原文。还有", {"整段原文。还有"}},
        {"empty other side", "One. Two.", "", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(caption_layout::divide_to_match(c.sentence_side, c.other), c.pieces);
    }
}

TEST(CaptionSplit, LongerSideIsCutIntoExactly512Characters) {
    struct Case {
        std::string_view name;
        std::size_t sentence_chars;
        std::size_t other_chars;
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
    };
    // The longer side sets the cuts and the shorter follows in proportion: 1200 is cut at 512 and
    // 1024, which fall at 256 and 512 of 600, leaving 176 against 88. A side that runs out gives
    // empty strings in the later pairs, and its single character stays in the first. An exact
    // multiple such as 1024 leaves no empty pair at the end.
    const Case cases[] = {
        {"1200 against 600", 1200, 600, {{512, 256}, {512, 256}, {176, 88}}},
        {"600 against 1200", 600, 1200, {{256, 512}, {256, 512}, {88, 176}}},
        {"exactly the limit", 512, 512, {{512, 512}}},
        {"one character against 1100", 1, 1100, {{1, 512}, {0, 512}, {0, 76}}},
        {"1024 against nothing", 1024, 0, {{512, 0}, {512, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Chinese characters, so a byte cut would show as a wrong count.
        const auto pairs = caption_layout::split_caption_pair_text(repeat("中", c.sentence_chars), repeat("é", c.other_chars));
        std::vector<std::pair<std::size_t, std::size_t>> counts;
        // "中" takes three bytes in UTF-8 and "é" takes two, so these divisions turn byte sizes
        // back into character counts.
        for (const auto& [sentence, other] : pairs) counts.emplace_back(sentence.size() / 3, other.size() / 2);
        EXPECT_EQ(counts, c.pairs);
    }
}

TEST(CaptionRendering, JoinsOneSpeakersRowsUntilASideWouldPass512) {
    ChatLog log;
    // English speaker (Listen): originals joined with spaces, Chinese translations without.
    for (int i = 0; i < 3; ++i) {
        // The spaces around each original are deliberate: the expected row has exactly one space
        // between sentences and none at the ends, so the texts are trimmed before they are joined.
        // Both sides end in a Final, so each pass of the loop fills one chat row.
        log.apply_update(Direction::Listen, true, true, false, update(" Sentence " + std::to_string(i) + ". ", kOriginal, kFinal),
                         "10:00:0" + std::to_string(i));
        log.apply_update(Direction::Listen, true, true, false, update("句子" + std::to_string(i) + "。", kTranslation, kFinal),
                         "10:00:0" + std::to_string(i));
    }
    // The user's own row always starts a new display row.
    log.apply_update(Direction::Speak, false, false, true, update("我的话", kOriginal, kDelta), "10:00:05");
    // A long row of the other side again: 300 + 300 characters cannot share one row.
    log.apply_update(Direction::Listen, true, true, false, update(repeat("a", 300), kOriginal, kFinal), "10:00:06");
    // The previous original was final, so this one opens a new chat row. Sharing a display row
    // would take 300 + 1 + 300 = 601 characters, above the limit of 512.
    log.apply_update(Direction::Listen, true, true, false, update(repeat("b", 300), kOriginal, kFinal), "10:00:07");

    EXPECT_THAT(texts_of(log.caption_rows(false)),
                ElementsAre(RowTexts{"Sentence 0. Sentence 1. Sentence 2.", "句子0。句子1。句子2。", "10:00:00", false},
                            RowTexts{"我的话", "", "10:00:05", true},
                            RowTexts{repeat("a", 300), "", "10:00:06", false},
                            RowTexts{repeat("b", 300), "", "10:00:07", false}));
}

// A caption that a service sent with control characters and a right-to-left override was drawn
// with them; the log keeps what was sent, the display rows show it clean.
TEST(CaptionRendering, DisplayRowsShowCaptionsWithoutControlCharactersOrDirectionOverrides) {
    ChatLog log;
    // The explicit length of 22 is needed because the text holds a NUL, where a plain C string
    // would end after "Hel". The literal is split before "dlrow" because a hex escape takes in
    // every hex digit that follows, and d is one. When editing the text, recount: 14 bytes up to
    // the space, 3 for the override, 5 for the last word.
    const std::string sent = std::string("Hel\0lo\a\nthere \xE2\x80\xAE" "dlrow", 22);
    log.apply_update(Direction::Listen, true, true, false, update(sent, kOriginal, kFinal), "10:00:00");
    // The line separator U+2028 turns into a space, as the newline does in the original, whereas
    // the escape character disappears without leaving one.
    log.apply_update(Direction::Listen, true, true, false, update("你好\u2028世界\x1B", kTranslation, kFinal), "10:00:00");
    EXPECT_EQ(log.rows()[0].original, sent);
    EXPECT_THAT(texts_of(log.caption_rows(false)),
                ElementsAre(RowTexts{"Hello there dlrow", "你好 世界", "10:00:00", false}));
}

// A row whose language joins words without spaces, after one that joins them with spaces, used
// to be measured without the space the display row then added: 513 characters.
TEST(CaptionRendering, TheSeparatorCountedIsTheOneTheDisplayRowAdds) {
    ChatLog log;
    log.apply_update(Direction::Listen, true, true, false, update(repeat("a", 300), kOriginal, kFinal), "10:00:00");
    // 300 + 212 is exactly 512 and would fit, so only the separator keeps the rows apart. This
    // row's own flag asks for no space; the row already open asks for one, and that is the one
    // counted.
    log.apply_update(Direction::Listen, true, false, false, update(repeat("b", 212), kOriginal, kFinal), "10:00:01");

    EXPECT_THAT(texts_of(log.caption_rows(false)),
                ElementsAre(RowTexts{repeat("a", 300), "", "10:00:00", false},
                            RowTexts{repeat("b", 212), "", "10:00:01", false}));
}

TEST(CaptionRendering, AFullParagraphClosesAtASentenceEndOrAFinishedSegment) {
    struct Case {
        std::string_view name;
        std::string first_original;
        bool first_final;
        std::size_t rows;  // 1: the second row's translation joined the first
    };
    // Closing takes both a full 512 characters and a proper end, which is either a terminator or a
    // final segment. The last case has both kinds of end but only 511 characters, so the paragraph
    // stays open and the next row joins it.
    const Case cases[] = {
        {"512 characters ending in a terminator close the paragraph", repeat("a", 511) + ".", false, 2},
        {"512 characters of a finished segment close it", repeat("a", 512), true, 2},
        {"512 characters of an open segment leave it open", repeat("a", 512), false, 1},
        {"fewer than 512 characters never close it", repeat("a", 510) + ".", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatLog log;
        log.apply_update(Direction::Listen, true, true, false,
                         update(c.first_original, kOriginal, c.first_final ? kFinal : kDelta), "10:00:00");
        // This has to be final: it ends the translation side of the first row, so the next
        // translation opens a second chat row instead of extending this one.
        log.apply_update(Direction::Listen, true, true, false, update("译文", kTranslation, kFinal), "10:00:00");
        // The next row has no original, so it would fit beside the full one.
        log.apply_update(Direction::Listen, true, true, false, update("更多", kTranslation, kDelta), "10:00:01");
        const auto rows = log.caption_rows(false);
        EXPECT_EQ(rows.size(), c.rows);
    }
}

TEST(CaptionRendering, AnOverLongRowIsCutAndItsTranslationDividedInProportion) {
    ChatLog log;
    // Both sides exceed 512, and the longer one decides the cuts. Neither text has a terminator to
    // pull a cut aside, so the translation divides exactly in half-size pieces, and each piece
    // repeats the time of the row.
    log.apply_update(Direction::Listen, true, true, false, update(repeat("w", 1200), kOriginal, kFinal), "09:00:00");
    log.apply_update(Direction::Listen, true, true, false, update(repeat("字", 600), kTranslation, kFinal), "09:00:00");
    EXPECT_THAT(texts_of(log.caption_rows(false)),
                ElementsAre(RowTexts{repeat("w", 512), repeat("字", 256), "09:00:00", false},
                            RowTexts{repeat("w", 512), repeat("字", 256), "09:00:00", false},
                            RowTexts{repeat("w", 176), repeat("字", 88), "09:00:00", false}));
}

TEST(CaptionRendering, ASentenceSplitTranslationKeepsItsOriginalsTogether) {
    // A Chinese speaker: the translation gives the sentences, the original is divided to match.
    ChatLog log;
    // The same 30 characters as in the division test, where three sentences cut them into 6, 11
    // and 13. Everything fits in one display row, so the pieces must come back together in order,
    // with no space added between them.
    const std::string original = repeat("字", 5) + "。" + repeat("字", 10) + "。" + repeat("字", 13);
    log.apply_update(Direction::Speak, false, false, true, update(original, kOriginal, kFinal), "08:00:00");
    log.apply_update(Direction::Speak, false, false, true, update("One. Two. Three.", kTranslation, kFinal), "08:00:00");
    EXPECT_THAT(texts_of(log.caption_rows(false)),
                ElementsAre(RowTexts{original, "One. Two. Three.", "08:00:00", true}));
}

TEST(CaptionRendering, TheSessionPageGetsTheLast200Rows) {
    ChatLog log;
    for (int i = 1; i <= 250; ++i) {
        // Alternating directions, so every chat row is its own display row.
        const Direction direction = i % 2 == 0 ? Direction::Speak : Direction::Listen;
        log.apply_update(direction, false, false, false, update("row " + std::to_string(i), kOriginal, kFinal), "");
    }
    // All 250 rows are rendered first as the reference. The recent view keeps the newest 200 in
    // their old order, so it starts at row 250 - 200 + 1 = 51.
    const auto all = log.caption_rows(false);
    const auto recent = log.caption_rows(true);
    // These stop the test on a wrong size, because front() and back() below need rows to exist.
    ASSERT_EQ(all.size(), 250u);
    ASSERT_EQ(recent.size(), 200u);
    EXPECT_EQ(recent.front().original, "row 51");
    EXPECT_EQ(recent.back().original, "row 250");
    // Rendering does not change the log.
    EXPECT_EQ(log.caption_rows(false), all);
}

}  // namespace
}  // namespace orvane
