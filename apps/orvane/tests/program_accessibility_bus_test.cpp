// The real window read through the real accessibility bus, as a screen reader reads it: the
// program on an X server of its own with the toolkit's accessibility on, at-spi2-core's private
// bus, and Debian's pyatspi reading it (program_bus_support.hpp). Signed in through the fake
// services, on the meeting page and in the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_services_program.hpp"
#include "program_bus_support.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
using nlohmann::json;

// The roles of controls a user reaches by Tab and acts on.
const std::set<std::string> kControlRoles = {"push button", "combo box",   "radio button", "check box",
                                             "slider",      "text",        "password text", "toggle button",
                                             "list item",   "menu item",   "page tab",      "scroll bar"};

struct ProgramAccessibilityBus : DesktopProgramFixture<BusReader> {
    void SetUp() override {
        ProgramFixture::SetUp();
        // A microphone and a personal key: the meeting page's route is ready and Start offered.
        ASSERT_TRUE(daemon->add_microphone("BusMic", "Bus Mic"));
        start_desktop(
            "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
            "direction = \"zh-en\"\nmic_source = \"uid:BusMic.capture\"\nlisten_source = \"off\"\n"
            "onboarding_complete = true\n", "bus-refresh-token");
    }

    // Starts the program and waits until the window is signed in, with the audio route ready
    // (`audio` true), and the bus carries its frame.
    void start_program(bool audio = true) {
        control_fifo();
        last_run.emplace(std::vector<std::string>{}, std::vector<std::string>{}, desktop->program_environment());
        ASSERT_TRUE(last_run->started());
        ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->out() << last_run->err();
        step(std::string("wait signed_in true 30000\n") + (audio ? "wait audio_ready true 30000\n" : ""));
        const json tree = reader->ask({{"op", "tree"}, {"ms", 60000}});
        ASSERT_TRUE(tree.contains("nodes")) << tree.dump();
    }

    // The next menu row the highlight reaches, as its focus notice tells it; `after` names the
    // key (or the opening) in a failure's message.
    json highlighted_row(const std::string& after) {
        const json answer = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"role", "push button"}, {"ms", 10000}});
        EXPECT_TRUE(answer.contains("event")) << after << " announced nothing: " << answer.dump();
        return answer.value("event", json::object());
    }


    // The accessible nodes of the window's own dump in `folder`.
    static json window_dump(const std::filesystem::path& folder) { return json::parse(read_file(folder / "a11y.json")); }

    // Every node the bus shows of the window now.
    std::vector<json> shown_nodes() {
        const json tree = reader->ask({{"op", "tree"}});
        std::vector<json> nodes;
        for (const auto& node : tree.value("nodes", json::array())) {
            if (node.at("shown").get<bool>()) nodes.push_back(node);
        }
        return nodes;
    }

    // The shown node named `name` (with `role`), once the bus shows it; null when it never does.
    json node(const std::string& name, const std::string& role = {}) {
        json request = {{"op", "wait_node"}, {"name", name}, {"ms", 20000}};
        if (!role.empty()) request["role"] = role;
        const json answer = reader->ask(request);
        EXPECT_TRUE(answer.contains("node")) << "the bus never showed " << name << ": " << answer.dump();
        return answer.value("node", json());
    }

};

// Every shown control has a name and a control's role, and every control the window's own
// dump gives as disabled reads disabled on the bus (and the others enabled).
void expect_bus_agrees_with_dump(const std::vector<json>& bus, const json& dump, const std::string& where) {
    for (const auto& node : bus) {
        if (!kControlRoles.contains(node.at("role").get<std::string>()) || !has_state(node, "focusable")) continue;
        EXPECT_NE(node.at("name"), "") << where << ": an unnamed control at " << node.at("path").dump() << ": "
                                       << brief(node);
    }
    for (const auto& entry : dump) {
        const std::string role = bus_role(entry.at("role").get<std::string>());
        if (!kControlRoles.contains(role)) continue;
        const auto match = std::find_if(bus.begin(), bus.end(), [&](const json& node) {
            return node.at("role") == role && node.at("name") == entry.at("name");
        });
        if (match == bus.end()) continue;  // drawn outside the window's view
        const bool enabled = entry.at("enabled") == "true";
        EXPECT_EQ(has_state(*match, "enabled"), enabled) << where << ": " << brief(*match);
        EXPECT_EQ(has_state(*match, "sensitive"), enabled) << where << ": " << brief(*match);
    }
}

