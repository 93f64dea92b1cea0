// orvane-ui-shot run as a program on the scenario files of shots/: accessibility entries,
// calls and reported values, never pixels.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "orvane/test/build_paths.hpp"
#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

// The run passes no --lang, so the expected name is the Chinese "开始". The button stays in the
// accessibility tree with its "press" action while it is disabled; what changes is its "enabled"
// value and that no call follows from the press.
TEST_F(ShotTool, DisabledButtonReportsItsActionAndRaisesNothing) {
    const auto shot = run_shot("button_press_action_disabled.json");
    // run() has already reported a wrong ending as a failure. This assertion stops the test there,
    // because json() would then parse an empty text for a file that was not written and throw,
    // burying the real cause under a parse error.
    ASSERT_TRUE(shot.ended_as_expected);
    // first_with_role() answers null when no node has the role. The variable is const, so a lookup
    // by key on that null throws a type error and fails the test, instead of turning the null into
    // an empty object.
    const Json button = first_with_role(shot.json("a11y.json"), "button");
    EXPECT_EQ(button["name"], "开始");
    // Flags in a11y.json such as "enabled", "expanded" and "checked" are the strings "true" and
    // "false". Comparing with a JSON boolean would fail for either state.
    EXPECT_EQ(button["enabled"], "false");
    EXPECT_EQ(button["actions"], Json::array({"press"}));
    // The expected log is empty, so one stray call from the disabled button would show up here.
    // file() gives an empty string for an absent file too, so this holds whether the tool writes
    // an empty log or none.
    EXPECT_EQ(shot.file("calls.log"), "");
    EXPECT_TRUE(std::filesystem::exists(shot.out / "shot.png"));
}

TEST_F(ShotTool, EnabledButtonClicksOnItsAccessibleAction) {
    const auto shot = run_shot("button_press_action.json");
    ASSERT_TRUE(shot.ended_as_expected);
    // The log holds one line for each raised call, ended by a newline. Comparing the whole text
    // checks the number and order of the calls as well as their names: a second click would add a
    // second line and fail.
    EXPECT_EQ(shot.file("calls.log"), "Button.clicked()\n");
    EXPECT_EQ(first_with_role(shot.json("a11y.json"), "button")["enabled"], "true");
}

TEST_F(ShotTool, ChoosingTheShownThemeSavesNothing) {
    const auto shot = run_shot("theme_switch.json");
    ASSERT_TRUE(shot.ended_as_expected);
    // The whole log must be this one line. A choice of the theme that is already shown would
    // appear as a second set_dark_mode(true), which is what the comparison guards against.
    EXPECT_EQ(shot.file("calls.log"), "set_dark_mode(true)\n");
    EXPECT_EQ(shot.json("state.json")["Theme.dark"], true);
}

TEST_F(ShotTool, ThemeSwitchedBackEndsLight) {
    // Both switches are real changes, dark and then light again, so each raises its own call. The
    // report then shows that the theme followed the last one: the flag is false and the text
    // colour is the light theme's.
    const auto shot = run_text(R"({"actions": [{"call": ["set_theme", true]}, {"call": ["set_theme", false]}],
                                   "report": ["Theme.dark", "Theme.text_color"]})");
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "set_dark_mode(true)\nset_dark_mode(false)\n");
    // ordered_json compares objects with their keys in order, so the expected object must list its
    // keys as "report" lists them. The same two pairs the other way round would not be equal. The
    // other state.json comparisons in these tests depend on this too.
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"({"Theme.dark": false, "Theme.text_color": "#ff111111"})"));
}

TEST_F(ShotTool, ClearButtonEmptiesTheFieldOnce) {
    const auto shot = run_shot("text_field_clear.json");
    ASSERT_TRUE(shot.ended_as_expected);
    // One edited("") and nothing else: the button empties the field in a single edit instead of
    // one for each removed character, and no second signal follows it.
    EXPECT_EQ(shot.file("calls.log"), "TextField.edited(\"\")\n");
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"({"text": "", "has_focus": true})"));
    // The clear button belongs to a field that has text, so once the field is empty no node may
    // carry its Chinese name any more. The field itself keeps the focus, as the reported state
    // shows.
    for (const auto& node : shot.json("a11y.json")) EXPECT_NE(node["name"], "清除搜索");
}

// An elided text is marked in the texts dump; a text that fits carries no mark.
TEST_F(ShotTool, ElidedTextsAreMarkedTruncated) {
    struct Case {
        int width;
        bool truncated;
    };
    // The same sentence is drawn in 40 px, where it cannot fit, and in 600 px, where it does.
    // Running both keeps the mark honest: a dump that marked every text, or none, would fail one
    // of the two cases.
    for (const Case c : {Case{40, true}, Case{600, false}}) {
        SCOPED_TRACE(c.width);
        // The raw string is closed and reopened around the width, so the number lands in the JSON
        // unquoted: the first case yields "props": {"width": 40, "overflow": 1, and so on.
        const auto shot = run_text(R"({"component": "BodyText", "at": [10, 10],
            "props": {"width": )" + std::to_string(c.width) + R"(, "overflow": 1, "text": "Windows audio routes not configured"}})");
        ASSERT_TRUE(shot.ended_as_expected);
        const Json texts = shot.json("texts.json");
        // An assertion and not an expectation, because texts[0] below must exist: indexing a const
        // JSON array past its end is undefined.
        ASSERT_EQ(texts.size(), 1U);
        // The dump carries the full text for the elided case as well. Only the mark tells the two
        // cases apart, so a test that looks for a text by its words still finds it when it is cut
        // on screen.
        EXPECT_EQ(texts[0]["text"], "Windows audio routes not configured");
        // The key is absent for a text that fits, and operator[] on a const object requires the
        // key to exist. value() supplies false instead, and unlike the accessibility flags this
        // one is a JSON boolean.
        EXPECT_EQ(texts[0].value("truncated", false), c.truncated);
    }
}

// A masked field must not hand its text to accessibility clients or to the texts dump.
TEST_F(ShotTool, PasswordFieldShowsOnlyMaskedText) {
    const auto shot = run_text(R"({"component": "TextField", "at": [20, 20],
        "props": {"width": 300, "password": true, "accessible_label": "API key", "text": "sk-secret-123"}})");
    ASSERT_TRUE(shot.ended_as_expected);
    // The search runs over the raw file instead of one parsed field, so the text would be found
    // under whatever key it appeared. "sk-secret" has no character that JSON escapes, so it would
    // stand in the file exactly as written here.
    EXPECT_EQ(shot.file("texts.json").find("sk-secret"), std::string::npos);
    EXPECT_EQ(shot.file("a11y.json").find("sk-secret"), std::string::npos);
    const Json input = first_with_role(shot.json("a11y.json"), "text input");
    EXPECT_EQ(input["name"], "API key");
    // The accessible value has one dot for each character of the text: "sk-secret-123" has 13
    // characters and gives 13 dots. A client can learn the length and nothing else of the content.
    EXPECT_EQ(input["value"], "●●●●●●●●●●●●●");
    // Read as a password field, so that screen readers never speak the keys typed into it.
    EXPECT_EQ(input.value("masked", ""), "true") << input.dump();
    // The masked row is the one text drawn. The accessible label "API key" reaches the
    // accessibility tree without being shown, so a second entry here would mean that something
    // else of the field became visible.
    EXPECT_EQ(shot.json("texts.json").size(), 1U);
}

TEST_F(ShotTool, TextsAndNodesOfAComponentInEachLanguage) {
    struct Case {
        const char* lang;
        const char* clear_label;
        int index;
    };
    // --lang takes a name or an index. "zh" and "en" arrive as Tr.index 0 and 1, while "2" is
    // passed through as index 2 and still gives the Chinese label, so a label alone does not tell
    // which index is in force.
    for (const Case c : {Case{"zh", "清除搜索", 0}, Case{"en", "Clear search", 1}, Case{"2", "清除搜索", 2}}) {
        SCOPED_TRACE(c.lang);
        const auto shot = run_text(R"({"component": "TextField", "at": [10, 10],
            "props": {"width": 275, "height": 39, "clearable": true, "show_search_icon": true, "text": "ab"},
            "report": ["Tr.index"]})",
                                   {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        const Json texts = shot.json("texts.json");
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_EQ(texts[0]["text"], "ab");
        // Positions in the dumps are window coordinates, not the component's own. The field stands
        // at x 10, so 44 means that the text begins 34 px inside it, leaving room for the search
        // icon on its left.
        EXPECT_EQ(texts[0]["x"], 44);
        const Json clear = first_with_role(shot.json("a11y.json"), "button");
        EXPECT_EQ(clear["name"], c.clear_label);
        // Written as the field's position plus the button's place inside it. 241 of the field's
        // 275 px lie left of the button, so the button begins 34 px before the field's right edge,
        // and it sits 4 px below the field's top.
        EXPECT_EQ(clear["x"], 10 + 241);
        EXPECT_EQ(clear["y"], 10 + 4);
        EXPECT_EQ(shot.json("state.json")["Tr.index"], c.index);
    }
}

TEST_F(ShotTool, TypingAndKeysReachTheFocusedField) {
    // The click has to come first, since typed characters and keys go to whatever holds the focus.
    // [50, 19] lies inside the 200 px wide field that stands at the window's corner.
    const auto shot = run_text(R"({"component": "TextField", "at": [0, 0], "props": {"width": 200},
        "actions": [{"click": [50, 19]}, {"type": "ab"}, {"key": "Return"}, {"key": "Backspace"}],
        "report": ["text"]})");
    ASSERT_TRUE(shot.ended_as_expected);
    // Traced action by action: typing "ab" edits once for each character, giving "a" and then
    // "ab"; Return accepts "ab" without changing it; Backspace removes the last character and
    // edits to "a".
    EXPECT_EQ(shot.file("calls.log"),
              "TextField.edited(\"a\")\nTextField.edited(\"ab\")\nTextField.accepted(\"ab\")\nTextField.edited(\"a\")\n");
    EXPECT_EQ(shot.json("state.json")["text"], "a");
}

TEST_F(ShotTool, WheelScrollsTheListAndReportsIt) {
    // The wheel action gives the pointer's place and then the turn. The click comes after it on
    // purpose, so that the row it hits depends on the scrolled position.
    const auto shot = run_text(R"({"component": "ScrollList", "at": [0, 0],
        "props": {"width": 300, "height": 200, "model": ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"]},
        "actions": [{"wheel": [100, 100, -120]}, {"click": [100, 20]}],
        "report": ["scroll_offset", "model"]})");
    ASSERT_TRUE(shot.ended_as_expected);
    // The list has moved by 120 px, so the click at y 20 falls at 20 + 120 = 140 px in the
    // content. That is row 3, counted from 0. A click handled at the unscrolled position would
    // name an earlier row.
    EXPECT_EQ(shot.file("calls.log"), "ScrollList.scrolled()\nScrollList.row_clicked(3)\n");
    // Scrolling down makes the offset negative. The model is reported as well, to show that
    // neither the wheel nor the click on a row changes it.
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"({"scroll_offset": -120,
        "model": ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9"]})"));
    const Json list = first_with_role(shot.json("a11y.json"), "list");
    EXPECT_EQ(list["w"], 300);
}

// A scenario carries the language its presses name (the English banner's "Retry"): run without
// --lang it runs in that language, and --lang still chooses another.
TEST_F(ShotTool, AScenarioRunsInItsOwnLanguageUnlessTheCommandLineNamesOne) {
    const auto own = run_shot("connection_banner_retry.json");
    ASSERT_TRUE(own.ended_as_expected) << own.error_output;
    EXPECT_EQ(own.file("calls.log"), "ConnectionBanner.retry()\n");
    // The final argument makes exit status 2 the expected ending, and run() fails the test on any
    // other. In Chinese no control is named "Retry", so the press ends the run as a bad scenario;
    // this shows that --lang beats the language in the file.
    const auto chinese = run_shot("connection_banner_retry.json", {QStringLiteral("--lang"), QStringLiteral("zh")}, 2);
    EXPECT_NE(chinese.error_output.find("unknown accessible name \"Retry\""), std::string::npos) << chinese.error_output;
    // The same rule without a banner in the way: english_ui follows the scenario's "lang". The run
    // after it has neither "lang" nor --lang and must come up in Chinese.
    const auto report = run_text(R"({"lang": "en", "report": ["english_ui"]})");
    ASSERT_TRUE(report.ended_as_expected);
    EXPECT_EQ(report.json("state.json")["english_ui"], true);
    const auto without = run_text(R"({"report": ["english_ui"]})");
    ASSERT_TRUE(without.ended_as_expected);
    EXPECT_EQ(without.json("state.json")["english_ui"], false);
}

