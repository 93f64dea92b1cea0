// Where the keyboard focus goes when a popup, a menu, a picker or a dialog of the real window
// closes, read on the real accessibility bus (program_bus_support.hpp): back on the control
// that opened it, found by where it stands (a choice renames a picker), or, when that control
// is gone, on the control that took its place; a popup that Tab leaves closes and the focus goes
// on from its trigger, and no two popups are open at once; after every key exactly one node
// reads focused. Signed in through the fake services.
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

    void start_program(const std::vector<std::string>& arguments = {}) {
        control_fifo();
        last_run.emplace(arguments, std::vector<std::string>{}, desktop->program_environment());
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
    static ::testing::AssertionResult xdotool(const std::vector<std::string>& arguments) { return run_xdotool(arguments); }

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

    // The window as it stands once the control that `find` picks holds the focus, and the
    // control's entry in it.
    struct InView {
        json window;
        json entry;
    };
    // Scrolls `name` into view, as a user does, finds the control there again and gives it the
    // focus (which may scroll it further). Nothing, with the failure recorded, when it cannot be
    // found again or takes no focus.
    std::optional<InView> focus_in_view(const std::string& name,
                                        const std::function<std::optional<json>(const json&)>& find) {
        step(scroll_to(name));
        const auto control = find(dump());
        if (!control) {
            ADD_FAILURE() << name << " is gone once scrolled to";
            return std::nullopt;
        }
        if (!focus_control(*control)) return std::nullopt;
        InView out{dump(), json()};
        const auto place = find(out.window);
        if (!place) {
            ADD_FAILURE() << name << " is gone once it holds the focus";
            return std::nullopt;
        }
        out.entry = *place;
        return out;
    }

    // Expects a node that reads focused where `entry` stands (its control, whatever it is called
    // now); `after` tells what was done in a failure's message.
    void expect_focus_on(const json& entry, const std::string& after) {
        const json focused = reader->ask({{"op", "wait_focused"}, {"box", box_of(entry)}, {"ms", 20000}});
        EXPECT_TRUE(focused.contains("node")) << after << ": no node reads focused where " << brief(entry)
                                              << " stands; focused: " << focused.value("focused", json()).dump();
    }

    // After a key has had its effect: exactly one shown node of the window reads focused (never
    // two beside each other, never none); that node. `after` tells what was done.
    json one_focused(const std::string& after) {
        const json one = reader->ask({{"op", "wait_one_focused"}, {"ms", 20000}});
        std::string seen;
        for (const auto& node : one.value("focused", json::array())) seen += "\n  " + brief(node);
        EXPECT_TRUE(one.contains("node")) << after << ": not exactly one node reads focused:" << seen;
        return one.value("node", json());
    }
    // Sends `keys` (one key) and checks that exactly one node reads focused then.
    void key(const std::string& keys) {
        step(press_keys(keys));
        (void)one_focused("after " + keys);
    }

    // Opens the settings as a user does: Space on the rail's Settings.
    void open_settings() {
        const auto rail = entry_named(dump(), "Settings", "button");
        ASSERT_TRUE(rail.has_value());
        ASSERT_TRUE(focus_control(*rail));
        step(press_keys("Space") + "wait settings_open true 10000\n");
    }

    // The next focus event on a node that reads focused, within 10 s; null when none came.
    json next_focus() {
        const json reached = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
        EXPECT_TRUE(reached.contains("event")) << "no focus event: " << reached.dump();
        return reached.value("event", json::object());
    }
    // The focus events that `keys` (a step that presses one key and waits for its effect) gave,
    // in order. Once exactly one node reads focused, the test asks for the focus on `sentinel`
    // (a control the key does not reach): the program sends its events in order, so those before
    // the sentinel's own are the key's.
    std::vector<json> focus_events_of(const std::string& keys, const json& sentinel) {
        (void)reader->ask({{"op", "focus_events"}});
        step(keys);
        (void)one_focused("after " + keys);
        const json grab =
            reader->ask({{"op", "grab_focus"}, {"name", sentinel.at("name")}, {"role", bus_role(sentinel.at("role"))}});
        EXPECT_TRUE(grab.value("taken", false)) << brief(sentinel) << ": " << grab.dump();
        const json reached = reader->ask({{"op", "wait_focus"}, {"name", sentinel.at("name")}, {"before", true},
                                          {"ms", 20000}});
        EXPECT_TRUE(reached.contains("event")) << "the focus never reached " << brief(sentinel) << ": "
                                               << reached.dump();
        return reached.value("before", json::array()).get<std::vector<json>>();
    }
    // Expects that `events` (focus events of one key) is one event, on a node standing where
    // `place` (a bus node or dump entry) stands.
    void expect_one_event_at(const std::vector<json>& events, const json& place, const std::string& after) {
        std::string seen;
        for (const auto& event : events) seen += "\n  " + brief(event);
        EXPECT_EQ(events.size(), 1u) << after << ": the focus events:" << seen;
        EXPECT_TRUE(!events.empty() && same_place(events.back(), place))
            << after << ": the last focus event is not on " << brief(place) << ":" << seen;
    }

    // The meeting page's route field as it is named now (its name carries the automatic route's
    // text, which the route check may change meanwhile); `before` when it is gone.
    json route_field(const json& before) {
        const auto now = entry_named(dump(), "Route: ");
        EXPECT_TRUE(now.has_value()) << "the route field is gone";
        return now.value_or(before);
    }
    // Gives the route field the focus as focus_control does, asking for it by the start of its name.
    bool focus_route_field(const json& before) {
        const json field = route_field(before);
        const json grab = reader->ask(
            {{"op", "grab_focus"}, {"name", "Route: "}, {"prefix", true}, {"role", bus_role(field.at("role"))}});
        EXPECT_TRUE(grab.value("taken", false)) << brief(field) << ": " << grab.dump();
        const json focused = reader->ask({{"op", "wait_focused"}, {"box", box_of(field)}, {"ms", 20000}});
        EXPECT_TRUE(focused.contains("node")) << "the focus never reached " << brief(field) << ": " << focused.dump();
        step("");
        (void)reader->ask({{"op", "focus_events"}});
        return focused.contains("node");
    }

    // Whether the bus node `node` stands where the dump entry or bus node `place` stands (the
    // centre of one inside the box of the other).
    static bool same_place(const json& node, const json& place) {
        const json box = node.value("box", json());
        if (!box.is_array()) return false;
        const json other = place.contains("x") ? box_of(place) : place.value("box", json());
        if (!other.is_array()) return false;
        const double x = box[0].get<double>() + box[2].get<double>() / 2;
        const double y = box[1].get<double>() + box[3].get<double>() / 2;
        return other[0].get<double>() <= x && x <= other[0].get<double>() + other[2].get<double>() &&
               other[1].get<double>() <= y && y <= other[1].get<double>() + other[3].get<double>();
    }

    // Whether the window draws a focus ring of the item whose path (shapes.json) holds `part`.
    bool ring_drawn(const std::string& part) {
        const json shapes = json::parse(read_file(step("") / "shapes.json"));
        return std::any_of(shapes.begin(), shapes.end(), [&](const json& shape) {
            return shape.at("shape") == "ring" && shape.at("item").get<std::string>().find(part) != std::string::npos;
        });
    }

    // Tab, as a user does, until the focus reaches the control of the dump entry (found by
    // where it stands); the notices so far are taken.
    void tab_to(const json& entry, int most = 40) {
        (void)reader->ask({{"op", "focus_events"}});
        const auto there = [&](const json& box) {
            const double x = box[0].get<double>() + box[2].get<double>() / 2;
            const double y = box[1].get<double>() + box[3].get<double>() / 2;
            const double left = entry.at("x").get<double>();
            const double top = entry.at("y").get<double>();
            return left <= x && x <= left + entry.at("w").get<double>() && top <= y &&
                   y <= top + entry.at("h").get<double>();
        };
        for (int tab = 0; tab < most; ++tab) {
            step(press_keys("Tab"));
            const json reached = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
            ASSERT_TRUE(reached.contains("event")) << "Tab moved the focus nowhere: " << reached.dump();
            const auto& box = reached.at("event").value("box", json());
            if (box.is_array() && box.size() == 4 && there(box)) {
                step("");
                (void)reader->ask({{"op", "focus_events"}});
                return;
            }
        }
        FAIL() << "Tab never reached " << brief(entry);
    }

    // Closes a child that takes no Escape by Space on its way out: the tour's "Skip guide", the
    // delete question's "Cancel"; the dump once `is_open` no longer holds for it (or the last one).
    json close_by_skip(const json& entries, const std::function<bool(const json&)>& is_open) {
        auto skip = entry_named(entries, "Skip guide", "button");
        if (!skip && children_of(entries).contains("DeleteRecordDialog")) skip = entry_named(entries, "Cancel", "button");
        EXPECT_TRUE(skip.has_value()) << "Escape never closed it: " << entries.dump();
        if (!skip || !focus_control(*skip)) return entries;
        step(press_keys("Space"));
        return dump_until([&](const json& now) { return !is_open(now); });
    }

    // An archived meeting, so the history page shows one with its Delete button.
    void archive_meeting() {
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
            (void)one_focused("Space on the trigger");
            if (choose) {
                key("Down");
                step(press_keys("Return") + "wait device_picker_open false 10000\n");
            } else {
                step(press_keys("Escape") + "wait device_picker_open false 10000\n");
            }
            (void)one_focused(choose ? "Return" : "Escape");
            expect_focus_on(*trigger, choose ? "Down and Return" : "Escape");
        }
    }
}

