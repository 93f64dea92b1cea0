// Start-up values: the diagnostic line, the RuntimeText handler, the font, the theme and the
// fixed texts.
#include <gtest/gtest.h>

#include "orvane/ui/startup_ui.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

using test::Backend;

// The adjacent literals join into one string, so the full line is compared. Providers are
// separated by a comma without a space, while the spaces inside their names stay.
TEST(StartupUi, TheStartupLineNamesTheFixedLabels) {
    EXPECT_EQ(format_ui_startup_line(StartupTexts::standard()),
              "ORVANE_UI speak=我说 listen=我听 providers=豆包同声传译 2.0,Gemini 3.5 Live Translate,"
              "OpenAI gpt-realtime-translate,千问 qwen3.8-livetranslate");
}

struct FaceCase {
    const char* name;
    std::u16string units;
    std::string expected;
};

TEST(StartupUi, FaceNamesBecomeFamilies) {
    // A face name is read up to its first zero or to 32 units, whichever comes first. With 32
    // letters and no zero, the appended "BEYOND" has to be dropped.
    const std::u16string thirty_two(32, u'A');
    // The length 13 counts 8 units of name, the zero and 4 units of "junk"; without it the
    // constructor would stop at the zero. One unpaired surrogate discards the whole name, so A,
    // 0xD800, B gives the fallback and not "AB". The ideographic space U+3000 counts as blank, but
    // blanks around a real name are kept.
    const FaceCase cases[] = {
        {"Plain", u"Microsoft YaHei UI", "Microsoft YaHei UI"},
        {"StopsAtTheFirstZero", std::u16string(u"Segoe UI\0junk", 13), "Segoe UI"},
        {"AllThirtyTwoUnitsWithoutAZero", thirty_two + u"BEYOND", std::string(32, 'A')},
        {"NonAscii", u"微软雅黑", "微软雅黑"},
        {"SurrogatePair", u"A\U0001F600", "A\U0001F600"},
        {"UnpairedHighSurrogate", std::u16string{u'A', char16_t(0xD800), u'B'}, "Segoe UI"},
        {"UnpairedLowSurrogate", std::u16string{char16_t(0xDC00)}, "Segoe UI"},
        {"Empty", u"", "Segoe UI"},
        {"Blank", u" \t\u3000", "Segoe UI"},
        {"KeptUntrimmed", u" Arial ", " Arial "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(font_family_from_face_name(c.units), c.expected);
    }
}

// The name depends on the machine that runs the test, so it only has to be non-empty.
TEST(StartupUi, TheSystemFontHasAName) {
    const std::string family = system_ui_font_family();
    EXPECT_FALSE(family.empty());
}

// The empty class gives these tests a suite name of their own, which the instantiation at the end
// runs once for each backend.
class StartupWindow : public test::WindowTest {};

TEST_P(StartupWindow, RuntimeTextsShowUnchangedUntilTheHandlerIsInstalled) {
    // English is switched on before the handler exists, so the unchanged text below shows that the
    // language alone translates nothing.
    window->set_english_ui(true);
    EXPECT_EQ(WindowAccess::localize(*window, "空闲"), "空闲");
    install_runtime_text_handler(*window);
    EXPECT_TRUE(WindowAccess::global(*window, Global::runtime_text_ready).toBool());
    EXPECT_EQ(WindowAccess::localize(*window, "空闲"), "Idle");
    // Only the fixed part of the message is translated; the path passes through as it is.
    EXPECT_EQ(WindowAccess::localize(*window, "已导出到 /tmp/a.srt"), "Exported to /tmp/a.srt");
    // The installed handler follows a later language change without a second install, and it also
    // turns English text back into Chinese.
    window->set_english_ui(false);
    EXPECT_EQ(WindowAccess::localize(*window, "Exported to /tmp/a.srt"), "已导出到 /tmp/a.srt");
}

TEST_P(StartupWindow, TheThemeFlagIsAGlobal) {
    // The flag has to start as false, otherwise the check after the setter would prove nothing.
    EXPECT_FALSE(WindowAccess::global(*window, Global::theme_dark).toBool());
    set_theme_dark(*window, true);
    EXPECT_TRUE(WindowAccess::global(*window, Global::theme_dark).toBool());
}

TEST_P(StartupWindow, StaticTextsAreWrittenInOrder) {
    // Under the English interface the declared role and model labels are English, so the start-up
    // texts change them; the Gemini and OpenAI labels are the same text in both languages.
    ASSERT_TRUE(window->select_ui_translation(true));
    EXPECT_EQ(WindowAccess::text(*window, Prop::speak_label), "What I say");
    EXPECT_EQ(WindowAccess::text(*window, Prop::listen_label), "What I hear");
    EXPECT_EQ(WindowAccess::text(*window, Prop::doubao_provider_name), "Doubao Simultaneous Interpretation 2.0");
    EXPECT_EQ(WindowAccess::text(*window, Prop::qwen_provider_name), "Qwen qwen3.8-livetranslate");
    // The recorder is created after the language switch, so the label changes made by that switch
    // stay out of its list.
    test::ChangeRecorder changes(*window);
    apply_static_ui_texts(*window, StartupTexts::standard());
    // Names and order both count here, so moving a write inside apply_static_ui_texts breaks this
    // comparison.
    EXPECT_EQ(changes.names(),
              (std::vector<std::string>{"provider_selectable", "speak_label", "listen_label", "doubao_provider_name",
                                        "qwen_provider_name", "meeting_app_device_hint", "meeting_bus_speaker_hint",
                                        "process_capture_hint", "system_capture_hint"}));
    // The start-up texts are Chinese and replace the label even though the English interface is
    // still selected.
    EXPECT_EQ(WindowAccess::text(*window, Prop::speak_label), "我说");
    EXPECT_EQ(WindowAccess::text(*window, Prop::gemini_provider_name), "Gemini 3.5 Live Translate");
    EXPECT_EQ(WindowAccess::text(*window, Prop::openai_provider_name), "OpenAI gpt-realtime-translate");
    const auto selectable = WindowAccess::model(*window, Prop::provider_selectable);
    ASSERT_EQ(selectable->count(), 4);
    EXPECT_EQ(selectable->values(), (QVariantList{true, false, false, true}));
    EXPECT_EQ(WindowAccess::text(*window, Prop::qwen_provider_name), "千问 qwen3.8-livetranslate");
    EXPECT_EQ(WindowAccess::text(*window, Prop::system_capture_hint), "本机正在播放的所有应用，都会送给所选供应商。");
}

INSTANTIATE_TEST_SUITE_P(Backends, StartupWindow, testing::Values(Backend::headless, Backend::qml), test::backend_name);

}  // namespace
}  // namespace orvane::ui