TEST_F(ShotTool, ConnectionBannerRetriesOnceInEnglish) {
    const auto shot = run_shot("connection_banner_retry.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "ConnectionBanner.retry()\n");
    std::vector<std::string> texts;
    for (const auto& text : shot.json("texts.json")) texts.push_back(text["text"]);
    // The vector comparison fixes the set and the order of the texts. An extra text, or the two
    // button labels swapped, fails it just as a changed wording does.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Couldn't connect to Qwen Live",
                         "The network dropped or the service is unavailable. Translation stopped; captions so far are kept.",
                         "Retry", "Check service and key"}));
    const Json state = shot.json("state.json");
    // The banner takes its height from its content: the column plus 30 px around it. Stating the
    // sum instead of a fixed height keeps the test independent of how many lines the message wraps
    // to. JSON compares whole and fractional numbers by value, so an integer height matches too.
    EXPECT_EQ(state["height"], state["column_height"].get<double>() + 30);
    const Json retry = first_with_role(shot.json("a11y.json"), "button");
    EXPECT_EQ(retry["name"], "Retry");
    EXPECT_EQ(retry["actions"], Json::array({"press"}));
}

// A failed venue start: the venue runner's "venue output 1: " before the drive's own text reads
// in the interface language in the error card and under the control bar. The English window
// showed the Chinese message inside the English frame.
TEST_F(ShotTool, AFailedVenueStartNamesItsCauseInTheInterfaceLanguage) {
    // The notice is given in Chinese in both runs, as the window receives it. Only --lang differs,
    // so a difference in the shown text comes from the interface and not from the scenario.
    const std::string scenario = R"({"main": {"signed_in": true, "active_mode": 2, "venue_state": 5,
        "venue_notice_text": "venue output 1: 翻译节点暂不可达，请检查网络后重试"}})";
    struct Case {
        const char* lang;
        const char* shown;
    };
    // The lead "venue output 1: " is expected unchanged in both languages; only the message behind
    // it is translated. The Chinese case guards the other direction, that the text passes through
    // as it came.
    for (const Case& c : {Case{"en", "venue output 1: Translation nodes cannot be reached right now; check the network and try again"},
                          Case{"zh", "venue output 1: 翻译节点暂不可达，请检查网络后重试"}}) {
        SCOPED_TRACE(c.lang);
        const auto shot = run_text(scenario, {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        std::vector<std::string> notices;
        for (const auto& text : shot.json("texts.json")) {
            const std::string shown = text["text"];
            // The filter looks for the untranslated lead, so it finds the notice in either
            // language, and also when its message is in the wrong one. Searching for the expected
            // sentence would merely report that nothing was found.
            if (shown.find("venue output") != std::string::npos) notices.push_back(shown);
        }
        // Exactly two entries, both in the run's language. If one of the two places were left
        // untranslated or dropped the notice, the vector would differ, and the failure prints what
        // was shown.
        EXPECT_EQ(notices, (std::vector<std::string>{c.shown, c.shown})) << "the error card and the control bar's line";
    }
}

TEST_F(ShotTool, PickerFieldIsOneExpandableComboBoxThatKeepsTab) {
    const auto shot = run_shot("picker_field_open.json");
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"),
              "PickerField.tab_pressed(false)\nPickerField.tab_pressed(true)\nPickerField.open_requested()\n");
    // The nodes are counted in a loop because first_with_role() would hide a second combo box
    // behind the first. The count also matters when there is none: the expectations inside the
    // loop would then not run at all.
    int combo_boxes = 0;
    for (const auto& node : shot.json("a11y.json")) {
        // The dump holds the nodes of every role. Those that are not combo boxes are skipped, so a
        // label or a button beside the field does not disturb the count.
        if (node["role"] != "combo box") continue;
        ++combo_boxes;
        EXPECT_EQ(node["name"], "Translated voice");
        EXPECT_EQ(node["value"], "Cherry");
        EXPECT_EQ(node["expanded"], "true");
        // The array is compared whole, so the order counts: "press" first, then "expand". A third
        // action or one of the two absent would fail.
        EXPECT_EQ(node["actions"], Json::array({"press", "expand"}));
        EXPECT_EQ(node["w"], 260);
        EXPECT_EQ(node["h"], 38);
    }
    EXPECT_EQ(combo_boxes, 1);
    // The log above has two Tab presses that the field reported and one request to open. The state
    // shows that the field still holds the focus after them, so Tab did not move it away.
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"({"focused": true, "open": true, "height": 63})"));
}

// Every list and slider of the window reports the direction it runs in, and every control
// names itself and offers the default action a screen reader runs (combo boxes by the widget:
// a press and an expand, or the expand alone where the widget's description gives no press).
TEST_F(ShotTool, ListsNameTheirOrientationAndControlsTheirDefaultAction) {
    struct Case {
        const char* scenario;
        // The type that a node gives as its "child". It separates the list or slider under test
        // from others of the same role in the same window, since several scenarios show a whole
        // shell around it.
        const char* child;
        const char* role;
        const char* orientation;
    };
    // Each row names a scenario, the component to look for in it, the role and the direction it
    // must report. A component that gains a list or slider is covered by adding a row; the checks
    // on names and actions then apply to everything else in that scenario too.
    const Case cases[] = {
        {"ready_captions_meeting.json", "AppShell", "list", "vertical"},
        {"voice_manager_rows.json", "VoiceManagerDialog", "list", "vertical"},
        {"history_list_detail.json", "AppShell", "list", "vertical"},
        {"voice_list.json", "MainOverlayScrollList", "list", "vertical"},
        {"device_picker_microphone.json", "AudioDevicePicker", "list", "vertical"},
        {"device_dialog_listen.json", "AudioDeviceDialog", "list", "vertical"},
        {"node_menu.json", "TranslationNodeMenu", "list", "vertical"},
        {"language_menu/route_card.json", "LanguageMenu", "list", "vertical"},
        {"monitor_card.json", "SpeakMonitorCard", "slider", "horizontal"},
        {"settings_audio_header.json", "SettingsDialog", "slider", "horizontal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const auto shot = run_shot(c.scenario, kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        int found = 0;
        for (const auto& node : shot.json("a11y.json")) {
            const std::string role = node["role"];
            // Not every node has a "child", and operator[] on a const object needs the key to be
            // there. value() answers "" for such a node, which matches no row of the table.
            if (role == c.role && node.value("child", "") == c.child) {
                ++found;
                // The default "none" turns an absent orientation into an ordinary mismatch: the
                // failure reads "none" against "vertical" and prints the node, instead of tripping
                // over a key that does not exist.
                EXPECT_EQ(node.value("orientation", "none"), c.orientation) << node.dump();
            }
            // These checks run for every node of the scenario, not just for the one the row names.
            // A nameless control anywhere in one of the ten windows fails the test.
            if (role == "button" || role == "check box" || role == "radio button" || role == "combo box" ||
                role == "slider" || role == "text input") {
                EXPECT_NE(node["name"], "") << node.dump();
            }
            // A narrower set than the one above. Sliders and text inputs are asked for a name
            // only, and combo boxes are left out because some of them offer "expand" without
            // "press".
            if (role == "button" || role == "check box" || role == "radio button") {
                const auto& actions = node["actions"];
                // A search instead of a comparison with a fixed array: a control may offer further
                // actions beside "press", in any order.
                EXPECT_NE(std::find(actions.begin(), actions.end(), "press"), actions.end()) << node.dump();
            }
        }
        // Without this a renamed component, or one that left the scenario, would pass unnoticed,
        // because the orientation check above would not run for a single node.
        EXPECT_GE(found, 1);
    }
}

TEST_F(ShotTool, PickerFieldClosedReportsNotExpanded) {
    const auto shot = run_text(R"({"component": "PickerField", "at": [0, 0],
        "props": {"width": 500, "label": "Voice", "value_text": "Ethan", "open": false}})");
    ASSERT_TRUE(shot.ended_as_expected);
    const Json combo = first_with_role(shot.json("a11y.json"), "combo box");
    // A closed field says "false" and does not leave the key out. That is how a reader of the tree
    // can tell a closed combo box from a control that does not expand at all.
    EXPECT_EQ(combo["expanded"], "false");
    EXPECT_EQ(combo["value"], "Ethan");
}

TEST_F(ShotTool, BadScenariosExitTwoWithOneLine) {
    struct Case {
        const char* scenario;
        const char* message;
    };
    // Each scenario breaks one rule, so the message can be tied to it. Most messages are given up
    // to their newline; the two shorter ones stop after the opening words, because the full
    // wording is already checked by the row before. A "lang" given as the number 1 is refused as
    // the string "fr" is.
    const Case cases[] = {
        {R"({"main": {"no_such_property": 1}})", "orvane-ui-shot: unknown property \"no_such_property\"\n"},
        {R"({"component": "NoSuchWidget"})", "orvane-ui-shot: unknown component \"NoSuchWidget\"\n"},
        {R"({"actions": [{"juggle": 1}]})", "orvane-ui-shot: unknown action \"juggle\"\n"},
        {R"({"actions": [{"press_action": "nobody"}]})", "orvane-ui-shot: unknown accessible name \"nobody\"\n"},
        {R"({"component": "Button", "props": {"colour": "red"}})", "orvane-ui-shot: unknown property \"colour\"\n"},
        {R"({"report": ["Theme.nothing"]})", "orvane-ui-shot: unknown property \"Theme.nothing\"\n"},
        {R"({"composed": {"zh": {}}})", "orvane-ui-shot: \"composed\" needs {\"zh\": {...}, \"en\": {...}}\n"},
        {R"({"composed": {"zh": {}, "en": {}, "fr": {}}})", "orvane-ui-shot: \"composed\" needs"},
        {R"({"lang": "fr"})", "orvane-ui-shot: \"lang\" is \"zh\", \"en\" or an index, not \"fr\"\n"},
        {R"({"lang": 1})", "orvane-ui-shot: \"lang\" is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        // No --lang is passed, so a bad "lang" in the scenario is not overridden. The 2 is the
        // status run() expects; a crash or a clean exit would be reported there, with the command
        // line.
        const auto shot = run_text(c.scenario, {}, 2);
        // A substring search, since the sanitizers or the platform may write further lines to
        // standard error. The whole of it is printed when the message is not found.
        EXPECT_NE(shot.error_output.find(c.message), std::string::npos) << shot.error_output;
    }
}

TEST_F(ShotTool, MainWindowPropertiesAndLanguage) {
    // Without "component" the run concerns the window itself, and "report" can name its own
    // properties as well as those of shared objects such as Tr and AnimClock. Lists come back as
    // JSON arrays.
    const auto shot = run_text(R"({"main": {"status_text": "空闲", "microphones": ["关闭", "USB"]},
                                   "report": ["status_text", "microphones", "english_ui", "Tr.index", "AnimClock.ms"]})");
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.json("state.json"),
              Json::parse(R"({"status_text": "空闲", "microphones": ["关闭", "USB"], "english_ui": false, "Tr.index": 0, "AnimClock.ms": 0})"));
}

// The application's composed texts are set in the run's language; a numeric index takes Chinese.
TEST_F(ShotTool, ComposedValuesFollowTheRunsLanguage) {
    // The raw string needs its own delimiter: the text "System audio (all apps)" holds a closing
    // parenthesis followed by a quote, which would end a plain R"( literal in the middle of the
    // JSON.
    const char* scenario = R"json({"composed": {"zh": {"listen_sources": ["关闭", "系统声音（所有应用）"]},
                                                "en": {"listen_sources": ["Off", "System audio (all apps)"]}},
                                   "report": ["listen_sources"]})json";
    struct Case {
        const char* lang;
        const char* expected;
    };
    // The scenario carries both sets at once and the run picks one. Index 2 has no set of its own
    // and must fall to the Chinese one, in step with the labels that index shows elsewhere.
    for (const Case& c : {Case{"zh", R"json(["关闭", "系统声音（所有应用）"])json"},
                          Case{"en", R"json(["Off", "System audio (all apps)"])json"},
                          Case{"2", R"json(["关闭", "系统声音（所有应用）"])json"}}) {
        SCOPED_TRACE(c.lang);
        const auto shot = run_text(scenario, {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.json("state.json")["listen_sources"], Json::parse(c.expected));
    }
}

