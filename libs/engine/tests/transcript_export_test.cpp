#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine_test_support.hpp"
#include "orvane/engine/chat_log.hpp"
#include "orvane/engine/session_record.hpp"
#include "orvane/engine/transcript_export.hpp"
#include "orvane/engine/venue_captions.hpp"
#include "subtitle_lines.hpp"
#include "unicode_text.hpp"

namespace orvane {
namespace {

using testing::read_bytes;
using testing::TempDir;
using testing::utc;
namespace fs = std::filesystem;

constexpr std::string_view kMeetingId = "20250601T101500.250Z-00112233445566778899aabbccddeeff";
constexpr std::string_view kVenueId = "20250602T101500.250Z-ffeeddccbbaa99887766554433221100";
constexpr std::string_view kBlankVenueId = "20250602T111500.250Z-0123456789abcdef0123456789abcdef";
constexpr std::string_view kBlankMeetingId = "20250602T121500.250Z-fedcba9876543210fedcba9876543210";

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

// A meeting's export must not move by a byte: each fixture's file was written by the export as
// it was before venue records got cues of their own (the second, of long texts without sentence
// marks, before a venue's pieces were cut to a line).
TEST(TranscriptExport, AMeetingExportIsUnchangedByteForByte) {
    const fs::path folder = testing::kTestData / "export";
    for (const std::string_view fixture : {"20250603T090000.000Z-0a0b0c0d0e0f00112233445566778899",
                                           "20250604T090000.000Z-1a1b1c1d1e1f10112233445566778899"}) {
        SCOPED_TRACE(fixture);
        auto session = read_session_json(read_bytes(folder / (std::string(fixture) + ".json")));
        ASSERT_TRUE(session.has_value()) << session.error().display();
        ASSERT_EQ(session->mode, "meeting");
        EXPECT_EQ(session_transcript_srt(*session), read_bytes(folder / (std::string(fixture) + ".srt")));
    }
}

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

std::string without_spaces(std::string_view text_in) {
    std::string out;
    for (std::size_t at = 0; at < text_in.size();) {
        const std::size_t from = at;
        if (!text::is_whitespace(text::decode_at(text_in, at))) out.append(text_in.substr(from, at - from));
    }
    return out;
}

// How the speaker talks: in sentences of about three seconds, or as a service without sentence
// marks answers, a piece for every second of speech.
enum class Speech : std::uint8_t { Sentences, Unmarked };

// The translations of one speech piece; `hall` tells two outputs of one language apart (the
// second hall's interpreter words it otherwise).
std::string spoken_sentence(std::string_view code, std::size_t n, std::size_t hall) {
    if (code == "en") {
        return hall == 0 ? fmt::format("Line {} tells the plan of the hall for today.", n)
                         : fmt::format("In the second hall, part {} gives today's plan.", n);
    }
    if (code == "zh") return fmt::format("第{}句话讲的是今天会场里的安排。", n);
    if (code == "ja") return fmt::format("第{}文は今日の会場の予定についてです。", n);
    if (code == "fr") return fmt::format("La phrase {} parle du programme de la salle.", n);
    return fmt::format("Satz {} handelt vom heutigen Ablauf im Saal.", n);
}

std::string unmarked_piece(std::string_view code, std::size_t n, std::size_t hall) {
    if (code == "en") return hall == 0 ? fmt::format("got piece {} of the talk", n) : fmt::format("hall two heard bit {}", n);
    if (code == "zh") return fmt::format("听到第{}段讲话内容", n);
    if (code == "ja") return fmt::format("第{}段の話を聞きました", n);
    if (code == "fr") return fmt::format("entendu le morceau {} du discours", n);
    return fmt::format("Stück {} der Rede gehört", n);
}

// How many outputs before output `i` have its language.
std::size_t hall_of(const std::vector<std::string>& codes, std::size_t i) {
    return static_cast<std::size_t>(std::count(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(i), codes[i]));
}

// One piece of the speech: its texts and when the caption logs got them, from the record's
// opening.
struct SpokenPiece {
    std::uint64_t said_ms = 0;
    std::uint64_t done_ms = 0;  // when its translation came
    std::string original;
    std::vector<std::string> translations;  // one per output
};

// How the rows reach the record: each output's rows on their own, as the program stores them
// (or stored so before each caption told its output), or one list of all outputs' rows as a
// record was stored before (its times then belong to positions).
enum class Store : std::uint8_t { PerOutput, PerOutputUnnumbered, Positions };

// The record's clock and the moments of the speech.
struct SpeechClock {
    testing::FakeArchiveEnvironment& environment;
    std::uint64_t now_ms = 0;