// The translated-voice monitor card tells where the keyboard is. Opened by Space on the monitor
// line, the card itself, named by its title, is told as the focus and reads focused; Tab then
// reaches its switch and its slider, each told, reading focused and drawn with its focus ring;
// Escape closes the card from each of the three and gives the focus back to the line.
TEST_F(ProgramFocusReturn, TheMonitorCardTellsWhereTheFocusIs) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    const auto line = entry_named(dump(), "Translated monitoring is on", "button");
    ASSERT_TRUE(line.has_value()) << dump().dump();
    struct Stop {
        std::string role;
        std::string name;
        std::string ring;  // part of the path of its focus ring among the drawn shapes
    };
    const std::vector<Stop> stops{{"dialog", "Translated voice monitor", ""},
                                  {"check box", "Translated voice monitor", "monitor_switch/focus_ring"},
                                  {"slider", "Monitor mix volume", "thumb/FocusRing"}};
    for (std::size_t last = 0; last < stops.size(); ++last) {
        SCOPED_TRACE("Escape from the " + stops[last].role);
        ASSERT_TRUE(focus_control(*line));
        step(press_keys("Space") + "wait anchored_popup_open true 10000\n");
        for (std::size_t n = 0; n <= last; ++n) {
            const Stop& stop = stops[n];
            if (n > 0) step(press_keys("Tab"));
            const json told = next_focus();
            EXPECT_EQ(told.value("role", ""), stop.role) << brief(told);
            EXPECT_EQ(told.value("name", ""), stop.name) << brief(told);
            const json focused = one_focused("on the " + stop.role);
            EXPECT_EQ(focused.value("role", ""), stop.role) << brief(focused);
            EXPECT_EQ(focused.value("name", ""), stop.name) << brief(focused);
            if (!stop.ring.empty()) {
                EXPECT_TRUE(ring_drawn(stop.ring)) << "no focus ring on the " << stop.role;
            }
        }
        step(press_keys("Escape") + "wait anchored_popup_open false 10000\n");
        expect_focus_on(*line, "Escape");
        (void)one_focused("Escape");
    }
}

// A popup that Tab leaves closes, as a click beside it does, and the focus goes on from its
// trigger: Tab past the popup's last stop reaches the control that Tab reaches from the trigger
// with nothing open, Shift+Tab from its first stop the trigger itself; Escape closes it and gives
// the focus back to the trigger. Every popup that Tab can leave, one table: the meeting page's
// monitor card (the card, its switch and its slider are its stops), device pickers (the list and
// its Refresh), service menu
// (opened from the service chip) and voice list (opened from the voice field), and the venue
// page's voice list; in two runs of the program, so each stays within a test's time.
struct TabbedPopup {
    std::string page;     // the rail button of its page
    std::string trigger;  // how its trigger's name starts
    std::string role;     // the trigger's role in the dump; empty: any
    std::string flag;     // the window's flag that holds it open
    int stops;
};
std::ostream& operator<<(std::ostream& out, const TabbedPopup& popup) {
    return out << popup.page << ": " << popup.trigger;
}
const std::string kMeeting = "Meeting translation";
const std::vector<std::vector<TabbedPopup>> kTabbedPopups = {
    {{kMeeting, "Translated monitoring is on", "button", "anchored_popup_open", 3},
     {kMeeting, "My microphone: ", "", "device_picker_open", 2},
     {kMeeting, "My speakers: ", "", "device_picker_open", 2}},
    {{kMeeting, "Doubao Interpreter", "button", "service_menu_open", 1},
     {kMeeting, "Voice · ", "button", "voice_list_open", 1},
     {"Venue interpretation", "Voice · ", "button", "voice_list_open", 1}}};

