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

bool has_state(const json& node, const std::string& state) {
    if (!node.is_object()) return false;
    const auto& states = node.at("states");
    return std::find(states.begin(), states.end(), state) != states.end();
}

// How a node reads in a failure message.
std::string brief(const json& node) {
    std::string states;
    for (const auto& state : node.value("states", json::array())) states += " " + state.get<std::string>();
    return node.value("role", "") + " \"" + node.value("name", "") + "\" [" + states + " ] actions " +
           node.value("actions", json::array()).dump();
}

// The roles of controls a user reaches by Tab and acts on.
const std::set<std::string> kControlRoles = {"push button", "combo box",   "radio button", "check box",
                                             "slider",      "text",        "password text", "toggle button",
                                             "list item",   "menu item",   "page tab",      "scroll bar"};

// The window's own dump role as the bus names it.
std::string bus_role(const std::string& dump_role) {
    if (dump_role == "button") return "push button";
    if (dump_role == "text input") return "text";
    return dump_role;
}

struct ProgramAccessibilityBus : ProgramFixture {
    void SetUp() override {
        ProgramFixture::SetUp();
        // A microphone and a personal key: the meeting page's route is ready and Start offered.
        ASSERT_TRUE(daemon->add_microphone("BusMic", "Bus Mic"));
        write_settings(
            "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
            "direction = \"zh-en\"\nmic_source = \"uid:BusMic.capture\"\nlisten_source = \"off\"\n"
            "onboarding_complete = true\n");
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), "bus-refresh-token"));
        desktop.emplace(daemon->folder());
        if (!desktop->problem().empty()) GTEST_SKIP() << "no private desktop: " << desktop->problem();
        reader.emplace();
        ASSERT_EQ(reader->problem(), "");
    }
    void TearDown() override {
        if (last_run && last_run->started()) {
            control->send("quit\n");
            (void)last_run->wait_exit(std::chrono::seconds(60));
        }
        last_run.reset();
        reader.reset();
        desktop.reset();
        test::FakeServicesProgram::forget_for_programs();
        ProgramFixture::TearDown();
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

    // Sends `commands` to the control channel and waits until it has run them all and the
    // window has drawn what they changed (its own dump answers last).
    // Answers the dump's folder.
    std::filesystem::path step(const std::string& commands) {
        const auto folder = daemon->folder() / ("step-" + std::to_string(++steps));
        control->send(commands + "dump " + folder.string() + "\n");
        EXPECT_TRUE(last_run->wait_out("ORVANE_TEST dump=" + folder.string() + "\n")) << last_run->out();
        const std::string out = last_run->out();
        EXPECT_EQ(out.find("ORVANE_TEST timeout"), std::string::npos) << out;
        EXPECT_EQ(out.find("ORVANE_TEST error"), std::string::npos) << out;
        return folder;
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

    std::optional<test::FakeServicesProgram> fake;
    std::optional<PrivateDesktop> desktop;
    std::optional<BusReader> reader;
    int steps = 0;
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

TEST_F(ProgramAccessibilityBus, EveryControlReadsItsNameRoleAndEnabledState) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto idle = step("");
    expect_bus_agrees_with_dump(shown_nodes(), window_dump(idle), "the idle meeting page");
    // The rail's current page is the selected one; the others are not.
    EXPECT_TRUE(has_state(node("Meeting translation", "push button"), "selected"));
    EXPECT_FALSE(has_state(node("History", "push button"), "selected"));
    // The personal key's service line cannot be changed here: it reads disabled.
    EXPECT_FALSE(has_state(node("Personal API · direct"), "enabled"));

    // The key dialog with its field emptied: Save reads disabled.
    const auto dialog = step(press("Settings") + "wait settings_open true 10000\n" + scroll_to("Replace key") +
                             press("Replace key") + "wait api_key_dialog_open true 10000\n" + type_into("API key", ""));
    // The click into the key field was announced by a node that the tree holds ("where am I"
    // finds it), named like the field (the masked input's stand-in).
    const json focus =
        reader->ask({{"op", "wait_focus"}, {"name", "API key"}, {"in_tree", true}, {"ms", 10000}});
    ASSERT_TRUE(focus.contains("event")) << focus.dump();
    EXPECT_EQ(focus.at("event").at("role"), "text") << brief(focus.at("event"));
    // ... and it is the last notice: nothing outside the tree keeps the focus after it.
    const json focus_events = reader->ask({{"op", "focus_events"}});
    for (const auto& later : focus_events.at("events")) {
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

}  // namespace
}  // namespace orvane
