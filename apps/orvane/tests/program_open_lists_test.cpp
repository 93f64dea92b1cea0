// Every list and menu of the real window as a screen reader meets it, opened by a key or by the
// screen reader's expand action: it takes the keys and the focus, its picker reads expanded, it
// tells of each row its highlight reaches, and it closes by Escape with the focus back on its
// picker. The
// program on an X server of its own, at-spi2-core's private bus and Debian's pyatspi reading it
// (program_bus_support.hpp); signed in through the fake services.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_services_program.hpp"
#include "program_bus_support.hpp"
#include "program_run_support.hpp"

// Named apart from the other bus tests: the unity build joins units into one.
namespace orvane::open_lists {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
using nlohmann::json;

// Doubao with a personal key and the microphone chosen; a venue of two outputs through Qwen, whose
// spoken languages give an output's language list many rows.
constexpr const char* kDoubaoSettings =
    "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
    "direction = \"zh-en\"\nmic_source = \"uid:ListMic.capture\"\nlisten_source = \"off\"\n"
    "onboarding_complete = true\nconfiguration_coach_complete = true\nui_language = \"en\"\n"
    "[venue]\ninput = \"uid:ListMic.capture\"\nprovider = \"qwen\"\nsource_language = \"zh\"\n"
    "target_language = \"en\"\nmulti_output = true\n"
    "[[venue.additional_outputs]]\noutput = \"\"\ntarget_language = \"ja\"\n";

// Qwen chosen: the Service page edits its routes in four language boxes.
constexpr const char* kQwenSettings =
    "provider = \"qwen\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
    "direction = \"zh-en\"\nmic_source = \"uid:ListMic.capture\"\nlisten_source = \"off\"\n"
    "onboarding_complete = true\nconfiguration_coach_complete = true\nui_language = \"en\"\n";

enum class Opening { Space, ExpandAction };

// One list of the window and how it is opened.
struct ListCase {
    std::string label;
    bool qwen;
    std::vector<std::string> steps;  // controls pressed to reach the page
    std::string picker;              // the start of the picker's name
    std::string role;                // the picker's role on the bus
    std::string row_role;            // its rows' role
    Opening opening;
    // The control that holds the focus as the expand action comes (the picker's neighbour);
    // the start of its name.
    std::string focused_before = {};
};

void PrintTo(const ListCase& c, std::ostream* out) { *out << c.label; }
std::string list_case_name(const ::testing::TestParamInfo<ListCase>& info) { return info.param.label; }

struct ProgramOpenLists : DesktopProgramFixture<BusReader>, ::testing::WithParamInterface<ListCase> {
    void SetUp() override {
        ProgramFixture::SetUp();
        ASSERT_TRUE(daemon->add_microphone("ListMic", "List Mic"));
        start_desktop(kDoubaoSettings, "lists-refresh-token");
    }

    void start_program(bool qwen) {
        control_fifo();
        last_run.emplace(std::vector<std::string>{}, std::vector<std::string>{}, desktop->program_environment());
        ASSERT_TRUE(last_run->started());
        ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->out() << last_run->err();
        step(std::string("wait signed_in true 30000\nwait audio_ready true 30000\n") +
             (qwen ? "" : "wait service_access_ready true 30000\n"));
        const json tree = reader->ask({{"op", "tree"}, {"ms", 60000}});
        ASSERT_TRUE(tree.contains("nodes")) << tree.dump();
    }

    // The node whose name starts with `name` (with `role`): a shown one once the bus shows it,
    // else one scrolled out of its view (a focus request brings it into view).
    json node(const std::string& name, const std::string& role) {
        json request = {{"op", "wait_node"}, {"name", name}, {"prefix", true}, {"ms", 10000}};
        if (!role.empty()) request["role"] = role;
        json answer = reader->ask(request);
        if (!answer.contains("node")) {
            request["op"] = "node";
            answer = reader->ask(request);
        }
        EXPECT_TRUE(answer.contains("node")) << "the bus has no " << name << ": " << answer.dump();
        return answer.value("node", json());
    }

    // Gives the keyboard to `name` (an assistive client's focus request) and forgets every
    // notice up to its focus.
    void focus_on(const std::string& name, const std::string& role) {
        json request = {{"op", "grab_focus"}, {"name", name}};
        if (!role.empty()) request["role"] = role;
        const json grab = reader->ask(request);
        ASSERT_TRUE(grab.value("taken", false)) << grab.dump();
        ASSERT_TRUE(reader->ask({{"op", "wait_focus"}, {"name", name}, {"ms", 10000}}).contains("event")) << name;
        step("");
        (void)reader->ask({{"op", "focus_events"}});
    }

    // The next row of the open list told as the focus, one of `role` that reads focused; none
    // after `after`.
    json next_row(const std::string& role, const std::string& after) {
        const json answer =
            reader->ask({{"op", "wait_focus"}, {"name", ""}, {"role", role}, {"state", "focused"}, {"ms", 10000}});
        EXPECT_TRUE(answer.contains("event")) << after << " told of no row: " << answer.dump();
        return answer.value("event", json::object());
    }