bool is_text_role(const json& node) { return node.at("role") == "label" || node.at("role") == "static"; }

// Whether the bus node `inner` lies inside `outer` (its path continues outer's).
bool inside(const json& inner, const json& outer) {
    const auto& a = inner.at("path");
    const auto& b = outer.at("path");
    return a.size() > b.size() && std::equal(b.begin(), b.end(), a.begin());
}

// Every control the window's own dump marks disabled reads not enabled on the bus, and so does
// every text inside it; every focusable node shown, scroll bars aside, has a name and a role
// other than panel or filler.
void expect_disabled_and_focusable_nodes_read_right(const std::vector<json>& bus, const json& dump,
                                                    const std::string& where) {
    bool compared = false;
    for (const auto& entry : dump) {
        // An unnamed entry names no node to compare.
        if (entry.at("enabled") == "true" || entry.at("name") == "") continue;
        const std::string role = bus_role(entry.at("role").get<std::string>());
        for (const auto& node : bus) {
            const bool text_entry = entry.at("role") == "text" && is_text_role(node);
            if ((node.at("role") != role && !text_entry) || node.at("name") != entry.at("name")) continue;
            compared = true;
            EXPECT_FALSE(has_state(node, "enabled")) << where << ": " << brief(node) << " for " << entry.dump();
            EXPECT_FALSE(has_state(node, "sensitive")) << where << ": " << brief(node) << " for " << entry.dump();
            for (const auto& text : bus) {
                if (!is_text_role(text) || !inside(text, node)) continue;
                EXPECT_FALSE(has_state(text, "enabled")) << where << ": inside " << brief(node) << ": " << brief(text);
            }
        }
    }
    EXPECT_TRUE(compared) << where << ": the window's dump marks no shown control disabled";
    for (const auto& node : bus) {
        if (!has_state(node, "focusable") || node.at("role") == "scroll bar") continue;
        EXPECT_NE(node.at("name"), "") << where << ": an unnamed focusable node at " << node.at("path").dump() << ": "
                                       << brief(node);
        EXPECT_NE(node.at("role"), "panel") << where << ": " << brief(node);
        EXPECT_NE(node.at("role"), "filler") << where << ": " << brief(node);
    }
}