// The window's title for each page and language, at the same size and minimum size: one case per
// page and language, each its own test.
struct WindowTitleCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* name;
    const char* lang;
    // The JSON text for the scenario's "main" object. "{}" leaves the window at its defaults and
    // must still be written, because the text is spliced in as a value.
    const char* main;
    const char* title;

    // GoogleTest finds this by argument-dependent lookup when it prints the parameter. Without it
    // the struct would be printed as raw bytes, here mostly pointer values that differ from run to
    // run.
    friend void PrintTo(const WindowTitleCase& c, std::ostream* out) { *out << c.name; }
};

// The three states behind the titles: sign_in_required alone shows the sign-in page, together with
// signed_in it shows the meeting page again, and active_mode 2 is the venue page. The default mode
// gives the meeting title.
const WindowTitleCase kWindowTitleCases[] = {
    {"MeetingChinese", "zh", "{}", "Orvane · 会议翻译"},
    {"MeetingEnglish", "en", "{}", "Orvane · Meeting translation"},
    {"SignInEnglish", "en", R"({"sign_in_required": true})", "Orvane · Sign in"},
    {"SignInChinese", "zh", R"({"sign_in_required": true})", "Orvane · 登录"},
    {"SignedInEnglish", "en", R"({"sign_in_required": true, "signed_in": true})", "Orvane · Meeting translation"},
    {"VenueEnglish", "en", R"({"active_mode": 2})", "Orvane · Venue interpretation"},
    {"VenueChinese", "zh", R"({"active_mode": 2})", "Orvane · 会场口译"},
};

// ShotTool derives from testing::Test and is shared with the TEST_F cases, so the parameter is
// added through WithParamInterface. Deriving from TestWithParam as well would bring in a second
// testing::Test base.
class WindowTitleAndSize : public ShotTool, public testing::WithParamInterface<WindowTitleCase> {};