    // The name and shown value of the window's control whose name starts with `name` (its own
    // dump).
    std::string shown(const std::string& name) {
        for (const auto& entry : json::parse(read_file(step("") / "a11y.json"))) {
            const std::string entry_name = entry.value("name", "");
            if (entry_name.starts_with(name) && entry.value("role", "") != "text") {
                return entry_name + " = " + entry.value("value", "");
            }
        }
        ADD_FAILURE() << "the window shows no control " << name;
        return {};
    }
};

// The list opens, reading expanded on its picker, and its highlighted row is told as the focus;
// Down tells of the next row; Escape closes it, and the focus is told back on the picker, which
// reads collapsed. Nothing was chosen on the way, neither in the picker nor in the control that
// held the focus before: opened by the expand action, the list takes the keys from that
// control, and Down and Escape reach the list, not it.
TEST_P(ProgramOpenLists, TheListTakesTheKeysTellsItsHighlightAndGivesTheFocusBack) {
    const ListCase& c = GetParam();
    if (c.qwen) write_settings(kQwenSettings);
    ASSERT_NO_FATAL_FAILURE(start_program(c.qwen));
    for (const auto& name : c.steps) step(press(name));
    const json found = node(c.picker, c.role);
    ASSERT_FALSE(found.is_null());
    const std::string picker = found.at("name").get<std::string>();
    ASSERT_TRUE(has_state(found, "expandable")) << brief(found);
    std::string neighbour;
    if (c.opening == Opening::ExpandAction) {
        const json before = node(c.focused_before, "");
        ASSERT_FALSE(before.is_null());
        neighbour = before.at("name").get<std::string>();
        ASSERT_NO_FATAL_FAILURE(focus_on(neighbour, before.at("role").get<std::string>()));
    } else {
        ASSERT_NO_FATAL_FAILURE(focus_on(picker, c.role));
    }
    const std::string picker_shown = shown(picker);
    const std::string neighbour_shown = neighbour.empty() ? "" : shown(neighbour);

    if (c.opening == Opening::Space) {
        step(press_keys("Space"));
    } else {
        const auto& actions = found.at("actions");
        const auto expand = std::find(actions.begin(), actions.end(), "Expand");
        ASSERT_NE(expand, actions.end()) << brief(found);
        const json done = reader->ask({{"op", "action"},
                                       {"name", picker},
                                       {"role", c.role},
                                       {"index", static_cast<int>(expand - actions.begin())}});
        ASSERT_TRUE(done.value("done", false)) << done.dump();
    }
    const json first = next_row(c.row_role, "the opening");
    EXPECT_NE(first.value("name", ""), "") << brief(first);
    EXPECT_NE(first.value("name", ""), picker) << brief(first);
    const json open = reader->ask(
        {{"op", "wait_node"}, {"name", picker}, {"role", c.role}, {"state", "expanded"}, {"ms", 10000}});
    EXPECT_TRUE(open.contains("node")) << "the picker never read expanded: " << open.dump();
    step(press_keys("Down"));
    const json down = next_row(c.row_role, "Down");
    EXPECT_NE(down.value("name", ""), first.value("name", "")) << brief(down);
    EXPECT_NE(down.value("name", ""), neighbour) << brief(down);

    step(press_keys("Escape"));
    const json back = reader->ask(
        {{"op", "wait_focus"}, {"name", picker}, {"role", c.role}, {"state", "focused"}, {"ms", 10000}});
    ASSERT_TRUE(back.contains("event")) << "Escape never gave the focus back to the picker: " << back.dump();
    EXPECT_TRUE(has_state(back.at("event"), "collapsed")) << brief(back.at("event"));
    const json reads = reader->ask({{"op", "wait_one_focused"}, {"ms", 10000}});
    EXPECT_EQ(reads.value("node", json::object()).value("name", ""), picker) << reads.dump();
    EXPECT_EQ(shown(picker), picker_shown);
    if (!neighbour.empty()) {
        EXPECT_EQ(shown(neighbour), neighbour_shown);
    }
}

const std::vector<std::string> kVenue = {"Venue interpretation"};
const std::vector<std::string> kServicePage = {"Settings"};

// The header's language menu, the meeting page's device picker and voice list, the settings'
// voice list (the window's own lists), a venue output's language list and a Qwen route's language
// box (toolkit combo boxes), opened by Space; the language menu, the settings' voice field, a
// venue picker and a route box opened by the expand action while the focus is on a neighbour.
INSTANTIATE_TEST_SUITE_P(
    Lists, ProgramOpenLists,
    ::testing::Values(
        ListCase{"HeaderLanguageMenuBySpace", false, {}, "I speak Chinese", "push button", "push button",
                 Opening::Space},
        ListCase{"MicrophonePickerBySpace", false, {}, "List Mic", "push button", "push button", Opening::Space},
        ListCase{"VoiceListBySpace", false, {}, "Voice · ", "push button", "push button", Opening::Space},
        ListCase{"VenueLanguageBySpace", false, kVenue, "Output 2 · Target language", "combo box", "list item",
                 Opening::Space},
        ListCase{"SettingsVoiceBySpace", false, kServicePage, "Voice", "combo box", "push button", Opening::Space},
        ListCase{"RouteLanguageBySpace", true, kServicePage, "I speak · Input language", "combo box", "list item",
                 Opening::Space},
        ListCase{"HeaderLanguageMenuByExpand", false, {}, "I speak Chinese", "push button", "push button",
                 Opening::ExpandAction, "Swap languages"},
        ListCase{"VenueLanguageByExpand", false, kVenue, "Output 2 · Target language", "combo box", "list item",
                 Opening::ExpandAction, "Output 2 · Playback speaker"},
        ListCase{"SettingsVoiceByExpand", false, kServicePage, "Voice", "combo box", "push button",
                 Opening::ExpandAction, "Replace key"},
        ListCase{"RouteLanguageByExpand", true, kServicePage, "I speak · Input language", "combo box", "list item",
                 Opening::ExpandAction, "They hear · Spoken output"}),
    list_case_name);

}  // namespace
}  // namespace orvane::open_lists
