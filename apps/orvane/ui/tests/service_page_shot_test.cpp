// The Service settings page and the API key dialog on the real window, driven by the shot tool:
// what they show and what reaches the application.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using shot_test::contains;
using shot_test::Json;
using shot_test::nodes_with_role;
using shot_test::ShotTool;
using shot_test::visible_texts;

// Runs the Service page and the API key dialog through the shot tool and checks what it leaves
// behind. A scenario gives the window's starting values, the application's replies, the input to
// play and the properties to report. The results are then read from the visible texts, the
// accessibility tree in a11y.json, the reported properties in state.json and the application calls
// in calls.log. An empty calls.log is itself an expectation in many tests: the input changed only
// the window. The parameterized suite at the end does the same with stored scenario files in two
// languages.
std::string service_scenario(const std::string& main, const std::string& actions = "[]", const std::string& report = "[]",
                     const std::string& replies = "{}") {
    // The arguments are joined in as raw JSON without escaping, so each must already be valid
    // JSON. With the defaults, service_scenario("{}") gives {"main": {}, "replies": {}, "actions":
    // [], "report": []}.
    return R"({"main": )" + main + R"(, "replies": )" + replies + R"(, "actions": )" + actions + R"(, "report": )" +
           report + "}";
}

TEST_F(ShotTool, ServicePageSignedInWithDoubao) {
    const auto shot = run_text(service_scenario(R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 0})"),
                               shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Languages", "Translation service",
                             "Provider usage is billed separately and does not use your Orvane balance.",
                             "Doubao Interpreter settings", "API key", "no key", "API key setup guide", "Voice",
                             "Keys saved here are encrypted with AES-256-GCM and a per-user key file, never written to "
                             "settings.toml."}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    // Searches inside every text, so a longer sentence that mentions the word fails as well.
    for (const auto& text : texts) EXPECT_EQ(text.find("DPAPI"), std::string::npos) << text;

    const auto radios = nodes_with_role(shot.json("a11y.json"), "radio button");
    std::vector<std::string> names;
    for (const auto& node : radios) names.push_back(node["name"]);
    // Comparing the whole list fixes the number of rows, their order and the status at the end of
    // each name.
    EXPECT_EQ(names, (std::vector<std::string>{"Qwen Live · Qwen qwen3.8-livetranslate · Not set",
                                               "Doubao Interpreter · Doubao Simultaneous Interpretation 2.0 · Not set",
                                               "Gemini Live · Gemini 3.5 Live Translate · Coming soon",
                                               "OpenAI Realtime · OpenAI gpt-realtime-translate · Coming soon"}));
    // The comparison above lets the test go on when it fails, so the size is asserted before rows
    // are read by position.
    ASSERT_EQ(radios.size(), 4u);
    // Row position and provider_index are different numberings: provider 0 is the second row. The
    // accessibility tree gives states as the strings "true" and "false", while state.json holds
    // real booleans.
    EXPECT_EQ(radios[1]["checked"], "true");
    EXPECT_EQ(radios[0]["checked"], "false");
    EXPECT_EQ(radios[2]["enabled"], "false");
}

// Every case starts on provider 3 and presses the Doubao row. When idle this calls
// select_provider(0) and provider_index becomes 0; while a venue runs or a meeting is translating,
// the press must neither call the application nor move the index.
TEST_F(ShotTool, ServiceRowsSelectTheMeetingService) {
    // The press finds the row by its accessible name, which includes the key status, so this text
    // has to follow the row names listed in the test above.
    const std::string doubao = "Doubao Interpreter · Doubao Simultaneous Interpretation 2.0 · Not set";
    struct Case {
        const char* name;
        const char* main;
        const char* calls;
        int provider;
    };
    for (const auto& c : std::vector<Case>{
             {"idle", R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 3})",
              "select_provider(0)\n", 0},
             {"venue running",
              R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 3, "venue_running": true})",
              "", 3},
             {"translating",
              R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 3, "translating": true})",
              "", 3},
         }) {
        SCOPED_TRACE(c.name);
        const auto shot = run_text(service_scenario(c.main, R"([{"press_action": ")" + doubao + R"("}])", R"(["provider_index"])"),
                                   shot_test::kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.file("calls.log"), c.calls);
        EXPECT_EQ(shot.json("state.json")["provider_index"], c.provider);
    }
}

