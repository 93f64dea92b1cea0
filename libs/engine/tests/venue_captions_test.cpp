#include <chrono>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "orvane/engine/archive.hpp"
#include "orvane/engine/transcript_export.hpp"
#include "orvane/engine/venue_captions.hpp"

namespace orvane {

void PrintTo(const Caption& caption, std::ostream* os) {
    *os << "{" << caption.elapsed_ms << " ms, \"" << caption.original << "\", \"" << caption.translation << "\"";
    if (caption.output) *os << ", output " << *caption.output;
    *os << "}";
}

namespace {

using testing::TempDir;

CaptionRow venue_row(std::string original, std::string translation) {
    CaptionRow row;
    row.original = std::move(original);
    row.translation = std::move(translation);
    row.mine = true;
    return row;
}

class VenueCaptionStore : public ::testing::Test {
protected:
    void SetUp() override {
        auto loaded = Archive::load(temp_.path() / "sessions", environment_);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
        archive_.emplace(std::move(*loaded));
        ASSERT_TRUE(archive_->begin_session("label", "en → zh / ja", "venue", "en", "zh / ja", std::nullopt).has_value());
    }

    // Stores the outputs' rows `at_ms` after the record opened and returns what the record holds.
    std::vector<Caption> store_at(std::uint64_t at_ms, const std::vector<std::vector<CaptionRow>>& outputs) {
        environment_->advance(std::chrono::milliseconds(at_ms - now_ms_));
        now_ms_ = at_ms;
        const std::vector<std::span<const CaptionRow>> spans(outputs.begin(), outputs.end());
        EXPECT_TRUE(archive_->sync_active_venue_captions(spans).has_value());
        return archive_->sessions().front().captions;
    }

