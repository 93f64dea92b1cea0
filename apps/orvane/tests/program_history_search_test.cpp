// The history search of the real program as the user types into it: a search that comes to
// match nothing, and is then emptied again, keeps the search field in the keyboard focus; a
// line of Chinese and ASCII typed into the window the desktop shows reaches its field whole.
// The record list with its own archive, search and deletion, the wheel and the keys: after a
// search scrolled to its end and back, its clear draws every record at its place; the record
// reached by Tab keeps the focus while the wheel takes it out of view, and Return opens it;
// after its deletion from a scrolled list the list draws the records left at their places and
// Tab walks them in order.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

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

// ---- The record list ----

// Record N of the archive: its first caption, and so its title, is "beta meeting number N" for
// an odd N and "alpha meeting number N" otherwise; N started later than N − 1.
std::string archived_row_title(int number) {
    return std::string(number % 2 == 1 ? "beta" : "alpha") + " meeting number " + std::to_string(number);
}

struct ProgramHistoryRows : ProgramHistorySearch {
    static constexpr int kRecords = 40;

    static std::string record_id(int number) {
        return fmt::format("202505{:02}T{:02}1500.250Z-{:032x}", 1 + number / 4, 10 + number % 4, number + 1);
    }

    void archive_records() const {
        const fs::path sessions = config / "Orvane" / "sessions";
        fs::create_directories(sessions);
        for (int n = 0; n < kRecords; ++n) {
            const std::string day = fmt::format("2025-05-{:02}", 1 + n / 4);
            const int hour = 10 + n % 4;
            const nlohmann::ordered_json record = {
                {"mode", "meeting"}, {"source_code", "en"}, {"target_code", "zh"}, {"id", record_id(n)},
                {"started_at", fmt::format("{}T{:02}:15:00.250Z", day, hour)},
                {"ended_at", fmt::format("{}T{:02}:20:00Z", day, hour)},
                {"provider", "Doubao AST 2.0 · 个人 API"}, {"direction", "English ⇄ 中文"},
                {"captions",
                 {{{"mine", true}, {"original", archived_row_title(n)}, {"translation", "会议"}, {"elapsed_ms", 2000}}}},
                {"bills", nlohmann::json::array()}};
            std::ofstream(sessions / (record_id(n) + ".json")) << record.dump(2);
        }
    }

    // Sends `commands` to the running program, then a dump of its window; answers the dump's
    // folder once it is written, every step taken.
    fs::path step(ProgramRun& run, const std::string& commands) {
        const fs::path folder = daemon->folder() / ("step-" + std::to_string(++steps));
        const std::size_t from = run.out().size();
        control(commands + "dump " + folder.string() + "\n");
        EXPECT_TRUE(run.wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) << run.out();
        const std::string answered = run.out().substr(from);
        EXPECT_EQ(answered.find("ORVANE_TEST error"), std::string::npos) << answered;
        EXPECT_EQ(answered.find("ORVANE_TEST timeout"), std::string::npos) << answered;
        return folder;
    }
    int steps = 0;

    // The window on a display of its own, where the X server gives its wheel turns (`turn`):
    // the test control channel's own wheel carries no time stamps, and the list's flick takes a
    // second turn with the stamp of the first for none.
    std::unique_ptr<fakes::VirtualDisplay> display;
    std::string window_id;