TEST_F(ShotTool, ServicePageDoubaoHintUnderTheFixedChoices) {
    const auto shot = run_text(
        service_scenario(R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 0})",
                 R"([{"press_action": "They speak"}])", R"(["qwen_language_menu"])"),
        shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // Opening the picker is the window's own state: the reported menu value changes, while
    // calls.log is expected to stay empty below.
    EXPECT_EQ(shot.json("state.json")["qwen_language_menu"], 1);
    const auto texts = visible_texts(shot);
    EXPECT_TRUE(contains(texts, "Choose another model if you need other languages."));
    // The choices are the rows of the program's language lists: "Chinese" in the list, in the
    // "I speak" picker and in the header behind the dialog.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Chinese"), 3);
    EXPECT_EQ(shot.file("calls.log"), "");
}

// The four route indices point alternately into the source and target name lists. [0, 1, 1, 0]
// gives source 0 "中文", target 1 "English", source 1 "English" and target 0 "中文", which are the
// first four values expected below.
TEST_F(ShotTool, ServicePageQwenRoutes) {
    const auto shot = run_text(
        service_scenario(R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 3,
                     "qwen_meeting_languages_ready": true, "qwen_source_language_names": ["中文", "English", "日本語"],
                     "qwen_target_language_names": ["中文", "English"], "qwen_route_indices": [0, 1, 1, 0]})"),
        shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // A vector of pairs keeps the order of the boxes on the page and any duplicate, so an extra,
    // missing or swapped box fails the comparison.
    std::vector<std::pair<std::string, std::string>> combos;
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "combo box")) {
        combos.emplace_back(node["name"], node["value"]);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {{"I speak · Input language", "中文"},
                                                                       {"They hear · Spoken output", "English"},
                                                                       {"They speak · Input language", "English"},
                                                                       {"I hear · Spoken output", "中文"},
                                                                       {"Voice", "Female · Tina · Sweet, warm"}};
    EXPECT_EQ(combos, expected);
    EXPECT_TRUE(contains(visible_texts(shot), "Workspace ID"));
}

TEST_F(ShotTool, ServicePageGuideCardShowsAndClearsTheFailure) {
    const std::string main =
        R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 3, "api_key_guide_error_text": "无法打开系统浏览器"})";
    // The first run shows that the failure text is really drawn from this starting state. Without
    // it, the check that the text is gone after the press could pass for a page that never showed
    // it.
    const auto before = run_text(service_scenario(main), shot_test::kChinese);
    ASSERT_TRUE(before.ended_as_expected);
    EXPECT_TRUE(contains(visible_texts(before), "无法打开系统浏览器"));

    const auto shot = run_text(service_scenario(main, R"([{"press_action": "打开指南"}])", R"(["api_key_guide_error_text"])"), shot_test::kChinese);
    ASSERT_TRUE(shot.ended_as_expected);
    // The argument is the provider index the scenario started with, so the guide is asked for by
    // the selected service.
    EXPECT_EQ(shot.file("calls.log"), "open_api_key_guide(3)\n");
    EXPECT_EQ(shot.json("state.json")["api_key_guide_error_text"], "");
    const auto texts = visible_texts(shot);
    EXPECT_TRUE(contains(texts, "在哪里获取千问、豆包密钥、在哪里填写，以及常见错误的处理"));
    EXPECT_FALSE(contains(texts, "无法打开系统浏览器"));
}

// The type action names no target, so the letters go to whatever holds the keyboard focus. Finding
// "abc" in api_key_input therefore shows that opening the dialog puts the focus into the key
// field. The dialog also takes its workspace value from qwen_workspace, even with provider 0
// selected.
TEST_F(ShotTool, KeyButtonOpensTheDialogAndTypingGoesIntoTheKeyField) {
    const auto shot = run_text(
        service_scenario(R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 0, "qwen_workspace": "llm-ws"})",
                 R"([{"press_action": "Set key"}, {"type": "abc"}])",
                 R"(["api_key_dialog_open", "api_key_dialog_workspace", "api_key_input"])"),
        shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.json("state.json"),
              Json::parse(R"({"api_key_dialog_open": true, "api_key_dialog_workspace": "llm-ws", "api_key_input": "abc"})"));
    const auto texts = visible_texts(shot);
    EXPECT_TRUE(contains(texts, "Set API key"));
    EXPECT_TRUE(contains(texts, "Doubao Interpreter"));
    EXPECT_TRUE(contains(texts, "Keys saved here are encrypted with AES-256-GCM and a per-user key file"));
}