TEST_F(ProgramAccessibilityBus, EveryControlReadsItsNameRoleAndEnabledState) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto idle = step("");
    expect_bus_agrees_with_dump(shown_nodes(), window_dump(idle), "the idle meeting page");
    expect_disabled_and_focusable_nodes_read_right(shown_nodes(), window_dump(idle), "the idle meeting page");
    // The rail's current page is the selected one; the others are not.
    EXPECT_TRUE(has_state(node("Meeting translation", "push button"), "selected"));
    EXPECT_FALSE(has_state(node("History", "push button"), "selected"));
    // The personal key's service line cannot be changed here: it reads disabled.
    EXPECT_FALSE(has_state(node("Personal API · direct"), "enabled"));

    // The key dialog with its field emptied: Save reads disabled.
    const auto dialog = step(press("Settings") + "wait settings_open true 10000\n" + scroll_to("Replace key") +
                             press("Replace key") + "wait api_key_dialog_open true 10000\n" + type_into("API key", ""));
    // The click into the key field was announced by a node that the tree holds ("where am I"
    // finds it), named like the field and read as a password field (the masked input's node).
    const json focus =
        reader->ask({{"op", "wait_focus"}, {"name", "API key"}, {"in_tree", true}, {"ms", 10000}});
    ASSERT_TRUE(focus.contains("event")) << focus.dump();
    EXPECT_EQ(focus.at("event").at("role"), "password text") << brief(focus.at("event"));
    // ... and it is the last notice: nothing outside the tree keeps the focus after it.
    const json later_events = reader->ask({{"op", "focus_events"}});
    for (const auto& later : later_events.at("events")) {
        EXPECT_TRUE(later.at("in_tree").get<bool>()) << brief(later);
    }
    const json save = node("Save", "push button");
    ASSERT_FALSE(save.is_null());
    EXPECT_FALSE(has_state(save, "enabled")) << brief(save);
    expect_bus_agrees_with_dump(shown_nodes(), window_dump(dialog), "the key dialog");
    step(press("Cancel") + "wait api_key_dialog_open false 10000\n" + press("Close settings") +
         "wait settings_open false 10000\n");

    // During a session the service picker reads disabled, and enabled again after it.
    const auto session = step(press("Start") + "wait translating true 30000\n");
    const json service = node("Doubao Interpreter", "push button");
    EXPECT_FALSE(has_state(service, "enabled")) << brief(service);
    expect_bus_agrees_with_dump(shown_nodes(), window_dump(session), "a running session");
    step(press_stop());
    const json after = reader->ask({{"op", "wait_node"}, {"name", "Doubao Interpreter"}, {"role", "push button"},
                                    {"state", "enabled"}, {"ms", 20000}});
    EXPECT_TRUE(after.contains("node")) << after.dump();
}

TEST_F(ProgramAccessibilityBus, StartReadsDisabledWhileItAsksForAudio) {
    // The stored microphone is not there: the route is not ready.
    write_settings("provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
                   "direction = \"zh-en\"\nmic_source = \"uid:Gone.capture\"\nlisten_source = \"off\"\n"
                   "onboarding_complete = true\n");
    ASSERT_NO_FATAL_FAILURE(start_program(false));
    const auto shown = step("wait audio_ready false 10000\n");
    const json start = node("Choose audio", "push button");
    ASSERT_FALSE(start.is_null()) << "no Choose audio";
    EXPECT_FALSE(has_state(start, "enabled")) << brief(start);
    EXPECT_FALSE(has_state(start, "sensitive")) << brief(start);
    expect_bus_agrees_with_dump(shown_nodes(), window_dump(shown), "the meeting page without audio");
}

// The onboarding wizard's rail tells which step is the current one.
TEST_F(ProgramAccessibilityBus, TheWizardsCurrentStepReadsSelected) {
    // A first start: no settings yet.
    std::filesystem::remove(config / "Orvane" / "settings.toml");
    ASSERT_NO_FATAL_FAILURE(start_program(false));
    step("wait onboarding_visible true 10000\n");
    const json welcome = reader->ask(
        {{"op", "wait_node"}, {"name", "Welcome"}, {"role", "label"}, {"state", "selected"}, {"ms", 10000}});
    EXPECT_TRUE(welcome.contains("node")) << welcome.dump();
    for (const char* later : {"Permissions", "Virtual cables"}) {
        const json step_node = node(later, "label");
        EXPECT_FALSE(has_state(step_node, "selected")) << brief(step_node);
    }
}

