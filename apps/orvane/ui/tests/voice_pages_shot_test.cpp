// The voice manager and the small parts of the voice pages through orvane-ui-shot: what the
// window shows and raises, in both languages and themes.
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <QRectF>
#include <gtest/gtest.h>

#include "orvane/test/picture_changes.hpp"
#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

TEST_F(ShotTool, QwenVoiceManagerShowsTheRowAndAsksForItsVoice) {
    const auto shot = run_shot("voice_manager_use_voice.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const char* text : {"Qwen · My voices",
                             "Manage voices saved on this computer. Newly created voices also appear in the translation "
                             "voice menu.",
                             "My voice", "v1 · ws-team-a", "Use this voice", "Prepare reference audio"}) {
        EXPECT_TRUE(contains(texts, text)) << text;
    }
    EXPECT_EQ(shot.file("calls.log"), "query_voice_status(\"v1\")\n");
}

TEST_F(ShotTool, VoiceManagerHeaderButtonsCloseOrOpenTheReferencePage) {
    struct Case {
        const char* scenario;
        const char* calls;
        bool manager_open;
        bool reference_open;
    };
    for (const Case& c : {Case{"voice_manager_close.json", "voice_manager_closed()\n", false, false},
                          Case{"voice_manager_prepare.json", "prepare_reference_audio()\n", true, true}}) {
        SCOPED_TRACE(c.scenario);
        const auto shot = run_shot(c.scenario, {QStringLiteral("--lang"), QStringLiteral("en")});
        ASSERT_TRUE(shot.ended_as_expected);
        EXPECT_EQ(shot.file("calls.log"), c.calls);
        EXPECT_EQ(shot.json("state.json")["voice_manager_open"], c.manager_open);
        EXPECT_EQ(shot.json("state.json")["reference_page_open"], c.reference_open);
    }
}

// Opened from the manager, the reference page reads its passage between the reading example's
// heading and the creation-form hint, in either language: the scenario once left it empty, a
// blank line under "Copy reading text" that the program never shows.
TEST_F(ShotTool, TheReferencePageOpenedFromTheManagerReadsItsPassage) {
    std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/voice_manager_prepare.json");
    const Json scenario = Json::parse(in);
    struct Case {
        const char* lang;
        const char* heading;
        const char* hint_start;
    };
    for (const Case& c : {Case{"en", "Reading example (not an official script)", "The creation form starts"},
                          Case{"zh", "朗读示例（非官方指定文案）", "创建页会默认填入"}}) {
        SCOPED_TRACE(c.lang);
        const auto shot = run_shot("voice_manager_prepare.json", {QStringLiteral("--lang"), QString::fromLatin1(c.lang)});
        ASSERT_TRUE(shot.ended_as_expected);
        const std::string passage = scenario["composed"][c.lang]["reference_reading_text"];
        double heading_bottom = -1;
        double hint_top = -1;
        double passage_top = -1;
        for (const auto& text : shot.json("texts.json")) {
            const std::string shown = text["text"];
            const double y = text["y"];
            if (shown == c.heading) heading_bottom = y + text["h"].get<double>();
            if (shown.starts_with(c.hint_start)) hint_top = y;
            if (shown == passage) passage_top = y;
        }
        ASSERT_GE(heading_bottom, 0);
        ASSERT_GE(hint_top, 0);
        EXPECT_GE(passage_top, heading_bottom);
        EXPECT_LT(passage_top, hint_top);
    }
}

