#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/session_record.hpp"
#include "orvane/engine/transcript_export.hpp"
#include "unicode_text.hpp"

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

// A meeting's export must not move by a byte: the fixture's file was written by the export as
// it was before venue records got cues of their own.
TEST(TranscriptExport, AMeetingExportIsUnchangedByteForByte) {
    const fs::path folder = testing::kTestData / "export";
    constexpr std::string_view kFixture = "20250603T090000.000Z-0a0b0c0d0e0f00112233445566778899";
    auto session = read_session_json(read_bytes(folder / (std::string(kFixture) + ".json")));
    ASSERT_TRUE(session.has_value()) << session.error().display();
    ASSERT_EQ(session->mode, "meeting");
    EXPECT_EQ(session_transcript_srt(*session), read_bytes(folder / (std::string(kFixture) + ".srt")));
}

struct SpokenLine {
    std::uint64_t at_ms = 0;  // when the speaker started it, from the record's opening
    std::string original;
    std::vector<std::string> translations;  // one per output
};

struct ParsedCue {
    std::size_t number = 0;
    std::uint64_t start_ms = 0;
    std::uint64_t end_ms = 0;
    std::string original;
    std::string translation;
};

std::uint64_t parsed_timestamp(std::string_view text) {
    // HH:MM:SS,mmm
    const auto number = [&](std::size_t from, std::size_t count) {
        return static_cast<std::uint64_t>(std::stoull(std::string(text.substr(from, count))));
    };
    return number(0, 2) * 3'600'000 + number(3, 2) * 60'000 + number(6, 2) * 1000 + number(9, 3);
}

std::vector<ParsedCue> parsed_srt(std::string_view text) {
    std::vector<ParsedCue> cues;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find("\n\n", from);
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "a cue without its empty line at " << from;
            break;
        }
        std::vector<std::string_view> lines;
        for (std::size_t at = from; at < end;) {
            const std::size_t line_end = std::min(text.find('\n', at), end);
            lines.push_back(text.substr(at, line_end - at));
            at = line_end + 1;
        }
        from = end + 2;
        if (lines.size() != 4 || lines[1].size() != 29 || lines[1].substr(12, 5) != " --> " ||
            !lines[2].starts_with("[会场] ")) {
            ADD_FAILURE() << "not a venue cue: " << (lines.empty() ? std::string_view() : lines[0]);
            continue;
        }
        cues.push_back(ParsedCue{static_cast<std::size_t>(std::stoul(std::string(lines[0]))),
                                 parsed_timestamp(lines[1].substr(0, 12)), parsed_timestamp(lines[1].substr(17, 12)),
                                 std::string(lines[2].substr(std::string_view("[会场] ").size())),
                                 std::string(lines[3])});
    }
    return cues;
}

std::string spoken_sentence(std::string_view code, std::size_t n) {
    if (code == "zh") return fmt::format("第{}句话讲的是今天会场里的安排。", n);
    if (code == "ja") return fmt::format("第{}文は今日の会場の予定についてです。", n);
    if (code == "fr") return fmt::format("La phrase {} parle du programme de la salle.", n);
    return fmt::format("Satz {} handelt vom heutigen Ablauf im Saal.", n);
}

// A venue session as the program records it: each output's caption log gets the speech of the
// one speaker, sentence by sentence, and every change is stored through the archive (the
// outputs' display rows one after the other, each translation marked with its language when
// there are several outputs). The speaker talks in sentences of about three seconds.
struct RecordedVenue {
    Session session;
    std::vector<SpokenLine> lines;
};

RecordedVenue record_venue(const std::vector<std::string>& codes, std::uint64_t speech_ms, TempDir& temp) {
    auto environment = std::make_shared<testing::FakeArchiveEnvironment>();
    auto loaded = Archive::load(temp.path() / "sessions", environment);
    EXPECT_TRUE(loaded.has_value());
    Archive archive = std::move(*loaded);
    std::string targets;
    for (const auto& code : codes) targets += (targets.empty() ? "" : " / ") + code;
    EXPECT_TRUE(archive.begin_session("label", "en → " + targets, "venue", "en", targets, std::nullopt).has_value());

    RecordedVenue recorded;
    std::vector<ChatLog> logs(codes.size());
    std::uint64_t now_ms = 0;
    const auto advance_to = [&](std::uint64_t at_ms) {
        environment->advance(std::chrono::milliseconds(at_ms - now_ms));
        now_ms = at_ms;
    };
    advance_to(1200);  // the first words after the start
    std::size_t n = 0;
    while (now_ms < speech_ms) {  // advance_to moves now_ms on
        ++n;
        SpokenLine line{now_ms, fmt::format("Sentence {} is about the plan for the hall today.", n), {}};
        // Half of the sentences a little longer, spoken for longer.
        if (n % 2 == 0) line.original.insert(line.original.size() - 1, " and the speakers");
        for (const auto& code : codes) {
            line.translations.push_back(spoken_sentence(code, n));
        }
        // The original comes while it is spoken, the translation at its end.
        const std::uint64_t spoken_ms = line.original.size() * 60;
        std::vector<CaptionRow> stored;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            logs[i].push_row_pair("en", codes[i], CaptionUpdate{line.original, CaptionSide::Original, CaptionPhase::Final});
        }
        const auto store = [&] {
            std::vector<CaptionRow> rows;
            for (std::size_t i = 0; i < codes.size(); ++i) {
                for (CaptionRow row : logs[i].caption_rows(false)) {
                    if (codes.size() > 1) row.translation = fmt::format("[{}] {}", codes[i], row.translation);
                    rows.push_back(std::move(row));
                }
            }
            EXPECT_TRUE(archive.sync_active_captions(rows).has_value());
        };
        store();
        advance_to(now_ms + spoken_ms);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            logs[i].push_row_pair("en", codes[i],
                                  CaptionUpdate{line.translations[i], CaptionSide::Translation, CaptionPhase::Final});
        }
        store();
        recorded.lines.push_back(std::move(line));
        advance_to(now_ms + 300);  // a breath
    }
    advance_to(now_ms + 4000);  // the stop a few seconds after the last words
    EXPECT_TRUE(archive.finish_active().has_value());
    recorded.session = archive.sessions().front();
    return recorded;
}