class ProgramFocusReturnTabOut : public ProgramFocusReturn, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ProgramFocusReturnTabOut, ClosesItAndGoesOnFromItsTrigger) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    for (const TabbedPopup& popup : kTabbedPopups.at(GetParam())) {
        SCOPED_TRACE(::testing::PrintToString(popup));
        step(press(popup.page));
        const auto trigger = entry_named(
            dump_until([&](const json& entries) { return entry_named(entries, popup.trigger, popup.role).has_value(); }),
            popup.trigger, popup.role);
        ASSERT_TRUE(trigger.has_value()) << dump().dump();
        // Where Tab goes from the trigger while nothing is open.
        ASSERT_TRUE(focus_control(*trigger));
        step(press_keys("Tab"));
        const json next = next_focus();
        ASSERT_TRUE(next.is_object());
        (void)one_focused("Tab from the trigger");

        ASSERT_TRUE(focus_control(*trigger));
        step(press_keys("Space") + "wait " + popup.flag + " true 10000\n");
        for (int stop = 1; stop < popup.stops; ++stop) {
            key("Tab");
            step("print " + popup.flag + "\n");
            EXPECT_EQ(printed(last_run->out(), popup.flag), "true") << "Tab to its stop " << stop + 1 << " closed it";
        }
        step(press_keys("Tab") + "wait " + popup.flag + " false 10000\n");
        const json after_tab = one_focused("Tab out of it");
        EXPECT_TRUE(same_place(after_tab, next)) << "Tab out of it reached " << brief(after_tab) << ", not "
                                                 << brief(next);

        for (const char* leave : {"Shift+Tab", "Escape"}) {
            ASSERT_TRUE(focus_control(*trigger));
            step(press_keys("Space") + "wait " + popup.flag + " true 10000\n");
            step(press_keys(leave) + "wait " + popup.flag + " false 10000\n");
            expect_focus_on(*trigger, leave);
            (void)one_focused(leave);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Popups, ProgramFocusReturnTabOut, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return info.param == 0 ? std::string("CardAndDevicePickers") : std::string("MenuAndVoiceLists");
                         });

// The toolbar's microphone clicked open, Down moves the list's highlight and Tab reaches the
// picker's Refresh, as real keys give them: its node reads focused and its ring shows. Space and
// Return there each ask for fresh device lists exactly once (the program's log line of each
// request the window makes) and leave the picker open on Refresh; Tab asks for none. Down or Up
// on Refresh moves the list's highlight and takes the focus back to the list, the ring with it;
// as the window takes keys in order, the arrow after each key also closes that key's count.
// Shift+Tab goes back to the list, and Tab from Refresh leaves the picker, taking the ring. The
// meeting page's microphone, then the venue page's capture device, whose lists come from the
// venue's own catalog.
TEST_F(ProgramFocusReturn, TabFromTheOpenMicrophoneListReachesRefresh) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    for (const auto& [page, catalog] : {std::pair{kMeeting, "ORVANE_CATALOG"},
                                        std::pair{std::string("Venue interpretation"), "ORVANE_VENUE_CATALOG"}}) {
        SCOPED_TRACE(page);
        step(press(page));
        const std::string requested = std::string(catalog) + " requested request=";
        // The device-list requests the window has made so far.
        const auto window_requests = [&] {
            const std::string err = last_run->err();
            std::size_t count = 0;
            for (std::size_t at = err.find(requested); at != std::string::npos; at = err.find(requested, at + 1)) {
                const std::size_t end = err.find('\n', at);
                if (end != std::string::npos && err.compare(end - 10, 10, " by=window") == 0) ++count;
            }
            return count;
        };
        const auto highlight_now = [&] {
            step("print device_picker_highlight\n");
            return printed(last_run->out(), "device_picker_highlight");
        };
        // Sends the arrow and waits until the highlight has left `from`; the highlight then.
        const auto arrow = [&](const char* key, const std::string& from) {
            EXPECT_TRUE(xdotool({"key", key}));
            std::string now = from;
            EXPECT_TRUE(test::wait_until([&] { return (now = highlight_now()) != from; }, std::chrono::seconds(20)))
                << key << " never moved the highlight from " << from;
            return now;
        };
        const std::size_t before = window_requests();
        step("press input_control\nwait device_picker_open true 10000\nwait audio_devices_refreshing false 60000\n");
        // The opening asked for the lists once.
        ASSERT_TRUE(test::wait_until([&] { return window_requests() > before; }, std::chrono::seconds(20)))
            << last_run->err();
        const std::size_t opened = window_requests();
        std::string highlight = highlight_now();
        highlight = arrow("Down", highlight);
        ASSERT_TRUE(xdotool({"key", "Tab"}));
        const json entries = dump_until([](const json& now) { return entry_named(now, "Refresh", "button").has_value(); });
        const auto refresh = entry_named(entries, "Refresh", "button");
        ASSERT_TRUE(refresh.has_value()) << entries.dump();
        expect_focus_on(*refresh, "Tab from the open list");
        (void)one_focused("Tab from the open list");
        EXPECT_TRUE(ring_drawn("refresh_button")) << "no focus ring on Refresh";
        std::size_t asked = 0;
        for (const auto& [key, away] : {std::pair{"space", "Down"}, std::pair{"Return", "Up"}}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(xdotool({"key", key}));
            ++asked;
            // The press asked the device catalog for fresh lists, before the window took its next key.
            ASSERT_TRUE(test::wait_until([&] { return window_requests() >= opened + asked; }, std::chrono::seconds(20)))
                << key << " asked for no device lists: " << last_run->err();
            step("print device_picker_open\n");
            EXPECT_EQ(printed(last_run->out(), "device_picker_open"), "true") << key << " closed the picker";
            EXPECT_EQ(highlight_now(), highlight) << key << " moved the highlight";
            expect_focus_on(*refresh, key);
            (void)one_focused(key);
            EXPECT_TRUE(ring_drawn("refresh_button")) << "the ring went after " << key;
            // The arrow, taken after every effect of the key, moves the list's highlight.
            highlight = arrow(away, highlight);
            EXPECT_EQ(window_requests(), opened + asked) << key << " asked for fresh lists more than once, or the "
                                                         << away << " after it did: " << last_run->err();
            const json on_list = one_focused(std::string(away) + " on Refresh");
            EXPECT_FALSE(same_place(on_list, *refresh)) << away << " left the focus on Refresh";
            EXPECT_FALSE(ring_drawn("refresh_button")) << "the ring stayed as " << away << " took the focus to the list";
            step("print device_picker_open\n");
            EXPECT_EQ(printed(last_run->out(), "device_picker_open"), "true") << away << " closed the picker";
            ASSERT_TRUE(xdotool({"key", "Tab"}));
            expect_focus_on(*refresh, std::string("Tab after ") + away);
            (void)one_focused(std::string("Tab after ") + away);
        }
        ASSERT_TRUE(xdotool({"key", "shift+Tab"}));
        step("wait device_picker_open true 10000\n");
        const json back = one_focused("Shift+Tab from Refresh");
        EXPECT_FALSE(same_place(back, *refresh)) << "Shift+Tab stayed on Refresh";
        EXPECT_FALSE(ring_drawn("refresh_button")) << "the ring stayed as Shift+Tab left Refresh";
        ASSERT_TRUE(xdotool({"key", "Tab"}));
        expect_focus_on(*refresh, "Tab again");
        ASSERT_TRUE(xdotool({"key", "Tab"}));
        step("wait device_picker_open false 10000\n");
        (void)one_focused("Tab from Refresh");
        EXPECT_FALSE(ring_drawn("refresh_button")) << "the ring stayed as Tab left the picker";
        // Tab, to Refresh and out of the picker, asked for nothing.
        EXPECT_EQ(window_requests(), opened + asked) << last_run->err();
    }
}