// The first two cases stand on either side of the length limit. Eleven characters make no call,
// keep the dialog open with the typed key and show the hint; twelve are saved, after which the
// dialog closes and the field is emptied. The third types no key and expects only the workspace to
// be parsed and checked, with no save_api_key call.
TEST_F(ShotTool, ApiKeyDialogSaves) {
    const std::string doubao = R"({"signed_in": true, "provider_index": 0, "api_key_dialog_open": true})";
    struct Case {
        const char* name;
        std::string main;
        const char* typed;
        // Gives the application's answers by call name. In the workspace case
        // parse_qwen_workspace_input("abc") answers "ws1", and it is that answer, not the text put
        // in, that must reach check_qwen_workspace and qwen_workspace.
        const char* replies;
        const char* calls;
        const char* state;
        // An empty string means that no particular text is looked for.
        const char* shown;
    };
    for (const auto& c : std::vector<Case>{
             {"eleven characters", doubao, "abcdefghijk", "{}", "",
              R"({"api_key_dialog_open": true, "api_key_input": "abcdefghijk"})",
              "This key looks incomplete. Check that you pasted all of it."},
             {"twelve characters", doubao, "abcdefghijkl", "{}", "save_api_key(0, \"abcdefghijkl\")\n",
              R"({"api_key_dialog_open": false, "api_key_input": ""})", ""},
             {"qwen workspace", R"({"signed_in": true, "provider_index": 3, "qwen_workspace": "abc", "api_key_dialog_open": true})",
              "", R"({"parse_qwen_workspace_input": "ws1"})",
              "parse_qwen_workspace_input(\"abc\")\ncheck_qwen_workspace(\"ws1\")\n",
              R"({"api_key_dialog_open": false, "api_key_input": "", "qwen_workspace": "ws1"})", ""},
         }) {
        SCOPED_TRACE(c.name);
        // state.json is compared as a whole object, so the report must ask for exactly the
        // properties named in the case's state. The choice hangs on the case's name: renaming the
        // workspace case without changing this line would leave qwen_workspace out and fail the
        // comparison.
        const std::string report = std::string(c.name) == "qwen workspace"
                                       ? R"(["api_key_dialog_open", "api_key_input", "qwen_workspace"])"
                                       : R"(["api_key_dialog_open", "api_key_input"])";
        // With an empty typed text the first action enters nothing, and Return alone submits the
        // dialog.
        const std::string actions =
            std::string(R"([{"type": ")") + c.typed + R"("}, {"key": "Return"}])";
        const auto shot = run_text(service_scenario(c.main, actions, report, c.replies), shot_test::kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.file("calls.log"), c.calls);
        EXPECT_EQ(shot.json("state.json"), Json::parse(c.state));
        // Turned into a std::string so that the characters are compared and not the pointers.
        if (std::string(c.shown) != "") {
            EXPECT_TRUE(contains(visible_texts(shot), c.shown));
        }
    }
}

TEST_F(ShotTool, ApiKeyDialogSaveButtonWithoutAKey) {
    const auto shot = run_text(service_scenario(R"({"signed_in": true, "provider_index": 0, "api_key_dialog_open": true})",
                                        R"([{"key": "Tab"}, {"key": "Tab"}, {"key": "Return"}])", R"(["api_key_dialog_open"])"),
                               shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // Stays null if the tree lists no button named "Save", which keeps a missing button apart from
    // one in the wrong state.
    Json save = nullptr;
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "button")) {
        if (node["name"] == "Save") save = node;
    }
    ASSERT_FALSE(save.is_null());
    EXPECT_EQ(save["enabled"], "false");
    // Tab from the key field reaches Cancel; the next Tab skips the disabled Save and comes back
    // to the key field, where Return saves nothing.
    EXPECT_EQ(shot.file("calls.log"), "");
    // An open dialog also rules out that the focus stopped on Cancel, since Return there closes
    // it, as the next test shows.
    EXPECT_EQ(shot.json("state.json")["api_key_dialog_open"], true);
}

// From a typed key, Tab reaches Cancel (not Setup guide, the next control in the card), where
// Return cancels and empties the field as the focused Cancel shows; Shift+Tab reaches Save.
TEST_F(ShotTool, ApiKeyDialogTabFromATypedKey) {
    constexpr char kDialog[] = R"({"signed_in": true, "provider_index": 0, "api_key_dialog_open": true})";
    constexpr char kReport[] = R"(["api_key_dialog_open", "api_key_input"])";
    // Both cases type the same twelve characters, long enough to be saved, and end with the dialog
    // closed and the field empty. Only the expected calls tell them apart: none for Cancel,
    // save_api_key for Save.
    expect_action_cases({
        {"Tab, Return", kDialog, R"([{"type": "abcdefghijkl"}, {"key": "Tab"}, {"key": "Return"}])", kReport, "",
         R"({"api_key_dialog_open": false, "api_key_input": ""})"},
        {"Shift+Tab, Return", kDialog, R"([{"type": "abcdefghijkl"}, {"key": "Shift+Tab"}, {"key": "Return"}])", kReport,
         "save_api_key(0, \"abcdefghijkl\")\n", R"({"api_key_dialog_open": false, "api_key_input": ""})"},
    });
}

