#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "orvane/engine/transcript_export.hpp"

namespace orvane {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::utc;
namespace fs = std::filesystem;

constexpr std::string_view kMeetingId = "20250601T101500.250Z-00112233445566778899aabbccddeeff";
constexpr std::string_view kVenueId = "20250602T101500.250Z-ffeeddccbbaa99887766554433221100";

Session export_record(std::string_view id, std::string_view mode, std::vector<Caption> captions) {
    Session session;
    session.mode = std::string(mode);
    session.id = std::string(id);
    session.started_at = utc("2025-06-01T10:15:00.250Z");
    session.provider = "provider";
    session.direction = "中文 ⇄ English";
    session.source_code = "zh";
    session.target_code = "en";
    session.captions = std::move(captions);
    return session;
}

Caption export_caption(std::uint64_t elapsed_ms, std::string original, std::string translation, bool mine = true) {
    return Caption{mine, std::move(original), std::move(translation), elapsed_ms};
}

TEST(TranscriptExport, TimestampsCarryHoursBeyondTwoDigits) {
    EXPECT_EQ(srt_timestamp(0), "00:00:00,000");
    EXPECT_EQ(srt_timestamp(3'723'456), "01:02:03,456");
    EXPECT_EQ(srt_timestamp(360'000'000 + 5), "100:00:00,005");
}

TEST(TranscriptExport, CueEndsFollowTheNextCaptionWithinOneToSixSeconds) {
    const struct {
        std::vector<std::uint64_t> starts;
        std::vector<std::string> ends;
    } cases[] = {
        {{0, 300}, {"00:00:01,000", "00:00:05,300"}},
        {{0, 9000}, {"00:00:06,000", "00:00:14,000"}},
        {{2000, 4500}, {"00:00:04,500", "00:00:09,500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.starts[1]);
        std::vector<Caption> captions;
        for (const auto start : c.starts) captions.push_back(export_caption(start, "a", "b"));
        const std::string text = session_transcript_srt(export_record(kMeetingId, "meeting", captions));
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_NE(text.find(srt_timestamp(c.starts[i]) + " --> " + c.ends[i] + "\n"), std::string::npos) << text;
        }
    }
}

TEST(TranscriptExport, MeetingTagsSpeakersAndTrimsTextsKeepingInnerLineBreaks) {
    const std::string text = session_transcript_srt(export_record(
        kMeetingId, "meeting",
        {export_caption(0, "  你好 \n", "\tHello  ", true), export_caption(3'723'456, "Line one\nline two ", " 第一行", false)}));
    EXPECT_EQ(text,
              "1\n00:00:00,000 --> 00:00:06,000\n[我] 你好\nHello\n\n"
              "2\n01:02:03,456 --> 01:02:08,456\n[对方] Line one\nline two\n第一行\n\n");
}

// A blank line inside a text used to end the cue early in every player.
TEST(TranscriptExport, BlankLinesInsideATextAreDroppedSoEveryCueKeepsItsFiveLines) {
    const std::string text =
        session_transcript_srt(export_record(kVenueId, "venue", {export_caption(0, "你好\n\n\r\n再见", "a\n\nb", true)}));
    EXPECT_EQ(text, "1\n00:00:00,000 --> 00:00:05,000\n[会场] 你好\n再见\na\nb\n\n");
}

TEST(TranscriptExport, VenueCuesAreAllTaggedVenueAndAnEmptySessionGivesAnEmptyFile) {
    const std::string text =
        session_transcript_srt(export_record(kVenueId, "venue", {export_caption(0, "a", "b", true), export_caption(100, "c", "d", false)}));
    EXPECT_NE(text.find("[会场] a\n"), std::string::npos);
    EXPECT_NE(text.find("[会场] c\n"), std::string::npos);
    EXPECT_EQ(session_transcript_srt(export_record(kVenueId, "venue", {})), "");
}

class TranscriptExportFile : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(sessions());
        for (const Session& session : {export_record(kMeetingId, "meeting", {export_caption(0, "你好", "Hello")}),
                                       export_record(kVenueId, "venue", {})}) {
            std::ofstream(sessions() / (session.id + ".json"), std::ios::binary) << session_json(session);
        }
        auto loaded = Archive::load(sessions(), std::make_shared<testing::FakeArchiveEnvironment>());
        ASSERT_TRUE(loaded.has_value()) << loaded.error().display();
        archive_.emplace(std::move(*loaded));
    }
    fs::path sessions() const { return temp_.path() / "sessions"; }
    fs::path downloads() const { return temp_.path() / "home" / "Downloads"; }

    TempDir temp_;
    std::optional<Archive> archive_;
};

TEST_F(TranscriptExportFile, WritesIntoACreatedFolderAndOverwritesOnASecondExport) {
    auto path = export_session_transcript(*archive_, kMeetingId, downloads());
    ASSERT_TRUE(path.has_value()) << path.error().display();
    EXPECT_EQ(*path, downloads() / ("Orvane-" + std::string(kMeetingId) + ".srt"));
    const std::string expected = "1\n00:00:00,000 --> 00:00:05,000\n[我] 你好\nHello\n\n";
    EXPECT_EQ(read_bytes(*path), expected);

    std::ofstream(*path, std::ios::binary) << "stale text that is longer than the export";
    ASSERT_TRUE(export_session_transcript(*archive_, kMeetingId, downloads()).has_value());
    EXPECT_EQ(read_bytes(*path), expected);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(downloads())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u) << "the file is replaced whole, with no temporary left";
}

TEST_F(TranscriptExportFile, AnUnknownIdFailsBeforeAnyFolderIsCreated) {
    const auto result = export_session_transcript(*archive_, "20990101T000000.000Z-unknown", downloads());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().display(), "会话不存在");
    EXPECT_FALSE(fs::exists(downloads().parent_path()));
}

TEST_F(TranscriptExportFile, AFolderThatCannotBeMadeReportsTheSystemError) {
    std::ofstream(temp_.path() / "blocker") << "a file where the folder should be";
    const auto result = export_session_transcript(*archive_, kMeetingId, temp_.path() / "blocker" / "Downloads");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, ArchiveError::Kind::Io);
    EXPECT_NE(result.error().display().find("Not a directory"), std::string::npos) << result.error().display();
}

}  // namespace
}  // namespace orvane