TEST_P(WindowTitleAndSize, FollowTheSignInAndTheLanguage) {
    const WindowTitleCase& c = GetParam();
    // One body for all cases: the case's "main" is spliced between two pieces of JSON. For
    // "SignInEnglish" the scenario starts {"main": {"sign_in_required": true}, "report": and so
    // on.
    const auto shot = run_text(std::string(R"({"main": )") + c.main +
                                   R"(, "report": ["title", "width", "height", "minimumWidth", "minimumHeight"]})",
                               {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
    ASSERT_TRUE(shot.ended_as_expected);
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["title"], c.title);
    // The size is expected to be the same whatever the page and the language. Other tests build on
    // these numbers: the toast is centred on 640, half of 1280, and the venue rows are also
    // measured at the minimum of 980 by 760.
    EXPECT_EQ(state["width"], 1280);
    EXPECT_EQ(state["height"], 880);
    EXPECT_EQ(state["minimumWidth"], 980);
    EXPECT_EQ(state["minimumHeight"], 760);
}

// The generator gives each case its readable name, so that one page and language can be run with a
// filter, as in PagesAndLanguages/WindowTitleAndSize.FollowTheSignInAndTheLanguage/MeetingChinese.
INSTANTIATE_TEST_SUITE_P(PagesAndLanguages, WindowTitleAndSize, testing::ValuesIn(kWindowTitleCases),
                         [](const testing::TestParamInfo<WindowTitleCase>& info) { return std::string(info.param.name); });

TEST_F(ShotTool, CtrlReturnStartsOverAFocusedFieldInBothLanguages) {
    for (const char* lang : {"zh", "en"}) {
        SCOPED_TRACE(lang);
        // "main" and "component" together place the field over the real window. The click at [60,
        // 39] is 40 px right and 19 px down inside the field at [20, 20], so the field has the
        // focus when the shortcut arrives.
        const auto shot = run_text(R"({"main": {"signed_in": true, "any_direction_ready": true},
            "component": "TextField", "at": [20, 20], "props": {"width": 200, "text": "hello"},
            "actions": [{"click": [60, 39]}, {"key": "Ctrl+Return"}],
            "report": ["translating", "status_text", "text", "has_focus"]})",
                                   {QStringLiteral("--lang"), QString::fromLatin1(lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        // The log has no TextField line: the window takes the shortcut before the field can treat
        // Return as an acceptance. The state below shows the field otherwise untouched, with its
        // text and its focus.
        EXPECT_EQ(shot.file("calls.log"), "start_with_audio_preparation()\n");
        // status_text stays Chinese in the English run as well. The window keeps the Chinese
        // wording as its value and translates it when drawing, so tests compare the state with the
        // Chinese and the visible texts with the run's language.
        EXPECT_EQ(shot.json("state.json"),
                  Json::parse(R"({"translating": true, "status_text": "正在连接", "text": "hello", "has_focus": true})"));
    }
}

TEST_F(ShotTool, ReturnAloneAndShiftReturnReachTheField) {
    // The counterpart of the test above, with the same window and field. The three keys are sent
    // in one run, so the log shows in order which of them the field received and which the window
    // took.
    const auto shot = run_text(R"({"main": {"signed_in": true, "any_direction_ready": true},
        "component": "TextField", "at": [20, 20], "props": {"width": 200, "text": "hello"},
        "actions": [{"click": [60, 39]}, {"key": "Return"}, {"key": "Shift+Return"}, {"key": "Meta+Return"}],
        "report": ["translating", "text"]})");
    ASSERT_TRUE(shot.ended_as_expected);
    // Meta (⌘, the Windows key) with Return starts as Ctrl does.
    EXPECT_EQ(shot.file("calls.log"),
              "TextField.accepted(\"hello\")\nTextField.accepted(\"hello\")\nstart_with_audio_preparation()\n");
    EXPECT_EQ(shot.json("state.json")["text"], "hello");
}

TEST_F(ShotTool, TheToastSitsAboveTheBottomCentreInTheInterfaceLanguage) {
    const auto shot = run_shot("window_toast.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    // The signed-in shell shows its own texts beneath; the toast's is the only "Copied".
    Json toast;
    for (const auto& text : shot.json("texts.json")) {
        if (text["text"] == "Copied") {
            // toast starts as JSON null, so this holds for the first match and fails on a second
            // one. Without it the last match would win and its position would be checked as if it
            // were the only one.
            EXPECT_TRUE(toast.is_null()) << "two toasts";
            toast = text;
        }
    }
    ASSERT_FALSE(toast.is_null());
    // The text's centre must lie at half of the 1280 px window. The half pixel of tolerance allows
    // for text widths that are fractional or odd.
    EXPECT_NEAR(toast["x"].get<double>() + toast["w"].get<double>() / 2, 640.0, 0.5);
    // The lower edge of the text's box lies at 776, which is 104 px above the bottom of the 880 px
    // high window. It is the text that is measured here, not the toast's frame.
    EXPECT_NEAR(toast["y"].get<double>() + toast["h"].get<double>(), 776.0, 0.5);
}

TEST_F(ShotTool, TheSignedInShellShowsTheRailInEnglish) {
    const auto shot = run_shot("shell_meeting.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Meeting translation", "Venue interpretation", "History", "Settings",
                             "Windows audio routes ready", "Orvane"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    std::vector<std::string> buttons;
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "button")) {
        // The rail's buttons; the session page's own lie right of its 252 px.
        if (node["x"].get<double>() >= 252) continue;
        buttons.push_back(node["name"]);
        // Only the three page buttons span the rail: 10 px on the left, 232 px of button and 10 px
        // on the right make up its 252 px. Settings and the two toggles are checked by name and
        // order alone.
        if (node["name"] == "Meeting translation" || node["name"] == "Venue interpretation" || node["name"] == "History") {
            EXPECT_EQ(node["x"], 10.0) << node.dump();
            EXPECT_EQ(node["w"], 232.0) << node.dump();
        }
    }
    // --lang en makes the interface English, so the language toggle offers Chinese. The session
    // page's buttons follow the rail's.
    ASSERT_GE(buttons.size(), 6u);
    // Comparing the first six as a vector fixes the order in which a screen reader meets them. The
    // size assertion just above is what makes begin() + 6 valid.
    EXPECT_EQ(std::vector<std::string>(buttons.begin(), buttons.begin() + 6),
              (std::vector<std::string>{"Meeting translation", "Venue interpretation", "History", "Settings", "中",
                                        "Appearance"}));
    // Showing the signed-in shell must not raise anything by itself. A call here would mean that
    // the window acts before the user does.
    EXPECT_EQ(shot.file("calls.log"), "");
}

TEST_F(ShotTool, RailTogglesSwitchLanguageAndTheme) {
    // No --lang here: the run has to start in Chinese for the toggle to switch to English, which
    // is what set_ui_language(true) asks for.
    const auto language = run_shot("shell_language_toggle.json");
    ASSERT_TRUE(language.ended_as_expected);
    EXPECT_EQ(language.file("calls.log"), "set_ui_language(true)\n");
    EXPECT_EQ(language.json("state.json")["english_ui"], true);
    // The whole window turns English, as the program's switch turns it: the rail, the heading,
    // the summary's rows and the bottom bar, not only the texts that follow english_ui.
    const auto texts = visible_texts(language);
    for (const char* text : {"Meeting translation", "History", "Settings", "Ready when you are", "My microphone",
                             "Check audio devices"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    // The English texts alone would not prove the switch, since a page could show both. These are
    // the Chinese wordings of the same places, and none of them may remain.
    for (const char* text : {"会议翻译", "历史记录", "设置", "准备好了就开始", "我的麦克风", "请检查音频设备"}) {
        EXPECT_FALSE(contains(texts, text)) << text;
    }

    // A separate run, since each scenario starts the tool afresh and nothing carries over. It is
    // started in English, so it does not depend on the language toggle checked above.
    const auto appearance = run_shot("shell_appearance_toggle.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(appearance.ended_as_expected);
    EXPECT_EQ(appearance.file("calls.log"), "set_dark_mode(true)\n");
    EXPECT_EQ(appearance.json("state.json")["Theme.dark"], true);
}

TEST_F(ShotTool, EmptyHistoryLeadsBackToMeetingTranslation) {
    const auto empty = run_shot("shell_history_empty.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(empty.ended_as_expected);
    const auto texts = visible_texts(empty);
    for (const char* text : {"History", "Stored only on this device", "No sessions yet", "Start meeting translation"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    // Another scenario, because the first one is looked at as it stands and this one presses the
    // page's button. The mode must end at 0, the meeting page, and the empty history must no
    // longer be on screen.
    const auto started = run_shot("shell_history_start_meeting.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(started.ended_as_expected);
    EXPECT_EQ(started.json("state.json")["active_mode"], 0);
    // Only the window's own watcher reacts to leaving the mode; the button raises nothing.
    EXPECT_EQ(started.file("calls.log"), "stop_venue_session(0)\n");
    EXPECT_FALSE(contains(visible_texts(started), "No sessions yet"));
}

TEST_F(ShotTool, SignInCardOffersItsButtonsInOrder) {
    const auto shot = run_shot("sign_in_panel_step0.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    std::vector<Json> card;
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "button")) {
        const std::string name = node["name"];
        // Picked by name, since the shell around the card has buttons of its own.
        // nodes_with_role() keeps the tree's order and the filter does not disturb it, so the loop
        // below checks the reading order of the card.
        if (name == "Continue with Google" || name == "Send code" || name == "Sign in" || name == "Cancel") {
            card.push_back(node);
        }
    }
    // Exactly four: a card button that is gone, or a second button in the window with one of these
    // names, stops the test here, before the names are compared position by position.
    ASSERT_EQ(card.size(), 4u);
    const std::vector<std::string> order{"Continue with Google", "Send code", "Sign in", "Cancel"};
    for (size_t i = 0; i < card.size(); ++i) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(card[i]["name"], order[i]);
        EXPECT_EQ(card[i]["enabled"], "true");
        // The first three buttons fill the card's 394 px; Cancel, the last one, is a small button
        // of 80 by 36 px.
        EXPECT_EQ(card[i]["w"], i < 3 ? 394.0 : 80.0);
    }
    EXPECT_EQ(card[3]["h"], 36.0);

    const auto verify = run_shot("sign_in_panel_verify.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(verify.ended_as_expected);
    EXPECT_EQ(verify.file("calls.log"), "verify_sign_in_sms_code()\n");
}

TEST_F(ShotTool, GoogleLinkingWaitsAndCancelsThroughTheBinding) {
    const auto waiting = run_shot("sign_in_panel_step1.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(waiting.ended_as_expected);
    bool found = false;
    for (const auto& node : nodes_with_role(waiting.json("a11y.json"), "button")) {
        if (node["name"] == "Waiting for browser authorization…") {
            found = true;
            EXPECT_EQ(node["enabled"], "false");
        }
        // Stands outside the condition above, so it is applied to every button of the window:
        // while the browser step is waiting, the card must not offer the phone code at all, not
        // even disabled.
        EXPECT_NE(node["name"], "Send code");
    }
    // The check for the disabled state sits inside the loop and would be skipped without a word if
    // no button had the waiting label. This makes its presence part of the test.
    EXPECT_TRUE(found);

    const auto cancelled = run_shot("sign_in_panel_step1_cancel.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(cancelled.ended_as_expected);
    EXPECT_EQ(cancelled.file("calls.log"), "cancel_binding()\n");
    const Json state = cancelled.json("state.json");
    // Cancelling closes the card and also returns it to step 0, so that the next opening begins at
    // the first step and not at the waiting one.
    EXPECT_EQ(state["sign_in_open"], false);
    EXPECT_EQ(state["sign_in_step"], 0);
}

TEST_F(ShotTool, PhoneLinkingShowsTheCountdownAndTheConflictInBothLanguages) {
    // std::tuple{...} deduces three const char* for both entries, whatever the lengths of the
    // strings. That gives the braces one element type, which the range-based for needs to form its
    // list.
    for (const auto& [lang, resend, conflict] :
         {std::tuple{"en", "Resend (45s)", "This phone number belongs to another account. Please link an unregistered phone number."},
          std::tuple{"zh", "重新获取 (45s)", "此手机号码已属于另外一个账号。请使用未注册的手机号码绑定。"}}) {
        SCOPED_TRACE(lang);
        const auto shot = run_shot("sign_in_panel_step2.json", {QStringLiteral("--lang"), QString::fromLatin1(lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        const auto texts = visible_texts(shot);
        EXPECT_TRUE(contains(texts, resend));
        EXPECT_TRUE(contains(texts, conflict));
    }
}

TEST_F(ShotTool, SettingsAudioHeaderRefreshButtonInBothLanguages) {
    struct Case {
        const char* lang;
        const char* title;
        const char* button;
        double x;
        double w;
    };
    // The button is anchored on the right and grows to the left with its label: 857 + 144 and 901
    // + 100 both end at 1001. When a label changes, x and w have to change together so that this
    // sum stays.
    for (const auto& c : std::vector<Case>{{"en", "Audio devices", "Refresh devices", 857, 144},
                                           {"zh", "音频设备", "刷新设备", 901, 100}}) {
        SCOPED_TRACE(c.lang);
        // The label is spliced into the action, so the press itself already depends on the
        // translation: with a wrong label the tool ends with status 2 for an unknown name, and the
        // test stops at the next assertion.
        const auto shot = run_text(std::string(R"({"main": {"settings_open": true, "settings_tab": 1},
            "actions": [{"press_action": ")") + c.button + R"("}]})",
                                   {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.file("calls.log"), "refresh_audio_devices()\n");
        const Json tree = shot.json("a11y.json");
        Json button = nullptr;
        bool title_seen = false;
        for (const auto& node : tree) {
            if (node["role"] == "button" && node["name"] == c.button) button = node;
            // The height is part of the condition because another text in the settings may read
            // the same, such as the name of a tab. Only the page's title is 30 px high.
            if (node["role"] == "text" && node["name"] == c.title && node["h"] == 30) title_seen = true;
        }
        EXPECT_TRUE(title_seen);
        ASSERT_FALSE(button.is_null());
        EXPECT_EQ(button["x"], c.x);
        EXPECT_EQ(button["y"], 171);
        EXPECT_EQ(button["w"], c.w);
        EXPECT_EQ(button["h"], 30);
    }
}

TEST_F(ShotTool, SettingsTabsAndGeneralPageActions) {
    // The fields are the name, the window's values, the actions, the report, the calls and the
    // state; the language is "en" unless a seventh value is given. "english" sets "zh", since
    // choosing English is a change only from Chinese. "dark twice" expects a single call: the
    // second press chooses what is already set. A case that ends wrongly also ends the helper, so
    // the cases after it do not run.
    expect_action_cases({
             {"account tab signed in", R"({"settings_open": true, "settings_tab": 2, "signed_in": true})",
              R"([{"press_action": "Account"}])", R"(["settings_tab", "settings_open"])", "sync_account()\n",
              R"({"settings_tab": 3, "settings_open": true})"},
             {"account tab signed out", R"({"settings_open": true, "settings_tab": 2})",
              R"([{"press_action": "Account"}])", R"(["settings_tab", "settings_open"])", "",
              R"({"settings_tab": 3, "settings_open": true})"},
             {"dark twice", R"({"settings_open": true, "settings_tab": 2})",
              R"([{"press_action": "Dark"}, {"press_action": "Dark"}])", R"(["Theme.dark"])", "set_dark_mode(true)\n",
              R"({"Theme.dark": true})"},
             {"english", R"({"settings_open": true, "settings_tab": 2})", R"([{"press_action": "English"}])",
              R"(["english_ui"])", "set_ui_language(true)\n", R"({"english_ui": true})", "zh"},
             {"start onboarding", R"({"settings_open": true, "settings_tab": 2})", R"([{"press_action": "Start"}])",
              R"(["settings_open", "onboarding_step", "onboarding_visible"])", "",
              R"({"settings_open": false, "onboarding_step": 0, "onboarding_visible": true})"},
             {"tab then space closes", R"({"settings_open": true, "settings_tab": 2})",
              R"([{"key": "Tab"}, {"key": "Space"}])", R"(["settings_open"])", "", R"({"settings_open": false})"},
    });
}

TEST_F(ShotTool, SettingsAudioPageActionsOnTheRealWindow) {
    // A control is pressed by its accessible name, which may include its value: the microphone row
    // is named "My microphone: USB Mic" because index 1 of the given list is chosen. Where a case
    // is only about the calls, the report is "[]" and the state is then the empty object "{}". The
    // two busy cases press disabled buttons and expect no call.
    expect_action_cases({
             {"microphone row opens the picker for inputs",
              R"({"settings_open": true, "settings_tab": 1, "microphones": ["关闭", "USB Mic"], "microphone_index": 1})",
              R"([{"press_action": "My microphone: USB Mic"}])",
              R"(["device_picker_open", "device_picker_mode", "device_picker_for_input", "device_picker_for_output"])",
              "refresh_audio_devices()\n",
              R"({"device_picker_open": true, "device_picker_mode": false, "device_picker_for_input": true,
                  "device_picker_for_output": false})"},
             {"detect again", R"({"settings_open": true, "settings_tab": 1, "audio_devices_status_text": "old"})",
              R"([{"press_action": "Detect again"}])", R"(["device_detection_requested", "audio_devices_status_text"])",
              "refresh_audio_devices()\n", R"({"device_detection_requested": true, "audio_devices_status_text": ""})"},
             {"detecting", R"({"settings_open": true, "settings_tab": 1, "audio_devices_refreshing": true})",
              R"([{"press_action": "Detecting…"}])", R"(["device_detection_requested"])", "",
              R"({"device_detection_requested": false})"},
             {"cable self-test and use the cable",
              R"({"settings_open": true, "settings_tab": 1, "hifi_cable_ready": true})",
              R"([{"press_action": "Meeting stopped · test cables"}, {"press_action": "Use Hi-Fi Cable"}])", "[]",
              "detect_virtual_cables()\nuse_hifi_cable()\n", "{}"},
             {"busy cable row", R"({"settings_open": true, "settings_tab": 1, "hifi_cable_ready": true, "audio_setup_busy": true})",
              R"([{"press_action": "Testing…"}, {"press_action": "Use Hi-Fi Cable"}])", "[]", "", "{}"},
             {"qwen voice box opens the list", R"({"settings_open": true, "settings_tab": 1})",
              R"([{"press_action": "Qwen voice"}])", R"(["voice_list_origin", "voice_list_open"])", "",
              R"({"voice_list_origin": 1, "voice_list_open": true})"},
             {"a second request closes it", R"({"settings_open": true, "settings_tab": 1})",
              R"([{"press_action": "Qwen voice"}, {"press_action": "Qwen voice"}])", R"(["voice_list_origin", "voice_list_open"])",
              "", R"({"voice_list_origin": 1, "voice_list_open": false})"},
    });
}

TEST_F(ShotTool, SettingsAudioPageButtonStatesAndTheUnavailableVoice) {
    // All the busy flags are set in one run, so the buttons can be checked together. The voice
    // index of -1 stands for a saved voice that is not in the list.
    const auto shot = run_text(R"({"main": {"settings_open": true, "settings_tab": 1, "hifi_cable_ready": true,
        "audio_setup_busy": true, "audio_devices_refreshing": true, "qwen_voice_index": -1}})",
                               {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    std::map<std::string, Json> nodes;
    // Buttons and the combo box by name (a row's label text shares the combo box's name).
    for (const auto& node : shot.json("a11y.json")) {
        // Texts are skipped because emplace() keeps the first node of a name: a label read before
        // its combo box would take the key, and the role check below would then see "text".
        if (node["role"] != "text") nodes.emplace(node["name"].get<std::string>(), node);
    }
    for (const char* name : {"Detecting…", "Testing…", "Use Hi-Fi Cable"}) {
        SCOPED_TRACE(name);
        // Checked before the lookups, since operator[] on a std::map inserts a null node for an
        // unknown name. The failure would then speak of a role that differs instead of a button
        // that is not there.
        ASSERT_TRUE(nodes.contains(name));
        EXPECT_EQ(nodes[name]["role"], "button");
        EXPECT_EQ(nodes[name]["enabled"], "false");
    }
    ASSERT_TRUE(nodes.contains("Qwen voice"));
    EXPECT_EQ(nodes["Qwen voice"]["role"], "combo box");
    // With no valid voice to name, the box shows this sentence as its value. The user sees that a
    // choice is due, instead of an empty box or the name of some other voice.
    EXPECT_EQ(nodes["Qwen voice"]["value"], "The saved voice is unavailable; choose another voice");
}

// ---- Session page ----

const Json* tree_button_named(const Json& tree, const std::string& name) {
    // The answer points into the tree that was passed in, and is nullptr when no button has the
    // name. The tree must outlive the pointer, so callers that read the node keep the parsed JSON
    // in a variable first.
    for (const auto& node : tree) {
        if (node["role"] == "button" && node["name"] == name) return &node;
    }
    return nullptr;
}

TEST_F(ShotTool, DefaultSessionPageInEnglish) {
    const auto shot = run_shot("session_idle.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    // The keys of the shortcut are separate texts, "Ctrl" and "Enter", so they are looked up one
    // by one. So are the two halves of the language pair, the label and the language.
    for (const char* text : {"Doubao Interpreter", "Sign in", "Idle", "I speak", "Chinese", "They speak", "English",
                             "Check audio devices", "Ctrl", "Enter", "Start / Stop"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    // Held in a variable because the two pointers below point into it. Passing shot.json(...)
    // directly would leave them dangling at the end of the statement.
    const auto tree = shot.json("a11y.json");
    const Json* start = tree_button_named(tree, "Choose audio");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ((*start)["enabled"], "false");
    const Json* trigger = tree_button_named(tree, "Doubao Interpreter");
    ASSERT_NE(trigger, nullptr);
    // The service button is disabled as long as nobody is signed in, which is also why "Sign in"
    // is among the texts above. With signed_in set, the same button opens the service menu.
    EXPECT_EQ((*trigger)["enabled"], "false");
    EXPECT_EQ(shot.file("calls.log"), "");
}

// The header's language pair as the program shows it: its language sync fills the meeting
// language lists before the window first draws, and their rows name each language in the
// interface language. The tool once drew the window's placeholder pair instead, "I speak 中文" in
// the English window, where the program says "Chinese".
TEST_F(ShotTool, TheHeaderNamesTheLanguagePairAsTheProgramDoes) {
    // A scenario that brings its own lists and marks them ready must keep them. Index 0 of its
    // list is German and position 1 is Japanese, a pair that the defaults do not give, so a list
    // overwritten at the start would be noticed.
    const std::string own_lists = R"({"main": {"meeting_language_options": [
        {"chinese_name": "德语", "code": "de", "english_name": "German", "native_name": "Deutsch", "source_row": 0, "target_row": 0},
        {"chinese_name": "日语", "code": "ja", "english_name": "Japanese", "native_name": "日本語", "source_row": 1, "target_row": 1}],
        "meeting_language_options_ready": true, "meeting_source_index": 0, "meeting_language_position": 1,
        "direction_index": 1}})";
    struct Case {
        const char* name;
        std::string scenario;  // a file of shots/, or the text of a scenario
        const char* lang;
        std::vector<std::string> pair;  // the header's texts from "I speak" on
    };
    // The first two rows run the same file in both languages. The third has nothing but
    // direction_index 1, which turns the default pair round: English is then spoken here and
    // Chinese on the other side.
    const std::vector<Case> cases = {
        {"fresh start, English", "settings_account_frame.json", "en", {"I speak", "Chinese", "They speak", "English"}},
        {"fresh start, Chinese", "settings_account_frame.json", "zh", {"我说", "中文", "对方说", "英语"}},
        {"stored English to Chinese", R"({"main": {"direction_index": 1}})", "en",
         {"I speak", "English", "They speak", "Chinese"}},
        {"the scenario's own lists", own_lists, "en", {"I speak", "German", "They speak", "Japanese"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lang{QStringLiteral("--lang"), QString::fromLatin1(c.lang)};
        // A scenario text ends with a brace, so the ".json" ending is enough to tell a file name
        // from it.
        const auto shot = c.scenario.ends_with(".json") ? run_shot(c.scenario, lang) : run_text(c.scenario, lang);
        ASSERT_TRUE(shot.ended_as_expected);
        // The header row's texts, left to right.
        std::vector<std::pair<double, std::string>> header;
        for (const auto& text : shot.json("texts.json")) {
            // The header is found by its place: y below 50 is the top strip, and x above 250
            // leaves out the rail on the left, which has texts at the same height.
            if (text["y"].get<double>() < 50 && text["x"].get<double>() > 250) header.emplace_back(text["x"], text["text"]);
        }
        // Sorted because the dump need not list the texts from left to right. Pairs compare by x
        // first, so the words end up in the order in which the header is read.
        std::sort(header.begin(), header.end());
        std::vector<std::string> shown;
        for (const auto& [x, text] : header) shown.push_back(text);
        // Other texts of the header may stand before the pair, so the comparison begins at its
        // first label and not at the start of the row.
        const auto from = std::find(shown.begin(), shown.end(), c.pair.front());
        ASSERT_NE(from, shown.end()) << testing::PrintToString(shown);
        // Needed before the range below is built: if fewer than four texts followed, from plus the
        // size would run past the end of the vector.
        ASSERT_GE(std::distance(from, shown.end()), static_cast<std::ptrdiff_t>(c.pair.size())) << testing::PrintToString(shown);
        EXPECT_EQ(std::vector<std::string>(from, from + static_cast<std::ptrdiff_t>(c.pair.size())), c.pair)
            << testing::PrintToString(shown);
    }
}

TEST_F(ShotTool, StartPressConnectsAndOffersCancel) {
    const auto shot = run_shot("session_start_press.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "start_with_audio_preparation()\n");
    // The window has moved on to connecting, with its status kept in Chinese as a value. The next
    // check finds the English "Connecting" drawn from it.
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"({"translating": true, "status_text": "正在连接"})"));
    EXPECT_TRUE(contains(visible_texts(shot), "Connecting"));
    // The pointer is only compared with nullptr within this statement, so the temporary tree is
    // still alive. The start button now offers to cancel.
    EXPECT_NE(tree_button_named(shot.json("a11y.json"), "Cancel"), nullptr);
}

TEST_F(ShotTool, QwenDirectionSlotsOpenAndCloseTheLanguageMenu) {
    const auto once = run_shot("session_qwen_route.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(once.ended_as_expected);
    const auto tree = once.json("a11y.json");
    for (const char* name : {"I speak 中文", "They hear English", "They speak English", "I hear 中文"}) {
        const Json* field = tree_button_named(tree, name);
        ASSERT_NE(field, nullptr) << name;
        // Only the presence of the key is checked: each slot tells a screen reader that it opens
        // something, whether it is open or not. Which slot is open is read from the state below.
        EXPECT_TRUE(field->contains("expanded")) << name;
    }
    EXPECT_EQ(once.json("state.json"),
              Json::parse(R"({"qwen_route_menu": true, "qwen_route_slot": 1, "language_menu_open": true})"));
    // The second scenario presses the slot again, and the same press that opened the menu must
    // close it.
    const auto twice = run_shot("session_qwen_route_twice.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(twice.ended_as_expected);
    EXPECT_EQ(twice.json("state.json")["language_menu_open"], false);
}

TEST_F(ShotTool, ServiceTriggerAndAccountChip) {
    // The menu remembers who opened it: the trigger sets service_menu_for_venue from the mode. The
    // two calls in the venue case come from entering mode 2, not from the trigger. Signed out, the
    // trigger does nothing. "account signed out" begins with a leftover sign_in_step of 2 and must
    // end at 0, so the card opens at its first step.
    expect_action_cases({
             {"trigger opens", R"({"signed_in": true})", R"([{"press_action": "Doubao Interpreter"}])",
              R"(["service_menu_open", "service_menu_for_venue"])", "",
              R"({"service_menu_open": true, "service_menu_for_venue": false})"},
             {"trigger in venue mode", R"({"signed_in": true, "active_mode": 2})",
              R"([{"press_action": "Doubao Interpreter"}])", R"(["service_menu_open", "service_menu_for_venue"])",
              "stop_venue_session(2)\nrefresh_account()\n",
              R"({"service_menu_open": true, "service_menu_for_venue": true})"},
             {"trigger twice", R"({"signed_in": true})",
              R"([{"press_action": "Doubao Interpreter"}, {"press_action": "Doubao Interpreter"}])",
              R"(["service_menu_open"])", "", R"({"service_menu_open": false})"},
             {"trigger signed out", R"({})", R"([{"press_action": "Doubao Interpreter"}])", R"(["service_menu_open"])",
              "", R"({"service_menu_open": false})"},
             {"set key to start", R"({"signed_in": true, "managed_access": false, "any_direction_ready": true})",
              R"([{"press_action": "Set key to start"}])", R"(["api_key_dialog_open", "translating"])", "",
              R"({"api_key_dialog_open": true, "translating": false})"},
             {"account signed in", R"({"signed_in": true, "account_name": "Ada"})", R"([{"press_action": "My account"}])",
              R"(["settings_tab", "settings_open"])", "sync_account()\n", R"({"settings_tab": 3, "settings_open": true})"},
             {"account signed out", R"({"sign_in_step": 2})", R"([{"press_action": "Sign in"}])",
              R"(["sign_in_open", "sign_in_step", "settings_open"])", "load_sign_in_methods()\n",
              R"({"sign_in_open": true, "sign_in_step": 0, "settings_open": false})"},
    });
}

// Each session page scenario loads in either language (in the dark theme): one case per scenario
// and language, each its own test.
struct SessionScenarioCase {
    // Used as the test's name, so it joins the scenario and the language and has to be unique in
    // the table.
    const char* name;
    const char* scenario;
    const char* lang;

    friend void PrintTo(const SessionScenarioCase& c, std::ostream* out) { *out << c.name; }
};

// Every scenario appears once for each language. A new session page scenario needs two rows here,
// one of them for the longer English texts.
const SessionScenarioCase kSessionScenarioCases[] = {
    {"LiveChinese", "session_live.json", "zh"},
    {"LiveEnglish", "session_live.json", "en"},
    {"FailedChinese", "session_failed.json", "zh"},
    {"FailedEnglish", "session_failed.json", "en"},
    {"VenueLiveChinese", "session_venue_live.json", "zh"},
    {"VenueLiveEnglish", "session_venue_live.json", "en"},
    {"VenueSignedOutChinese", "session_venue_signed_out.json", "zh"},
    {"VenueSignedOutEnglish", "session_venue_signed_out.json", "en"},
};

class SessionPageScenario : public ShotTool, public testing::WithParamInterface<SessionScenarioCase> {};

TEST_P(SessionPageScenario, LoadsInTheDarkTheme) {
    const SessionScenarioCase& c = GetParam();
    // The theme comes from the command line, so one scenario file serves both themes. The
    // arguments are added after --scenario and --out, which run() puts first.
    const auto shot = run_shot(c.scenario, {QStringLiteral("--lang"), QString::fromLatin1(c.lang), QStringLiteral("--theme"),
                                            QStringLiteral("dark")});
    // The run's ending is the whole test: the scenario loads, its actions find their controls and
    // the tool exits with 0. Nothing is read from its files, so an expectation is enough.
    EXPECT_TRUE(shot.ended_as_expected);
}

INSTANTIATE_TEST_SUITE_P(ScenariosAndLanguages, SessionPageScenario, testing::ValuesIn(kSessionScenarioCases),
                         [](const testing::TestParamInfo<SessionScenarioCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// ---- The history page ----

Json tree_button_named(const ShotRun& shot, const std::string& name) {
    // The counterpart of the function above for a whole run: it parses a11y.json itself and so
    // returns a copy of the node, since the parsed tree is gone when it returns. Null stands for
    // no such button, and callers test is_null() where the other form gives nullptr.
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "button")) {
        if (node["name"] == name) return node;
    }
    return nullptr;
}

TEST_F(ShotTool, HistorySearchWithoutMatchesOffersClearSearch) {
    const auto shot = run_shot("history_no_match.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    // The typographic quotes around the search text are part of the wording. Plain quotes would
    // not match, because contains() compares whole strings.
    EXPECT_TRUE(contains(texts, "No records match “zz”"));
    EXPECT_TRUE(contains(texts, "Select a record on the left"));
    EXPECT_FALSE(tree_button_named(shot, "Clear search").is_null());
    EXPECT_EQ(shot.file("calls.log"), "");
}

TEST_F(ShotTool, HistoryDetailButtonsEndAtTheRightEdgeInBothLanguages) {
    const std::tuple<const char*, const char*, const char*> languages[] = {
        {"en", "Export", "Delete"}, {"zh", "导出", "删除"}};
    for (const auto& [lang, export_name, delete_name] : languages) {
        SCOPED_TRACE(lang);
        const auto shot = run_shot("history_list_detail.json", {QStringLiteral("--lang"), QString::fromLatin1(lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        const Json export_button = tree_button_named(shot, export_name);
        const Json delete_button = tree_button_named(shot, delete_name);
        ASSERT_FALSE(export_button.is_null());
        ASSERT_FALSE(delete_button.is_null());
        // The right edge is x + w, and 1248 leaves 32 px to the edge of the 1280 px window.
        // Checking the edge instead of x lets the button grow to the left with its label, which
        // differs between the languages.
        EXPECT_DOUBLE_EQ(delete_button["x"].get<double>() + delete_button["w"].get<double>(), 1248.0);
        // Export ends 12 px before Delete begins, so it moves along when the label of Delete gets
        // longer. The gap is checked against Delete and not against the window.
        EXPECT_DOUBLE_EQ(export_button["x"].get<double>() + export_button["w"].get<double>() + 12.0,
                         delete_button["x"].get<double>());
        EXPECT_EQ(shot.file("calls.log"), "");
    }
}

// Assistive technology reads each record's title and summary after the record's button, and
// the label beside the Export and Delete glyphs right after each button.
TEST_F(ShotTool, HistoryRecordsAndGlyphButtonsReadTheirTexts) {
    const auto shot = run_shot("history_list_detail.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    const Json tree = shot.json("a11y.json");
    // Gives the node's place in the tree, counted from 0, or -1 when there is none. The search can
    // begin at a given place, which lets a caller look for the text behind a button and skip equal
    // texts before it.
    const auto index_of = [&tree](const std::string& role, const std::string& name, std::size_t from = 0) {
        for (std::size_t i = from; i < tree.size(); ++i) {
            if (tree[i]["role"] == role && tree[i]["name"] == name) return static_cast<long>(i);
        }
        return -1L;
    };
    // The button's name joins the record's title and its summary with a comma. The two texts below
    // it repeat the parts one by one.
    const long row = index_of("button", "Design sync with the Berlin team, 08:10 · 12 min · Qwen · Orvane service");
    ASSERT_GE(row, 0);
    // Starting at the row leaves out an equal title earlier in the tree. The exact distances of 1
    // and 2 then demand that nothing is read between the button and its texts.
    EXPECT_EQ(index_of("text", "Design sync with the Berlin team", row), row + 1);
    EXPECT_EQ(index_of("text", "08:10 · 12 min · Qwen · Orvane service", row), row + 2);
    for (const char* name : {"Export", "Delete"}) {
        SCOPED_TRACE(name);
        const long button = index_of("button", name);
        ASSERT_GE(button, 0);
        // The button and its label have the same name and differ in their role, so the search for
        // "text" begins at the button and must succeed at the very next node.
        EXPECT_EQ(index_of("text", name, button), button + 1);
    }
}

TEST_F(ShotTool, HistoryExportAndTheDeleteConfirmation) {
    const auto exported = run_shot("history_export.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(exported.ended_as_expected);
    // The argument is the record's id and not its title or its row, with the quotes that the log
    // puts around strings.
    EXPECT_EQ(exported.file("calls.log"), "export_history_session(\"s1\")\n");

    const auto dialog = run_shot("history_delete_dialog.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(dialog.ended_as_expected);
    const auto texts = visible_texts(dialog);
    EXPECT_TRUE(contains(texts, "Delete this record?"));
    EXPECT_TRUE(contains(texts, "All captions from “Q3 planning review” will be removed from this device. This can't be "
                                "undone."));

    // Tab reaches Cancel first; the click on a record under the scrim opens nothing.
    const auto cancelled = run_shot("history_delete_cancel.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(cancelled.ended_as_expected);
    // Cancelling must delete nothing, and the click on the covered record must not open it either.
    // Both would leave a line in the log.
    EXPECT_EQ(cancelled.file("calls.log"), "");
    EXPECT_EQ(cancelled.json("state.json")["delete_record_dialog_open"], false);

    const auto confirmed = run_shot("history_delete_confirm.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(confirmed.ended_as_expected);
    // The dialog deletes the record it was opened for, exactly once, and closes by itself.
    // Compared with the cancelled run, only this call differs.
    EXPECT_EQ(confirmed.file("calls.log"), "delete_history_session(\"s1\")\n");
    EXPECT_EQ(confirmed.json("state.json")["delete_record_dialog_open"], false);
}

// ---- Device pickers, install prompt, pick lists and the monitor card ----

namespace {

// The first visible text that reads `text`; null when there is none.
Json text_named(const Json& texts, const std::string& text) {
    // The texts dump has no roles, so a text is found by its words alone. The match is exact, and
    // the entry is returned as a copy that stays valid after the dump is gone.
    for (const auto& entry : texts) {
        if (entry["text"] == text) return entry;
    }
    return nullptr;
}

}  // namespace

TEST_F(ShotTool, DevicePickerDropsFromTheToolbarSpeakers) {
    const auto shot = run_shot("device_picker_speakers.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json texts = shot.json("texts.json");
    EXPECT_FALSE(text_named(texts, "My speakers").is_null());
    EXPECT_FALSE(text_named(texts, "Their translated voice plays here. Orvane virtual devices are hidden.").is_null());
    const Json refresh = tree_node_named(shot.json("a11y.json"), "button", "Refresh");
    ASSERT_FALSE(refresh.is_null());
    EXPECT_EQ(refresh["x"], 921);
    EXPECT_EQ(refresh["w"], 96);
    // Opening the picker asks for fresh device lists once. The logs of the key tests below begin
    // with the same line for the same reason.
    EXPECT_EQ(shot.file("calls.log"), "refresh_audio_devices()\n");

    // The picker is opened by calling the window's function instead of a press. The 4 selects the
    // anchor, and device_anchor_rect_4 gives that anchor a place, since no toolbar button has set
    // one here.
    const auto keys = run_text(R"j({"main": {"signed_in": true,
        "translation_outputs": ["System Default", "Speakers", "Headphones"],
        "device_anchor_rect_4": {"x": 700, "y": 820, "width": 120, "height": 36}},
        "actions": [{"call": ["open_device_picker", false, 4]}, {"key": "Down"}, {"key": "Return"}],
        "report": ["device_picker_open", "translation_output_index"]})j",
                               shot_test::kEnglish);
    ASSERT_TRUE(keys.ended_as_expected);
    // The highlight starts at row 0, "System Default". Down moves it to 1 and Return chooses it,
    // so output 1, "Speakers", is selected and the picker closes.
    EXPECT_EQ(keys.file("calls.log"), "refresh_audio_devices()\nselect_translation_output(1)\n");
    EXPECT_EQ(keys.json("state.json"), Json::parse(R"j({"device_picker_open": false, "translation_output_index": 1})j"));
}

// A signed-in window with three speakers and the toolbar's speaker anchor, for the device
// picker's keys; and whether a shot's shapes draw a focus ring on the picker's Refresh.
namespace {

constexpr std::string_view kPickerWindow = R"j({"signed_in": true,
    "translation_outputs": ["System Default", "Speakers", "Headphones"],
    "device_anchor_rect_4": {"x": 700, "y": 820, "width": 120, "height": 36}})j";

// "item" is a path of object names, so the Refresh button is found by a part of it wherever the
// picker sits in the window. Only a shape of the kind "ring" counts; the button's own background
// does not.
bool ring_on_refresh(const Json& shapes) {
    return std::any_of(shapes.begin(), shapes.end(), [](const Json& shape) {
        const std::string item = shape["item"];
        return shape["shape"] == "ring" && item.find("refresh_button") != std::string::npos;
    });
}

}  // namespace

// The device picker's Refresh is its second stop: Tab from the open list (its highlight moved by
// Down) reaches it with its ring, Space and Return there each ask for fresh lists once and leave
// the picker open on Refresh; Shift+Tab goes back to the list, Tab from Refresh leaves the picker
// and takes the ring with it.
TEST_F(ShotTool, TabFromTheOpenDeviceListReachesRefresh) {
    // Copied to a std::string because operator+ does not join a string literal with a
    // std::string_view.
    const std::string main(kPickerWindow);
    const auto shot = run_text(R"j({"main": )j" + main + R"j(,
        "actions": [{"call": ["open_device_picker", false, 4]}, {"key": "Down"}, {"key": "Tab"}, {"key": "Space"},
                    {"key": "Return"}],
        "report": ["device_picker_open"]})j",
                               shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json keys = shot.json("keys.json");
    // keys.json has one entry for each key action; the opening call is not a key. Entry 0 is
    // therefore Down, 1 Tab, 2 Space and 3 Return. The size is asserted first, because the checks
    // below go by these places.
    ASSERT_EQ(keys.size(), 4u) << keys.dump();
    EXPECT_EQ(keys[1]["name"], "Refresh") << keys[1].dump();
    EXPECT_EQ(keys[1]["raised"], Json::array()) << "Tab to Refresh asked for something";
    for (const std::size_t press : {2u, 3u}) {
        // "name" tells which control has the focus after the key and "raised" lists the calls of
        // that key alone. Unlike calls.log this ties each request to its key, so two requests from
        // Space and none from Return could not pass.
        EXPECT_EQ(keys[press]["name"], "Refresh") << keys[press].dump();
        EXPECT_EQ(keys[press]["raised"], Json::array({"refresh_audio_devices()"})) << keys[press].dump();
    }
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"j({"device_picker_open": true})j"));
    EXPECT_TRUE(ring_on_refresh(shot.json("shapes.json"))) << shot.file("shapes.json");

    // The entries of this run are Tab, Shift+Tab, Down, Tab and Tab, numbered 0 to 4. Entry 1 must
    // be back on the list, entry 3 on Refresh again and entry 4 past it, which closes the picker.
    const auto back = run_text(R"j({"main": )j" + main + R"j(,
        "actions": [{"call": ["open_device_picker", false, 4]}, {"key": "Tab"}, {"key": "Shift+Tab"}, {"key": "Down"},
                    {"key": "Tab"}, {"key": "Tab"}],
        "report": ["device_picker_open", "device_picker_highlight"]})j",
                               shot_test::kEnglish);
    ASSERT_TRUE(back.ended_as_expected);
    const Json moves = back.json("keys.json");
    ASSERT_EQ(moves.size(), 5u) << moves.dump();
    EXPECT_NE(moves[1]["name"], "Refresh") << "Shift+Tab stayed on Refresh";
    EXPECT_EQ(moves[3]["name"], "Refresh") << moves[3].dump();
    EXPECT_NE(moves[4]["name"], "Refresh") << moves[4].dump();
    EXPECT_EQ(back.json("state.json")["device_picker_open"], false);
    EXPECT_FALSE(ring_on_refresh(back.json("shapes.json"))) << back.file("shapes.json");
    EXPECT_EQ(back.file("calls.log"), "refresh_audio_devices()\n") << "only the opening asked for fresh lists";
}

// Up and Down on the picker's focused Refresh act on the list: each moves the highlight (wrapping
// at the ends as in the list), the focus goes back to the list's keys and Refresh's ring goes with
// it, and nothing asks for fresh lists; Return then chooses the row the arrows reached, and Tab
// reaches Refresh again.
TEST_F(ShotTool, UpAndDownOnTheFocusedRefreshMoveTheListsHighlight) {
    const std::string main(kPickerWindow);
    struct Case {
        const char* arrow;
        int highlight;  // from row 0 of three
    };
    // The three rows are 0, 1 and 2. Down moves the highlight from 0 to 1, and Up moves it from 0
    // round the end to 2, so the second case also covers the wrapping.
    for (const Case& c : {Case{"Down", 1}, Case{"Up", 2}}) {
        SCOPED_TRACE(c.arrow);
        const std::string arrow = c.arrow;
        const auto moved = run_text(R"j({"main": )j" + main + R"j(,
            "actions": [{"call": ["open_device_picker", false, 4]}, {"key": "Tab"}, {"key": ")j" + arrow + R"j("}],
            "report": ["device_picker_open", "device_picker_highlight"]})j",
                                    shot_test::kEnglish);
        ASSERT_TRUE(moved.ended_as_expected);
        const Json keys = moved.json("keys.json");
        ASSERT_EQ(keys.size(), 2u) << keys.dump();
        EXPECT_EQ(keys[0]["name"], "Refresh") << keys[0].dump();
        // The focus is checked by object name here, since it goes to the element that takes the
        // list's keys and not to a row with a name of its own.
        EXPECT_EQ(keys[1]["item"], "device_picker_keys") << "the focus stayed off the list: " << keys[1].dump();
        EXPECT_EQ(keys[1]["raised"], Json::array()) << keys[1].dump();
        // Built from braces because the highlight varies: a list of pairs that each begin with a
        // string becomes a JSON object. The keys stand in the order of the report, as ordered_json
        // needs for equality.
        EXPECT_EQ(moved.json("state.json"),
                  Json({{"device_picker_open", true}, {"device_picker_highlight", c.highlight}}));
        EXPECT_FALSE(ring_on_refresh(moved.json("shapes.json"))) << "the ring stayed on Refresh: " << moved.file("shapes.json");
    }

    // Traced: Tab goes to Refresh, Down returns to the list at row 1, Tab goes to Refresh again,
    // Down moves on to row 2 and Return chooses it. The highlight has to survive the second visit
    // to Refresh; if it started over, output 1 would be selected.
    const auto chosen = run_text(R"j({"main": )j" + main + R"j(,
        "actions": [{"call": ["open_device_picker", false, 4]}, {"key": "Tab"}, {"key": "Down"}, {"key": "Tab"},
                    {"key": "Down"}, {"key": "Return"}],
        "report": ["device_picker_open", "translation_output_index"]})j",
                                 shot_test::kEnglish);
    ASSERT_TRUE(chosen.ended_as_expected);
    const Json keys = chosen.json("keys.json");
    ASSERT_EQ(keys.size(), 5u) << keys.dump();
    EXPECT_EQ(keys[2]["name"], "Refresh") << "Tab after an arrow: " << keys[2].dump();
    EXPECT_EQ(chosen.file("calls.log"), "refresh_audio_devices()\nselect_translation_output(2)\n");
    EXPECT_EQ(chosen.json("state.json"), Json::parse(R"j({"device_picker_open": false, "translation_output_index": 2})j"));
}

TEST_F(ShotTool, DeviceDialogDoneClosesAndARowChooses) {
    // The delimiter j is needed because "(all apps)" is followed by a quote, which would end a
    // plain raw string. The braces form the value of "main" alone, and the runs below add their
    // own actions.
    const std::string main = R"j({"signed_in": true, "listen_sources": ["Close", "System audio (all apps)"],
        "device_picker_mode": false, "device_picker_for_input": false, "device_picker_for_output": false,
        "device_picker_open": true})j";
    const auto done = run_text(R"j({"main": )j" + main + R"j(, "actions": [{"press_action": "Done"}],
        "report": ["device_picker_open"]})j",
                               shot_test::kEnglish);
    ASSERT_TRUE(done.ended_as_expected);
    EXPECT_EQ(done.file("calls.log"), "");
    EXPECT_EQ(done.json("state.json"), Json::parse(R"j({"device_picker_open": false})j"));

    // The click names its target by accessible name instead of coordinates. The row is the one
    // already marked as selected, and clicking it still raises the choice, with its index 1.
    const auto row = run_text(R"j({"main": )j" + main + R"j(, "actions": [{"click": "System audio (all apps) · Selected"}]})j",
                              shot_test::kEnglish);
    ASSERT_TRUE(row.ended_as_expected);
    EXPECT_EQ(row.file("calls.log"), "select_listen_source(1)\n");

    const auto shown = run_shot("device_dialog_listen.json", shot_test::kEnglish);
    ASSERT_TRUE(shown.ended_as_expected);
    const Json texts = shown.json("texts.json");
    EXPECT_FALSE(text_named(texts, "Select other-side audio").is_null());
    EXPECT_FALSE(text_named(texts, "Choose an available audio device").is_null());
}

TEST_F(ShotTool, InstallPromptInstallsOnceAndTheOverlayTakesNoClicks) {
    const auto prompt = run_text(R"j({"main": {"signed_in": true, "virtual_device_prompt_visible": true}})j", shot_test::kEnglish);
    ASSERT_TRUE(prompt.ended_as_expected);
    EXPECT_FALSE(text_named(prompt.json("texts.json"), "Install Windows audio component").is_null());
    const Json tree = prompt.json("a11y.json");
    // Both buttons are 76 px wide, so Later ends at 689 + 76 = 765 and Install follows after a gap
    // of 10 px. Their places depend on the card being centred, so a new card width moves both.
    for (const auto& [name, x] : std::vector<std::pair<std::string, int>>{{"Later", 689}, {"Install", 775}}) {
        SCOPED_TRACE(name);
        const Json button = tree_node_named(tree, "button", name);
        ASSERT_FALSE(button.is_null());
        EXPECT_EQ(button["x"], x);
        EXPECT_EQ(button["w"], 76);
        EXPECT_EQ(button["h"], 36);
    }

    const auto install = run_text(R"j({"main": {"signed_in": true, "virtual_device_prompt_visible": true},
        "actions": [{"press_action": "Install"}], "report": ["virtual_device_prompt_visible"]})j",
                                  shot_test::kEnglish);
    ASSERT_TRUE(install.ended_as_expected);
    EXPECT_EQ(install.file("calls.log"), "install_virtual_audio_devices()\n");
    // The prompt closes as soon as Install is pressed, which leaves no button for a second press.
    // The log above accordingly has one call.
    EXPECT_EQ(install.json("state.json"), Json::parse(R"j({"virtual_device_prompt_visible": false})j"));

    // The click at [10, 10] would fall on the window beneath the overlay. The empty log at the end
    // shows that it was held back while the installation runs.
    const auto overlay = run_text(R"j({"main": {"signed_in": true, "virtual_devices_installing": true},
        "actions": [{"click": [10, 10]}]})j",
                                  shot_test::kEnglish);
    ASSERT_TRUE(overlay.ended_as_expected);
    const Json texts = overlay.json("texts.json");
    EXPECT_FALSE(text_named(texts, "Installing virtual devices").is_null());
    EXPECT_FALSE(text_named(texts, "Confirm the Windows administrator prompt. Audio devices will connect automatically "
                                   "after installation.")
                     .is_null());
    EXPECT_EQ(overlay.file("calls.log"), "");
}