TEST_F(ShotTool, ServicePageVoiceBoxOpensTheVoiceListAtItself) {
    // The wheel turn comes before the press on purpose: it moves the box, so an anchor measured at
    // the page's resting position would not match the box's place in the final tree.
    const auto shot = run_text(
        service_scenario(R"({"settings_open": true, "settings_tab": 0, "signed_in": true, "provider_index": 3})",
                 R"([{"wheel": [700, 500, -2000]}, {"press_action": "Voice"}])",
                 R"(["voice_list_open", "voice_list_origin", "voice_list_in_settings", "voice_anchor_rect_0"])"),
        shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json state = shot.json("state.json");
    EXPECT_EQ(state["voice_list_open"], true);
    EXPECT_EQ(state["voice_list_origin"], 0);
    EXPECT_EQ(state["voice_list_in_settings"], true);
    EXPECT_EQ(state["voice_anchor_rect_0"]["width"], 260);
    EXPECT_EQ(state["voice_anchor_rect_0"]["height"], 38);
    // The box reported where it is after the page scrolled: the combo box node of the same place.
    Json box = nullptr;
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "combo box")) {
        if (node["name"] == "Voice") box = node;
    }
    ASSERT_FALSE(box.is_null());
    EXPECT_EQ(state["voice_anchor_rect_0"]["x"], box["x"]);
    EXPECT_EQ(state["voice_anchor_rect_0"]["y"], box["y"]);
    // Tina is the voice the box shows for this provider in the routes test, so another voice's
    // name among the texts shows that the list itself is drawn, beyond the flag saying that it is
    // open.
    EXPECT_TRUE(contains(visible_texts(shot), "Female · Serena · Gentle"));
    EXPECT_EQ(shot.file("calls.log"), "");
}

// Each settings and key-dialog scenario file in a language, with one of its texts: one case per
// file and language, each its own test.
struct ScenarioFileCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // characters GoogleTest accepts there; spaces and hyphens are not among them.
    const char* name;
    const char* file;
    const char* lang;
    const char* text;

    // GoogleTest finds this function by argument lookup and prints the case's name in its messages
    // instead of the bytes of the struct.
    friend void PrintTo(const ScenarioFileCase& c, std::ostream* out) { *out << c.name; }
};

// The same file may stand in several rows, once for each language, and each row looks for a text
// in its own language. A new row needs no other change, since the suite below takes the whole
// table.
const ScenarioFileCase kScenarioFileCases[] = {
    {"SettingsServiceDoubaoEnglish", "settings_service_doubao.json", "en", "Saved on this device"},
    {"SettingsServiceDoubaoChinese", "settings_service_doubao.json", "zh", "需要其他语言请选择其他模型"},
    {"SettingsServiceQwenEnglish", "settings_service_qwen.json", "en", "Invalid workspace ID or Beijing API URL"},
    {"SettingsServiceQwenChinese", "settings_service_qwen.json", "zh", "两条链路独立配置，互不反转。千问自动识别实际输入语言，所选输入用于链路和字幕标记。"},
    {"SettingsServiceSignedOutEnglish", "settings_service_signed_out.json", "en", "I speak Chinese; they speak English. Both directions use translated speech."},
    {"SettingsServiceTranslatingEnglish", "settings_service_translating.json", "en", "Stop translating before changing service"},
    {"SettingsServiceTranslatingChinese", "settings_service_translating.json", "zh", "翻译中不能更改音色，请先停止翻译"},
    {"ApiKeyDialogDoubaoEnglish", "api_key_dialog_doubao.json", "en", "This key looks incomplete. Check that you pasted all of it."},
    {"ApiKeyDialogQwenChinese", "api_key_dialog_qwen.json", "zh", "千问 Live"},
};

class ServiceScenarioFile : public ShotTool, public testing::WithParamInterface<ScenarioFileCase> {};

// One text per case is enough to tell that the stored state was drawn in the requested language.
// The empty calls.log adds that showing it asks nothing of the application.
TEST_P(ServiceScenarioFile, ShowsItsState) {
    const ScenarioFileCase& c = GetParam();
    const auto shot = run_shot(c.file, {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_TRUE(contains(visible_texts(shot), c.text));
    EXPECT_EQ(shot.file("calls.log"), "");
}

// Without the naming function the cases would be numbered by position. With it, a test reads
// FilesAndLanguages/ServiceScenarioFile.ShowsItsState/ApiKeyDialogQwenChinese and keeps that name
// when rows are added before it.
INSTANTIATE_TEST_SUITE_P(FilesAndLanguages, ServiceScenarioFile, testing::ValuesIn(kScenarioFileCases),
                         [](const testing::TestParamInfo<ScenarioFileCase>& info) { return std::string(info.param.name); });

}  // namespace