// Tab by Tab through the meeting page: each stop is announced by a focus event on a node of the
// tree with a name and a control's role, the pickers among them.
TEST_F(ProgramAccessibilityBus, TabAnnouncesEachControlItReaches) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const json dump = window_dump(step(""));
    std::vector<std::string> reached;
    for (int tab = 0; tab < 80; ++tab) {
        step(press_keys("Tab"));
        const json answer = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"ms", 10000}});
        ASSERT_TRUE(answer.contains("event")) << "Tab " << tab << " after " << ::testing::PrintToString(reached)
                                              << " announced nothing: " << answer.dump();
        const json& event = answer.at("event");
        EXPECT_TRUE(event.at("in_tree").get<bool>()) << brief(event);
        EXPECT_NE(event.at("name"), "") << brief(event);
        EXPECT_TRUE(kControlRoles.contains(event.at("role").get<std::string>())) << brief(event);
        const std::string name = event.at("name").get<std::string>();
        // Right after the notice the node it named reads focused (its states are read as the
        // notice arrives).
        EXPECT_TRUE(has_state(event, "focused")) << "after Tab " << tab << ": " << brief(event);
        if (!reached.empty() && name == reached.front()) break;  // round once
        reached.push_back(name);
    }
    // Every picker the page shows (the window's expandable controls) was announced by name.
    for (const auto& entry : dump) {
        if (!entry.contains("expanded") || entry.at("enabled") != "true") continue;
        const std::string name = entry.at("name").get<std::string>();
        EXPECT_NE(std::find(reached.begin(), reached.end(), name), reached.end())
            << "Tab never announced " << name << "; reached " << ::testing::PrintToString(reached);
    }
}

// Each control's first action (the one a screen reader runs by default) is the one its widget
// names, and it acts.
TEST_F(ProgramAccessibilityBus, EachControlsFirstActionActs) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto run_first_action = [&](const json& which, const std::string& first) {
        json request = which;
        request["op"] = "action";
        const json done = reader->ask(request);
        ASSERT_TRUE(done.contains("actions")) << which.dump() << ": " << done.dump();
        ASSERT_FALSE(done.at("actions").empty()) << which.dump();
        EXPECT_EQ(done.at("actions").front(), first) << which.dump() << ": " << done.dump();
    };
    // A picker: the header's language field opens the language menu.
    run_first_action({{"name", "I speak Chinese"}}, "Press");
    step("wait language_menu_open true 10000\n" + press_keys("Escape") + "wait language_menu_open false 10000\n");
    // A device card: the microphone card opens the device picker.
    run_first_action({{"name", "Bus Mic"}, {"role", "push button"}}, "Press");
    step("wait device_picker_open true 10000\n" + press_keys("Escape") + "wait device_picker_open false 10000\n");
    // A button: Settings opens the settings, on the Translation page.
    run_first_action({{"name", "Settings"}, {"role", "push button"}}, "Press");
    step("wait settings_open true 10000\n");
    // A service row: choosing Qwen's row makes it the chosen service.
    run_first_action({{"name", "Qwen"}, {"prefix", true}, {"role", "radio button"}}, "Press");
    step("wait provider_index 3 10000\n");
    // A switch segment: the theme's "Dark" becomes the checked one.
    step(press("General") + "wait settings_tab 2 10000\n");
    // The settings' current page is the selected one.
    const json general = reader->ask(
        {{"op", "wait_node"}, {"name", "General"}, {"role", "push button"}, {"state", "selected"}, {"ms", 10000}});
    EXPECT_TRUE(general.contains("node")) << general.dump();
    EXPECT_FALSE(has_state(node("Translation", "push button"), "selected"));
    run_first_action({{"name", "Dark"}, {"role", "radio button"}}, "Press");
    const json dark = reader->ask(
        {{"op", "wait_node"}, {"name", "Dark"}, {"role", "radio button"}, {"state", "checked"}, {"ms", 10000}});
    EXPECT_TRUE(dark.contains("node")) << dark.dump();
}

