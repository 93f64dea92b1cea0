// The history search of the real program as the user types into it: a search that comes to
// match nothing, and is then emptied again, keeps the search field in the keyboard focus; a
// line of Chinese and ASCII typed into the window the desktop shows reaches its field whole.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "orvane/fakes/virtual_display.hpp"
#include "program_meeting_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

struct ProgramHistorySearch : MeetingProgramFixture {
    void archive_one_session() const {
        const fs::path sessions = config / "Orvane" / "sessions";
        fs::create_directories(sessions);
        const std::string id = "20250601T101500.250Z-00112233445566778899aabbccddeeff";
        const nlohmann::ordered_json record = {
            {"mode", "meeting"}, {"source_code", "zh"}, {"target_code", "en"}, {"id", id},
            {"started_at", "2025-06-01T10:15:00.250Z"}, {"ended_at", "2025-06-01T10:20:00Z"},
            {"provider", "Doubao AST 2.0 · 个人 API"}, {"direction", "中文 ⇄ English"},
            {"captions", {{{"mine", true}, {"original", "大家好"}, {"translation", "Hello everyone"}, {"elapsed_ms", 2000}}}},
            {"bills", nlohmann::json::array()}};
        std::ofstream(sessions / (id + ".json")) << record.dump(2);
    }
};

// The keys after the emptied search reach the field only while it still holds the focus: a page
// rebuilt under the user would drop them.
TEST_F(ProgramHistorySearch, EmptyingASearchThatMatchesNothingKeepsTheFieldInTheFocus) {
    archive_one_session();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    control("wait signed_in true 30000\n" + press("History") + "wait active_mode 1 10000\n" +
            type_into("Search history", "zq") + "wait history_search_text zq 10000\n" +
            press_keys("Backspace") + press_keys("Backspace") + press_keys("E") +
            "wait history_search_text e 10000\nprint history_search_text\nquit\n");
    ASSERT_TRUE(run.expect_end(60s));
    const std::string out = run.out();
    EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
    EXPECT_EQ(printed(out, "history_search_text"), "e") << out;
}

// A Chinese user's line mixes ASCII, typed key by key, with text an input method commits. In
// the window the desktop shows (an X display, where no window manager makes it the active one)
// both reach the field in order and whole: the history search, and a voice's display name.
TEST_F(ProgramHistorySearch, AMixedChineseAndAsciiLineReachesTheFieldWholeInTheDesktopsWindow) {
    archive_one_session();
    auto display = fakes::VirtualDisplay::start(daemon->folder());
    ASSERT_TRUE(display) << display.error();
    ProgramRun run({}, {}, (*display)->program_environment());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    const std::string line = "abc 中文 ☃ x1";
    control("wait signed_in true 30000\n" + press("History") + "wait active_mode 1 10000\n" +
            type_into("Search history", line) + "wait history_search_text " + line +
            " 10000\nprint history_search_text\nset voice_creation_open true\n" + type_into("Display name", line) +
            "wait voice_creation_name " + line + " 10000\nprint voice_creation_name\nquit\n");
    ASSERT_TRUE(run.expect_end(90s));
    const std::string out = run.out();
    EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
    EXPECT_EQ(printed(out, "history_search_text"), line) << out;
    EXPECT_EQ(printed(out, "voice_creation_name"), line) << out;
}

}  // namespace
}  // namespace orvane
