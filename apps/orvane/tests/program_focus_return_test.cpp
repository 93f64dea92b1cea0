// Where the keyboard focus goes when a popup, a menu, a picker or a dialog of the real window
// closes, read on the real accessibility bus (program_bus_support.hpp): back on the control
// that opened it, found by where it stands (a choice renames a picker), or, when that control
// is gone, on the control that took its place. Signed in through the fake services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_services_program.hpp"
#include "program_bus_support.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace program_test;
using nlohmann::json;

// How a bus node or a dump entry reads in a failure message.
std::string brief(const json& node) {
    if (!node.is_object()) return node.dump();
    std::string text = node.value("role", "") + " \"" + node.value("name", "") + "\"";
    if (node.contains("box")) text += " at " + node.at("box").dump();
    if (node.contains("x")) {
        text += " at [" + node.at("x").dump() + "," + node.at("y").dump() + "," + node.at("w").dump() + "," +
                node.at("h").dump() + "]";
    }
    return text;
}

// A dump entry's box as the bus reader takes it.
json box_of(const json& entry) { return json::array({entry.at("x"), entry.at("y"), entry.at("w"), entry.at("h")}); }

// The window's own dump role as the bus names it.
std::string bus_role(const std::string& dump_role) {
    if (dump_role == "button") return "push button";
    if (dump_role == "text input") return "text";
    return dump_role;
}