// A value set on the monitor's volume slider through the bus is the program's new volume, as a
// drag there is.
TEST_F(ProgramAccessibilityBus, AValueSetOnTheMonitorSliderIsTaken) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    step("print speak_monitor_volume\n");
    ASSERT_EQ(printed(last_run->out(), "speak_monitor_volume"), "15");
    const json monitor = reader->ask({{"op", "action"}, {"name", "Translated monitoring is on"}, {"prefix", true}});
    ASSERT_TRUE(monitor.value("done", false)) << monitor.dump();
    const json slider = reader->ask({{"op", "wait_node"}, {"role", "slider"}, {"ms", 10000}});
    ASSERT_TRUE(slider.contains("node")) << slider.dump();
    EXPECT_NE(slider.at("node").at("name"), "") << brief(slider.at("node"));
    const json set = reader->ask({{"op", "set_value"}, {"role", "slider"}, {"value", 40}});
    ASSERT_TRUE(set.value("done", false)) << set.dump();
    step("wait speak_monitor_volume 40 10000\n");
}

// A modal holds the keyboard however the focus got into it: after an assistive client's focus
// request on the key field, Tab walks the key dialog's own controls and Space acts on nothing
// behind it; a focus request on one of its buttons is taken.
TEST_F(ProgramAccessibilityBus, AModalKeepsTheFocusAFocusRequestPutsThere) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto dialog = step(press("Settings") + "wait settings_open true 10000\n" + scroll_to("Replace key") +
                             press("Replace key") + "wait api_key_dialog_open true 10000\n");
    std::set<std::string> in_dialog;
    for (const auto& entry : window_dump(dialog)) {
        if (entry.value("child", "") == "ApiKeyDialog") in_dialog.insert(entry.at("name").get<std::string>());
    }
    ASSERT_TRUE(in_dialog.contains("Cancel")) << window_dump(dialog).dump();

    const json grab = reader->ask({{"op", "grab_focus"}, {"name", "API key"}});
    ASSERT_TRUE(grab.value("taken", false)) << grab.dump();
    const json field = reader->ask({{"op", "wait_focus"}, {"name", "API key"}, {"ms", 10000}});
    ASSERT_TRUE(field.contains("event")) << field.dump();
    // The request's other notices (the field's own and its stand-in's) are not the Tabs'.
    step("");
    (void)reader->ask({{"op", "focus_events"}});
    std::set<std::string> seen;
    // Each Tab's notice is of a node that reads focused when the client takes it: on a loaded
    // machine an earlier notice (the field's own, beside its stand-in's) can come in after the
    // focus has moved on, and is passed over.
    for (int tab = 0; tab < 6; ++tab) {
        step(press_keys("Tab"));
        const json answer =
            reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
        ASSERT_TRUE(answer.contains("event")) << "Tab " << tab << " announced no focused control: " << answer.dump();
        const std::string name = answer.at("event").at("name").get<std::string>();
        EXPECT_TRUE(in_dialog.contains(name))
            << "Tab " << tab << " left the key dialog for " << brief(answer.at("event"));
        seen.insert(name);
    }
    // The walk went round the dialog's stops, the key field among them.
    EXPECT_TRUE(seen.contains("API key")) << ::testing::PrintToString(seen);
    EXPECT_TRUE(seen.contains("Cancel")) << ::testing::PrintToString(seen);
    // Space after the request: whatever it reaches lies in the dialog, and the page behind stays.
    ASSERT_TRUE(reader->ask({{"op", "grab_focus"}, {"name", "API key"}}).value("taken", false));
    step(press_keys("Space") + "print api_key_dialog_open\nprint settings_open\nprint active_mode\n");
    EXPECT_EQ(printed(last_run->out(), "api_key_dialog_open"), "true");
    EXPECT_EQ(printed(last_run->out(), "settings_open"), "true");
    EXPECT_EQ(printed(last_run->out(), "active_mode"), "0");

    // A focus request on the dialog's own button is taken: Cancel holds the keys and reads focused.
    (void)reader->ask({{"op", "focus_events"}});
    const json cancel = reader->ask({{"op", "grab_focus"}, {"name", "Cancel"}, {"role", "push button"}});
    EXPECT_TRUE(cancel.value("taken", false)) << cancel.dump();
    const json focused = reader->ask({{"op", "wait_focus"}, {"name", "Cancel"}, {"ms", 10000}});
    EXPECT_TRUE(focused.contains("event")) << focused.dump();
    const json reads = reader->ask(
        {{"op", "wait_node"}, {"name", "Cancel"}, {"role", "push button"}, {"state", "focused"}, {"ms", 10000}});
    EXPECT_TRUE(reads.contains("node")) << reads.dump();
    step(press_keys("Space") + "wait api_key_dialog_open false 10000\n");
}

