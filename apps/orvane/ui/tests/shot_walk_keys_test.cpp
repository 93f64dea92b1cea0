// The walk's scenario keys in orvane-ui-shot: "dynamic" and "states" are only checked, "each"
// sets its property to the first value or to the one --set names.
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

// The list under "dynamic" mixes a text and a number because both kinds are accepted. The report
// names a single property, so state.json holds that one key and can be compared as a whole.
constexpr char kEachScenario[] = R"({"main": {"onboarding_visible": true},
    "dynamic": ["空闲", 3], "states": ["onboarding step"],
    "each": {"onboarding_step": [0, 1, 2, 3]},
    "report": ["onboarding_step"]})";

TEST_F(ShotTool, EachTakesTheFirstValueWithoutSet) {
    const auto shot = run_text(kEachScenario);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"({"onboarding_step": 0})"));
}

TEST_F(ShotTool, SetChoosesTheEachValueOfTheRun) {
    // Neither 1 nor 3 is the first list entry, so a run that ignored --set would report 0 and fail
    // here.
    for (const int step : {1, 3}) {
        SCOPED_TRACE(step);
        const auto shot = run_text(kEachScenario, {QStringLiteral("--set"), QStringLiteral("onboarding_step=%1").arg(step)});
        ASSERT_TRUE(shot.ended_as_expected);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(shot.json("state.json"), (Json{{"onboarding_step", step}}));
    }
}

TEST_F(ShotTool, EachSetsAComponentPropertyOfThatName) {
    // "each" and --set use the bare property name, while the report and state.json put the
    // component in front: "text" becomes "Button.text". The value after the equals sign is given
    // without JSON quotes and still has to match the list's text.
    const auto shot = run_text(R"({"component": "Button", "each": {"text": ["一", "二"]}, "report": ["Button.text"]})",
                               {QStringLiteral("--set"), QStringLiteral("text=二")});
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"({"Button.text": "二"})"));
}

TEST_F(ShotTool, LoadersListTheWindowsChildrenAndWhichExist) {
    const auto shot = run_text(R"({"main": {"settings_open": true}})");
    ASSERT_TRUE(shot.ended_as_expected);
    const Json loaders = shot.json("loaders.json");
    // This stops the test before front() and back(), which must not be called on an empty array. A
    // loader added to or removed from the window changes this count and the one below.
    ASSERT_EQ(loaders.size(), 24u);
    EXPECT_EQ(loaders.front()["name"], "AppShell");
    EXPECT_EQ(loaders.back()["name"], "UnsavedCloseDialog");
    std::map<std::string, bool> active;
    for (const auto& loader : loaders) active[loader["name"]] = loader["active"];
    // The map keeps one entry for each name, so 24 entries from 24 loaders prove that no name
    // repeats. The check has to come before the lookups below, because operator[] inserts a
    // missing name as false and would change the size.
    EXPECT_EQ(active.size(), 24u);
    EXPECT_TRUE(active["SettingsDialog"]);
    EXPECT_FALSE(active["PostpaidVoiceConfirmDialog"]);
    EXPECT_FALSE(active["DeleteRecordDialog"]);
}

TEST_F(ShotTool, WindowJsonGivesTheWindowTitleInTheRunsLanguage) {
    struct Case {
        const char* scenario;
        const char* lang;
        const char* title;
    };
    // The title follows the scenario's state as well as the language: active_mode 2 gives "Venue
    // interpretation" under "en" and 会场口译 under "2".
    const Case cases[] = {
        {R"({})", "zh", "Orvane · 会议翻译"},
        {R"({"main": {"sign_in_required": true}})", "en", "Orvane · Sign in"},
        {R"({"main": {"active_mode": 2}})", "en", "Orvane · Venue interpretation"},
        {R"({"main": {"active_mode": 2}})", "2", "Orvane · 会场口译"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " " + c.lang);
        const auto shot = run_text(c.scenario, {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.json("window.json"), (Json{{"title", c.title}}));
    }
}

TEST_F(ShotTool, ANameInBothLanguagesPressesTheSameButtonInEachRun) {
    // Actions run in list order, so the guide has to be opened before its button can be pressed.
    // The final false therefore shows that the press closed it again.
    const char* scenario = R"({"main": {"hifi_cable_missing": true},
        "actions": [{"call": ["open_hifi_cable_guide", 0]}, {"press_action": {"zh": "暂时跳过", "en": "Skip for now"}}],
        "report": ["hifi_cable_guide_open"]})";
    for (const char* lang : {"zh", "en", "2"}) {
        SCOPED_TRACE(lang);
        const auto shot = run_text(scenario, {QStringLiteral("--lang"), QString::fromLatin1(lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        // The whole log is compared, so a missing, repeated or additional call fails the run.
        EXPECT_EQ(shot.file("calls.log"), "set_windows_audio_auto()\n");
        EXPECT_EQ(shot.json("state.json"), Json::parse(R"({"hifi_cable_guide_open": false})"));
    }
    // One language is not enough, even when the run passes no --lang. The last argument is the
    // exit code the run has to end with.
    const auto only_chinese = run_text(R"({"actions": [{"press_action": {"zh": "暂时跳过"}}]})", {}, 2);
    EXPECT_NE(only_chinese.error_output.find("\"press_action\" needs a name or {\"zh\": name, \"en\": name}"), std::string::npos)
        << only_chinese.error_output;
}

TEST_F(ShotTool, BadWalkKeysExitTwoWithOneLine) {
    struct Case {
        const char* scenario;
        const char* set;
        const char* message;
    };
    // A null set means the run gets no --set at all. "each" takes exactly one property with at
    // least one value, so the empty list and the two properties share a message. In the last row
    // the scenario has no "each" either, yet the message is about NAME=JSON: the form of the
    // argument is checked before the scenario.
    const Case cases[] = {
        {R"({"dynamic": "空闲"})", nullptr, "\"dynamic\" is not a list"},
        {R"({"dynamic": [{"a": 1}]})", nullptr, "\"dynamic\" lists texts and numbers"},
        {R"({"states": [1]})", nullptr, "\"states\" needs a text"},
        {R"({"each": {"onboarding_step": []}})", nullptr, "\"each\" needs {\"property\": [value, ...]}"},
        {R"({"each": {"onboarding_step": [0], "hifi_guide_step": [1]}})", nullptr, "\"each\" needs {\"property\": [value, ...]}"},
        {R"({"each": {"no_such_property": [0]}})", nullptr, "unknown property \"no_such_property\""},
        {R"({"each": {"onboarding_step": [0]}})", "hifi_guide_step=1", "--set names \"hifi_guide_step\", \"each\" names \"onboarding_step\""},
        {R"({"main": {"onboarding_visible": true}})", "onboarding_step=1", "--set needs a scenario with \"each\""},
        {R"({"main": {}})", "=1", "--set needs NAME=JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        QStringList extra;
        if (c.set != nullptr) extra = {QStringLiteral("--set"), QString::fromUtf8(c.set)};
        const auto shot = run_text(c.scenario, extra, 2);
        EXPECT_NE(shot.error_output.find(c.message), std::string::npos) << shot.error_output;
    }
}

}  // namespace