struct ProgramFocusReturn : ProgramFixture {
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (./setup installs it)";
        ProgramFixture::SetUp();
        // Two microphones, so Down in the microphone picker reaches another one.
        ASSERT_TRUE(daemon->add_microphone("FocusMic", "Focus Mic"));
        ASSERT_TRUE(daemon->add_microphone("OtherMic", "Other Mic"));
        write_settings(
            "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
            "direction = \"zh-en\"\nmic_source = \"uid:FocusMic.capture\"\nlisten_source = \"off\"\n"
            "onboarding_complete = true\nconfiguration_coach_complete = true\n");
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), "focus-refresh-token"));
        desktop.emplace(daemon->folder());
        if (!desktop->problem().empty()) GTEST_SKIP() << "no private desktop: " << desktop->problem();
        reader.emplace();
        ASSERT_EQ(reader->problem(), "");
    }
    void TearDown() override {
        quit_last_run();
        last_run.reset();
        reader.reset();
        desktop.reset();
        test::FakeServicesProgram::forget_for_programs();
        ProgramFixture::TearDown();
    }

    void start_program() {
        control_fifo();
        last_run.emplace(std::vector<std::string>{}, std::vector<std::string>{}, desktop->program_environment());
        ASSERT_TRUE(last_run->started());
        ASSERT_TRUE(last_run->wait_out("ORVANE_ENGINE loop=running\n", 2)) << last_run->out() << last_run->err();
        step("wait signed_in true 30000\nwait audio_ready true 30000\n");
        const json tree = reader->ask({{"op", "tree"}, {"ms", 60000}});
        ASSERT_TRUE(tree.contains("nodes")) << tree.dump();
        // The window holds the keyboard, as after a click on it: the window's shortcuts (Escape)
        // answer only then.
        ASSERT_TRUE(xdotool({"search", "--name", "^Orvane · ", "windowfocus", "--sync"}));
        ASSERT_TRUE(test::wait_until([&] {
            step("window\n");
            return last_run->out().find("active=true") != std::string::npos;
        }, std::chrono::seconds(30))) << "the window never became the active one";
    }

    // Runs xdotool on the program's display.
    static bool xdotool(const std::vector<std::string>& arguments) {
        auto child = platform::spawn_child(child_spec("xdotool", arguments));
        if (!child) return false;
        auto status = (*child)->wait_for(std::chrono::seconds(30));
        if (!status || !*status) {
            (void)(*child)->kill();
            return false;
        }
        return **status == platform::ExitStatus::exited(0);
    }

    json dump() { return json::parse(read_file(step("") / "a11y.json")); }

    // The enabled dump entry whose name starts with `start` (of the dump role `role` when given).
    static std::optional<json> entry_named(const json& entries, const std::string& start, const std::string& role = {}) {
        for (const auto& entry : entries) {
            if (!entry.at("name").get<std::string>().starts_with(start) || entry.at("enabled") != "true") continue;
            if (!role.empty() && entry.at("role") != role) continue;
            return entry;
        }
        return std::nullopt;
    }

    // Gives the keyboard focus to the control of the dump entry, as an assistive client's focus
    // request does, and waits until its node reads focused; the notices so far are taken.
    bool focus_control(const json& entry) {
        const json grab =
            reader->ask({{"op", "grab_focus"}, {"name", entry.at("name")}, {"role", bus_role(entry.at("role"))}});
        EXPECT_TRUE(grab.value("taken", false)) << brief(entry) << ": " << grab.dump();
        const json focused = reader->ask({{"op", "wait_focused"}, {"box", box_of(entry)}, {"ms", 20000}});
        EXPECT_TRUE(focused.contains("node")) << "the focus never reached " << brief(entry) << ": " << focused.dump();
        step("");
        (void)reader->ask({{"op", "focus_events"}});
        return focused.contains("node");
    }

    // Expects a node that reads focused where `entry` stands (its control, whatever it is called
    // now); `after` tells what was done in a failure's message.
    void expect_focus_on(const json& entry, const std::string& after) {
        const json focused = reader->ask({{"op", "wait_focused"}, {"box", box_of(entry)}, {"ms", 20000}});
        EXPECT_TRUE(focused.contains("node")) << after << ": no node reads focused where " << brief(entry)
                                              << " stands; focused: " << focused.value("focused", json()).dump();
    }

    // Expects the focused bus node `focused` to be a control of the page that stands near where
    // the gone `opener` stood: one of the enabled controls of `entries` (the window's dump),
    // outside the rail, its centre within the height of a few rows of the opener's.
    static void expect_near_place(const json& focused, const json& opener, const json& entries) {
        const auto& box = focused.at("box");
        ASSERT_TRUE(box.is_array()) << brief(focused);
        const double x = box[0].get<double>() + box[2].get<double>() / 2;
        const double y = box[1].get<double>() + box[3].get<double>() / 2;
        const auto control = std::find_if(entries.begin(), entries.end(), [&](const json& entry) {
            const double left = entry.at("x").get<double>();
            const double top = entry.at("y").get<double>();
            return entry.at("enabled") == "true" && !entry.at("actions").empty() && left <= x &&
                   x <= left + entry.at("w").get<double>() && top <= y && y <= top + entry.at("h").get<double>();
        });
        ASSERT_NE(control, entries.end()) << "the focus is on no control of the window: " << brief(focused);
        EXPECT_EQ(control->value("child", ""), opener.value("child", "")) << brief(*control);
        const json rail = *entry_named(entries, "Meeting translation", "button");
        EXPECT_GT(control->at("x").get<double>(), rail.at("x").get<double>() + rail.at("w").get<double>())
            << "the focus went to the rail: " << brief(*control);
        const double opener_x = opener.at("x").get<double>() + opener.at("w").get<double>() / 2;
        const double opener_y = opener.at("y").get<double>() + opener.at("h").get<double>() / 2;
        EXPECT_LT(std::hypot(x - opener_x, y - opener_y), 300) << brief(*control) << " is far from " << brief(opener);
    }

    std::optional<test::FakeServicesProgram> fake;
    std::optional<PrivateDesktop> desktop;
    std::optional<BusReader> reader;
};

