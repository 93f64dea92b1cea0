// The toolbar's monitor line under an open pop-up, in the real window through orvane-ui-shot:
// the language menu, the service menu, the device picker and the voice list each lay a backdrop
// over the whole window, which took a click on the line for a click outside the pop-up. The
// pop-up closed and the monitor card stayed shut; it took a second click to open it.
#include <cmath>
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

// With the toolbar's microphone or speaker picker open, the ready panel's meeting speaker
// field, scrolled under the toolbar, still reported its whole box, and the picker's switch area
// for "Meeting speaker" stood there over the monitor line: one click on the line opened that
// picker instead of the monitor card. A field the toolbar covers takes no click.
struct BarPickerCase {
    const char* name;
    const char* size;
    const char* main;  // the window's values
};

TEST_F(ShotTool, OneClickOnTheMonitorLineWithTheBarsDevicePickerOpenOpensTheCard) {
    const char* orvane_service = R"({"signed_in": true, "windows_platform": true, "any_direction_ready": true,
        "managed_access": true, "microphone_index": 1, "price_value_text": "¥0.30", "balance_amount_text": "¥12.00",
        "meeting_minutes_left_text": "40", "microphone_ready": true})";
    const char* failed = R"({"signed_in": true, "windows_platform": true, "any_direction_ready": true,
        "microphone_ready": true, "balance_amount_text": "余额待查询", "account_name": "Ada", "status_text": "连接失败",
        "notice_text": "服务连接失败，请重试"})";
    const std::vector<BarPickerCase> cases = {
        {"Orvane service, 980 x 760", "980x760", orvane_service},
        {"Orvane service, 1280 x 760", "1280x760", orvane_service},
        {"after a failed start, 1280 x 880", "1280x880", failed},
    };
    // The toolbar's two device fields, by the boxes they report.
    const std::vector<std::string> roles = {"device_anchor_rect_3", "device_anchor_rect_4"};
    const std::vector<std::string> flags = {"language_menu_open", "service_menu_open", "device_picker_open",
                                            "voice_list_open"};
    for (const auto& c : cases) {
        for (const auto& role : roles) {
            SCOPED_TRACE(std::string(c.name) + ", " + role);
            const QStringList arguments = {QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("--size"),
                                           QString::fromLatin1(c.size)};
            // The toolbar's field: the button that stands where the field reports its box.
            const auto first = run_text(std::string(R"({"main": )") + c.main + R"(, "report": [")" + role + "\"]}",
                                        arguments);
            ASSERT_TRUE(first.ended_as_expected);
            const Json box = first.json("state.json")[role];
            std::string opener;
            for (const auto& node : nodes_with_role(first.json("a11y.json"), "button")) {
                if (std::abs(node["x"].get<double>() - box["x"].get<double>()) < 1 &&
                    std::abs(node["y"].get<double>() - box["y"].get<double>()) < 1) {
                    opener = node["name"];
                }
            }
            ASSERT_FALSE(opener.empty()) << box.dump() << first.file("a11y.json");

            Json scenario = {{"main", Json::parse(c.main)},
                             {"report", Json::array({"anchored_popup_open", "language_menu_open", "service_menu_open",
                                                     "device_picker_open", "voice_list_open", "device_picker_role",
                                                     "device_anchor_rect_6", "anchor_x", "anchor_y", "anchor_width",
                                                     "anchor_height"})}};
            scenario["actions"] = Json::array({Json{{"click", opener}}});
            const auto opened = run_text(scenario.dump(), arguments);
            ASSERT_TRUE(opened.ended_as_expected);
            const Json before = opened.json("state.json");
            ASSERT_EQ(before["device_picker_open"], true) << "the toolbar's field opens its picker";
            // The case is the one that went wrong: the meeting speaker field's box, scrolled under
            // the toolbar, holds the middle of the monitor line.
            const Json& field = before["device_anchor_rect_6"];
            const double line_x = before["anchor_x"].get<double>() + before["anchor_width"].get<double>() / 2;
            const double line_y = before["anchor_y"].get<double>() + before["anchor_height"].get<double>() / 2;
            ASSERT_TRUE(field["x"].get<double>() <= line_x && line_x < field["x"].get<double>() + field["width"].get<double>() &&
                        field["y"].get<double>() <= line_y && line_y < field["y"].get<double>() + field["height"].get<double>())
                << "the meeting speaker field's box over the monitor line: " << opened.file("state.json");

            scenario["actions"].push_back(Json{{"click", kMonitorLine}});
            const auto once = run_text(scenario.dump(), arguments);
            ASSERT_TRUE(once.ended_as_expected);
            const Json state = once.json("state.json");
            EXPECT_EQ(state["anchored_popup_open"], true) << "one click opens the monitor card";
            for (const auto& flag : flags) EXPECT_EQ(state[flag], false) << flag;
        }
    }
}

}  // namespace