    void advance_to(std::uint64_t at_ms) {
        environment.advance(std::chrono::milliseconds(at_ms - now_ms));
        now_ms = at_ms;
    }
};

struct RecordedVenue {
    Session session;
    std::vector<SpokenPiece> pieces;
    std::uint64_t session_ms = 0;
};

// A venue session as the program records it: each output's caption log gets the speech of the
// one speaker piece by piece, and every change is stored through the archive (the outputs' display
// rows one after the other, each translation marked with its language when there are several
// outputs). The speaker talks for each of `talks_ms` with a pause of `pause_ms` between two.
// With `late_every`, the translations of every such piece (the first included) come 4.5 s after
// the piece was said, while the speaker waits.
RecordedVenue record_venue(const std::vector<std::string>& codes, Speech speech, std::vector<std::uint64_t> talks_ms,
                           std::uint64_t pause_ms, Store store, std::size_t late_every, TempDir& temp) {
    auto environment = std::make_shared<testing::FakeArchiveEnvironment>();
    auto loaded = Archive::load(temp.path() / "sessions", environment);
    EXPECT_TRUE(loaded.has_value());
    Archive archive = std::move(*loaded);
    std::string targets;
    for (const auto& code : codes) targets += (targets.empty() ? "" : " / ") + code;
    EXPECT_TRUE(archive.begin_session("label", "en → " + targets, "venue", "en", targets, std::nullopt).has_value());

    RecordedVenue recorded;
    std::vector<ChatLog> logs(codes.size());
    const auto store_rows = [&] {
        std::vector<std::vector<CaptionRow>> outputs;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            outputs.push_back(logs[i].caption_rows(false));
            if (codes.size() > 1) {
                for (CaptionRow& row : outputs.back()) row.translation = fmt::format("[{}] {}", codes[i], row.translation);
            }
        }
        if (store != Store::Positions) {
            const std::vector<std::span<const CaptionRow>> spans(outputs.begin(), outputs.end());
            EXPECT_TRUE(archive.sync_active_venue_captions(spans).has_value());
        } else {
            std::vector<CaptionRow> rows;
            for (const auto& output : outputs) rows.insert(rows.end(), output.begin(), output.end());
            EXPECT_TRUE(archive.sync_active_captions(rows).has_value());
        }
    };
    const auto push = [&](std::size_t output, const std::string& text, CaptionSide side) {
        logs[output].push_row_pair("en", codes[output], CaptionUpdate{text, side, CaptionPhase::Final});
    };

    SpeechClock clock{*environment};
    clock.advance_to(1200);  // the first words after the start
    std::size_t n = 0;
    for (std::size_t talk = 0; talk < talks_ms.size(); ++talk) {
        if (talk > 0) clock.advance_to(clock.now_ms + pause_ms);
        const std::uint64_t talk_end = clock.now_ms + talks_ms[talk];
        while (clock.now_ms < talk_end) {
            ++n;
            SpokenPiece piece{clock.now_ms, 0, {}, {}};
            std::uint64_t spoken_ms = 1000;
            if (speech == Speech::Sentences) {
                piece.original = fmt::format("Sentence {} is about the plan for the hall today.", n);
                // Half of the sentences a little longer, spoken for longer.
                if (n % 2 == 0) piece.original.insert(piece.original.size() - 1, " and the speakers");
                for (std::size_t i = 0; i < codes.size(); ++i) {
                    piece.translations.push_back(spoken_sentence(codes[i], n, hall_of(codes, i)));
                }
                spoken_ms = piece.original.size() * 60;
            } else {
                piece.original = fmt::format("heard piece {} of the talk", n);
                for (std::size_t i = 0; i < codes.size(); ++i) {
                    piece.translations.push_back(unmarked_piece(codes[i], n, hall_of(codes, i)));
                }
            }
            if (late_every > 0 && (n - 1) % late_every == 0) spoken_ms += kVenuePauseMs + 500;
            // The original comes while it is spoken, the translation at its end.
            for (std::size_t i = 0; i < codes.size(); ++i) push(i, piece.original, CaptionSide::Original);
            store_rows();
            clock.advance_to(clock.now_ms + spoken_ms);
            for (std::size_t i = 0; i < codes.size(); ++i) push(i, piece.translations[i], CaptionSide::Translation);
            store_rows();
            piece.done_ms = clock.now_ms;
            recorded.pieces.push_back(std::move(piece));
            if (speech == Speech::Sentences) clock.advance_to(clock.now_ms + 300);  // a breath
        }
    }
    clock.advance_to(clock.now_ms + 4000);  // the stop a few seconds after the last words
    EXPECT_TRUE(archive.finish_active().has_value());
    recorded.session = archive.sessions().front();
    if (store == Store::PerOutputUnnumbered) {
        for (Caption& caption : recorded.session.captions) caption.output.reset();
    }
    recorded.session_ms = clock.now_ms;
    return recorded;
}

// Where each cue of one output begins in the speech: the piece whose text holds the cue's first
// character (all spaces left out), and whether the cue begins with that piece.
struct CueOrigin {
    std::size_t piece = 0;
    bool at_piece_start = false;
};

std::vector<CueOrigin> pieces_of_cues(const std::vector<const ParsedCue*>& cues, const std::vector<std::string>& texts,
                                        std::size_t mark_bytes) {
    std::vector<std::size_t> starts;  // where each piece begins in the joined text
    std::string joined;
    for (const std::string& piece : texts) {
        starts.push_back(joined.size());
        joined += without_spaces(piece);
    }
    std::vector<CueOrigin> out;
    std::size_t at = 0;
    for (const ParsedCue* cue : cues) {
        const std::string shown = without_spaces(std::string_view(cue->translation).substr(mark_bytes));
        EXPECT_EQ(joined.compare(at, shown.size(), shown), 0) << "cue " << cue->number << " shows " << shown;
        const auto piece = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin()) - 1;
        out.push_back(CueOrigin{piece, starts[piece] == at});
        at += shown.size();
    }
    EXPECT_EQ(at, joined.size()) << "the cues show every piece";
    return out;
}