TEST_F(ShotTool, NodeMenuChoosesOnlyWithTheOrvaneService) {
    const auto shown = run_shot("node_menu.json", shot_test::kEnglish);
    ASSERT_TRUE(shown.ended_as_expected);
    const Json first = tree_node_named(shown.json("a11y.json"), "button", "Auto-Singapore · Selected");
    ASSERT_FALSE(first.is_null());
    // The card opens 4 px under the summary's route field; its first row is 6 px inside.
    const Json anchor = shown.json("state.json")["node_menu_anchor"];
    // A width of 0 would mean that the field never set its anchor. The positions below would then
    // be compared with a rectangle at the origin, so the test stops here and prints what it got.
    ASSERT_GT(anchor["width"].get<double>(), 0) << anchor;
    EXPECT_EQ(first["x"], anchor["x"].get<double>() + 6);
    // The row's top is the anchor's bottom plus the 4 px gap and the 6 px inside the card. With an
    // anchor at y 300 and 30 px high, that is 340.
    EXPECT_EQ(first["y"], anchor["y"].get<double>() + anchor["height"].get<double>() + 4 + 6);
    EXPECT_EQ(first["w"], 238);
    EXPECT_EQ(first["h"], 40);

    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed);
        // managed is the one difference between the two runs. The anchor is given in the scenario,
        // and the menu is open from the start, so the two keys go straight to it.
        const auto shot = run_text(std::string(R"j({"main": {"signed_in": true, "node_check_failed": true,
            "active_node_index": 2, "managed_access": )j") + (managed ? "true" : "false") +
                                       R"j(, "node_menu_anchor": {"x": 500, "y": 300, "width": 120, "height": 30},
            "start_overlay_open": true},
            "actions": [{"key": "Down"}, {"key": "Return"}], "report": ["start_overlay_open"]})j",
                                   shot_test::kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        // With the managed service, Down and Return choose node 1 and the menu closes. Without it
        // the same keys raise nothing and the menu stays open, as the next line checks with the
        // negated flag.
        EXPECT_EQ(shot.file("calls.log"), managed ? "select_translation_node(1)\n" : "");
        EXPECT_EQ(shot.json("state.json")["start_overlay_open"], !managed);
    }
}