    // The display started; answers the program's environment there.
    std::vector<std::pair<std::string, std::string>> display_environment() {
        auto started = fakes::VirtualDisplay::start(daemon->folder());
        EXPECT_TRUE(started) << started.error();
        if (!started) return {};
        display = std::move(*started);
        return display->program_environment();
    }
    fakes::CommandOutput xdotool(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"env", "DISPLAY=" + display->name(), "xdotool"});
        return fakes::run_command(arguments);
    }
    // `notches` turns of the wheel over the middle of the record list of the dump in `folder`,
    // downwards (`down`) or upwards, a turn every 30 ms, as a hand turns it.
    void turn(const fs::path& folder, int notches, bool down) {
        if (window_id.empty()) {
            const auto found = xdotool({"search", "--name", "^Orvane"});
            ASSERT_EQ(found.status, 0) << found.ending;
            window_id = found.out.substr(0, found.out.find('\n'));
        }
        const auto list = record_list_box(folder);
        ASSERT_TRUE(list.has_value()) << read_file(folder / "a11y.json");
        const auto moved = xdotool({"mousemove", "--window", window_id, std::to_string(int((*list)[0] + (*list)[2] / 2)),
                                    std::to_string(int((*list)[1] + (*list)[3] / 2))});
        ASSERT_EQ(moved.status, 0) << moved.ending;
        const auto turned = xdotool({"click", "--repeat", std::to_string(notches), "--delay", "30", down ? "5" : "4"});
        ASSERT_EQ(turned.status, 0) << turned.ending;
    }

    static bool is_title(const std::string& text) { return text.find(" meeting number ") != std::string::npos; }
    static bool inside(const nlohmann::json& entry, const std::array<double, 4>& box) {
        const double x = entry.at("x").get<double>() + entry.at("w").get<double>() / 2;
        const double y = entry.at("y").get<double>() + entry.at("h").get<double>() / 2;
        return x >= box[0] && x <= box[0] + box[2] && y >= box[1] && y <= box[1] + box[3];
    }
    // The record list's box in the window: the list node that holds a drawn title.
    static std::optional<std::array<double, 4>> record_list_box(const fs::path& folder) {
        const auto texts = nlohmann::json::parse(read_file(folder / "texts.json"));
        for (const auto& node : nlohmann::json::parse(read_file(folder / "a11y.json"))) {
            if (node.at("role") != "list") continue;
            const std::array<double, 4> box{node.at("x"), node.at("y"), node.at("w"), node.at("h")};
            if (std::any_of(texts.begin(), texts.end(), [&](const auto& entry) { return is_title(entry.at("text")) && inside(entry, box); })) {
                return box;
            }
        }
        return std::nullopt;
    }

    // The record titles the window draws inside its record list with their tops, top to
    // bottom, from a dump.
    static std::vector<std::pair<double, std::string>> drawn_title_tops(const fs::path& folder) {
        const auto list = record_list_box(folder);
        if (!list) return {};
        std::vector<std::pair<double, std::string>> drawn;
        for (const auto& entry : nlohmann::json::parse(read_file(folder / "texts.json"))) {
            if (is_title(entry.at("text")) && inside(entry, *list)) drawn.emplace_back(entry.at("y").get<double>(), entry.at("text"));
        }
        std::sort(drawn.begin(), drawn.end());
        return drawn;
    }
    static std::vector<std::string> drawn_titles(const fs::path& folder) {
        std::vector<std::string> titles;
        for (const auto& [y, text] : drawn_title_tops(folder)) titles.push_back(text);
        return titles;
    }
    // The top of record `number`'s title in the list, none when it is not drawn there.
    static std::optional<double> title_top(const fs::path& folder, int number) {
        for (const auto& [y, text] : drawn_title_tops(folder)) {
            if (text == archived_row_title(number)) return y;
        }
        return std::nullopt;
    }
    // The accessible name of record `number`'s row (its title and summary), from a dump.
    static std::string row_name(const fs::path& folder, int number) {
        const std::string title = archived_row_title(number) + ", ";
        for (const auto& node : nlohmann::json::parse(read_file(folder / "a11y.json"))) {
            if (node.at("name").is_string() && node.at("name").get<std::string>().starts_with(title)) return node.at("name");
        }
        return {};
    }

    // The titles of the first `count` of `numbers`.
    static std::vector<std::string> titles_of(const std::vector<int>& numbers, std::size_t count) {
        std::vector<std::string> titles;
        for (std::size_t i = 0; i < std::min(count, numbers.size()); ++i) titles.push_back(archived_row_title(numbers[i]));
        return titles;
    }

    // A dump once the list has come to rest: two dumps in a row draw the same titles at the same
    // places (within a bound of 100 dumps).
    fs::path at_rest(ProgramRun& run) {
        fs::path last = step(run, "");
        for (int i = 0; i < 100; ++i) {
            fs::path next = step(run, "");
            if (drawn_title_tops(next) == drawn_title_tops(last)) return next;
            last = next;
        }
        ADD_FAILURE() << "the record list did not come to rest";
        return last;
    }

    // The program started on its display, signed in, with its History page open.
    void open_history(ProgramRun& run) {
        ASSERT_TRUE(display);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
        control("wait signed_in true 30000\n" + press("History") + "wait active_mode 1 10000\n");
    }

    // The name of what holds the keyboard focus, from a dump.
    static std::string focused_name(const fs::path& folder) {
        const auto focus = nlohmann::json::parse(read_file(folder / "focus.json"));
        return focus.at("name").is_string() ? focus.at("name").get<std::string>() : std::string("(none)");
    }
};