// A venue session has one speaker, so each output's record holds long paragraphs; its subtitles
// used to be one cue per paragraph shown for a second or so, then one per sentence spread over the
// whole session (a pause too), and a text without sentence marks stayed one 6 s cue of 500
// characters.
TEST(TranscriptExport, AVenueSessionsCuesFitALineAndComeWhenTheirTextWasSaid) {
    const struct {
        const char* name;
        std::vector<std::string> codes;
        Speech speech;
        std::vector<std::uint64_t> talks_ms;
        std::uint64_t pause_ms;
        Store store;
        std::optional<std::uint64_t> drift_ms;  // how far a cue may start from when its text came
        std::size_t late_every = 0;              // pieces whose translations come late
    } cases[] = {
        {"four outputs", {"zh", "ja", "fr", "de"}, Speech::Sentences, {5 * 60'000}, 0, Store::PerOutput, 6'000},
        {"one output", {"fr"}, Speech::Sentences, {4 * 60'000}, 0, Store::PerOutput, 6'000},
        {"four outputs without sentence marks, a 10-minute pause", {"zh", "ja", "fr", "de"}, Speech::Unmarked,
         {2 * 60'000 + 17'000, 90'000}, 10 * 60'000, Store::PerOutput, 6'000},
        {"one output without sentence marks, two pauses", {"de"}, Speech::Unmarked, {50'000, 20'000, 70'000}, 60'000,
         Store::PerOutput, 6'000},
        // Records stored before each output's rows kept their own times: each output's speech
        // spread over the session by its length.
        {"four outputs stored by position", {"zh", "ja", "fr", "de"}, Speech::Sentences, {5 * 60'000}, 0,
         Store::Positions, 6'000},
        {"four outputs stored by position, a pause", {"zh", "ja", "fr", "de"}, Speech::Unmarked, {60'000, 60'000},
         5 * 60'000, Store::Positions, std::nullopt},
        // Two halls in English: an output used to be told by its language mark alone.
        {"two outputs in English", {"en", "en", "fr", "de"}, Speech::Sentences, {3 * 60'000}, 0, Store::PerOutput, 6'000},
        {"two outputs in English without sentence marks, a pause", {"en", "en", "fr", "de"}, Speech::Unmarked,
         {60'000, 40'000}, 30'000, Store::PerOutput, 6'000},
        {"two outputs in English stored before captions told their output", {"en", "en", "fr", "de"},
         Speech::Sentences, {3 * 60'000}, 0, Store::PerOutputUnnumbered, 6'000},
        {"English, German and English again", {"en", "de", "en"}, Speech::Sentences, {2 * 60'000}, 0,
         Store::PerOutput, 6'000},
        // Translations that come 4 s or more after their speech.
        {"four outputs, translations late", {"en", "en", "fr", "de"}, Speech::Sentences, {4 * 60'000}, 0,
         Store::PerOutput, 6'000, 20},
        {"one output, translations late", {"fr"}, Speech::Unmarked, {90'000}, 0, Store::PerOutput, 6'000, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir temp;
        const RecordedVenue recorded =
            record_venue(c.codes, c.speech, c.talks_ms, c.pause_ms, c.store, c.late_every, temp);
        const Session& session = recorded.session;
        ASSERT_TRUE(session.ended_at.has_value());
        // The fixture's premise: records stored by position hold paragraphs whose cues the
        // export spreads, far fewer stored captions than pieces said (a record stored per output
        // keeps each segment the service sent as a caption of its own).
        if (c.store == Store::Positions) {
            ASSERT_LT(session.captions.size() * 5, recorded.pieces.size() * c.codes.size());
        }
        // Every stored caption holds speech and its translation, never a language mark alone.
        for (const Caption& caption : session.captions) {
            std::string_view translation = caption.translation;
            if (c.codes.size() > 1 && translation.starts_with('[')) translation.remove_prefix(translation.find(']') + 1);
            EXPECT_FALSE(text::trim(caption.original).empty()) << caption.translation;
            EXPECT_FALSE(text::trim(translation).empty()) << caption.original;
        }

        // Each output's texts, all spaces left out, to tell by its text which output a cue is
        // of where two outputs share a language.
        std::vector<std::string> said_texts(c.codes.size());
        for (const SpokenPiece& piece : recorded.pieces) {
            for (std::size_t output = 0; output < c.codes.size(); ++output) {
                said_texts[output] += without_spaces(piece.translations[output]);
            }
        }
        std::vector<std::size_t> said_at(c.codes.size(), 0);

        const std::vector<ParsedCue> cues = parsed_srt(session_transcript_srt(session));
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
            EXPECT_LE(cue.end_ms, recorded.session_ms) << "no cue past the session's end";
            std::size_t output = 0;
            if (c.codes.size() > 1) {
                // The first output of the cue's language whose text goes on with the cue's.
                const auto shown = [&](std::size_t k) {
                    return without_spaces(std::string_view(cue.translation).substr(c.codes[k].size() + 3));
                };
                const auto is_its_output = [&](std::size_t k) {
                    return cue.translation.starts_with("[" + c.codes[k] + "] ") &&
                           std::string_view(said_texts[k]).substr(said_at[k]).starts_with(shown(k));
                };
                while (output < c.codes.size() && !is_its_output(output)) ++output;
                ASSERT_LT(output, c.codes.size()) << "no output says " << cue.translation;
                said_at[output] += shown(output).size();
            }
            const std::size_t mark = c.codes.size() > 1 ? c.codes[output].size() + 3 : 0;
            EXPECT_LE(subtitle_lines::line_width(cue.original), subtitle_lines::kLineWidth) << cue.original;
            EXPECT_LE(subtitle_lines::line_width(std::string_view(cue.translation).substr(mark)),
                      subtitle_lines::kLineWidth)
                << cue.translation;
            by_output[output].push_back(&cue);
        }
        for (std::size_t output = 0; output < c.codes.size(); ++output) {
            SCOPED_TRACE(c.codes[output]);
            const auto& own = by_output[output];
            ASSERT_FALSE(own.empty());
            std::vector<std::string> texts;
            for (const SpokenPiece& piece : recorded.pieces) texts.push_back(piece.translations[output]);
            const std::vector<CueOrigin> said = pieces_of_cues(own, texts, c.codes.size() > 1 ? c.codes[output].size() + 3 : 0);
            ASSERT_EQ(said.size(), own.size());
            for (std::size_t k = 0; k < own.size(); ++k) {
                SCOPED_TRACE(own[k]->number);
                if (k + 1 < own.size()) {
                    EXPECT_LE(own[k]->end_ms, own[k + 1]->start_ms) << "a cue ends before its output's next one";
                }
                if (!c.drift_ms) continue;
                // A cue that begins inside a piece was said while the piece was.
                const SpokenPiece& piece = recorded.pieces[said[k].piece];
                const std::uint64_t start = own[k]->start_ms;
                const std::uint64_t latest = said[k].at_piece_start ? piece.said_ms : piece.done_ms;
                EXPECT_GE(start + *c.drift_ms, piece.said_ms)
                    << "said at " << piece.said_ms << " ms, shown at " << start << " ms: " << own[k]->translation;
                EXPECT_LE(start, latest + *c.drift_ms)
                    << "said at " << piece.said_ms << " ms, shown at " << start << " ms: " << own[k]->translation;
            }
        }
    }
}

// An output's last caption used to be spread until the stop: stopped 8.5 s after the last
// words, a venue session showed its last words 7 s after they came.
TEST(TranscriptExport, AnOutputsLastWordsComeWhenTheyWereSaidHoweverLateTheStop) {
    // Two captions of a service without sentence marks, a piece a little over every second;
    // piece n came at arrived_ms(n).
    const auto arrived_ms = [](std::uint64_t n) { return 2200 + (n - 1) * 1050; };
    const auto caption = [&](std::uint64_t first, std::uint64_t last) {
        std::string original;
        std::string translation;
        for (std::uint64_t n = first; n <= last; ++n) {
            original += fmt::format("{}fake qwen heard {}", original.empty() ? "" : " ", n);
            translation += fmt::format("{}fake qwen says {}", translation.empty() ? "" : " ", n);
        }
        return export_caption(arrived_ms(first), original, translation);
    };
    for (const std::uint64_t stop_ms : {4000u, 8500u, 15'000u}) {
        SCOPED_TRACE(stop_ms);
        Session session = export_record(kVenueId, "venue", {caption(1, 25), caption(26, 47)});
        session.ended_at = add_milliseconds(session.started_at, arrived_ms(47) + stop_ms);
        const std::vector<ParsedCue> cues = parsed_srt(session_transcript_srt(session));
        ASSERT_FALSE(cues.empty());
        std::size_t shown = 0;
        for (const ParsedCue& cue : cues) {
            std::string_view words = cue.translation;
            for (std::size_t at = words.find_first_of("0123456789"); at != std::string_view::npos;
                 at = words.find_first_of("0123456789", at)) {
                const std::size_t end = std::min(words.find(' ', at), words.size());
                const std::uint64_t n = std::stoull(std::string(words.substr(at, end - at)));
                ++shown;
                EXPECT_LE(cue.start_ms, arrived_ms(n) + 6000) << "piece " << n << " shown at " << cue.start_ms;
                EXPECT_GE(cue.start_ms + 6000, arrived_ms(n)) << "piece " << n << " shown at " << cue.start_ms;
                at = end;
            }
        }
        EXPECT_EQ(shown, 47u);
    }
}

// Short sentences said fast, or a long text that came at once, used to give cues that covered
// each other.
TEST(TranscriptExport, AnOutputsCuesStartASecondApartAndEndByTheSessionsEnd) {
    Session session = export_record(kVenueId, "venue",
                                    {export_caption(0, "One. Two. Three. Four. Five. Six.", "一。二。三。四。五。六。"),
                                     export_caption(1500, "Seven. Eight.", "七。八。"),
                                     export_caption(1600, std::string(300, 'x'), std::string(300, 'y'))});
    session.ended_at = add_milliseconds(session.started_at, 20'000);
    const std::vector<ParsedCue> cues = parsed_srt(session_transcript_srt(session));
    ASSERT_EQ(cues.size(), 8u + 8u);
    for (std::size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(cues[i].end_ms, cues[i].start_ms + 1000);
        EXPECT_LE(cues[i].end_ms, 20'000u);
        if (i + 1 < cues.size()) {
            EXPECT_GE(cues[i + 1].start_ms, cues[i].start_ms + 1000);
            EXPECT_LE(cues[i].end_ms, cues[i + 1].start_ms);
        }
    }
}

TEST(TranscriptExport, APieceWithoutSentenceMarksIsCutWhereAViewerCanRead) {
    using subtitle_lines::readable_cues;
    const std::string words =
        "we will now look at the plan for the hall and the order of the speakers who come after the break "
        "and then the questions from the floor that we collected in the morning session";
    const struct {
        const char* name;
        std::string original;
        std::string translation;
        std::vector<std::pair<std::string, std::string>> cues;
    } cases[] = {
        {"a short piece stays whole", "hello there", "你好", {{"hello there", "你好"}}},
        {"a clause mark near the middle is taken before a space",
         "the first part goes here, and the second part follows after", "第一部分在这里，第二部分紧随其后",
         {{"the first part goes here,", "第一部分在这里，"}, {"and the second part follows after", "第二部分紧随其后"}}},
        {"wide characters without marks: twenty a line",
         "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十", "a b",
         {{"一二三四五六七八九十一二三四五六七八九十", "a"}, {"一二三四五六七八九十一二三四五六七八九十", "b"}}},
        {"a word longer than a line is cut inside", std::string(50, 'x'), "",
         {{std::string(25, 'x'), ""}, {std::string(25, 'x'), ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cues = readable_cues(c.original, c.translation);
        ASSERT_EQ(cues.size(), c.cues.size());
        for (std::size_t i = 0; i < cues.size(); ++i) {
            EXPECT_EQ(cues[i].original, c.cues[i].first);
            EXPECT_EQ(cues[i].translation, c.cues[i].second);
        }
    }

    // A long stretch of words: every line within 42 characters, cut only between words, nothing
    // lost; the translation cut alike.
    const auto cues = readable_cues(words, "这是一段没有任何句号的很长的中文翻译它一直说下去直到讲话结束为止中间没有停顿也没有标点符号");
    ASSERT_GE(cues.size(), 4u);
    std::string rejoined;
    for (const auto& cue : cues) {
        EXPECT_LE(text::char_count(cue.original), 42u) << cue.original;
        EXPECT_LE(text::char_count(cue.translation), 20u) << cue.translation;
        EXPECT_FALSE(cue.original.empty());
        EXPECT_FALSE(cue.translation.empty());
        rejoined += (rejoined.empty() ? "" : " ") + cue.original;
    }
    EXPECT_EQ(rejoined, words) << "cut at spaces only";

    // A character and what joins it stay together: an accent, a flag's two halves, an emoji
    // with its skin tone and the joiner of a family.
    const std::vector<std::string> joined = {"e\u0301", "\U0001F1EF\U0001F1F5", "\U0001F44B\U0001F3FD",
                                             "\U0001F468\u200D\U0001F469\u200D\U0001F467"};
    for (const std::string& unit : joined) {
        std::string long_run;
        for (int i = 0; i < 30; ++i) long_run += unit;
        for (const auto& cue : readable_cues(long_run, "")) {
            EXPECT_EQ(cue.original.size() % unit.size(), 0u) << "a part of " << cue.original.size() << " bytes";
            EXPECT_EQ(cue.original.substr(0, unit.size()), unit);
        }
    }
}

// A venue record stored before a missing translation was left out holds the output's mark alone
// ("[en] "); its cue, like a new record's caption without a translation, has no translation line:
// an empty one ended the cue early and a mark alone said nothing.
TEST(TranscriptExport, AVenueCueWithoutATranslationHasNoTranslationLine) {
    for (const bool numbered : {false, true}) {
        SCOPED_TRACE(numbered ? "outputs numbered" : "stored before outputs were numbered");
        Session session = export_record(kVenueId, "venue",
                                        {export_caption(1000, "第一句话。", numbered ? "" : "[en] "),
                                         export_caption(1000, "第一句话。", "[fr] La première.")});
        session.target_code = "en / fr";
        if (numbered) {
            session.captions[0].output = 0;
            session.captions[1].output = 1;
        }
        session.ended_at = add_milliseconds(session.started_at, 10'000);
        EXPECT_EQ(session_transcript_srt(session),
                  "1\n00:00:01,000 --> 00:00:07,000\n[会场] 第一句话。\n\n"
                  "2\n00:00:01,000 --> 00:00:07,000\n[会场] 第一句话。\n[fr] La première.\n\n");
    }
}

// A number stays with its prefix, its counter and its unit wherever it falls in a line, in Chinese
// as in a spaced language, and an emoji sequence is one character: each phrase is put at every
// place of a line's length of text around it, and no cut may fall inside it. ICU's word rules do
// not join these: "…注意第" / "三章…", "三" / "百五十个", "$1,000美" / "元" came out at some places.
TEST(TranscriptExport, NoCutPartsANumberFromItsPrefixCounterOrUnitAtAnyPlaceOfALine) {
    using subtitle_lines::readable_cues;
    const std::string chinese = "我们今天在这里开会讨论一下明年的工作计划以及各部门的预算安排请大家注意听讲";
    const std::string english = "we are meeting here today to talk about the plans for next year and the budget of every team";
    const struct {
        std::string phrase;
        bool spaced;  // set among English words
    } cases[] = {
        {"第三章", false}, {"第十二章", false}, {"第3季度", false}, {"第 3 季度", false}, {"3 季度", false},
        {"三百五十个", false}, {"$1,000美元", false}, {"3.5亿元", false}, {"50%", false}, {"百分之五十", false},
        {"第3章", false}, {"12:30", false}, {"3 km", true}, {"50 %", true}, {"1,000 kg", true}, {"$1,000", true},
        {"20 °C", true}, {"👍🏽", true}, {"🇩🇪", true}, {"👨‍👩‍👧", true}, {"👍🏽", false}, {"🇩🇪", false},
    };
    std::size_t tried = 0;
    for (const auto& c : cases) {
        const std::string& filler = c.spaced ? english : chinese;
        const text::CharIndex padding = [&] {
            text::CharIndex index;
            index.assign(filler);
            return index;
        }();
        for (std::size_t before = 0; before <= std::min<std::size_t>(padding.size(), c.spaced ? 45 : 22); ++before) {
            std::string said(padding.slice(0, before));
            if (c.spaced && !said.empty()) said += ' ';
            said += c.phrase;
            said += c.spaced ? " " + filler : filler;
            ++tried;
            const auto cues = readable_cues(said, "");
            const bool whole = std::any_of(cues.begin(), cues.end(), [&](const subtitle_lines::CuePiece& cue) {
                return cue.original.find(c.phrase) != std::string::npos;
            });
            std::string lines;
            for (const auto& cue : cues) lines += cue.original + " | ";
            EXPECT_TRUE(whole) << c.phrase << " cut after " << before << " characters: " << lines;
            for (const auto& cue : cues) {
                EXPECT_LE(subtitle_lines::line_width(cue.original), subtitle_lines::kLineWidth) << cue.original;
            }
        }
    }
    EXPECT_GT(tried, 400u);

    // A translation of a few words and emoji beside a longer original: no cue is left without
    // text on the side that has some to give, and nothing is lost.
    Session session = export_record(kVenueId, "venue",
                                    {export_caption(0, "Vielen Dank an alle, die heute gekommen sind, und bis zum nächsten Mal in Berlin",
                                                    "Danke 👍🏽 🇩🇪")});
    session.ended_at = add_milliseconds(session.started_at, 30'000);
    const std::string srt = session_transcript_srt(session);
    EXPECT_EQ(srt.find("\n\n\n"), std::string::npos) << srt;
    std::string put;
    for (const ParsedCue& cue : parsed_srt(srt)) put += cue.translation;
    EXPECT_NE(put.find("👍🏽"), std::string::npos) << srt;
    EXPECT_NE(put.find("🇩🇪"), std::string::npos) << srt;
}

// Each side of an exported cue is cut where a reader would: at a clause mark or a space, between
// the characters of a script written without spaces, never inside a word of a spaced script (one
// longer than a line aside) nor between a number and its prefix or counter. A side that needs
// more parts than the other to keep its words gets them; the other is cut more finely. Live
// sessions exported "…fake qwen h" / "eard 5…", Korean "예정입 / 니다" and Chinese "第 / 3章".
TEST(TranscriptExport, CuesAreCutBetweenWordsInEveryScript) {
    enum class Script { Spaced, Unspaced };
    const struct {
        const char* name;
        std::string original;
        Script original_script;
        std::string translation;
        Script translation_script;
        std::vector<std::string> whole;  // what no cut may part
    } cases[] = {
        {"English a little longer than its translation",
         "this is the fake qwen heard 5 minutes of speech before the words show on the screens", Script::Spaced,
         "这是假千问听了五分钟的讲话之后译文才出现在屏幕上", Script::Unspaced, {"heard", "speech", "screens"}},
        {"English beside a shorter English translation",
         "the committee approved the proposal unanimously after considerable deliberation yesterday",
         Script::Spaced, "委员会昨天经过长时间讨论后一致批准了这项提案", Script::Unspaced, {"unanimously", "considerable"}},
        {"German compounds", "Die Donaudampfschifffahrtsgesellschaft und die Bundesausbildungsförderungsgesetznovelle",
         Script::Spaced, "多瑙河蒸汽船运公司和联邦教育资助法修正案今天都在议程上面", Script::Unspaced,
         {"Donaudampfschifffahrtsgesellschaft", "Bundesausbildungsförderungsgesetznovelle"}},
        {"Korean, written with spaces",
         "내일 오전 회의는 예정대로 진행될 예정입니다 그리고 오후에는 발표가 이어질 예정입니다", Script::Spaced,
         "The meeting tomorrow morning will go ahead as planned and talks follow in the afternoon", Script::Spaced,
         {"예정입니다", "진행될", "이어질"}},
        {"Chinese, a number with its prefix", "我们今天首先讨论报告里面的第3章然后再看一下附录里面的内容",
         Script::Unspaced, "today we first discuss chapter 3 of the report and then the appendix", Script::Spaced,
         {"第3章"}},
        {"Chinese, a number with its counter", "请大家先打开桌上的文件夹找到5个表格然后按照顺序依次填写完毕",
         Script::Unspaced, "please open the folder on the desk and fill in the 5 forms in order", Script::Spaced,
         {"5个"}},
        {"Chinese around an amount", "这个项目的总预算大约是$1,000美元我们希望下个月之前能够全部完成", Script::Unspaced,
         "the total budget of this project is about $1,000 and we hope to finish it all before next month",
         Script::Spaced, {"$1,000美元", "$1,000"}},
        {"Chinese beside a longer French translation", "今年第3季度的收入增长了百分之十二，达到3.5亿元。", Script::Unspaced,
         "Au troisième trimestre, le chiffre d'affaires a augmenté de 12 % pour atteindre 350 millions de yuans.",
         Script::Spaced, {"收入", "增长", "第3季度", "3.5亿元", "d'affaires", "12 %"}},
        {"Japanese", "東京駅で午前10時に集合してから、バスに乗ってホテルへ向かうことになっています", Script::Unspaced,
         "we meet at Tokyo Station at 10 in the morning and then take the bus to the hotel", Script::Spaced,
         {"10時", "バス", "ホテル"}},
    };
    // A spaced side reads back word for word when its lines are joined by spaces; an unspaced one
    // when they are joined as they stand.
    const auto rejoined = [](const std::vector<std::string>& lines, Script script) {
        std::string out;
        for (const std::string& line : lines) {
            if (!out.empty() && script == Script::Spaced) out += ' ';
            out += line;
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session = export_record(kVenueId, "venue", {export_caption(0, c.original, c.translation)});
        session.ended_at = add_milliseconds(session.started_at, 30'000);
        const std::vector<ParsedCue> cues = parsed_srt(session_transcript_srt(session));
        ASSERT_GE(cues.size(), 2u) << "each case is longer than a line";
        std::vector<std::string> said;
        std::vector<std::string> put;
        for (const ParsedCue& cue : cues) {
            SCOPED_TRACE(cue.original + " | " + cue.translation);
            EXPECT_LE(subtitle_lines::line_width(cue.original), subtitle_lines::kLineWidth);
            EXPECT_LE(subtitle_lines::line_width(cue.translation), subtitle_lines::kLineWidth);
            if (!cue.original.empty()) said.push_back(cue.original);
            if (!cue.translation.empty()) put.push_back(cue.translation);
        }
        EXPECT_EQ(rejoined(said, c.original_script), c.original);
        EXPECT_EQ(rejoined(put, c.translation_script), c.translation);
        for (const std::string& whole : c.whole) {
            const bool kept = std::any_of(cues.begin(), cues.end(), [&whole](const ParsedCue& cue) {
                return cue.original.find(whole) != std::string::npos || cue.translation.find(whole) != std::string::npos;
            });
            EXPECT_TRUE(kept) << whole << " was cut";
        }
    }

    // A word longer than a line is cut inside, and only it: the words around it stay whole.
    const std::string longest = "Rindfleischetikettierungsüberwachungsaufgabenübertragungsgesetz";
    Session session = export_record(kVenueId, "venue",
                                    {export_caption(0, "Das " + longest + " wurde aufgehoben", "该法律已被废除")});
    session.ended_at = add_milliseconds(session.started_at, 30'000);
    std::string joined;
    for (const ParsedCue& cue : parsed_srt(session_transcript_srt(session))) {
        EXPECT_LE(subtitle_lines::line_width(cue.original), subtitle_lines::kLineWidth) << cue.original;
        joined += cue.original + "|";
    }
    EXPECT_NE(joined.find("Das "), std::string::npos) << joined;
    EXPECT_NE(joined.find("wurde aufgehoben|"), std::string::npos) << joined;
    EXPECT_EQ(std::count(joined.begin(), joined.end(), '|'), 2) << "one cut, inside the long word: " << joined;
}

class TranscriptExportFile : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(sessions());
        const std::vector<Caption> blank = {export_caption(0, "", ""), export_caption(2000, "  ", " \t")};
        for (const Session& session : {export_record(kMeetingId, "meeting", {export_caption(0, "你好", "Hello")}),
                                       export_record(kVenueId, "venue", {}), export_record(kBlankVenueId, "venue", blank),
                                       export_record(kBlankMeetingId, "meeting", blank)}) {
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

// A venue record without a word to show used to be written as an empty file, reported as
// exported.
TEST_F(TranscriptExportFile, AVenueRecordWithoutTextSaysThereIsNothingToExport) {
    for (const std::string_view id : {kBlankVenueId, kVenueId}) {
        SCOPED_TRACE(id);
        const auto result = export_session_transcript(*archive_, id, downloads());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, ArchiveError::Kind::NothingToExport);
        EXPECT_EQ(result.error().display(), "没有可导出的字幕");
        EXPECT_FALSE(fs::exists(downloads()));
    }
    // A meeting's export keeps its cue per caption.
    auto path = export_session_transcript(*archive_, kBlankMeetingId, downloads());
    ASSERT_TRUE(path.has_value()) << path.error().display();
    EXPECT_EQ(read_bytes(*path), "1\n00:00:00,000 --> 00:00:02,000\n[我] \n\n\n2\n00:00:02,000 --> 00:00:07,000\n[我] \n\n\n");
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