// A key corrected by keys in the masked key field, typed faster than a busy accessibility bus
// answers (a listener on the bus that takes 60 ms for each key, as a screen reader's key echo
// on a loaded machine): "abc", Backspace, "d" reads "abd". The characters skip the bus while
// Backspace goes through it, and the "d" typed behind it waits for it.
TEST_F(ProgramFocusReturn, AMaskedKeyCorrectedFastUnderASlowBusKeepsTheKeysOrder) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    step(press("Settings") + "wait settings_open true 10000\n" + scroll_to("Replace key") + press("Replace key") +
         "wait api_key_dialog_open true 10000\n" + type_into("API key", ""));
    const json slow = reader->ask({{"op", "slow_keys"}, {"ms", 60}});
    ASSERT_TRUE(slow.contains("heard")) << slow.dump();
    ASSERT_TRUE(xdotool({"key", "--delay", "5", "a", "b", "c", "BackSpace", "d"}));
    step("wait api_key_input abd 20000\nprint api_key_input\n");
    EXPECT_EQ(printed(last_run->out(), "api_key_input"), "abd");
    const json heard = reader->ask({{"op", "slow_keys"}, {"ms", 0}});
    // Backspace's press and release went through the slow bus; no character did.
    EXPECT_EQ(heard.value("heard", -1), 2) << heard.dump();
    step(press("Cancel") + "wait api_key_dialog_open false 10000\n");
}

// Signed in to the Orvane service, the meeting page's route field opens the route menu.
// - Pressed by an assistive client while the monitor card is open (the focus moved to the field,
//   the card stayed), the menu takes the card's place: the card closes, never two popups at once.
// - While the menu is open, the automatic row's text changes again and again (as the route
//   check's latencies come in): the highlighted row keeps the focus, the same node throughout.
// - Down to the last row; a Down there moves nothing and is told of nowhere (the next focus
//   event is the row Up reaches); Escape closes the menu and gives the focus back to the field.
TEST_F(ProgramFocusReturn, TheRouteMenuNeverStandsBesideAnotherPopup) {
    write_settings(
        "provider = \"doubao\"\naccess_mode = \"managed\"\naccess_mode_user_selected = true\n"
        "direction = \"zh-en\"\nmic_source = \"uid:FocusMic.capture\"\nlisten_source = \"off\"\n"
        "onboarding_complete = true\nconfiguration_coach_complete = true\n");
    ASSERT_NO_FATAL_FAILURE(start_program());
    step("wait managed_access true 30000\n");
    const json entries = dump();
    const auto route = entry_named(entries, "Route: ");
    const auto line = entry_named(entries, "Translated monitoring is", "button");
    // A control away from the field, whose focus request closes a key's events.
    const auto away = entry_named(entries, "History", "button");
    ASSERT_TRUE(route.has_value() && line.has_value() && away.has_value()) << entries.dump();

    ASSERT_TRUE(focus_control(*line));
    step(press_keys("Space") + "wait anchored_popup_open true 10000\n");
    const json field = route_field(*route);
    ASSERT_TRUE(focus_route_field(*route));
    step("print anchored_popup_open\n");
    ASSERT_EQ(printed(last_run->out(), "anchored_popup_open"), "true") << "the card closed as the focus left it";
    const json pressed = reader->ask(
        {{"op", "action"}, {"name", "Route: "}, {"prefix", true}, {"role", bus_role(field.at("role"))}});
    ASSERT_TRUE(pressed.value("done", false)) << pressed.dump();
    step("wait start_overlay_open true 10000\nwait anchored_popup_open false 10000\n");
    // The automatic row's text changes again and again, as while the route check goes on (the
    // check's flag set by hand, back to what it was at the end): the rows stay the same nodes,
    // and the one the highlight is on keeps the focus.
    const auto relabel = [&](const std::string& after) {
        const json before = one_focused(after);
        step("print node_check_failed\n");
        const std::string failed = printed(last_run->out(), "node_check_failed");
        const std::string other = failed == "true" ? "false" : "true";
        for (const std::string& value : {other, failed, other, failed}) step("set node_check_failed " + value + "\n");
        const json now = one_focused(after + ", then the automatic row's text changed four times");
        EXPECT_EQ(now.value("object", ""), before.value("object", ""))
            << after << ": the focus moved from " << brief(before) << " to " << brief(now);
    };
    relabel("the route menu opened");

    for (int down = 0;; ++down) {
        ASSERT_LT(down, 3) << "Down never reached the last row";
        step("print node_menu_highlight\n");
        if (printed(last_run->out(), "node_menu_highlight") == "2") break;
        key("Down");
        relabel("after Down");
    }
    // Real keys, as a user gives them.
    (void)reader->ask({{"op", "focus_events"}});
    ASSERT_TRUE(xdotool({"key", "Down", "Up"}));
    const json told = next_focus();
    (void)one_focused("Down on the last row, then Up");
    EXPECT_TRUE(told.value("name", "").starts_with("Shanghai")) << "the first focus event after Down on the last row: "
                                                                << brief(told);
    step(press_keys("Escape") + "wait start_overlay_open false 10000\n");
    expect_focus_on(*route, "Escape");
    (void)one_focused("Escape");
}