// The device pickers that drop from a device field, opened by Space on their trigger, give the
// focus back to that trigger when Escape closes them, and again when Return chooses the row Down
// reached (the trigger then names the new choice). The meeting page's speaker field is the
// expandable button beside its "Meeting speaker" label.
TEST_F(ProgramFocusReturn, EveryDevicePickerGivesTheFocusBackToItsTrigger) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    struct Picker {
        std::string page;   // the rail button of its page
        std::string start;  // how its trigger's name starts; empty: the meeting speaker field
    };
    for (const Picker& picker : {Picker{"Meeting translation", ""}, Picker{"Meeting translation", "My microphone: "},
                                 Picker{"Meeting translation", "My speakers: "},
                                 Picker{"Venue interpretation", "Capture device: "},
                                 Picker{"Venue interpretation", "Playback speaker: "}}) {
        SCOPED_TRACE(picker.start.empty() ? "the meeting speaker field" : picker.start);
        step(press(picker.page));
        for (const bool choose : {false, true}) {
            const json entries = dump();
            std::optional<json> trigger;
            if (picker.start.empty()) {
                const auto label = std::find_if(entries.begin(), entries.end(), [](const json& entry) {
                    return entry.at("role") == "text" && entry.at("name") == "Meeting speaker";
                });
                ASSERT_NE(label, entries.end()) << entries.dump();
                const auto field = std::find_if(label, entries.end(), [](const json& entry) {
                    return entry.at("role") == "button" && entry.contains("expanded");
                });
                if (field != entries.end()) trigger = *field;
            } else {
                trigger = entry_named(entries, picker.start);
            }
            ASSERT_TRUE(trigger.has_value()) << "no enabled trigger in " << entries.dump();
            ASSERT_TRUE(focus_control(*trigger));
            step(press_keys("Space") + "wait device_picker_open true 10000\n");
            if (choose) {
                step(press_keys("Down") + press_keys("Return") + "wait device_picker_open false 10000\n");
            } else {
                step(press_keys("Escape") + "wait device_picker_open false 10000\n");
            }
            expect_focus_on(*trigger, choose ? "Down and Return" : "Escape");
        }
    }
}

// With Qwen chosen and no key for it, the meeting page offers "Configure API key", which opens
// the settings with the key dialog over them. Closed without saving, the focus comes back to that
// button; once a key is saved the button is gone (the row shows the key in force), and closing
// the settings gives the focus to the control that took its place.
TEST_F(ProgramFocusReturn, AGoneOpenerLeavesTheFocusOnTheControlThatTookItsPlace) {
    write_settings(
        "provider = \"qwen\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
        "direction = \"zh-en\"\nmic_source = \"uid:FocusMic.capture\"\nlisten_source = \"off\"\n"
        "onboarding_complete = true\nconfiguration_coach_complete = true\n");
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto opener = entry_named(dump(), "Configure API key", "button");
    ASSERT_TRUE(opener.has_value());
    // Closed without saving: back on the button.
    ASSERT_TRUE(focus_control(*opener));
    step(press_keys("Space") + "wait settings_open true 10000\nwait api_key_dialog_open true 10000\n" +
         press_keys("Escape") + "wait api_key_dialog_open false 10000\n" + press_keys("Escape") +
         "wait settings_open false 10000\n");
    expect_focus_on(*opener, "the settings closed without a key");

    // A key saved by the keyboard: Tab from the key field to Save, Space.
    ASSERT_TRUE(focus_control(*opener));
    step(press_keys("Space") + "wait settings_open true 10000\nwait api_key_dialog_open true 10000\n" +
         type_into("API key", "sk-focus0123456789abcdef0123456789"));
    (void)reader->ask({{"op", "focus_events"}});
    for (int tab = 0;; ++tab) {
        ASSERT_LT(tab, 6) << "Tab never reached Save";
        step(press_keys("Tab"));
        const json reached = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
        ASSERT_TRUE(reached.contains("event")) << reached.dump();
        if (reached.at("event").at("name") == "Save") break;
    }
    step(press_keys("Space") + "wait api_key_dialog_open false 10000\n");
    step(press_keys("Escape") + "wait settings_open false 10000\n");
    // The key in force: the button is gone.
    const json after = dump();
    ASSERT_FALSE(entry_named(after, "Configure API key").has_value()) << after.dump();
    const json focused = reader->ask({{"op", "wait_focused"}, {"ms", 20000}});
    ASSERT_TRUE(focused.contains("node")) << "the settings closed after the key was saved: no node reads focused";
    expect_near_place(focused.at("node"), *opener, after);
    // The next Tab goes on from there, not from the top of the window.
    (void)reader->ask({{"op", "focus_events"}});
    step(press_keys("Tab"));
    const json next = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
    ASSERT_TRUE(next.contains("event")) << next.dump();
    EXPECT_NE(next.at("event").at("name"), "Meeting translation") << brief(next.at("event"));
}

}  // namespace
}  // namespace orvane
