// Where the keyboard focus goes when a popup, a menu, a picker or a dialog of the real window
// closes, read on the real accessibility bus (program_bus_support.hpp): back on the control
// that opened it, found by where it stands (a choice renames a picker), or, when that control
// is gone, on the control that took its place. Signed in through the fake services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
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

// A dump entry's box as the bus reader takes it.
json box_of(const json& entry) { return json::array({entry.at("x"), entry.at("y"), entry.at("w"), entry.at("h")}); }

struct ProgramFocusReturn : DesktopProgramFixture<BusReader> {
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (./setup installs it)";
        ProgramFixture::SetUp();
        // Two microphones, so Down in the microphone picker reaches another one.
        ASSERT_TRUE(daemon->add_microphone("FocusMic", "Focus Mic"));
        ASSERT_TRUE(daemon->add_microphone("OtherMic", "Other Mic"));
        start_desktop(
            "provider = \"doubao\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
            "direction = \"zh-en\"\nmic_source = \"uid:FocusMic.capture\"\nlisten_source = \"off\"\n"
            "onboarding_complete = true\nconfiguration_coach_complete = true\n", "focus-refresh-token");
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

    // The window's children that hold a node of the dump `entries` (the shell, a menu, a dialog).
    static std::set<std::string> children_of(const json& entries) {
        std::set<std::string> children;
        for (const auto& entry : entries) children.insert(entry.value("child", ""));
        return children;
    }
    // Whether the dump has a child that `before` lacks.
    static bool has_child_beyond(const json& entries, const std::set<std::string>& before) {
        const auto now = children_of(entries);
        return std::any_of(now.begin(), now.end(), [&](const std::string& child) { return !before.contains(child); });
    }
    // Dumps the window until `done` holds for the dump, at most `tries` dumps (each waits for the
    // window to draw what changed); the last dump.
    json dump_until(const std::function<bool(const json&)>& done, int tries = 40) {
        json entries = dump();
        for (int i = 1; i < tries && !done(entries); ++i) entries = dump();
        return entries;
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

// One page of the window whose openers the walk below goes through: the rail button that shows
// it (and, for the settings, the tab), and the window's child that holds its controls.
struct WalkedPage {
    std::string name;
    std::vector<std::string> steps;  // control names pressed to reach it
    std::string child;
    // The openers walked, by their place in the page's order: from `first`, at most `count`
    // (a loaded machine walks a long page slowly; its parts are cases of their own).
    std::size_t first = 0;
    std::size_t count = 100;

    friend void PrintTo(const WalkedPage& page, std::ostream* out) { *out << page.name; }
};

class ProgramFocusReturnWalk : public ProgramFocusReturn, public ::testing::WithParamInterface<WalkedPage> {};

// Every control of the page that opens a popup, a menu or a dialog, as the window's own dump tells
// (an expandable control, or one marked as opening a child of the window), opened by Space on
// it: Escape closes what it opened and the focus is back on it; a picker or menu, opened again,
// Down and Return choose a row and close it, and the focus is back on it (its name may have
// changed; it is found where it stands). A dialog that a choice opens is closed by Escape first.
TEST_P(ProgramFocusReturnWalk, EveryOpenerOfThePageGetsTheFocusBack) {
    const WalkedPage& page = GetParam();
    // An archived meeting, so the history page shows one with its Delete button.
    const auto sessions = config / "Orvane" / "sessions";
    std::filesystem::create_directories(sessions);
    const std::string id = "20250602T101500.250Z-00112233445566778899aabbccddeeff";
    const json record = {{"mode", "meeting"}, {"source_code", "en"}, {"target_code", "zh"}, {"id", id},
                         {"started_at", "2025-06-02T10:15:00.250Z"}, {"ended_at", "2025-06-02T10:20:00Z"},
                         {"provider", "Doubao AST 2.0 · 个人 API"}, {"direction", "English ⇄ 中文"},
                         {"captions", {{{"mine", true}, {"original", "Weekly sync opens"}, {"translation", "你好"},
                                        {"elapsed_ms", 2000}}}},
                         {"bills", json::array()}};
    std::ofstream(sessions / (id + ".json")) << record.dump(2);
    ASSERT_NO_FATAL_FAILURE(start_program());
    for (const auto& name : page.steps) step(press(name));
    const auto is_opener = [&](const json& entry) {
        return entry.value("child", "") == page.child && entry.at("enabled") == "true" &&
               (entry.contains("expanded") || entry.value("opens", "") == "true");
    };
    const json first = dump();
    std::vector<json> openers;
    for (const auto& entry : first) {
        if (is_opener(entry)) openers.push_back(entry);
    }
    ASSERT_FALSE(openers.empty()) << page.name << " has no opener: " << first.dump();
    std::vector<std::string> walked;
    ASSERT_LT(page.first, openers.size()) << page.name << " has only " << openers.size() << " openers";
    for (std::size_t n = page.first; n < openers.size() && n < page.first + page.count; ++n) {
        // Found again where it stood at the start: a choice before may have renamed it.
        const json& at_start = openers[n];
        SCOPED_TRACE(page.name + ": " + brief(at_start));
        const bool expandable = at_start.contains("expanded");
        for (const bool choose : expandable ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            SCOPED_TRACE(choose ? "Down and Return" : "Escape");
            const json before = dump();
            // The opener in `entries`: by its name, else (renamed by a choice) the one in its
            // place in the page's order of openers.
            const auto find_opener = [&](const json& entries) -> std::optional<json> {
                std::vector<json> now;
                for (const auto& entry : entries) {
                    if (is_opener(entry)) now.push_back(entry);
                }
                for (const auto& entry : now) {
                    if (entry.at("role") == at_start.at("role") && entry.at("name") == at_start.at("name")) return entry;
                }
                if (now.size() == openers.size() && now[n].at("role") == at_start.at("role")) return now[n];
                // Else one of its role standing where it stood.
                for (const auto& entry : now) {
                    if (entry.at("role") == at_start.at("role") && entry.at("x") == at_start.at("x") &&
                        entry.at("y") == at_start.at("y")) {
                        return entry;
                    }
                }
                return std::nullopt;
            };
            auto trigger = find_opener(dump());
            if (!trigger) {
                // A choice before took it off the page (another route needs no such picker).
                std::printf("ORVANE_TEST_GONE %s\n", brief(at_start).c_str());
                break;
            }
            // In view, as a user scrolls to it, and found again there.
            step(scroll_to(trigger->at("name").get<std::string>()));
            trigger = find_opener(dump());
            ASSERT_TRUE(trigger.has_value());
            ASSERT_TRUE(focus_control(*trigger));
            // As it stands once it holds the focus (the focus scrolls it into view).
            const json focused_dump = dump();
            const auto place = find_opener(focused_dump);
            ASSERT_TRUE(place.has_value());
            const std::set<std::string> children = children_of(focused_dump);
            // Open: a child of the window beyond those before, or the picker reads expanded
            // (a list inside a dialog).
            const auto is_open = [&](const json& entries) {
                if (has_child_beyond(entries, children)) return true;
                const auto now = find_opener(entries);
                return now.has_value() && now->value("expanded", "") == "true";
            };
            step(press_keys("Space"));
            const json opened = dump_until(is_open);
            ASSERT_TRUE(is_open(opened)) << "Space on it opened nothing: " << opened.dump();
            if (!has_child_beyond(opened, children)) {
                // A popup of the toolkit inside a dialog (a combo box's own list), which the
                // toolkit closes and focuses: Return leaves it as it opened.
                std::printf("ORVANE_TEST_TOOLKIT_POPUP %s\n", brief(at_start).c_str());
                step(press_keys("Return"));
                ASSERT_FALSE(is_open(dump_until([&](const json& entries) { return !is_open(entries); }, 10)));
                break;
            }
            if (choose) step(press_keys("Down") + press_keys("Return"));
            json closed = opened;
            if (!children.contains("DeleteRecordDialog") && children_of(opened).contains("DeleteRecordDialog")) {
                // The delete question is left only by its buttons: Escape keeps it, Cancel ends it.
                step(press_keys("Escape"));
                ASSERT_TRUE(children_of(dump()).contains("DeleteRecordDialog")) << "Escape ended the delete question";
                step(press("Cancel"));
                closed = dump_until([&](const json& entries) { return !is_open(entries); });
            }
            // Escape until it is closed: what it opened, and a dialog that a choice opened.
            for (int escape = 0; escape < 3 && is_open(closed); ++escape) {
                if (escape > 0 || !choose) step(press_keys("Escape"));
                closed = dump_until([&](const json& entries) { return !is_open(entries); }, 10);
                if (!is_open(closed)) break;
            }
            ASSERT_FALSE(is_open(closed)) << "it never closed: " << closed.dump();
            // The focus on the opener, where it stands now (a choice can move it). A choice can
            // also put another control in its place (the meeting speaker's Hi-Fi Cable picker for
            // the incoming-audio field): then the opener of its role nearest to where it stood,
            // in its column.
            const auto in_place = [&](const json& entries) -> std::optional<json> {
                if (auto found = find_opener(entries)) return found;
                std::optional<json> nearest;
                double away_most = 0;
                for (const auto& entry : entries) {
                    if (!is_opener(entry) || entry.at("role") != place->at("role") || entry.at("x") != place->at("x")) {
                        continue;
                    }
                    const double away = std::abs(entry.at("y").get<double>() - place->at("y").get<double>());
                    if (!nearest || away < away_most) {
                        nearest = entry;
                        away_most = away;
                    }
                }
                return nearest;
            };
            // The control that took its place may still be in the making as the popup closes.
            const json settled =
                in_place(closed) ? closed : dump_until([&](const json& entries) { return in_place(entries).has_value(); });
            expect_focus_on(in_place(settled).value_or(*place), "closed");
        }
        walked.push_back(at_start.at("name").get<std::string>());
    }
    std::printf("ORVANE_TEST_WALKED %s: %s\n", page.name.c_str(), ::testing::PrintToString(walked).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ProgramFocusReturnWalk,
    ::testing::Values(WalkedPage{"MeetingFirst", {"Meeting translation"}, "AppShell", 0, 4},
                      WalkedPage{"MeetingSecond", {"Meeting translation"}, "AppShell", 4, 4},
                      WalkedPage{"MeetingThird", {"Meeting translation"}, "AppShell", 8},
                      WalkedPage{"Venue", {"Venue interpretation"}, "AppShell"},
                      WalkedPage{"History", {"Weekly sync opens"}, "AppShell"},
                      WalkedPage{"SettingsTranslation", {"Settings"}, "SettingsDialog"},
                      WalkedPage{"SettingsAudio", {"Settings", "Audio devices"}, "SettingsDialog"}),
    [](const ::testing::TestParamInfo<WalkedPage>& info) { return info.param.name; });

}  // namespace
}  // namespace orvane