// Tab in the route menu leaves it as a native menu's Tab does: the menu closes and the focus is on
// the control Tab reaches from the field, told by one focus event; Shift+Tab closes it and gives
// the focus back to the field, one focus event too. (A case of its own: on a loaded machine the
// test above takes most of a test's time.)
TEST_F(ProgramFocusReturn, TabAndShiftTabLeaveTheRouteMenu) {
    write_settings(
        "provider = \"doubao\"\naccess_mode = \"managed\"\naccess_mode_user_selected = true\n"
        "direction = \"zh-en\"\nmic_source = \"uid:FocusMic.capture\"\nlisten_source = \"off\"\n"
        "onboarding_complete = true\nconfiguration_coach_complete = true\n");
    ASSERT_NO_FATAL_FAILURE(start_program());
    step("wait managed_access true 30000\n");
    const json entries = dump();
    const auto route = entry_named(entries, "Route: ");
    // A control away from the field, whose focus request closes a key's events.
    const auto away = entry_named(entries, "History", "button");
    ASSERT_TRUE(route.has_value() && away.has_value()) << entries.dump();

    // Where Tab goes from the field while nothing is open.
    ASSERT_TRUE(focus_route_field(*route));
    step(press_keys("Tab"));
    const json next = next_focus();
    ASSERT_TRUE(next.is_object());
    for (const char* leave : {"Tab", "Shift+Tab"}) {
        SCOPED_TRACE(leave);
        ASSERT_TRUE(focus_route_field(*route));
        step(press_keys("Space") + "wait start_overlay_open true 10000\n");
        (void)one_focused("the route menu opened");
        const auto events = focus_events_of(press_keys(leave) + "wait start_overlay_open false 10000\n", *away);
        step("print start_overlay_open\n");
        EXPECT_EQ(printed(last_run->out(), "start_overlay_open"), "false") << leave << " left the menu open";
        expect_one_event_at(events, std::string(leave) == "Tab" ? next : *route, leave);
    }
}

// The settings dialog keeps Tab inside as a native dialog does, and each key tells of one focus,
// on the control it reaches: Tab from the dialog itself (where it opens) reaches Close settings;
// Shift+Tab from Close settings the dialog's last stop, never the dialog again; Tab from there
// wraps to Close settings, and a further Shift+Tab moves on to the stop before it.
TEST_F(ProgramFocusReturn, EachKeyInTheSettingsTellsOfOneFocus) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(open_settings());
    const json opened =
        dump_until([](const json& entries) { return entry_named(entries, "Close settings", "button").has_value(); });
    const auto close = entry_named(opened, "Close settings", "button");
    // A tab of the dialog, whose focus request closes a key's events.
    const auto away = entry_named(opened, "Audio devices");
    ASSERT_TRUE(close.has_value() && away.has_value()) << opened.dump();
    const json at_open = one_focused("the settings opened");
    EXPECT_EQ(at_open.value("role", ""), "dialog") << brief(at_open);

    expect_one_event_at(focus_events_of(press_keys("Tab"), *away), *close, "Tab from the dialog");

    ASSERT_TRUE(focus_control(*close));
    const auto back = focus_events_of(press_keys("Shift+Tab"), *away);
    ASSERT_EQ(back.size(), 1u) << "Shift+Tab from Close settings: " << ::testing::PrintToString(back);
    const json last = back.front();
    EXPECT_NE(last.value("role", ""), "dialog") << "Shift+Tab from Close settings: " << brief(last);
    EXPECT_FALSE(same_place(last, *close)) << brief(last);
    // Back on that stop, as a focus request puts it there.
    const auto focus_last = [&] {
        const json grab = reader->ask({{"op", "grab_focus"}, {"name", last.at("name")}, {"role", last.at("role")}});
        EXPECT_TRUE(grab.value("taken", false)) << brief(last) << ": " << grab.dump();
        const json held = reader->ask({{"op", "wait_focused"}, {"box", last.at("box")}, {"ms", 20000}});
        return held.contains("node");
    };
    ASSERT_TRUE(focus_last());
    expect_one_event_at(focus_events_of(press_keys("Tab"), *away), *close, "Tab from the last stop");
    ASSERT_TRUE(focus_last());
    const auto further = focus_events_of(press_keys("Shift+Tab"), *away);
    ASSERT_EQ(further.size(), 1u) << "Shift+Tab from the last stop: " << ::testing::PrintToString(further);
    EXPECT_NE(further.front().value("role", ""), "dialog") << brief(further.front());
    EXPECT_FALSE(same_place(further.front(), last)) << "Shift+Tab stayed on " << brief(last);
}

// Opening the API key dialog tells of one focus, on its key field: Space on Replace key in the
// settings opens it with the focus in the field, and one focus event names the field there.
TEST_F(ProgramFocusReturn, OpeningTheKeyDialogTellsOfOneFocusOnItsKeyField) {
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(open_settings());
    const auto replace_key = [](const json& entries) { return entry_named(entries, "Replace key", "button"); };
    (void)dump_until([&](const json& entries) { return replace_key(entries).has_value(); });
    ASSERT_TRUE(focus_in_view("Replace key", replace_key).has_value());
    step(press_keys("Space") + "wait api_key_dialog_open true 10000\n");
    const json field = reader->ask({{"op", "wait_node"}, {"name", "API key"}, {"state", "focused"}, {"ms", 20000}});
    ASSERT_TRUE(field.contains("node")) << "the key field never read focused: " << field.dump();
    (void)one_focused("the key dialog opened");
    // The dialog's Cancel, whose focus request closes the opening's events.
    const json grab = reader->ask({{"op", "grab_focus"}, {"name", "Cancel"}, {"role", "push button"}});
    ASSERT_TRUE(grab.value("taken", false)) << grab.dump();
    const json reached =
        reader->ask({{"op", "wait_focus"}, {"name", "Cancel"}, {"before", true}, {"ms", 20000}});
    ASSERT_TRUE(reached.contains("event")) << "the focus never reached Cancel: " << reached.dump();
    std::string seen;
    for (const auto& event : reached.at("before")) {
        seen += "\n  " + brief(event) + " " + event.value("object", "") +
                (event.value("in_tree", false) ? " in the tree" : " outside the tree");
    }
    ASSERT_EQ(reached.at("before").size(), 1u) << "the focus events of the opening:" << seen;
    const json told = reached.at("before").front();
    EXPECT_EQ(told.value("name", ""), "API key") << seen;
    EXPECT_TRUE(told.value("in_tree", false)) << seen;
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

// A choice in one popup leaves no opener behind for the next child: the My speakers card's picker,
// Space, Down and Return (a choice); Tab on to "Configure API key", Space (the settings with the
// key dialog over them), Escape, Escape: the focus is back on "Configure API key", the control
// that held it when the settings opened, not on the picker chosen in before.
TEST_F(ProgramFocusReturn, AChoiceInAPickerLeavesNoOpenerForTheNextDialog) {
    write_settings(
        "provider = \"qwen\"\naccess_mode = \"personal_key\"\naccess_mode_user_selected = true\n"
        "direction = \"zh-en\"\nmic_source = \"uid:FocusMic.capture\"\nlisten_source = \"off\"\n"
        "onboarding_complete = true\nconfiguration_coach_complete = true\n");
    ASSERT_NO_FATAL_FAILURE(start_program());
    const json entries = dump();
    // The speakers card's picker, named by the device in force.
    const auto label = std::find_if(entries.begin(), entries.end(), [](const json& entry) {
        return entry.at("role") == "text" && entry.at("name") == "My speakers";
    });
    ASSERT_NE(label, entries.end()) << entries.dump();
    const auto card_picker = std::find_if(label, entries.end(), [](const json& entry) {
        return entry.at("role") == "button" && entry.contains("expanded") && entry.at("enabled") == "true";
    });
    ASSERT_NE(card_picker, entries.end()) << entries.dump();
    const std::optional<json> picker = *card_picker;
    const auto opener = entry_named(entries, "Configure API key", "button");
    ASSERT_TRUE(picker.has_value() && opener.has_value()) << entries.dump();
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "after a choice in the picker" : "after the picker closed by Escape");
        ASSERT_TRUE(focus_control(*picker));
        step(press_keys("Space") + "wait device_picker_open true 10000\n" +
             (choose ? press_keys("Down") + press_keys("Return") : press_keys("Escape")) +
             "wait device_picker_open false 10000\n");
        expect_focus_on(*picker, "the picker closed");
        ASSERT_NO_FATAL_FAILURE(tab_to(*opener));
        step(press_keys("Space") + "wait settings_open true 10000\nwait api_key_dialog_open true 10000\n" +
             press_keys("Escape") + "wait api_key_dialog_open false 10000\n" + press_keys("Escape") +
             "wait settings_open false 10000\n");
        expect_focus_on(*opener, "the settings closed");
    }
}