// "beta" typed; the wheel to the last result and back to the first; the search emptied: the list
// drew "beta meeting number 3, 5, 7, 9, 11, 13" above 33, 32, … (rows handed over from the
// results kept their texts), and Tab from the search field walked those stale rows.
TEST_F(ProgramHistoryRows, AClearedSearchDrawsEveryRecordAtItsPlaceAfterTheResultsWereScrolled) {
    ASSERT_NO_FATAL_FAILURE(archive_records());
    ProgramRun run({}, {}, display_environment());
    ASSERT_NO_FATAL_FAILURE(open_history(run));
    const fs::path searched = step(run, type_into("Search history", "beta") + "wait history_search_text beta 10000\n");
    std::vector<int> odd;
    for (int n = kRecords - 1; n >= 0; n -= 2) odd.push_back(n);
    const auto results = drawn_titles(searched);
    ASSERT_GE(results.size(), 6u) << read_file(searched / "texts.json");
    EXPECT_EQ(results, titles_of(odd, results.size()));
    // To the last result and back to the first.
    ASSERT_NO_FATAL_FAILURE(turn(searched, 25, true));
    const fs::path at_end = step(run, "sleep 1500\n");
    const auto end = drawn_titles(at_end);
    ASSERT_FALSE(end.empty()) << read_file(at_end / "texts.json");
    EXPECT_EQ(end.back(), archived_row_title(1)) << "the wheel took the results to their end";
    ASSERT_NO_FATAL_FAILURE(turn(at_end, 25, false));
    const fs::path back = step(run, "sleep 1500\n");
    EXPECT_EQ(drawn_titles(back), titles_of(odd, drawn_titles(back).size()));

    const fs::path cleared = step(run, type_into("Search history", "") + "print history_search_text\n");
    EXPECT_EQ(printed(run.out(), "history_search_text"), "");
    std::vector<int> all;
    for (int n = kRecords - 1; n >= 0; --n) all.push_back(n);
    const auto drawn = drawn_titles(cleared);
    ASSERT_GE(drawn.size(), 6u) << read_file(cleared / "texts.json");
    EXPECT_EQ(drawn, titles_of(all, drawn.size()));
    // Tab from the search field walks the records from the newest.
    const fs::path walked = step(run, press_keys("Tab") + press_keys("Tab") + press_keys("Tab"));
    EXPECT_TRUE(focused_name(walked).starts_with(archived_row_title(37) + ", ")) << read_file(walked / "focus.json");
    control("quit\n");
    ASSERT_TRUE(run.expect_end(60s));
}

// Tab from the search field to the second record; the wheel takes it far out of view: the focus
// stays on it (the row that held it went on to another record with the wheel) and Return opens
// it, back in view. Its Delete, with the list scrolled down again: the next record has the focus,
// in view, the list draws the records left each at its place, and Tab walks them in order.
TEST_F(ProgramHistoryRows, TheRecordReachedByTabKeepsTheFocusThroughTheWheelAndItsDeletionLeavesEveryRowRight) {
    ASSERT_NO_FATAL_FAILURE(archive_records());
    ProgramRun run({}, {}, display_environment());
    ASSERT_NO_FATAL_FAILURE(open_history(run));
    const fs::path reached = step(run, type_into("Search history", "") + press_keys("Tab") + press_keys("Tab"));
    EXPECT_TRUE(focused_name(reached).starts_with(archived_row_title(38) + ", ")) << read_file(reached / "focus.json");
    ASSERT_NO_FATAL_FAILURE(turn(reached, 15, true));
    const fs::path away = step(run, "sleep 1500\n");
    EXPECT_TRUE(focused_name(away).starts_with(archived_row_title(38) + ", ")) << read_file(away / "focus.json");
    const auto far = drawn_titles(away);
    ASSERT_FALSE(far.empty()) << read_file(away / "texts.json");
    EXPECT_EQ(std::find(far.begin(), far.end(), archived_row_title(30)), far.end()) << "the wheel took the list far from record 38";
    const fs::path opened =
        step(run, press_keys("Return") + "wait history_session_id " + record_id(38) + " 10000\nprint history_session_id\n");
    EXPECT_EQ(printed(run.out(), "history_session_id"), record_id(38));
    EXPECT_TRUE(focused_name(opened).starts_with(archived_row_title(38) + ", ")) << read_file(opened / "focus.json");
    const auto back = drawn_titles(opened);
    EXPECT_NE(std::find(back.begin(), back.end(), archived_row_title(38)), back.end()) << "record 38 back in view";

    // Its Delete, with the list scrolled down again.
    ASSERT_NO_FATAL_FAILURE(turn(opened, 15, true));
    const fs::path deleted = step(run, "sleep 1500\n" + press("Delete") + "wait delete_record_dialog_open true 10000\n" +
                                           press("Delete") + "wait delete_record_dialog_open false 10000\n");
    std::vector<int> left;
    for (int n = kRecords - 1; n >= 0; --n) {
        if (n != 38) left.push_back(n);
    }
    EXPECT_TRUE(focused_name(deleted).starts_with(archived_row_title(37) + ", ")) << read_file(deleted / "focus.json");
    const auto drawn = drawn_titles(deleted);
    ASSERT_GE(drawn.size(), 6u) << read_file(deleted / "texts.json");
    const auto first = std::find(left.begin(), left.end(), std::stoi(drawn.front().substr(drawn.front().rfind(' ') + 1)));
    ASSERT_NE(first, left.end()) << drawn.front();
    EXPECT_EQ(drawn, titles_of(std::vector<int>(first, left.end()), drawn.size()));
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), archived_row_title(37)), drawn.end()) << "the focused record in view";
    const fs::path walked = step(run, type_into("Search history", "") + press_keys("Tab") + press_keys("Tab") + press_keys("Tab"));
    EXPECT_TRUE(focused_name(walked).starts_with(archived_row_title(36) + ", ")) << read_file(walked / "focus.json");
    control("quit\n");
    ASSERT_TRUE(run.expect_end(60s));
}

