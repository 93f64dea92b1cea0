// The Hi-Fi Cable set-up guide on the window through orvane-ui-shot: its texts in both
// languages, what its buttons and keys raise, and how it closes.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

// Keeps the order and any duplicates of texts.json. Each node has to carry a string under "text",
// since the conversion throws on another type.
std::vector<std::string> texts_of(const ShotRun& shot) {
    std::vector<std::string> texts;
    for (const auto& node : shot.json("texts.json")) texts.push_back(node["text"].get<std::string>());
    return texts;
}

// Compares whole strings, so a text that is only part of a longer one does not count: "Next" is
// not found in "Next step". The numbered instructions therefore have to stand in one node, their
// line breaks included.
bool shows(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The guide opened on the given step state, then `actions` (JSON array items).
std::string scenario(const std::string& main, const std::string& actions, const std::string& report) {
    // The pieces are spliced in unescaped, so `main` and `report` must each be a complete JSON
    // value and `actions` a comma-separated run of objects without brackets. The comma is added
    // only when there are actions, as a trailing one would not be JSON. With {"key": "Escape"} the
    // array holds the opening call and then the key; with "" it holds the opening call alone.
    return R"({"main": )" + main + R"(, "actions": [{"call": ["open_hifi_cable_guide", 0]})" +
           (actions.empty() ? "" : ", " + actions) + R"(], "report": )" + report + "}";
}

// Takes its scenario from a stored file, where the other tests build theirs with scenario().
TEST_F(ShotTool, HifiGuideDownloadStepShowsItsTextsAndNoInstallButtons) {
    const auto shot = run_shot("hifi_guide/step0.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // The whole object is compared, so a further reported property fails here as well as a wrong
    // value.
    EXPECT_EQ(shot.json("state.json"),
              Json::parse(R"({"hifi_cable_guide_open": true, "hifi_guide_step": 0, "hifi_guide_variant": 0})"));
    const auto texts = texts_of(shot);
    for (const char* text :
         {"Set up Hi-Fi Cable", "Hi-Fi Cable is optional. It separates original meeting audio from translated speech.",
          "1 · Download", "2 · Install and restart", "VB-Audio official download page", "Download from VB-Audio",
          "Download and extract the Windows ZIP from the Hi-Fi Cable & ASIO Bridge section. Orvane does not bundle or "
          "install this optional driver.",
          "Open official download page",
          "Hi-Fi Cable is VB-Audio donationware. Follow the official licensing terms for professional and enterprise "
          "use.",
          "Skip for now", "Next"}) {
        EXPECT_TRUE(shows(texts, text)) << text;
    }
    // An absent text would also be reported for an empty list; the loop above, which demands texts
    // of the same list, rules that out.
    for (const char* text : {"Back", "Done", "Windows Sound settings"}) EXPECT_FALSE(shows(texts, text)) << text;

    const Json a11y = shot.json("a11y.json");
    const auto close = std::find_if(a11y.begin(), a11y.end(),
                                    [](const Json& n) { return n["name"] == "Close Hi-Fi Cable guide"; });
    // Has to stop the test, because the lines below dereference the iterator.
    ASSERT_NE(close, a11y.end());
    EXPECT_EQ((*close)["role"], "button");
    // The dump writes this state as a string, so it is compared with "true" and not with a
    // boolean.
    EXPECT_EQ((*close)["enabled"], "true");
    EXPECT_EQ((*close)["actions"], Json::array({"press"}));
    // Counted and not merely searched for, so that a second image of the same name fails too.
    const auto images = std::count_if(a11y.begin(), a11y.end(), [](const Json& n) {
        return n["role"] == "image" && n["name"] == "Official Hi-Fi Cable installation illustration";
    });
    EXPECT_EQ(images, 1);
}

TEST_F(ShotTool, HifiGuideShowsChineseTextsOnBothSteps) {
    struct Case {
        const char* main;
        std::vector<const char*> texts;
    };
    // Both cases open the guide with the same call, and hifi_cable_missing alone decides the step:
    // true lands on the download step, false on the install step. The second case also sets a test
    // result, which is expected on screen untranslated and brings the button to the sound settings
    // with it.
    for (const auto& c : std::vector<Case>{
             {R"({"hifi_cable_missing": true})",
              {"设置 Hi-Fi Cable", "Hi-Fi Cable 是可选组件，用于分开会议原声和翻译语音。", "1 · 官网下载",
               "2 · 安装并重启", "VB-Audio 官方下载页面", "从 VB-Audio 官网下载",
               "从官网 Hi-Fi Cable & ASIO Bridge 区域下载 Windows ZIP 并解压。Orvane 不会捆绑或自动安装这个可选驱动。",
               "打开官方下载页面", "Hi-Fi Cable 为 VB-Audio Donationware；专业及企业使用请遵守官方许可要求。", "暂时跳过",
               "下一步"}},
             {R"({"hifi_cable_missing": false, "hifi_cable_test_result_text": "No such file or directory"})",
              {"安装完成后重启 Windows",
               "1. 打开解压后的文件夹。\n2. 以管理员身份运行 HiFiCableAsioBridgeSetup.exe。\n"
               "3. 首次安装选择 Install；如果显示 Remove，请关闭并复用已有驱动。\n4. 保存工作并重启 Windows，然后重新打开 Orvane。",
               "Remove 表示已经安装，请关闭安装程序，直接复用已有驱动。",
               "使用 Hi-Fi 线路时，Orvane 会在每次开始翻译前检查并准备音频格式，无需单独点击“自动配置”。"
               "你的设备选择和 Windows 默认设备会保持不变。",
               "重新检测已安装设备", "打开 Windows 声音设置", "上一步", "完成", "No such file or directory"}}}) {
        SCOPED_TRACE(c.main);
        // Only the texts are read from this run; the reported property just fills the scenario's
        // report.
        const auto shot = run_text(scenario(c.main, "", R"(["hifi_cable_guide_open"])"),
                                   {QStringLiteral("--lang"), QStringLiteral("2")});
        ASSERT_TRUE(shot.ended_as_expected);
        const auto texts = texts_of(shot);
        for (const char* text : c.texts) EXPECT_TRUE(shows(texts, text)) << text;
    }
}

TEST_F(ShotTool, HifiGuideInstallStepShowsItsEnglishTexts) {
    const auto shot = run_text(
        scenario(R"({"hifi_cable_missing": false})", "", R"(["hifi_guide_variant"])"), shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // Variant 1 is the install step and 0 the download step, here and in the table of actions
    // below.
    EXPECT_EQ(shot.json("state.json")["hifi_guide_variant"], 1);
    const auto texts = texts_of(shot);
    for (const char* text :
         {"Install, then restart Windows",
          "1. Open the extracted folder.\n2. Run HiFiCableAsioBridgeSetup.exe as administrator.\n3. Choose Install. If "
          "you see Remove, close it and reuse the installed driver.\n4. Save your work, restart Windows, then reopen "
          "Orvane.",
          "Remove means the driver is already installed. Close the installer and reuse it.",
          "When you use the Hi-Fi route, Orvane checks and prepares its audio format before translation starts. No "
          "separate Auto configure step is needed. Your selected devices and Windows defaults are preserved.",
          "Detect installed devices", "Back", "Done"}) {
        EXPECT_TRUE(shows(texts, text)) << text;
    }
    // No test result is set in this scenario, and the button to the sound settings appears on this
    // step only together with one.
    EXPECT_FALSE(shows(texts, "Windows Sound settings"));
}

// What a button or key of the guide raises, and whether the guide stays open and on which step:
// one case per button or key, each its own test.
struct GuideActionCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    const char* main;
    const char* actions;
    // The entire expected calls.log, one "name()" and a line break per call; "" means that nothing
    // was raised.
    const char* calls;
    bool open;
    // Checked for a closed guide too, which keeps the step it was closed on: Escape on the install
    // step leaves 1.
    int variant;

    // GoogleTest finds this by argument lookup and prints the case's name in place of the struct's
    // raw bytes.
    friend void PrintTo(const GuideActionCase& c, std::ostream* out) { *out << c.name; }
};

constexpr const char* kCableMissing = R"({"hifi_cable_missing": true})";
constexpr const char* kCableInstalled = R"({"hifi_cable_missing": false})";
constexpr const char* kCableMissingWhileTranslating = R"({"hifi_cable_missing": true, "translating": true})";

// Skip, Escape and the close button raise set_windows_audio_auto as they close the guide, while
// Done closes it silently. While translating, Next stays on step 0 although the second tab still
// leads to 1. Return presses Next, but with Ctrl or Meta held it does nothing.
const GuideActionCase kGuideActionCases[] = {
    {"Escape", kCableMissing, R"({"key": "Escape"})", "set_windows_audio_auto()\n", false, 0},
    {"EscapeWhileTranslating", kCableMissingWhileTranslating, R"({"key": "Escape"})", "set_windows_audio_auto()\n",
     false, 0},
    {"EscapeOnTheInstallStep", kCableInstalled, R"({"key": "Escape"})", "set_windows_audio_auto()\n", false, 1},
    {"Skip", kCableMissing, R"({"press_action": "Skip for now"})", "set_windows_audio_auto()\n", false, 0},
    {"CloseButton", kCableInstalled, R"({"press_action": "Close Hi-Fi Cable guide"})", "set_windows_audio_auto()\n",
     false, 1},
    {"Done", kCableInstalled, R"({"press_action": "Done"})", "", false, 1},
    {"Next", kCableMissing, R"({"press_action": "Next"})", "", true, 1},
    {"Back", kCableInstalled, R"({"press_action": "Back"})", "", true, 0},
    {"SecondTabWhileTranslating", kCableMissingWhileTranslating, R"({"press_action": "2 · Install and restart"})", "",
     true, 1},
    {"NextWhileTranslating", kCableMissingWhileTranslating, R"({"press_action": "Next"})", "", true, 0},
    {"DownloadPageWhileTranslating", kCableMissingWhileTranslating,
     R"({"press_action": "Open official download page"})", "open_cable_download_page()\n", true, 0},
    {"CtrlReturnOnNext", kCableMissing, R"({"key": "Ctrl+Return"})", "", true, 0},
    {"MetaReturnOnNext", kCableMissing, R"({"key": "Meta+Return"})", "", true, 0},
    {"ReturnOnNext", kCableMissing, R"({"key": "Return"})", "", true, 1},
    {"Detect", kCableInstalled, R"({"press_action": "Detect installed devices"})", "refresh_audio_devices()\n", true,
     1},
    {"Detecting", R"({"hifi_cable_missing": false, "audio_devices_refreshing": true})",
     R"({"press_action": "Detecting…"})", "", true, 1},
    {"SoundSettings", R"({"hifi_cable_missing": false, "hifi_cable_test_result_text": "No such file or directory"})",
     R"({"press_action": "Windows Sound settings"})", "open_sound_control_panel()\n", true, 1},
};

class HifiGuideAction : public ShotTool, public testing::WithParamInterface<GuideActionCase> {};

TEST_P(HifiGuideAction, RaisesWhatItShould) {
    const GuideActionCase& c = GetParam();
    const auto shot = run_text(
        scenario(c.main, c.actions, R"(["hifi_cable_guide_open", "hifi_guide_variant", "translating"])"), shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // Compared as a whole, so an extra, repeated or reordered call fails. The scenario's own
    // opening call leaves no line in the log, which is why Next can expect "".
    EXPECT_EQ(shot.file("calls.log"), c.calls);
    EXPECT_EQ(shot.json("state.json")["hifi_cable_guide_open"], c.open);
    EXPECT_EQ(shot.json("state.json")["hifi_guide_variant"], c.variant);
}

// Without this generator the tests would be numbered by their index, and a new row in the middle
// would rename those after it.
INSTANTIATE_TEST_SUITE_P(ButtonsAndKeys, HifiGuideAction, testing::ValuesIn(kGuideActionCases),
                         [](const testing::TestParamInfo<GuideActionCase>& info) { return std::string(info.param.name); });

// The status starts as "old" so that the empty string expected afterwards proves that the press
// cleared it.
TEST_F(ShotTool, HifiGuideDetectionShowsItsStateAndResult) {
    const auto detect = run_text(scenario(R"({"hifi_cable_missing": false, "audio_devices_status_text": "old"})",
                                          R"({"press_action": "Detect installed devices"})",
                                          R"(["device_detection_requested", "audio_devices_status_text"])"),
                                 shot_test::kEnglish);
    ASSERT_TRUE(detect.ended_as_expected);
    EXPECT_EQ(detect.json("state.json"),
              Json::parse(R"({"device_detection_requested": true, "audio_devices_status_text": ""})"));

    const auto running = run_text(
        scenario(R"({"hifi_cable_missing": false, "audio_devices_refreshing": true})", "", R"(["translating"])"),
        shot_test::kEnglish);
    ASSERT_TRUE(running.ended_as_expected);
    EXPECT_TRUE(shows(texts_of(running), "Detecting installed devices…"));
    const Json a11y = running.json("a11y.json");
    // The button is looked up by the label it carries during detection, which ends in the single
    // character "…" and not in three dots.
    const auto button =
        std::find_if(a11y.begin(), a11y.end(), [](const Json& n) { return n["name"] == "Detecting…"; });
    ASSERT_NE(button, a11y.end());
    EXPECT_EQ((*button)["enabled"], "false");

    // A test result shows on the download step too, but there it does not bring the button to the
    // sound settings.
    const auto download = run_text(scenario(R"({"hifi_cable_missing": true, "hifi_cable_test_result_text": "No such file or directory"})",
                                            "", R"(["translating"])"),
                                   shot_test::kEnglish);
    ASSERT_TRUE(download.ended_as_expected);
    EXPECT_TRUE(shows(texts_of(download), "No such file or directory"));
    EXPECT_FALSE(shows(texts_of(download), "Windows Sound settings"));
}

}  // namespace