// A child the window opens by itself, with no key or click of the user's (the Hi-Fi Cable
// guide asked for on the command line, the configuration tour shown once the window is idle),
// has no opener: closed by keys, it leaves the focus on the first Tab stop of the page beneath
// (the service chip), from which the next Tab goes on. A screen reader hears that control: one
// focus event names it, and a modal guide's comes only once the page it covered is back in the
// tree (its nodes told as added), so the event is on a node the reader knows and the guide's
// own nodes are no longer the page.
struct SelfOpenedChild {
    std::string name;
    std::string child;                   // the window's child, as the dump names it
    std::vector<std::string> arguments;  // the program's command line
    bool tour = false;                   // the tour not finished yet
    std::string close;                   // the control pressed by Space to close it; empty: Escape
    bool modal = false;                  // it covers the page

    friend void PrintTo(const SelfOpenedChild& c, std::ostream* out) { *out << c.name; }
};

class ProgramSelfOpenedChild : public ProgramFocusReturn, public ::testing::WithParamInterface<SelfOpenedChild> {};

TEST_P(ProgramSelfOpenedChild, ClosedByKeysItLeavesTheFocusOnThePage) {
    const SelfOpenedChild& c = GetParam();
    const std::string first_stop = "Doubao Interpreter";
    write_settings(std::string("provider = \"doubao\"\naccess_mode = \"personal_key\"\n"
                               "access_mode_user_selected = true\ndirection = \"zh-en\"\n"
                               "mic_source = \"uid:FocusMic.capture\"\nlisten_source = \"off\"\n"
                               "onboarding_complete = true\nconfiguration_coach_complete = ") +
                   (c.tour ? "false" : "true") + "\n");
    ASSERT_NO_FATAL_FAILURE(start_program(c.arguments));
    const auto shows_child = [&](const json& entries) { return children_of(entries).contains(c.child); };
    const json opened = dump_until(shows_child);
    ASSERT_TRUE(shows_child(opened)) << c.child << " never opened: " << opened.dump();
    if (c.close.empty()) {
        // Its own first control holds the focus: Escape is heard there.
        ASSERT_TRUE(reader->ask({{"op", "wait_focused"}, {"ms", 20000}}).contains("node"));
        (void)reader->ask({{"op", "focus_events"}});
        (void)reader->ask({{"op", "children_events"}});
        step(press_keys("Escape"));
    } else {
        const auto button = entry_named(opened, c.close, "button");
        ASSERT_TRUE(button.has_value()) << opened.dump();
        ASSERT_TRUE(focus_control(*button));
        (void)reader->ask({{"op", "children_events"}});
        step(press_keys("Space"));
    }
    const json closed = dump_until([&](const json& entries) { return !shows_child(entries); });
    ASSERT_FALSE(shows_child(closed)) << c.child << " never closed: " << closed.dump();
    // The control itself holds the focus, and it alone.
    const auto stop = entry_named(closed, first_stop, "button");
    ASSERT_TRUE(stop.has_value()) << closed.dump();
    expect_focus_on(*stop, c.name + " closed");
    const json focused = one_focused(c.name + " closed");
    EXPECT_EQ(focused.value("name", ""), first_stop) << brief(focused);
    // A screen reader hears it: a focus event that names it, on a node of the tree.
    const json told = reader->ask({{"op", "wait_focus"}, {"name", first_stop}, {"before", true}, {"ms", 20000}});
    ASSERT_TRUE(told.contains("event")) << "no focus event named " << first_stop << ": " << told.dump();
    EXPECT_TRUE(told.at("event").value("in_tree", false)) << brief(told.at("event"));
    // The close moved the focus once: no event on another node before it.
    for (const auto& before : told.at("before")) ADD_FAILURE() << "a focus event before it: " << brief(before);
    if (c.modal) {
        // The page's nodes, told as added once the guide has gone, all before the focus event.
        const json changes = reader->ask({{"op", "children_events"}});
        int last_added = 0;
        for (const auto& event : changes.at("events")) {
            if (event.value("event", "").ends_with(":add")) last_added = std::max(last_added, event.at("seq").get<int>());
        }
        EXPECT_GT(last_added, 0) << "the page was never told as back: " << changes.dump();
        EXPECT_LT(last_added, told.at("event").at("seq").get<int>())
            << "the focus was told before the page it lands on was back in the tree";
    }
    // The next Tab goes on from there.
    (void)reader->ask({{"op", "focus_events"}});
    step(press_keys("Tab"));
    const json next = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
    EXPECT_TRUE(next.contains("event")) << "Tab after the close moved the focus nowhere: " << next.dump();
    EXPECT_NE(next.value("event", json::object()).value("name", ""), first_stop) << "Tab stayed on " << first_stop;
}

