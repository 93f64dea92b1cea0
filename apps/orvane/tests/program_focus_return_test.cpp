// Where the keyboard focus goes when a popup, a menu, a picker or a dialog of the real window
// closes, read on the real accessibility bus (program_bus_support.hpp): back on the control
// that opened it, found by where it stands (a choice renames a picker), or, when that control
// is gone, on the control that took its place. Signed in through the fake services.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
}  // namespace orvane