TEST_F(ShotTool, PostpaidVoiceAsksForConfirmationFirst) {
    const auto shot = run_shot("voice_manager_postpaid.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "");
    const auto texts = visible_texts(shot);
    EXPECT_TRUE(contains(texts, "Postpaid studio voice"));
    EXPECT_TRUE(contains(texts,
                      "The first formal synthesis locks this postpaid voice and incurs a slot fee. After confirmation, "
                      "starting translation will use this voice."));
    bool cancel = false;
    bool confirm = false;
    for (const auto& node : shot.json("a11y.json")) {
        cancel = cancel || (node["role"] == "button" && node["name"] == "Cancel");
        confirm = confirm || (node["role"] == "button" && node["name"] == "Confirm and use");
    }
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(confirm);
}

// Each part of the voice pages loads alone in both languages and themes with its texts: one case
// per part, language and theme, so that each fits its time on a busy machine.
struct VoicePart {
    const char* name;
    const char* scenario;
    std::vector<std::string> zh;
    std::vector<std::string> en;

    friend void PrintTo(const VoicePart& part, std::ostream* out) { *out << part.name; }
};

const std::vector<VoicePart> kVoiceParts = {
    {"Recording", "voice_parts_recording.json", {"正在录制 · 00:07"}, {"Recording · 00:07"}},
    {"RecordedAudio", "voice_parts_recorded_audio.json",
     {"录制的音频", "7.20 s · 48000 Hz · PCM16 mono"},
     {"Recorded audio", "7.20 s · 48000 Hz · PCM16 mono"}},
    {"BusyLine", "voice_parts_busy_line.json", {"正在处理参考音频…"}, {"Processing reference audio…"}},
    {"Notice", "voice_parts_notice.json",
     {"服务请求失败，请检查账号权限与配置 · HTTP 500"},
     {"Service request failed. Check account permissions and settings. · HTTP 500"}},
    {"EmptyState", "voice_parts_empty_state.json", {"还没有可用的克隆音色"}, {"No cloned voices available yet"}},
    {"SlotChoice", "voice_parts_slot_choice.json", {"已有预付费槽位", "后付费自定义名称"},
     {"Existing prepaid slot", "Postpaid custom name"}},
    {"PreviewCaption", "voice_parts_preview_caption.json",
     {"豆包试听文本（可选，4–300 字符）"},
     {"Doubao preview text (optional, 4–300 characters)"}},
    {"PreviewInput", "voice_parts_preview_input.json", {"你好，这是我的新音色。"}, {"你好，这是我的新音色。"}},
    {"ScrollBar", "voice_parts_scroll_bar.json", {}, {}},
};

struct LanguageAndTheme {
    const char* lang;
    const char* theme;

    // The case's name in the test list, where the default would print the two pointers' bytes.
    friend void PrintTo(const LanguageAndTheme& c, std::ostream* out) { *out << c.lang << " " << c.theme; }
};

class VoicePageParts : public ShotTool, public testing::WithParamInterface<std::tuple<VoicePart, LanguageAndTheme>> {};

TEST_P(VoicePageParts, ShowTheirTexts) {
    const auto& [part, look] = GetParam();
    const auto shot = run_shot(part.scenario, {QStringLiteral("--lang"), QString::fromLatin1(look.lang),
                                               QStringLiteral("--theme"), QString::fromLatin1(look.theme)});
    ASSERT_TRUE(shot.ended_as_expected);
    const auto texts = visible_texts(shot);
    for (const auto& text : std::string(look.lang) == "en" ? part.en : part.zh) EXPECT_TRUE(contains(texts, text)) << text;
}

INSTANTIATE_TEST_SUITE_P(LanguagesAndThemes, VoicePageParts,
                         testing::Combine(testing::ValuesIn(kVoiceParts),
                                          testing::Values(LanguageAndTheme{"zh", "light"}, LanguageAndTheme{"zh", "dark"},
                                                          LanguageAndTheme{"en", "light"}, LanguageAndTheme{"en", "dark"})),
                         [](const testing::TestParamInfo<std::tuple<VoicePart, LanguageAndTheme>>& info) {
                             const LanguageAndTheme& look = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).name) + "_" + look.lang + "_" + look.theme;
                         });

TEST_F(ShotTool, RecordingIndicatorAtHalfLevelFillsTheMiddleOfItsTrack) {
    const auto shot = run_text(R"({"component": "RecordingIndicator", "at": [24, 24],
        "props": {"width": 632, "level": 0.5, "elapsed_text": "00:07"}, "report": ["fill_x", "fill_width"]})");
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.json("state.json")["fill_x"], 30);
    EXPECT_EQ(shot.json("state.json")["fill_width"], 60);
}

TEST_F(ShotTool, ReferenceAudioPageActionsReachTheWindow) {
    const auto shot = run_shot("reference_audio_choose_file.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"),
              "prepare_reference_audio()\nimport_reference_audio()\ncopy_text(\"R\")\nrefresh_voice_creation_form()\n");
    EXPECT_EQ(shot.json("state.json")["voice_creation_open"], true);
}

