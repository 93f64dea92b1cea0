// The toolbar's monitor line under an open pop-up, in the real window through orvane-ui-shot:
// the language menu, the service menu, the device picker and the voice list each lay a backdrop
// over the whole window, which took a click on the line for a click outside the pop-up. The
// pop-up closed and the monitor card stayed shut; it took a second click to open it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

constexpr const char* kMonitorLine = "Translated monitoring is on, mix volume 15%";

struct PopupCase {
    const char* name;
    const char* opener;  // the accessible name of the control that opens the pop-up
    const char* flag;    // the window's flag of the pop-up
};

TEST_F(ShotTool, OneClickOnTheMonitorLineClosesAnOpenPopupAndOpensTheCard) {
    const std::vector<PopupCase> cases = {
        {"language menu", "I speak Chinese", "language_menu_open"},
        {"service menu", "Doubao Interpreter", "service_menu_open"},
        {"device picker", "My microphone: Close", "device_picker_open"},
        {"voice list", "Voice · Clone input voice in real time", "voice_list_open"},
    };
    const std::vector<std::string> flags = {"language_menu_open", "service_menu_open", "device_picker_open",
                                            "voice_list_open"};
    const auto run_clicks = [&](const PopupCase& c, int monitor_clicks) {
        Json scenario = {{"main", {{"signed_in", true}, {"windows_platform", true}, {"any_direction_ready", true}}},
                         {"report", Json::array({"anchored_popup_open", "language_menu_open", "service_menu_open",
                                                 "device_picker_open", "voice_list_open"})}};
        Json actions = Json::array({Json{{"click", c.opener}}});
        for (int i = 0; i < monitor_clicks; ++i) actions.push_back(Json{{"click", kMonitorLine}});
        scenario["actions"] = actions;
        return run_text(scenario.dump(), kEnglish);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto opened = run_clicks(c, 0);
        ASSERT_TRUE(opened.ended_as_expected);
        ASSERT_EQ(opened.json("state.json")[c.flag], true) << "the opener opens the pop-up";

        const auto once = run_clicks(c, 1);
        ASSERT_TRUE(once.ended_as_expected);
        const Json state = once.json("state.json");
        EXPECT_EQ(state["anchored_popup_open"], true) << "one click opens the monitor card";
        for (const auto& flag : flags) EXPECT_EQ(state[flag], false) << flag;
        bool card_shown = false;
        for (const auto& child : once.json("loaders.json")) {
            if (child["name"] == "SpeakMonitorCard") card_shown = child["active"].get<bool>();
        }
        EXPECT_TRUE(card_shown) << once.file("loaders.json");

        // A second click closes the card and leaves the others closed.
        const auto twice = run_clicks(c, 2);
        ASSERT_TRUE(twice.ended_as_expected);
        const Json after = twice.json("state.json");
        EXPECT_EQ(after["anchored_popup_open"], false);
        for (const auto& flag : flags) EXPECT_EQ(after[flag], false) << flag;
    }
}

}  // namespace