TEST_F(ShotTool, ServiceMenuShowsKeysAndLeadsToTheServiceSettings) {
    // Each row is one button whose name joins the service, its model and its state. A single
    // lookup by name therefore checks all three parts, and a service without a key or not yet
    // offered says so in its name.
    const auto shot = run_shot("service_menu.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json tree = shot.json("a11y.json");
    // Doubao is the meeting service in force (provider_index 0), so its row is also "Selected".
    EXPECT_FALSE(tree_node_named(tree, "button",
                            "Doubao Interpreter · Doubao Simultaneous Interpretation 2.0 · Key configured · Selected")
                     .is_null());
    EXPECT_FALSE(tree_node_named(tree, "button", "Qwen Live · Qwen qwen3.8-livetranslate · No key").is_null());
    EXPECT_FALSE(tree_node_named(tree, "button", "Gemini Live · Coming soon").is_null());

    const auto manage = run_text(R"j({"main": {"signed_in": true, "managed_access": false,
        "service_rows": [true, false, false, false], "service_menu_open": true},
        "actions": [{"press_action": "Manage services and keys…"}],
        "report": ["settings_tab", "settings_open", "service_menu_open"]})j",
                                 shot_test::kEnglish);
    ASSERT_TRUE(manage.ended_as_expected);
    EXPECT_EQ(manage.file("calls.log"), "");
    // The footer's button closes the menu and opens the settings at tab 0. Moving there raises no
    // call of its own.
    EXPECT_EQ(manage.json("state.json"),
              Json::parse(R"j({"settings_tab": 0, "settings_open": true, "service_menu_open": false})j"));

    // The window's alternative placement moves the panel to 10 px from its right edge (the
    // footer row keeps 7 px inside the panel on either side).
    for (const bool alternative : {false, true}) {
        SCOPED_TRACE(alternative ? "alternative placement" : "default placement");
        const auto placed = run_text(std::string(R"j({"main": {"signed_in": true, "service_menu_open": true,
            "service_menu_alt_placement": )j") + (alternative ? "true" : "false") + "}}",
                                     shot_test::kEnglish);
        ASSERT_TRUE(placed.ended_as_expected);
        const Json footer = tree_node_named(placed.json("a11y.json"), "button", "Manage services and keys…");
        ASSERT_FALSE(footer.is_null());
        if (alternative) {
            // Read from the right: the footer ends 7 px inside the panel and the panel 10 px
            // inside the window, so the three add up to 1280. The default placement is measured
            // from the left instead, where the panel begins at 264 and the footer at 271.
            EXPECT_EQ(footer["x"].get<double>() + footer["w"].get<double>() + 7 + 10, 1280);
        } else {
            EXPECT_EQ(footer["x"], 264 + 7);
        }
    }
}