    TempDir temp_;
    std::shared_ptr<testing::FakeArchiveEnvironment> environment_ = std::make_shared<testing::FakeArchiveEnvironment>();
    std::optional<Archive> archive_;
    std::uint64_t now_ms_ = 0;
};

// The rows of the outputs stand one after another in the record; a row of a later output used
// to take the time of the position it shifted to when an earlier output gained a row.
TEST_F(VenueCaptionStore, EachOutputsRowsKeepTheTimeTheirOwnTextCame) {
    store_at(1000, {{venue_row("A", "[zh] 甲")}, {venue_row("A", "[ja] あ")}});
    store_at(20'000, {{venue_row("A", "[zh] 甲"), venue_row("B", "[zh] 乙")}, {venue_row("A", "[ja] あ")}});
    const auto captions = store_at(
        30'000, {{venue_row("A", "[zh] 甲"), venue_row("B", "[zh] 乙")}, {venue_row("A", "[ja] あ"), venue_row("B", "[ja] い")}});
    // Each caption tells its output, so two outputs of one language stay apart.
    std::vector<Caption> expected = {{true, "A", "[zh] 甲", 1000, 0},
                                     {true, "B", "[zh] 乙", 20'000, 0},
                                     {true, "A", "[ja] あ", 1000, 1},
                                     {true, "B", "[ja] い", 30'000, 1}};
    EXPECT_EQ(captions, expected);

    // After a pause a row's new text is a caption of its own. The speech before ended inside a
    // sentence, so nothing tells which speech the translation that came with it translates: it
    // stays with the speech that began the sentence, never going to speech said later.
    expected.back() = {true, "B", "[ja] いう", 30'000, 1};
    expected.push_back({true, "C", "", 40'000, 1});
    EXPECT_EQ(store_at(40'000, {{venue_row("A", "[zh] 甲"), venue_row("B", "[zh] 乙")},
                                {venue_row("A", "[ja] あ"), venue_row("B C", "[ja] いう")}}),
              expected);
}

TEST_F(VenueCaptionStore, TextAddedToARowAfterAPauseIsACaptionOfItsOwnAtItsTime) {
    store_at(1000, {{venue_row("one two", "一二")}});
    // Within the pause's length of the last change: the same caption.
    store_at(1000 + kVenuePauseMs - 1, {{venue_row("one two three", "一二三")}});
    auto captions = store_at(20'000, {{venue_row("one two three four five", "一二三四五")}});
    // The pause fell inside a sentence: its translation stays with the speech that began it.
    std::vector<Caption> expected = {{true, "one two three", "一二三四五", 1000}, {true, "four five", "", 20'000}};
    EXPECT_EQ(captions, expected);
    captions = store_at(21'000, {{venue_row("one two three four five six", "一二三四五六")}});
    expected = {{true, "one two three", "一二三四五六", 1000}, {true, "four five six", "", 20'000}};
    EXPECT_EQ(captions, expected);

    // A service that takes words back: the part that lost its place joins the one before.
    captions = store_at(22'000, {{venue_row("one two", "一二")}});
    expected = {{true, "one two", "一二", 1000}};
    EXPECT_EQ(captions, expected);

    // The next record starts afresh.
    ASSERT_TRUE(archive_->finish_active().has_value());
    ASSERT_TRUE(archive_->begin_session("label", "en → zh", "venue", "en", "zh", std::nullopt).has_value());
    now_ms_ = 0;
    captions = store_at(500, {{venue_row("one two", "一二")}});
    expected = {{true, "one two", "一二", 500}};
    EXPECT_EQ(captions, expected);
}

// A translation that came 4 s or more after its original used to be stored as a caption of its
// own, leaving the original's caption with the language mark alone ("[zh]") or no translation.
TEST_F(VenueCaptionStore, ALateTranslationStaysWithTheSpeechItTranslates) {
    const struct {
        const char* name;
        std::vector<std::vector<CaptionRow>> before;  // at 1 s
        std::vector<std::vector<CaptionRow>> after;   // at 6 s, after the pause
        std::vector<Caption> stored;
    } cases[] = {
        {"two outputs, the first translation late",
         {{venue_row("Hello there.", "[zh] ")}, {venue_row("Hello there.", "[ja] こんにちは。")}},
         {{venue_row("Hello there.", "[zh] 你好。")}, {venue_row("Hello there.", "[ja] こんにちは。")}},
         {{true, "Hello there.", "[zh] 你好。", 1000, 0}, {true, "Hello there.", "[ja] こんにちは。", 1000, 1}}},
        {"one output, the first translation late",
         {{venue_row("Hello there.", "")}},
         {{venue_row("Hello there.", "你好。")}},
         {{true, "Hello there.", "你好。", 1000}}},
        {"a later sentence's translation late",
         {{venue_row("Hello. Welcome.", "[zh] 你好。")}, {venue_row("Hello. Welcome.", "[ja] こんにちは。ようこそ。")}},
         {{venue_row("Hello. Welcome.", "[zh] 你好。欢迎。")}, {venue_row("Hello. Welcome.", "[ja] こんにちは。ようこそ。")}},
         {{true, "Hello. Welcome.", "[zh] 你好。欢迎。", 1000, 0},
          {true, "Hello. Welcome.", "[ja] こんにちは。ようこそ。", 1000, 1}}},
        {"new speech with the late translation, the row without one before",
         {{venue_row("Hello.", "[zh] ")}, {venue_row("Hello.", "[ja] こんにちは。")}},
         {{venue_row("Hello. Welcome.", "[zh] 你好。欢迎。")}, {venue_row("Hello. Welcome.", "[ja] こんにちは。ようこそ。")}},
         {{true, "Hello.", "[zh] 你好。", 1000, 0},
          {true, "Welcome.", "[zh] 欢迎。", 6000, 0},
          {true, "Hello.", "[ja] こんにちは。", 1000, 1},
          {true, "Welcome.", "[ja] ようこそ。", 6000, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(archive_->finish_active().has_value());
        const std::string targets = c.before.size() > 1 ? "zh / ja" : "zh";
        ASSERT_TRUE(archive_->begin_session("label", "en → " + targets, "venue", "en", targets, std::nullopt).has_value());
        now_ms_ = 0;
        store_at(1000, c.before);
        EXPECT_EQ(store_at(6000, c.after), c.stored);
    }
}

// Speech after ten minutes of silence, its row's translation coming before the pause, with the
// later speech, after it or never: the later speech is stored at its own time, each translation
// with the speech it translates, and no caption holds the language mark alone. The later speech
// used to take the earlier time unless the row's translation had come before the pause, and the
// end of a translation that came with the later speech went to it.
TEST_F(VenueCaptionStore, SpeechAfterAPauseKeepsItsTimeWhateverOrderItsTranslationComesIn) {
    constexpr std::uint64_t kLater = 601'000;
    const std::string first = "第一句话。";
    const std::string both = "第一句话。第二句话。";
    const std::string translated = "[en] The first said. The second said ten minutes later.";
    const std::vector<CaptionRow> french_before = {venue_row(first, "[fr] La première.")};
    const std::vector<CaptionRow> french_after = {venue_row(both, "[fr] La première. La seconde.")};
    const std::vector<Caption> french = {{true, first, "[fr] La première.", 1000, 1},
                                         {true, "第二句话。", "[fr] La seconde.", kLater, 1}};
    const struct {
        const char* name;
        std::string at_first;  // the English translation at 1 s
        std::string at_later;  // with the later speech
        std::string at_end;    // a second after it
        std::vector<Caption> english;
    } cases[] = {
        {"before the pause", "[en] The first said.", "[en] The first said.", translated,
         {{true, first, "[en] The first said.", 1000, 0},
          {true, "第二句话。", "[en] The second said ten minutes later.", kLater, 0}}},
        {"with the later speech", "[en] ", "[en] The first said.", translated,
         {{true, first, "[en] The first said.", 1000, 0},
          {true, "第二句话。", "[en] The second said ten minutes later.", kLater, 0}}},
        {"after the later speech", "[en] ", "[en] ", translated,
         {{true, first, "[en] The first said.", 1000, 0},
          {true, "第二句话。", "[en] The second said ten minutes later.", kLater, 0}}},
        {"half before, the rest with the later speech", "[en] The first", "[en] The first said. The second",
         translated,
         {{true, first, "[en] The first said.", 1000, 0},
          {true, "第二句话。", "[en] The second said ten minutes later.", kLater, 0}}},
        {"never", "[en] ", "[en] ", "[en] ", {{true, first, "", 1000, 0}, {true, "第二句话。", "", kLater, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(archive_->finish_active().has_value());
        ASSERT_TRUE(archive_->begin_session("label", "zh → en / fr", "venue", "zh", "en / fr", std::nullopt).has_value());
        now_ms_ = 0;
        store_at(1000, {{venue_row(first, c.at_first)}, french_before});
        store_at(kLater, {{venue_row(both, c.at_later)}, french_after});
        std::vector<Caption> expected = c.english;
        expected.insert(expected.end(), french.begin(), french.end());
        EXPECT_EQ(store_at(kLater + 1000, {{venue_row(both, c.at_end)}, french_after}), expected);

        // The subtitles show the later speech at its time, and no line is empty or a mark alone.
        const std::string srt = session_transcript_srt(archive_->sessions().front());
        EXPECT_NE(srt.find("00:10:01,000 --> 00:10:0"), std::string::npos) << srt;
        EXPECT_EQ(srt.find("\n\n\n"), std::string::npos) << srt;
        EXPECT_EQ(srt.find("[en] \n"), std::string::npos) << srt;
    }
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// One caption update of a scripted venue session: when it comes, to which output, and what.
struct ScriptedUpdate {
    std::uint64_t at_ms = 0;
    std::size_t output = 0;
    std::string text;
    CaptionSide side = CaptionSide::Original;
    CaptionPhase phase = CaptionPhase::Delta;
};

constexpr CaptionSide kSpeech = CaptionSide::Original;
constexpr CaptionSide kPut = CaptionSide::Translation;
constexpr CaptionPhase kDelta = CaptionPhase::Delta;
constexpr CaptionPhase kWhole = CaptionPhase::Replacement;
constexpr CaptionPhase kFinal = CaptionPhase::Final;

// Each piece of translation is stored with the speech it translates, as the service paired them
// (each side's segments closed by their finals), however late it comes, however the languages
// count their sentences ("z. B.", "3. Quartal", a sentence with a comma translated as two), and
// however the service rewrites either side after the record parted a segment at a pause. These
// used to be paired by counting sentence marks on each side and by byte offsets taken before a
// rewrite.
TEST_F(VenueCaptionStore, EachTranslationIsStoredWithTheSpeechItsServicePairedItWith) {
    const struct {
        const char* name;
        std::vector<std::string> targets;
        std::vector<ScriptedUpdate> script;
        std::vector<Caption> stored;
    } cases[] = {
        {"continuous speech, the German translation lagging",
         {"de"},
         {{1000, 0, "比如第三季度。", kSpeech, kDelta},
          {2000, 0, "", kSpeech, kFinal},
          {2100, 0, "第三季度收入增长。", kSpeech, kDelta},
          {3000, 0, "", kSpeech, kFinal},
          {3500, 0, "Z. B. das dritte Quartal.", kPut, kDelta},
          {3600, 0, "", kPut, kFinal},
          {3700, 0, "Im 3. Quartal stieg der Umsatz.", kPut, kDelta},
          {3800, 0, "", kPut, kFinal}},
         {{true, "比如第三季度。", "Z. B. das dritte Quartal.", 1000}, {true, "第三季度收入增长。", "Im 3. Quartal stieg der Umsatz.", 2100}}},
        {"the ordinal's point before a ten-minute pause",
         {"de", "en"},
         {{1000, 0, "第三季度收入增长。", kSpeech, kDelta},
          {1000, 1, "第三季度收入增长，利润也增加了。", kSpeech, kDelta},
          {1500, 0, "", kSpeech, kFinal},
          {1500, 1, "", kSpeech, kFinal},
          {2000, 0, "Im 3.", kPut, kDelta},
          {2000, 1, "Revenue grew in Q3.", kPut, kDelta},
          {601'000, 0, "好的。", kSpeech, kDelta},
          {601'000, 1, "好的。", kSpeech, kDelta},
          {601'500, 0, " Quartal stieg der Umsatz.", kPut, kDelta},
          {601'500, 1, " Profit rose too.", kPut, kDelta},
          {601'600, 0, "", kPut, kFinal},
          {601'600, 1, "", kPut, kFinal},
          {602'000, 0, "Gut.", kPut, kDelta},
          {602'000, 1, "Good.", kPut, kDelta}},
         {{true, "第三季度收入增长。", "[de] Im 3. Quartal stieg der Umsatz.", 1000, 0},
          {true, "好的。", "[de] Gut.", 601'000, 0},
          {true, "第三季度收入增长，利润也增加了。", "[en] Revenue grew in Q3. Profit rose too.", 1000, 1},
          {true, "好的。", "[en] Good.", 601'000, 1}}},
        {"a rewrite of both sides after the pause parted the segment",
         {"en"},
         {{1000, 0, "第一句话。", kSpeech, kDelta},
          {1500, 0, "The first.", kPut, kDelta},
          {601'000, 0, "第二", kSpeech, kDelta},
          {601'500, 0, "第一个句子。第二句话。", kSpeech, kWhole},
          {602'000, 0, "The first sentence. The second.", kPut, kWhole}},
         {{true, "第一个句子。", "The first sentence.", 1000}, {true, "第二句话。", "The second.", 601'000}}},
        {"the first sentence rewritten with the later speech, its translation one update later",
         {"fr"},
         {{1000, 0, "第一局话。", kSpeech, kDelta},
          {1500, 0, "La première.", kPut, kDelta},
          {601'000, 0, "第一句话。第二句话。", kSpeech, kWhole},
          {602'000, 0, "La première. La seconde.", kPut, kWhole}},
         {{true, "第一句话。", "La première.", 1000}, {true, "第二句话。", "La seconde.", 601'000}}},
        {"a translation that never comes",
         {"en"},
         {{1000, 0, "第一句话。", kSpeech, kDelta},
          {1500, 0, "", kSpeech, kFinal},
          {7000, 0, "第二句话。", kSpeech, kDelta},
          {7500, 0, "", kSpeech, kFinal},
          {8000, 0, "The first.", kPut, kDelta},
          {8100, 0, "", kPut, kFinal}},
         {{true, "第一句话。", "The first.", 1000}, {true, "第二句话。", "", 7000}}},
        {"speech after a pause that starts with a comma",
         {"en"},
         {{1000, 0, "我们先吃饭", kSpeech, kDelta},
          {1500, 0, "First we eat", kPut, kDelta},
          {5600, 0, "，然后讨论。", kSpeech, kDelta},
          {6000, 0, ", then talk.", kPut, kDelta}},
         {{true, "我们先吃饭，", "First we eat, then talk.", 1000}, {true, "然后讨论。", "", 5600}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(archive_->finish_active().has_value());
        std::string targets;
        for (const std::string& target : c.targets) targets += (targets.empty() ? "" : " / ") + target;
        ASSERT_TRUE(archive_->begin_session("label", "zh → " + targets, "venue", "zh", targets, std::nullopt).has_value());
        now_ms_ = 0;
        std::vector<ChatLog> logs(c.targets.size());
        std::vector<Caption> stored;
        for (const ScriptedUpdate& update : c.script) {
            logs[update.output].push_row_pair("zh", c.targets[update.output], CaptionUpdate{update.text, update.side, update.phase});
            std::vector<std::vector<CaptionRow>> outputs;
            for (std::size_t k = 0; k < logs.size(); ++k) {
                outputs.push_back(logs[k].caption_rows(false));
                if (logs.size() < 2) continue;
                for (CaptionRow& row : outputs.back()) row.translation = "[" + c.targets[k] + "] " + row.translation;
            }
            stored = store_at(update.at_ms, outputs);
        }
        EXPECT_EQ(stored, c.stored);
    }
}

// The cue lines a viewer reads: none empty, none the speaker's mark alone, none starting with a
// mark that closes what stands before it, every word whole and with the speech it translates.
TEST(VenueCaptionExport, NoCueLineIsEmptyAMarkAloneOrStartsWithAClosingMark) {
    const struct {
        const char* name;
        std::string target;
        std::vector<Caption> captions;
        std::string shows;  // a part of the file
    } cases[] = {
        {"a short speech with a long translation",
         "en",
         {{true, "好。", "Fine, and since we have now heard every speaker of this morning we can close the session for lunch.", 1000}},
         "[会场] 好。\nFine, and since we have now heard every speaker of this morning we can close the session for lunch.\n"},
        {"a translation that starts with a comma",
         "en",
         {{true, "我们先吃饭", "First we eat", 1000}, {true, "然后讨论。", ", then talk.", 5100}},
         "[会场] 我们先吃饭\nFirst we eat,\n\n2\n00:00:05,100 --> 00:00:10,100\n[会场] 然后讨论。\nthen talk.\n\n"},
        {"a translation without its speech",
         "en",
         {{true, "第一句话。", "The first.", 1000}, {true, "", "The second.", 3000}},
         "[会场] 第一句话。\nThe first. The second.\n\n"},
        {"German sentences the rules read apart",
         "de",
         {{true, "比如第三季度。第三季度收入增长。", "Z. B. das dritte Quartal. Im 3. Quartal stieg der Umsatz.", 1000}},
         "[会场] 比如第三季度。\nZ. B. das dritte Quartal.\n\n2\n00:00:03,000 --> 00:00:06,000\n[会场] 第三季度收入增长。\nIm 3. Quartal stieg der Umsatz.\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.mode = std::string(kVenueMode);
        session.id = "venue";
        session.source_code = "zh";
        session.target_code = c.target;
        session.captions = c.captions;
        const std::string srt = session_transcript_srt(session);
        for (std::size_t at = 0; at < srt.size();) {
            const std::size_t end = srt.find('\n', at);
            const std::string_view line = std::string_view(srt).substr(at, end - at);
            at = end + 1;
            EXPECT_NE(line, "[会场] ") << srt;
            EXPECT_FALSE(line.starts_with(",") || line.starts_with("[会场] ，") || line.starts_with("[会场] 。")) << srt;
        }
        EXPECT_EQ(srt.find("\n\n\n"), std::string::npos) << srt;
        EXPECT_NE(srt.find(c.shows), std::string::npos) << srt;
    }
}

}  // namespace
}  // namespace orvane