// 40 records, the list scrolled so that 28 … 17 show, record 25 opened and deleted by its Delete
// and the question's Delete: the list showed 39 … 29 from its start with the focus in the search
// field. It stays where it was, 24 where 25 stood, and the focus is on 24.
TEST_F(ProgramHistoryRows, ADeletionKeepsTheListWhereItWasAndGivesTheFocusToTheNextRecord) {
    ASSERT_NO_FATAL_FAILURE(archive_records());
    ProgramRun run({}, {}, display_environment());
    ASSERT_NO_FATAL_FAILURE(open_history(run));
    // The wheel turned down until record 17 shows, one notch at a time.
    fs::path scrolled = step(run, "");
    for (int notch = 0; notch < 30 && !title_top(scrolled, 17); ++notch) {
        ASSERT_NO_FATAL_FAILURE(turn(scrolled, 1, true));
        scrolled = at_rest(run);
    }
    ASSERT_TRUE(title_top(scrolled, 25).has_value()) << read_file(scrolled / "texts.json");
    ASSERT_FALSE(title_top(scrolled, 39).has_value()) << "the list is scrolled";
    const std::string name = row_name(scrolled, 25);
    ASSERT_FALSE(name.empty()) << read_file(scrolled / "a11y.json");
    const fs::path opened = step(run, press(name) + "wait history_session_id " + record_id(25) + " 10000\n");
    const fs::path deleted = step(run, press("Delete") + "wait delete_record_dialog_open true 10000\n" + press("Delete") +
                                           "wait delete_record_dialog_open false 10000\n");
    EXPECT_FALSE(title_top(deleted, 39).has_value()) << "the list went back to its start";
    for (int number = 26; number < kRecords; ++number) {
        SCOPED_TRACE("record " + std::to_string(number));
        const auto before = title_top(opened, number);
        if (!before) continue;
        const auto after = title_top(deleted, number);
        ASSERT_TRUE(after.has_value());
        EXPECT_NEAR(*after, *before, 1);
    }
    const auto next = title_top(deleted, 24);
    ASSERT_TRUE(next.has_value()) << read_file(deleted / "texts.json");
    EXPECT_NEAR(*next, *title_top(opened, 25), 1) << "the next record stands where the deleted one stood";
    EXPECT_TRUE(focused_name(deleted).starts_with(archived_row_title(24) + ", ")) << read_file(deleted / "focus.json");
    // The next keys act on it: Tab goes on to 23.
    const fs::path walked = step(run, press_keys("Tab"));
    EXPECT_TRUE(focused_name(walked).starts_with(archived_row_title(23) + ", ")) << read_file(walked / "focus.json");
    control("quit\n");
    ASSERT_TRUE(run.expect_end(60s));
}

}  // namespace
}  // namespace orvane