// The voice manager's lookup of an existing Doubao voice keeps its own slot kind and id in the
// window: it opens empty with a disabled "Query voice" beside the creation form's
// "OrvaneVoice01", and choosing its slot leaves the creation form's slot alone.
TEST_F(ShotTool, VoiceLookupStartsEmptyBesideTheCreationForm) {
    const auto shot = run_text(R"j({"main": {"signed_in": true, "voice_manager_open": true,
        "voice_provider_doubao": true, "doubao_voice_reset_flag": true, "voice_manager_key_configured": true},
        "actions": [{"press_action": "Existing prepaid slot"}],
        "report": ["voice_lookup_slot_kind", "voice_lookup_voice_id", "doubao_slot_postpaid", "voice_creation_id"]})j",
                               kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json tree = shot.json("a11y.json");
    const Json field = tree_node_named(tree, "text input", "Doubao slot ID");
    ASSERT_FALSE(field.is_null());
    // The empty value is also the reason for the disabled button below: there is no id to ask
    // about yet.
    EXPECT_EQ(field["value"], "");
    const Json query = tree_node_named(tree, "button", "Query voice");
    ASSERT_FALSE(query.is_null());
    EXPECT_EQ(query["enabled"], "false");
    // The press on the prepaid slot sets the lookup's kind to false, while doubao_slot_postpaid
    // stays true. If the two forms shared one value, the press would have changed both. The ids
    // are separate in the same way, one empty and one prefilled.
    EXPECT_EQ(shot.json("state.json"), Json::parse(R"j({"voice_lookup_slot_kind": false, "voice_lookup_voice_id": "",
        "doubao_slot_postpaid": true, "voice_creation_id": "OrvaneVoice01"})j"));
}

TEST_F(ShotTool, MonitorCardSitsByItsAnchorAndSwitchesBack) {
    // The anchor stands in for the toolbar control that opens the card: 200 px wide at x 900, and
    // low in the window at y 800. The press then goes to the card's switch by name.
    const auto shot = run_text(R"j({"main": {"signed_in": true, "anchor_x": 900, "anchor_y": 800, "anchor_width": 200,
        "anchor_height": 24, "anchored_popup_open": true},
        "actions": [{"press_action": "Translated voice monitor"}]})j",
                               shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json title = text_named(shot.json("texts.json"), "Translated voice monitor");
    ASSERT_FALSE(title.is_null());
    EXPECT_EQ(title["x"], 796);
    EXPECT_EQ(shot.file("calls.log"), "set_speak_monitor_enabled(false)\n");
    // The title and the switch have the same name, so the switch is looked up with its role. The
    // title above is taken from the texts dump, which has no controls in it.
    const Json monitor_switch = tree_node_named(shot.json("a11y.json"), "check box", "Translated voice monitor");
    ASSERT_FALSE(monitor_switch.is_null());
    EXPECT_EQ(monitor_switch["checked"], "true");
    const Json slider = tree_node_named(shot.json("a11y.json"), "slider", "Monitor mix volume");
    ASSERT_FALSE(slider.is_null());
    // A slider's value and maximum are JSON numbers, while the switch's "checked" above is a
    // string. The expected types have to follow this.
    EXPECT_EQ(slider["value"], 15);
    EXPECT_EQ(slider["maximum"], 100);
}