TEST_F(ShotTool, ReferenceAudioPageShowsItsTitleTextAndSixButtons) {
    const auto shot = run_text(R"({"main": {"reference_page_open": true, "reference_reading_text": "R"}})",
                               {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "prepare_reference_audio()\n");
    const auto texts = visible_texts(shot);
    EXPECT_TRUE(contains(texts, "Qwen · Reference audio"));
    EXPECT_TRUE(contains(texts, "R"));
    std::vector<std::string> buttons;
    for (const auto& node : shot.json("a11y.json")) {
        if (node["role"] == "button") buttons.push_back(node["name"].get<std::string>());
    }
    for (const char* name : {"Return to voice library", "Copy reading text", "Choose WAV file", "Start recording",
                             "Preview original", "Creation and training status"}) {
        EXPECT_TRUE(contains(buttons, name)) << name;
    }
    // A labelled button holds its label text, the one text node inside it; the glyph-only close
    // button holds none: its name is read once, on the button (a text node over its glyph
    // carrying the same name was read as a second copy).
    const auto nodes = shot.json("a11y.json");
    for (const auto& button : nodes) {
        if (button["role"] != "button") continue;
        SCOPED_TRACE(button["name"].get<std::string>());
        int copies = 0;
        for (const auto& text : nodes) {
            copies += text["role"] == "text" && text["name"] == button["name"] &&
                      text["x"].get<double>() >= button["x"].get<double>() &&
                      text["y"].get<double>() >= button["y"].get<double>() &&
                      text["x"].get<double>() + text["w"].get<double>() <=
                          button["x"].get<double>() + button["w"].get<double>() &&
                      text["y"].get<double>() + text["h"].get<double>() <=
                          button["y"].get<double>() + button["h"].get<double>();
        }
        EXPECT_EQ(copies, button["name"] == "Return to voice library" ? 0 : 1);
    }
}

TEST_F(ShotTool, VoiceCreationSubmitsAndShowsTheErrorWithItsDetail) {
    const auto submit = run_shot("voice_creation_submit.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(submit.ended_as_expected);
    EXPECT_EQ(submit.file("calls.log"), "prepare_reference_audio()\nrefresh_voice_creation_form()\ncreate_voice()\n");
    const auto error = run_shot("voice_creation_error_detail.json", {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(error.ended_as_expected);
    const auto texts = visible_texts(error);
    EXPECT_TRUE(contains(texts, "Qwen · Create voice"));
    EXPECT_TRUE(contains(texts, "Service request failed. Check account permissions and settings. · HTTP 500"));
}

// Tab through the voice creation form: the focused field's ring, 3 px outside its box, is drawn
// whole inside the form's view, at the window's smallest size and at its own, in both languages.
// The Doubao form, taller than its body, scrolls each field into view with its ring. The form's
// view cut the rings' left side off.
struct FormRingCase {
    const char* name;
    const char* lang;
    const char* size;  // "" for the window's own size

    friend void PrintTo(const FormRingCase& c, std::ostream* out) { *out << c.name; }
};

class VoiceFormRings : public ShotTool, public testing::WithParamInterface<FormRingCase> {};

TEST_P(VoiceFormRings, ShowWholeInsideTheFormsView) {
    const FormRingCase& c = GetParam();
    QStringList arguments{QStringLiteral("--lang"), QString::fromLatin1(c.lang)};
    if (*c.size != '\0') arguments += {QStringLiteral("--size"), QString::fromLatin1(c.size)};
    std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/voice_creation_idle.json");
    const Json idle = Json::parse(in);
    struct Form {
        const char* service;
        bool doubao;
        std::vector<std::string> stops;  // the focused stop after each Tab, by its English name
    };
    for (const Form& form : {Form{"Qwen", false, {"Display name", "Voice creation ID", "Audio: Chinese", "Reference text"}},
                             Form{"Doubao", true,
                                  {"Display name", "Voice creation ID", "Audio: Chinese", "Reference text",
                                   "Doubao preview text"}}}) {
        for (size_t tabs = 1; tabs <= form.stops.size(); ++tabs) {
            SCOPED_TRACE(testing::Message() << form.service << ", " << tabs << " Tab(s) (" << form.stops[tabs - 1] << ")");
            Json scenario = idle;
            if (form.doubao) {
                Json main{{"voice_provider_doubao", true}, {"doubao_voice_reset_flag", true}};
                main.update(idle["main"]);
                scenario["main"] = main;
            }
            scenario["actions"] = Json::array();
            for (size_t i = 0; i < tabs; ++i) scenario["actions"].push_back(Json{{"key", "Tab"}});
            const auto shot = run_text(scenario.dump(), arguments);
            ASSERT_TRUE(shot.ended_as_expected);
            if (std::string(c.lang) == "en") {
                EXPECT_EQ(shot.json("keys.json").back()["name"], form.stops[tabs - 1]);
            }
            std::optional<QRectF> view;
            for (const auto& area : scrolling_areas(shot)) {
                if (area.item.ends_with("VoiceCreationWizard/card/card_scope/body/form_view")) view = area.box;
            }
            ASSERT_TRUE(view) << shot.file("scrolls.json");
            int rings = 0;
            for (const auto& shape : shot.json("shapes.json")) {
                const std::string item = shape["item"];
                if (shape["shape"] != "ring" || !item.ends_with("focus_ring")) continue;
                const QRectF ring(shape["x"].get<double>(), shape["y"].get<double>(), shape["w"].get<double>(),
                                  shape["h"].get<double>());
                if (!ring.intersects(*view)) continue;  // the footer's buttons
                ++rings;
                EXPECT_FALSE(shape.contains("cut") && shape["cut"] == "clip") << shape.dump();
                EXPECT_TRUE(view->adjusted(-0.5, -0.5, 0.5, 0.5).contains(ring))
                    << shape.dump() << " outside the form's view " << orvane::test::text_of(view->toRect());
            }
            EXPECT_EQ(rings, 1) << shot.file("shapes.json");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndLanguages, VoiceFormRings,
                         testing::Values(FormRingCase{"Smallest_zh", "zh", "980x760"},
                                         FormRingCase{"Smallest_en", "en", "980x760"},
                                         FormRingCase{"Default_zh", "zh", ""}, FormRingCase{"Default_en", "en", ""}),
                         [](const testing::TestParamInfo<FormRingCase>& info) { return std::string(info.param.name); });

}  // namespace