INSTANTIATE_TEST_SUITE_P(
    Children, ProgramSelfOpenedChild,
    ::testing::Values(SelfOpenedChild{"HifiGuide", "HifiCableSetupGuide", {"--hifi-setup"}, false, "", true},
                      SelfOpenedChild{"Tour", "ConfigurationCoach", {}, true, "Skip guide", false}),
    [](const ::testing::TestParamInfo<SelfOpenedChild>& info) { return info.param.name; });

// The Hi-Fi Cable guide's step change is told once, on the forward button: Space on Next keeps
// the focus on it, now Done of the install step, and one focus event names it there with the
// step as its description; Space on Back moves the focus to it, Next again. Exactly one node
// reads focused after each key.
TEST_F(ProgramFocusReturn, EachStepOfTheHifiCableGuideIsToldOnceOnItsForwardButton) {
    // Without the listen cable the guide opens on its first step.
    ASSERT_TRUE(daemon->remove_cable("OrvaneMeetingBus"));
    ASSERT_NO_FATAL_FAILURE(start_program({"--hifi-setup"}));
    const json opened = dump_until([](const json& entries) { return entry_named(entries, "Next", "button").has_value(); });
    const auto next = entry_named(opened, "Next", "button");
    // A control no step change gives the focus to, whose focus request closes a key's events.
    const auto close = entry_named(opened, "Close Hi-Fi Cable guide", "button");
    ASSERT_TRUE(next.has_value() && close.has_value()) << opened.dump();
    expect_focus_on(*next, "the guide opened");
    struct Case {
        const char* press;  // the button Space presses, reached by Tab
        const char* variant;
        const char* told;  // the forward button's name then
        const char* description;
    };
    const Case cases[] = {
        {"Next", "1", "Done", "Install, then restart Windows"},
        {"Back", "0", "Next", "Download from VB-Audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Space on ") + c.press);
        // Known by name: a client that met Back while it was 0 wide knows no box of it.
        (void)reader->ask({{"op", "focus_events"}});
        for (int tab = 0;; ++tab) {
            ASSERT_LT(tab, 8) << "Tab never reached " << c.press;
            step(press_keys("Tab"));
            const json reached = reader->ask({{"op", "wait_focus"}, {"name", ""}, {"state", "focused"}, {"ms", 10000}});
            ASSERT_TRUE(reached.contains("event")) << "Tab moved the focus nowhere: " << reached.dump();
            if (reached.at("event").value("name", "") == c.press) break;
        }
        const auto events = focus_events_of(
            press_keys("Space") + "wait hifi_guide_variant " + c.variant + " 10000\n", *close);
        expect_one_event_at(events, *next, std::string("Space on ") + c.press);
        if (events.empty()) continue;
        EXPECT_EQ(events.back().value("name", ""), c.told) << brief(events.back());
        EXPECT_EQ(events.back().value("description", ""), c.description) << brief(events.back());
        EXPECT_TRUE(events.back().value("in_tree", false)) << brief(events.back());
    }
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
// After each choice the page's first dialog opener is opened and closed by keys: the focus goes
// back to it, not to the control chosen in before.
TEST_P(ProgramFocusReturnWalk, EveryOpenerOfThePageGetsTheFocusBack) {
    const WalkedPage& page = GetParam();
    archive_meeting();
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
    // The page's first dialog opener, opened after every choice in a popup.
    std::optional<json> chain;
    for (const auto& entry : openers) {
        if (entry.value("opens", "") == "true") {
            chain = entry;
            break;
        }
    }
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
            const auto trigger = find_opener(dump());
            if (!trigger) {
                // A choice before took it off the page (another route needs no such picker).
                std::printf("ORVANE_TEST_GONE %s\n", brief(at_start).c_str());
                break;
            }
            const auto in_view = focus_in_view(trigger->at("name").get<std::string>(), find_opener);
            ASSERT_TRUE(in_view.has_value());
            const json& place = in_view->entry;
            const std::set<std::string> children = children_of(in_view->window);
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
            (void)one_focused("Space opened it");
            if (!has_child_beyond(opened, children)) {
                // A popup of the toolkit inside a dialog (a combo box's own list), which the
                // toolkit closes and focuses: Return leaves it as it opened.
                std::printf("ORVANE_TEST_TOOLKIT_POPUP %s\n", brief(at_start).c_str());
                step(press_keys("Return"));
                ASSERT_FALSE(is_open(dump_until([&](const json& entries) { return !is_open(entries); }, 10)));
                break;
            }
            if (choose) {
                key("Down");
                key("Return");
            }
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
                (void)one_focused(escape > 0 || !choose ? "Escape" : "Return");
                if (!is_open(closed)) break;
            }
            if (is_open(closed)) closed = close_by_skip(closed, is_open);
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
                    if (!is_opener(entry) || entry.at("role") != place.at("role") || entry.at("x") != place.at("x")) {
                        continue;
                    }
                    const double away = std::abs(entry.at("y").get<double>() - place.at("y").get<double>());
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
            expect_focus_on(in_place(settled).value_or(place), "closed");
            if (choose && chain) {
                // A chain: after the choice, a dialog of the page opened and closed by keys
                // gives the focus back to its own opener, not to the one chosen in before.
                SCOPED_TRACE("then " + brief(*chain));
                const auto dialog_opener = [&](const json& entries) -> std::optional<json> {
                    for (const auto& entry : entries) {
                        if (is_opener(entry) && entry.at("name") == chain->at("name")) return entry;
                    }
                    return std::nullopt;
                };
                const auto next = focus_in_view(chain->at("name").get<std::string>(), dialog_opener);
                ASSERT_TRUE(next.has_value()) << "the dialog's opener after the choice";
                const std::set<std::string> shown = children_of(next->window);
                step(press_keys("Space"));
                json dialog = dump_until([&](const json& entries) { return has_child_beyond(entries, shown); });
                ASSERT_TRUE(has_child_beyond(dialog, shown)) << "Space on it opened nothing: " << dialog.dump();
                for (int escape = 0; escape < 3 && has_child_beyond(dialog, shown); ++escape) {
                    step(press_keys("Escape"));
                    dialog = dump_until([&](const json& entries) { return !has_child_beyond(entries, shown); }, 10);
                }
                ASSERT_FALSE(has_child_beyond(dialog, shown)) << "it never closed: " << dialog.dump();
                expect_focus_on(dialog_opener(dialog).value_or(next->entry), "the dialog after the choice closed");
            }
        }
        walked.push_back(at_start.at("name").get<std::string>());
    }
    std::printf("ORVANE_TEST_WALKED %s: %s\n", page.name.c_str(), ::testing::PrintToString(walked).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ProgramFocusReturnWalk,
    ::testing::Values(WalkedPage{"Meeting1", {"Meeting translation"}, "AppShell", 0, 2},
                      WalkedPage{"Meeting2", {"Meeting translation"}, "AppShell", 2, 2},
                      WalkedPage{"Meeting3", {"Meeting translation"}, "AppShell", 4, 2},
                      WalkedPage{"Meeting4", {"Meeting translation"}, "AppShell", 6, 2},
                      WalkedPage{"Meeting5", {"Meeting translation"}, "AppShell", 8, 2},
                      WalkedPage{"Meeting6", {"Meeting translation"}, "AppShell", 10, 2},
                      WalkedPage{"Meeting7", {"Meeting translation"}, "AppShell", 12},
                      WalkedPage{"VenueFirst", {"Venue interpretation"}, "AppShell", 0, 3},
                      WalkedPage{"VenueSecond", {"Venue interpretation"}, "AppShell", 3},
                      WalkedPage{"History", {"Weekly sync opens"}, "AppShell"},
                      WalkedPage{"SettingsTranslation", {"Settings"}, "SettingsDialog"},
                      WalkedPage{"SettingsAudio", {"Settings", "Audio devices"}, "SettingsDialog"}),
    [](const ::testing::TestParamInfo<WalkedPage>& info) { return info.param.name; });

