// The History page of the real program opens every form of record the program writes or has
// written: meeting records with and without translations, venue records of one output and of
// several, with translations and without (an empty translation, or the language mark alone that
// records of several outputs once kept), and records of the earlier format (no mode, no language
// codes, no bills, never closed). Each opens with its captions and no warning of the window's
// QML: a caption without a translation made the caption's width depend on itself.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvane/fakes/virtual_display.hpp"
#include "program_meeting_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

// One record: its id, its first caption (the row's title) and its JSON as the program stores it.
struct StoredRecord {
    std::string id;
    std::string title;
    nlohmann::ordered_json json;
};

nlohmann::ordered_json caption(bool mine, const std::string& original, const std::string& translation,
                               std::uint64_t elapsed_ms, std::optional<std::uint64_t> output = std::nullopt) {
    nlohmann::ordered_json row = {
        {"mine", mine}, {"original", original}, {"translation", translation}, {"elapsed_ms", elapsed_ms}};
    if (output) row["output"] = *output;
    return row;
}

// A record of the current form: `mode`, its languages, closed five minutes after its start.
StoredRecord record(int number, const std::string& mode, const std::string& target, const std::string& title,
                    nlohmann::ordered_json captions) {
    const std::string id = "2025060" + std::to_string(number) + "T101500.250Z-00112233445566778899aabbccddee" +
                           std::to_string(10 + number);
    const std::string day = "2025-06-0" + std::to_string(number);
    return {id,
            title,
            {{"mode", mode},
             {"source_code", "zh"},
             {"target_code", target},
             {"listen_source_code", ""},
             {"listen_target_code", ""},
             {"id", id},
             {"started_at", day + "T10:15:00.250Z"},
             {"ended_at", day + "T10:20:00Z"},
             {"provider", "Doubao AST 2.0 · 个人 API"},
             {"direction", "中文 ⇄ English"},
             {"captions", std::move(captions)},
             {"bills", nlohmann::json::array()}}};
}

std::vector<StoredRecord> every_form() {
    std::vector<StoredRecord> records;
    records.push_back(record(1, "meeting", "en", "meeting with translations",
                             {caption(true, "meeting with translations", "会议有译文", 1000),
                              caption(false, "对方说的话", "what the other side said", 2000)}));
    records.push_back(record(2, "meeting", "en", "meeting without translations",
                             {caption(true, "meeting without translations", "", 1000),
                              caption(false, "对方没有译文", "", 2000)}));
    records.push_back(record(3, "venue", "en", "venue with translations",
                             {caption(true, "venue with translations", "会场有译文", 1000),
                              caption(true, "第二句", "the second sentence", 3000)}));
    // Enough captions to scroll, the list's scroll bar taking its width.
    nlohmann::ordered_json untranslated = {caption(true, "venue without translations", "", 1000),
                                           caption(true, "第二句没有译文", "", 3000)};
    for (int n = 0; n < 40; ++n) {
        untranslated.push_back(caption(true, "会场的第 " + std::to_string(n) + " 句话，较长的一句，没有译文", "",
                                       static_cast<std::uint64_t>(4000 + 1000 * n)));
    }
    records.push_back(record(4, "venue", "en", "venue without translations", std::move(untranslated)));
    records.push_back(record(5, "venue", "en / ja", "venue of two outputs",
                             {caption(true, "venue of two outputs", "[en] the first output", 1000, 0),
                              caption(true, "第二句", "", 3000, 0),
                              caption(true, "venue of two outputs", "[ja] 二番目の出力", 1000, 1),
                              caption(true, "第二句", "", 3000, 1)}));
    // Several outputs as stored before outputs were numbered and before a missing translation
    // was left out: the language mark alone.
    records.push_back(record(6, "venue", "en / ja", "venue of two outputs stored before",
                             {caption(true, "venue of two outputs stored before", "[en] ", 1000),
                              caption(true, "venue of two outputs stored before", "[ja] ", 1000)}));
    // The earlier format: no mode, no codes, no bills, never closed.
    const std::string id = "20250509T101500.250Z-00112233445566778899aabbccddee99";
    records.push_back({id,
                       "a record of the earlier format",
                       {{"id", id},
                        {"started_at", "2025-05-09T10:15:00.250Z"},
                        {"ended_at", nullptr},
                        {"provider", "Doubao AST 2.0"},
                        {"direction", "zh-en"},
                        {"captions",
                         {caption(true, "a record of the earlier format", "", 1000),
                          caption(false, "旧格式的另一方", "the other side, earlier format", 2000)}}}});
    return records;
}

// Each record opened in turn, in each interface language, and drawn with its captions; the
// program's end checks that its QML warned of nothing.
TEST_F(MeetingProgramFixture, EveryFormOfRecordOpensInHistoryWithoutAQmlWarning) {
    const fs::path sessions = config / "Orvane" / "sessions";
    fs::create_directories(sessions);
    const std::vector<StoredRecord> records = every_form();
    for (const StoredRecord& stored : records) std::ofstream(sessions / (stored.id + ".json")) << stored.json.dump(2);

    // On an X display, as the user's window draws: the window's own size and fonts.
    auto display = fakes::VirtualDisplay::start(daemon->folder());
    ASSERT_TRUE(display) << display.error();
    ProgramRun run({}, {}, (*display)->program_environment());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    std::string commands = "wait signed_in true 30000\n" + press("History") + "wait active_mode 1 10000\n";
    std::vector<fs::path> shown;
    // The program starts in English here, then the Chinese interface.
    for (const bool english : {true, false}) {
        if (!english) commands += switch_language_to(false) + press("历史记录") + "wait active_mode 1 10000\n";
        for (const StoredRecord& stored : records) {
            shown.push_back(daemon->folder() / ("record-" + std::to_string(shown.size())));
            // A venue record's title names the mode before its first words.
            const std::string title = stored.json.value("mode", "") == "venue"
                                          ? std::string(english ? "Venue interpretation · " : "会场口译 · ") + stored.title
                                          : stored.title;
            commands += press(title) + "wait history_session_id " + stored.id + " 10000\ndump " +
                        shown.back().string() + "\n";
        }
    }
    control(commands + "quit\n");
    ASSERT_TRUE(run.expect_end(240s)) << run.out();
    const std::string out = run.out();
    EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
    EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
    // Each record's captions drawn: its second caption's original, or its first one's.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const StoredRecord& stored = records[i % records.size()];
        const auto& captions = stored.json.at("captions");
        const std::string said = captions.at(captions.size() > 1 ? 1 : 0).at("original").get<std::string>();
        EXPECT_TRUE(any_contains(shown_texts(shown[i]), said)) << stored.title << ": " << read_file(shown[i] / "texts.json");
    }
}

}  // namespace
}  // namespace orvane
