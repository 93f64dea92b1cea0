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

    // After a pause a row's new text is a caption of its own, with its output's mark.
    expected.push_back({true, "C", "[ja] う", 40'000, 1});
    EXPECT_EQ(store_at(40'000, {{venue_row("A", "[zh] 甲"), venue_row("B", "[zh] 乙")},
                                {venue_row("A", "[ja] あ"), venue_row("B C", "[ja] いう")}}),
              expected);
}

TEST_F(VenueCaptionStore, TextAddedToARowAfterAPauseIsACaptionOfItsOwnAtItsTime) {
    store_at(1000, {{venue_row("one two", "一二")}});
    // Within the pause's length of the last change: the same caption.
    store_at(1000 + kVenuePauseMs - 1, {{venue_row("one two three", "一二三")}});
    auto captions = store_at(20'000, {{venue_row("one two three four five", "一二三四五")}});
    std::vector<Caption> expected = {{true, "one two three", "一二三", 1000}, {true, "four five", "四五", 20'000}};
    EXPECT_EQ(captions, expected);
    captions = store_at(21'000, {{venue_row("one two three four five six", "一二三四五六")}});
    expected.back() = {true, "four five six", "四五六", 20'000};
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