// Every enabled control of the page pressed by Space, as a user does, whatever the dump says of
// it: a control whose press opens a child of the window (a popup, a menu, a dialog, the tour)
// carries the mark the walk above finds openers by, and the child, closed by keys, gives the
// focus back to it. A control that opens nothing may change the page; the page is shown again
// before the next one.
class ProgramOpenerMarks : public ProgramFocusReturnWalk {};

TEST_P(ProgramOpenerMarks, EveryControlThatOpensAChildIsMarkedAndGetsTheFocusBack) {
    const WalkedPage& page = GetParam();
    archive_meeting();
    ASSERT_NO_FATAL_FAILURE(start_program());
    for (const auto& name : page.steps) step(press(name));
    // Controls whose press leaves the page for good or starts what no key closes: a session
    // (started, it is no child of the window), the rail's pages, signing out, the interface
    // language (it renames every control).
    const auto left_alone = [](const json& entry) {
        const std::string name = entry.at("name").get<std::string>();
        for (const char* start : {"Start", "Sign out", "Meeting translation", "Venue interpretation", "History",
                                  "Settings", "中"}) {
            if (name.starts_with(start)) return true;
        }
        return false;
    };
    const auto is_control = [&](const json& entry) {
        const auto& actions = entry.at("actions");
        return entry.value("child", "") == page.child && entry.at("enabled") == "true" &&
               std::find(actions.begin(), actions.end(), "press") != actions.end() &&
               entry.value("showing", "true") != "false" && !entry.at("name").get<std::string>().empty();
    };
    const json first = dump();
    std::vector<json> controls;
    for (const auto& entry : first) {
        if (is_control(entry) && !left_alone(entry)) controls.push_back(entry);
    }
    ASSERT_FALSE(controls.empty()) << first.dump();
    std::vector<std::string> opening;
    std::size_t seen = 0;
    for (const json& at_start : controls) {
        if (seen < page.first || seen >= page.first + page.count) {
            ++seen;
            continue;
        }
        ++seen;
        SCOPED_TRACE(page.name + ": " + brief(at_start));
        // The page as it was at the start: a press before may have moved it.
        json before = dump();
        const auto find = [&](const json& entries) -> std::optional<json> {
            for (const auto& entry : entries) {
                if (is_control(entry) && entry.at("role") == at_start.at("role") && entry.at("name") == at_start.at("name")) {
                    return entry;
                }
            }
            return std::nullopt;
        };
        auto control = find(before);
        if (!control) {
            for (const auto& name : page.steps) step(press(name));
            control = find(dump());
        }
        if (!control) {
            std::printf("ORVANE_TEST_GONE %s\n", brief(at_start).c_str());
            continue;
        }
        const auto in_view = focus_in_view(control->at("name").get<std::string>(), find);
        ASSERT_TRUE(in_view.has_value());
        const json& place = in_view->entry;
        // A child beyond those shown now; the shell a modal child covered does not count (it
        // shows again as the settings close), nor a toast (it tells, and takes no focus).
        std::set<std::string> children = children_of(in_view->window);
        children.insert({"AppShell", "ToastOverlay"});
        const auto is_open = [&](const json& entries) {
            if (has_child_beyond(entries, children)) return true;
            const auto now = find(entries);
            return now.has_value() && now->value("expanded", "") == "true";
        };
        step(press_keys("Space"));
        const json pressed = dump_until(is_open, 3);
        if (!is_open(pressed)) continue;
        opening.push_back(at_start.at("name").get<std::string>());
        EXPECT_TRUE(place.contains("expanded") || place.value("opens", "") == "true")
            << "its press opened a child, but the dump marks it as no opener";
        // Closed by Escape, or by the way out of a child that takes no Escape.
        json closed = pressed;
        for (int escape = 0; escape < 3 && is_open(closed); ++escape) {
            step(press_keys("Escape"));
            closed = dump_until([&](const json& entries) { return !is_open(entries); }, 5);
        }
        if (is_open(closed)) closed = close_by_skip(closed, is_open);
        ASSERT_FALSE(is_open(closed)) << "it never closed: " << closed.dump();
        const auto now = find(closed);
        expect_focus_on(now.value_or(place), "closed");
    }
    std::printf("ORVANE_TEST_OPENING %s: %s\n", page.name.c_str(), ::testing::PrintToString(opening).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ProgramOpenerMarks,
    ::testing::Values(WalkedPage{"MeetingFirst", {"Meeting translation"}, "AppShell", 0, 8},
                      WalkedPage{"MeetingSecond", {"Meeting translation"}, "AppShell", 8, 8},
                      WalkedPage{"MeetingThird", {"Meeting translation"}, "AppShell", 16},
                      WalkedPage{"VenueFirst", {"Venue interpretation"}, "AppShell", 0, 8},
                      WalkedPage{"VenueSecond", {"Venue interpretation"}, "AppShell", 8},
                      WalkedPage{"History", {"Weekly sync opens"}, "AppShell"},
                      WalkedPage{"SettingsTranslation", {"Settings"}, "SettingsDialog"},
                      WalkedPage{"SettingsAudio", {"Settings", "Audio devices"}, "SettingsDialog"}),
    [](const ::testing::TestParamInfo<WalkedPage>& info) { return info.param.name; });

}  // namespace
}  // namespace orvane