// A venue session has one speaker, so each output's record holds long paragraphs; its
// subtitles used to be one cue per paragraph shown for a second or so.
TEST(TranscriptExport, AVenueSessionGivesACueForEverySentenceOverTheWholeSession) {
    const struct {
        const char* name;
        std::vector<std::string> codes;
        std::uint64_t speech_ms;
        std::uint64_t drift_ms;  // how far a cue may start from the moment its sentence was said
    } cases[] = {
        {"four outputs", {"zh", "ja", "fr", "de"}, 5 * 60'000, 6'000},
        {"one output", {"fr"}, 4 * 60'000, 4'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const RecordedVenue recorded = record_venue(c.codes, c.speech_ms, temp);
        const Session& session = recorded.session;
        ASSERT_TRUE(session.ended_at.has_value());
        // The fixture's premise: far fewer stored captions than sentences.
        ASSERT_LT(session.captions.size() * 5, recorded.lines.size() * c.codes.size());
        const auto session_ms = static_cast<std::uint64_t>(
            (session.ended_at->seconds - session.started_at.seconds) * 1000 +
            (static_cast<std::int64_t>(session.ended_at->nanoseconds) - session.started_at.nanoseconds) / 1'000'000);

        const std::vector<ParsedCue> cues = parsed_srt(session_transcript_srt(session));
        ASSERT_EQ(cues.size(), recorded.lines.size() * c.codes.size());
        std::vector<std::vector<const ParsedCue*>> by_output(c.codes.size());
        for (std::size_t i = 0; i < cues.size(); ++i) {
            const ParsedCue& cue = cues[i];
            SCOPED_TRACE(cue.number);
            EXPECT_EQ(cue.number, i + 1);
            if (i > 0) {
                EXPECT_GE(cue.start_ms, cues[i - 1].start_ms) << "cues in order of their start";
            }
            EXPECT_GE(cue.end_ms, cue.start_ms + 1000);
            EXPECT_LE(cue.end_ms, cue.start_ms + 6000);
            EXPECT_LE(text::char_count(cue.original), kCaptionCharLimit);
            EXPECT_LE(text::char_count(cue.translation), kCaptionCharLimit);
            std::size_t output = 0;
            if (c.codes.size() > 1) {
                while (output < c.codes.size() && !cue.translation.starts_with("[" + c.codes[output] + "] ")) ++output;
                ASSERT_LT(output, c.codes.size()) << cue.translation;
            }
            by_output[output].push_back(&cue);
        }
        for (std::size_t output = 0; output < c.codes.size(); ++output) {
            SCOPED_TRACE(c.codes[output]);
            const auto& own = by_output[output];
            ASSERT_EQ(own.size(), recorded.lines.size());
            const std::string mark = c.codes.size() > 1 ? "[" + c.codes[output] + "] " : "";
            for (std::size_t n = 0; n < own.size(); ++n) {
                SCOPED_TRACE(n);
                const SpokenLine& line = recorded.lines[n];
                EXPECT_EQ(own[n]->original, line.original);
                EXPECT_EQ(own[n]->translation, mark + line.translations[output]);
                const std::uint64_t start = own[n]->start_ms;
                EXPECT_LE(std::max(start, line.at_ms) - std::min(start, line.at_ms), c.drift_ms)
                    << "said at " << line.at_ms << " ms, shown at " << start << " ms";
                // One sentence follows the other without a gap.
                if (n + 1 < own.size()) {
                    EXPECT_GE(own[n]->end_ms, own[n + 1]->start_ms);
                }
            }
            EXPECT_EQ(own.front()->start_ms, session.captions.front().elapsed_ms);
            EXPECT_GE(own.back()->end_ms + 6000, session_ms) << "the last cue runs to near the end";
            EXPECT_LE(own.back()->end_ms, session_ms + 1000);
        }
    }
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