// Opening and closing a modal tells the bus of the children that came and went in signals the
// client library takes (it drops a malformed one with a warning).
TEST_F(ProgramAccessibilityBus, AModalsOpeningTellsOfItsChildrenInSignalsTheClientTakes) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    (void)reader->ask({{"op", "children_events"}});
    step(press("Settings") + "wait settings_open true 10000\n");
    const json opened = reader->ask({{"op", "children_events"}});
    const auto& events = opened.at("events");
    const bool added = std::any_of(events.begin(), events.end(), [](const json& event) {
        return event.at("event").get<std::string>().starts_with("object:children-changed:add") &&
               event.at("source_role") == "frame";
    });
    EXPECT_TRUE(added) << opened.dump();
    // A modal over a modal opened and closed, then the first one closed.
    step(scroll_to("Replace key") + press("Replace key") + "wait api_key_dialog_open true 10000\n" +
         press("Cancel") + "wait api_key_dialog_open false 10000\n");
    step(press("Close settings") + "wait settings_open false 10000\n");
    const json log = reader->ask({{"op", "log"}});
    EXPECT_EQ(log.value("log", "").find("invalid signature"), std::string::npos) << log.dump();
}

// Rows scrolled out of their view read not showing, and showing once scrolled in.
TEST_F(ProgramAccessibilityBus, RowsBelowTheFoldReadNotShowing) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    step(press("Settings") + "wait settings_open true 10000\n");
    const json below = reader->ask({{"op", "node"}, {"name", "Replace key"}, {"role", "push button"}});
    ASSERT_TRUE(below.contains("node")) << below.dump();
    EXPECT_FALSE(has_state(below.at("node"), "showing")) << brief(below.at("node"));
    step(scroll_to("Replace key"));
    const json shown = reader->ask({{"op", "wait_node"}, {"name", "Replace key"}, {"role", "push button"},
                                    {"state", "showing"}, {"ms", 10000}});
    EXPECT_TRUE(shown.contains("node")) << shown.dump();
}

// The rail's language and appearance toggles and the swap list each action once, the default first.
TEST_F(ProgramAccessibilityBus, SmallButtonsListEachActionOnceTheDefaultFirst) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    for (const char* name : {"中", "Appearance", "Swap languages"}) {
        const json button = node(name, "push button");
        ASSERT_FALSE(button.is_null()) << name;
        EXPECT_EQ(button.at("actions"), json::array({"Press", "SetFocus"})) << brief(button);
    }
}

