// The language menu's lists, the meeting-app set-up example and the set-up tour in the real
// window, through orvane-ui-shot: what they show, what the keys and clicks raise.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

// The accessible buttons whose names are among `names`, in tree order.
std::vector<Json> buttons_named(const ShotRun& shot, const std::vector<std::string>& names) {
    std::vector<Json> found;
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "button")) {
        for (const auto& name : names) {
            if (node["name"] == name) found.push_back(node);
        }
    }
    return found;
}

TEST_F(ShotTool, TheRouteCardOpensUnderItsPickerWithTheCurrentRow) {
    const auto shot = run_shot("language_menu/route_card.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["language_menu_open"], true);
    EXPECT_EQ(state["qwen_route_menu"], true);
    EXPECT_EQ(state["language_menu_highlight"], 2);
    // Five rows; the third is the current choice.
    const auto rows = buttons_named(shot, {"中文", "English", "日本語", "한국어", "Français", "日本語 · Selected"});
    std::vector<std::string> names;
    for (const auto& row : rows) {
        if (row["w"].get<double>() > 200) names.push_back(row["name"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"中文", "English", "日本語 · Selected", "한국어", "Français"}))
        << shot.file("a11y.json");
    EXPECT_EQ(shot.file("calls.log"), "");
}

TEST_F(ShotTool, ReturnChoosesTheHighlightedRouteRowAndCloses) {
    const auto shot = run_shot("language_menu/route_card_return.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "select_qwen_meeting_language(0, 2)\n");
    EXPECT_EQ(shot.json("state.json")["language_menu_open"], false);
}

TEST_F(ShotTool, AnotherPickerMovesTheOpenRouteCard) {
    const auto shot = run_shot("language_menu/route_card_moved.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["language_menu_open"], true);
    EXPECT_EQ(state["qwen_route_slot"], 2);
    // The third picker's row is its current one (index 1).
    EXPECT_EQ(state["language_menu_highlight"], 1);
}

TEST_F(ShotTool, TheMeetingListNamesTheSideAndGroupsMoreLanguages) {
    const auto shot = run_shot("language_menu/meeting_list.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Language I speak", "More languages",
                             "Picking the other side's language swaps the two. Available languages depend on the "
                             "selected service.",
                             "Choose another model if you need other languages."}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    // "More languages" sits between the second and the third row.
    double heading_y = -1;
    for (const auto& text : shot.json("texts.json")) {
        if (text["text"] == "More languages") heading_y = text["y"];
    }
    const auto second = buttons_named(shot, {"Deutsch · German"});
    const auto third = buttons_named(shot, {"English"});
    ASSERT_EQ(second.size(), 1u);
    ASSERT_FALSE(third.empty());
    EXPECT_GT(heading_y, second[0]["y"].get<double>());
    EXPECT_LT(heading_y, third.back()["y"].get<double>());
    // A language the side does not offer is shown but disabled.
    const auto other = buttons_named(shot, {"日本語 · Japanese"});
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0]["enabled"], "false");
}

TEST_F(ShotTool, TheModelHintShowsOnlyForTheFirstService) {
    const auto shot = run_shot("language_menu/meeting_list_other_service.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    EXPECT_TRUE(contains(texts, "Language I speak"));
    EXPECT_FALSE(contains(texts, "Choose another model if you need other languages."));
}

TEST_F(ShotTool, AClickOnAMeetingRowChoosesItForTheSide) {
    const auto shot = run_shot("language_menu/meeting_list_click.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "meeting_language_selected(0, 1)\n");
    EXPECT_EQ(shot.json("state.json")["language_menu_open"], false);
}

TEST_F(ShotTool, TheVenueListShowsThePlaybackLanguages) {
    const auto shot = run_shot("language_menu/venue_list.json");
    ASSERT_TRUE(shot.ended_as_expected);
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["venue_language_menu"], true);
    const auto texts = visible_texts(shot);
    EXPECT_TRUE(contains(texts, "扬声器播报的语言"));
    EXPECT_TRUE(contains(texts, "实际可用的语言以所选口译服务与音色为准。"));
    EXPECT_TRUE(contains(texts, "需要其他语言请选择其他模型"));
}

TEST_F(ShotTool, TheSetupExampleShowsTheWindowsExample) {
    const auto shot = run_shot("setup_example/open.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Meeting app audio setup example",
                             "Match the two checked items on the left: select OrvaneVirtualMic for the microphone and "
                             "OrvaneMeetingBus for the speaker.",
                             "2. Select OrvaneVirtualMic as the microphone", "3. Select OrvaneMeetingBus as the speaker",
                             "Keep physical devices selected in Orvane"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    // The picture is one image node; its drawn texts are not exposed.
    const auto images = nodes_with_role(shot.json("a11y.json"), "image");
    int pictures = 0;
    for (const auto& image : images) {
        if (image["name"] == "Windows meeting audio menu: OrvaneVirtualMic selected as microphone and OrvaneMeetingBus as "
                             "speaker") {
            ++pictures;
        }
    }
    EXPECT_EQ(pictures, 1) << shot.file("a11y.json");
    for (const auto& node : shot.json("a11y.json")) {
        EXPECT_NE(node["name"], "麦克风 (Realtek(R) Audio)");
        EXPECT_NE(node["name"], "离开电脑音频");
    }
    EXPECT_EQ(buttons_named(shot, {"Close setup example"}).size(), 1u);
}

TEST_F(ShotTool, TheSetupExampleClosesByEscapeAndByTheScrim) {
    for (const char* scenario : {"setup_example/escape.json", "setup_example/scrim.json"}) {
        const auto shot = run_shot(scenario);
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.json("state.json")["meeting_setup_example_open"], false) << scenario;
        EXPECT_FALSE(contains(visible_texts(shot), "会议软件音频配置示例")) << scenario;
    }
}

TEST_F(ShotTool, TheCoachWalksThroughItsStepsAndFinishesOnce) {
    const auto first = run_shot("coach/step0.json");
    ASSERT_TRUE(first.ended_as_expected);
    const auto texts = visible_texts(first);
    for (const char* text : {"1 / 3", "麦克风与耳机", "下一步", "跳过引导"}) EXPECT_TRUE(contains(texts, text)) << text;
    EXPECT_GT(first.json("state.json")["configuration_coach_height"].get<double>(), 0);

    const auto done = run_shot("coach/got_it.json");
    ASSERT_TRUE(done.ended_as_expected);
    const Json state = done.json("state.json");
    EXPECT_EQ(state["configuration_guide_visible"], false);
    EXPECT_EQ(state["configuration_guide_step"], 2);
    EXPECT_EQ(done.file("calls.log"), "finish_configuration_guide()\n");
}

}  // namespace