TEST_F(ShotTool, MonitorSliderTakesTypedValues) {
    struct Case {
        const char* typed;
        const char* calls;
    };
    // A typed value goes through the same two calls as a drag: a preview and then the final
    // setting. 37.5 is rounded to 38 in both, and a text that is not a number raises neither.
    for (const auto& c : std::vector<Case>{{"37.5", "preview_speak_monitor_volume(38)\nset_speak_monitor_volume(38)\n"},
                                           {"abc", ""},
                                           {"150", "preview_speak_monitor_volume(150)\nset_speak_monitor_volume(150)\n"}}) {
        SCOPED_TRACE(c.typed);
        const auto shot = run_text(std::string(R"j({"main": {"signed_in": true, "anchor_x": 900, "anchor_y": 800,
            "anchor_width": 200, "anchor_height": 24, "anchored_popup_open": true},
            "actions": [{"set_value": ["Monitor mix volume", ")j") + c.typed + R"j("]}]})j",
                                   shot_test::kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.file("calls.log"), c.calls);
    }
}

TEST_F(ShotTool, VoiceListOpensOverItsChipAndChoosesByKey) {
    const auto shot = run_shot("voice_list.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // The list opens with its highlight on the chosen voice, in row 3. The row's place below is
    // computed from the same index.
    EXPECT_EQ(shot.json("state.json")["voice_list_highlight"], 3);
    const Json row = tree_node_named(shot.json("a11y.json"), "button", "Male · Ethan · Bright · Selected");
    ASSERT_FALSE(row.is_null());
    // The 440 px list opens 4 px under the summary's voice field, kept 10 px inside the
    // 1280 px window; rows start 7 px inside it, 40 px each.
    const Json anchor = shot.json("state.json")["voice_anchor_rect_3"];
    ASSERT_GT(anchor["width"].get<double>(), 0) << anchor;
    // The list's left edge follows the anchor, but stops at 1280 - 440 - 10 = 830 so that the list
    // stays in the window. An anchor at x 360 would give a row at 367, one at x 900 a row at 837.
    EXPECT_EQ(row["x"], std::min(anchor["x"].get<double>(), 1280.0 - 440 - 10) + 7);
    // From the anchor's bottom: 4 px of gap, 7 px inside the list and three rows of 40 px, in all
    // 131 px down to the top of row 3.
    EXPECT_EQ(row["y"], anchor["y"].get<double>() + anchor["height"].get<double>() + 4 + 7 + 3 * 40);

    const auto keys = run_text(R"j({"main": {"signed_in": true, "provider_index": 3, "voice_list_kind": 3,
        "voice_anchor_rect_3": {"x": 360, "y": 200, "width": 220, "height": 34}, "voice_list_open": true},
        "actions": [{"key": "Down"}, {"key": "Return"}], "report": ["voice_list_open", "qwen_voice_index"]})j",
                               shot_test::kEnglish);
    ASSERT_TRUE(keys.ended_as_expected);
    // No voice is set here, so the highlight begins at row 0. Down moves it to 1 and Return saves
    // that voice and closes the list.
    EXPECT_EQ(keys.file("calls.log"), "select_saved_voice(1)\n");
    EXPECT_EQ(keys.json("state.json"), Json::parse(R"j({"voice_list_open": false, "qwen_voice_index": 1})j"));
}

// One edit of the venue output card per case, idle or while a session runs (when the card is
// locked and passes nothing on), each its own test.
struct VenueCardEdit {
    const char* name;
    // The edit's actions; empty for the click on the second row's Remove button, found in a
    // first run.
    const char* actions;
    // What the edit raises while the card is idle. The running cases carry the same text, although
    // they expect nothing, so each pair of rows differs in its flag alone.
    const char* calls;
    bool running;

    friend void PrintTo(const VenueCardEdit& c, std::ostream* out) { *out << c.name; }
};

// Rows are counted from 0 while the labels count outputs, and the first further output is "Output
// 2". Row 0 is thus labelled 2 and row 2 is labelled 4. Three times Down moves the language to
// choice 3; the row's other value is passed along unchanged.
constexpr const char* kRowZeroLanguage = R"j([{"click": "Output 2 · Target language"}, {"key": "Down"}, {"key": "Down"},
    {"key": "Down"}, {"key": "Return"}])j";
constexpr const char* kRowTwoSpeaker = R"j([{"click": "Output 4 · Playback speaker"}, {"key": "Up"}, {"key": "Up"},
    {"key": "Return"}])j";
constexpr const char* kAddRow = R"j([{"press_action": "Add language and speaker"}])j";

// set_venue_output_choice takes the row first and then both choices of that row, so an edit of one
// list also repeats the other. The entries for removing have no actions, because that button has
// the same name in each row and cannot be named alone.
const VenueCardEdit kVenueCardEdits[] = {
    {"LanguageOfRowZero", kRowZeroLanguage, "set_venue_output_choice(0, 3, 4)\n", false},
    {"SpeakerOfRowTwo", kRowTwoSpeaker, "set_venue_output_choice(2, 0, 1)\n", false},
    {"RemoveRowOne", "", "remove_venue_output(1)\n", false},
    {"Add", kAddRow, "add_venue_output()\n", false},
    {"LanguageOfRowZeroWhileRunning", kRowZeroLanguage, "set_venue_output_choice(0, 3, 4)\n", true},
    {"SpeakerOfRowTwoWhileRunning", kRowTwoSpeaker, "set_venue_output_choice(2, 0, 1)\n", true},
    {"RemoveRowOneWhileRunning", "", "remove_venue_output(1)\n", true},
    {"AddWhileRunning", kAddRow, "add_venue_output()\n", true},
};

class VenueCardEdits : public ShotTool, public testing::WithParamInterface<VenueCardEdit> {};

TEST_P(VenueCardEdits, PassRowEditsToTheWindowUnlessLocked) {
    const VenueCardEdit& c = GetParam();
    std::string actions = c.actions;
    if (actions.empty()) {
        // The second Remove button (row 1), found in a first run.
        const auto shown = run_shot("venue_output_card.json", shot_test::kEnglish);
        ASSERT_TRUE(shown.ended_as_expected);
        Json second_remove = nullptr;
        int removes = 0;
        for (const auto& node : shown.json("a11y.json")) {
            // The count is last in the condition, so it goes up only for a Remove button. The
            // second one in the tree belongs to row 1.
            if (node["role"] == "button" && node["name"] == "Remove" && ++removes == 2) second_remove = node;
        }
        ASSERT_FALSE(second_remove.is_null());
        // A point inside the button, 38 px from its left and 15 px from its top, since the click
        // action takes a place in the window. The card must look the same in the second run for
        // this point to hit.
        const double remove_x = second_remove["x"].get<double>() + 38;
        const double remove_y = second_remove["y"].get<double>() + 15;
        actions = R"j([{"click": [)j" + std::to_string(remove_x) + ", " + std::to_string(remove_y) + "]}]";
    }
    // The shot's own scenario is reused, with two values replaced in memory, so the edits run on
    // the same rows as the picture. The file itself is not changed; the result goes to run_text()
    // as a new scenario.
    std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/venue_output_card.json");
    Json scenario = Json::parse(in);
    scenario["main"]["venue_running"] = c.running;
    scenario["actions"] = Json::parse(actions);
    const auto shot = run_text(scenario.dump(), shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // Only the window's callbacks of the edit: entering venue mode raises its own, and the
    // card's signals are logged beside them.
    std::string calls;
    std::istringstream lines(shot.file("calls.log"));
    for (std::string line; std::getline(lines, line);) {
        // rfind() with position 0 can match only at the start of the line, so it tests for a
        // prefix without searching the rest.
        if (line == "stop_venue_session(2)" || line == "refresh_account()" ||
            line.rfind("VenueOutputModeCard.", 0) == 0) {
            continue;
        }
        // getline() takes the newline away. It is put back so that the result can be compared with
        // the table, whose calls end with one.
        calls += line + "\n";
    }
    // A locked card must pass on nothing at all, hence the empty text and not merely the absence
    // of the one call. The same actions have shown in the idle case that they do reach the card.
    EXPECT_EQ(calls, c.running ? "" : c.calls);
}

INSTANTIATE_TEST_SUITE_P(IdleAndRunning, VenueCardEdits, testing::ValuesIn(kVenueCardEdits),
                         [](const testing::TestParamInfo<VenueCardEdit>& info) { return std::string(info.param.name); });

// A further venue output's row is 112 px high (the next row's lists lie 112 + 8 px lower) at
// the default size and in the narrowest window, and its speaker list shows the system default
// entry's long name whole there, in both languages: with both lists on one line sharing its
// width 1 : 2, the speaker list (about 290 px at the default size) cut "System default
// (selected at Start) · <device>".
TEST_F(ShotTool, AVenueOutputRowShowsALongSpeakerNameWholeIn112Px) {
    struct Language {
        QStringList argument;
        std::string output;
        std::string speaker;
        std::string language;
        std::string default_entry;
    };
    const Language languages[] = {
        {shot_test::kEnglish, "Output", "Playback speaker", "Target language",
         "System default (selected at Start) · Booth headphones"},
        {shot_test::kChinese, "输出", "播报扬声器", "目标语言", "系统默认（开始时选定） · Booth headphones"},
    };
    // The window's default size and its minimum. The narrow one is where a long name would be cut
    // first; the default one shows that the row does not grow or shrink with the width.
    for (const char* size : {"1280x880", "980x760"}) {
        for (const Language& language : languages) {
            SCOPED_TRACE(std::string(size) + " " + language.output);
            const auto shot = run_shot("walk/venue-several-outputs.json",
                                       language.argument + QStringList{QStringLiteral("--size"), QString::fromLatin1(size)});
            ASSERT_TRUE(shot.ended_as_expected);
            int shown = 0;
            for (const auto& text : shot.json("texts.json")) {
                if (text["text"] != language.default_entry) continue;
                ++shown;
                // The text of a cut entry is still dumped in full, so finding it proves nothing
                // about its width. The mark does, and it is absent when the text fits, hence the
                // default.
                EXPECT_FALSE(text.value("truncated", false)) << text.dump();
            }
            // Exactly one, so the check on the mark above has run, and no other output shows the
            // same entry.
            EXPECT_EQ(shown, 1) << "the speaker list of output 2 shows the system default entry";
            std::map<std::string, Json> lists;
            // Each list has a name of its own made of the output and its purpose, so the name is
            // enough as a key.
            for (const auto& node : nodes_with_role(shot.json("a11y.json"), "combo box")) lists[node["name"]] = node;
            // Builds the name as the interface does, for instance "Output 2 · Playback speaker",
            // and answers a null JSON for an unknown one. at() would throw instead, and operator[]
            // would add an empty entry.
            const auto list = [&](int output, const std::string& which) {
                const auto found = lists.find(language.output + " " + std::to_string(output) + " · " + which);
                return found == lists.end() ? Json() : found->second;
            };
            const Json speaker_2 = list(2, language.speaker);
            const Json speaker_3 = list(3, language.speaker);
            const Json language_2 = list(2, language.language);
            const Json language_3 = list(3, language.language);
            ASSERT_FALSE(speaker_2.is_null() || speaker_3.is_null() || language_2.is_null() || language_3.is_null());
            EXPECT_EQ(speaker_2["value"], language.default_entry);
            // From one row to the next is the row's height plus the gap, 112 + 8 = 120. Both lists
            // are measured, because a row in which only one of them moved would have a different
            // layout.
            EXPECT_EQ(speaker_3["y"].get<double>() - speaker_2["y"].get<double>(), 120.0);
            EXPECT_EQ(language_3["y"].get<double>() - language_2["y"].get<double>(), 120.0);
            EXPECT_EQ(speaker_2["h"].get<double>(), 34.0);
        }
    }
}