// A menu the keyboard moves through tells the bus of the highlighted row as it opens and at each
// Down and Up, by a focus notice with the row's name and states; Return chooses and the focus
// back on the trigger is told with its new name.
TEST_F(ProgramAccessibilityBus, TheServiceMenuTellsOfEachHighlightedRow) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    // The keyboard on the service trigger (an assistive client's focus request), Space opens it.
    const json trigger_focus =
        reader->ask({{"op", "grab_focus"}, {"name", "Doubao Interpreter"}, {"role", "push button"}});
    ASSERT_TRUE(trigger_focus.value("taken", false)) << trigger_focus.dump();
    ASSERT_TRUE(reader->ask({{"op", "wait_focus"}, {"name", "Doubao Interpreter"}, {"ms", 10000}}).contains("event"));
    step("");
    (void)reader->ask({{"op", "focus_events"}});
    step(press_keys("Space") + "wait service_menu_open true 10000\n");
    // The highlight opens on the service in force: its row is the current choice.
    const json first = highlighted_row("opening");
    EXPECT_TRUE(first.value("name", "").starts_with("Doubao Interpreter · ")) << brief(first);
    EXPECT_TRUE(has_state(first, "selected")) << brief(first);
    EXPECT_TRUE(has_state(first, "enabled")) << brief(first);
    step(press_keys("Down"));
    const json down = highlighted_row("Down");
    EXPECT_NE(down.value("name", ""), first.value("name", "")) << brief(down);
    EXPECT_FALSE(has_state(down, "selected")) << brief(down);
    // The row the highlight left no longer reads focused; the one it reached does.
    const json reads = reader->ask({{"op", "focused"}});
    std::set<std::string> focused_names;
    for (const auto& node : reads.at("nodes")) focused_names.insert(node.at("name").get<std::string>());
    EXPECT_TRUE(focused_names.contains(down.value("name", ""))) << reads.dump();
    EXPECT_FALSE(focused_names.contains(first.value("name", ""))) << reads.dump();
    step(press_keys("Up"));
    EXPECT_EQ(highlighted_row("Up").value("name", ""), first.value("name", ""));
    // Down onto Qwen's row, then Return chooses it.
    for (int move = 0;; ++move) {
        ASSERT_LT(move, 8) << "Down never reached Qwen's row";
        step(press_keys("Down"));
        const json row = highlighted_row("Down");
        if (row.value("name", "").starts_with("Qwen Live")) break;
        ASSERT_FALSE(row.empty());
    }
    step(press_keys("Return") + "wait service_menu_open false 10000\nwait provider_index 3 10000\n");
    const json trigger = reader->ask({{"op", "wait_focus"}, {"name", "Qwen Live"}, {"ms", 10000}});
    EXPECT_TRUE(trigger.contains("event")) << trigger.dump();
}

// The header's language menu, the microphone's device picker and the voice list tell of their
// highlighted rows the same way as they open and as Down and Up move.
TEST_F(ProgramAccessibilityBus, EveryPickListTellsOfItsHighlightedRow) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    struct Opener {
        std::string name;
        std::string role;
        std::string open_flag;
    };
    for (const Opener& opener : {Opener{"I speak Chinese", "", "language_menu_open"},
                                 Opener{"Bus Mic", "push button", "device_picker_open"},
                                 Opener{"Voice · Clone input voice in real time", "push button", "voice_list_open"}}) {
        SCOPED_TRACE(opener.name);
        json request = {{"op", "grab_focus"}, {"name", opener.name}};
        if (!opener.role.empty()) request["role"] = opener.role;
        const json grab = reader->ask(request);
        ASSERT_TRUE(grab.value("taken", false)) << grab.dump();
        ASSERT_TRUE(reader->ask({{"op", "wait_focus"}, {"name", opener.name}, {"ms", 10000}}).contains("event"));
        // Only what the opening tells counts from here.
        step("");
        (void)reader->ask({{"op", "focus_events"}});
        step(press_keys("Space") + "wait " + opener.open_flag + " true 10000\n");
        const json first = highlighted_row("opening");
        EXPECT_NE(first.value("name", ""), "") << brief(first);
        EXPECT_NE(first.value("name", ""), opener.name) << brief(first);
        EXPECT_TRUE(has_state(first, "focused")) << brief(first);
        step(press_keys("Down"));
        const json down = highlighted_row("Down");
        EXPECT_NE(down.value("name", ""), first.value("name", "")) << brief(down);
        EXPECT_TRUE(has_state(down, "focused")) << brief(down);
        step(press_keys("Up"));
        EXPECT_EQ(highlighted_row("Up").value("name", ""), first.value("name", ""));
        step(press_keys("Escape") + "wait " + opener.open_flag + " false 10000\n");
        (void)reader->ask({{"op", "focus_events"}});
    }
}

}  // namespace
}  // namespace orvane
