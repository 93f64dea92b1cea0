/*
 * Tests the voice manager, where a saved voice is put to use, and the choice lists built from the
 * settings. A test starts from settings with one saved clone, opens the manager with
 * toggle_voice_manager and picks with query_voice_status; the outcome shows in the query state,
 * the status text and the stored selection. The argument of the toggle is the state to leave, so
 * false opens the manager and true closes it.
 */
#include <string>

#include <gtest/gtest.h>

#include "voice_binding_test_support.hpp"
#include "voices/voice_choices.hpp"

namespace orvane::test {
namespace {

constexpr char kManagerModel[] = "qwen3.8-livetranslate-flash-realtime";

// Gives the settings and the clone the same region, so the clone fits the configuration until a
// test changes one side.
Settings with_clone(QwenRegion region) {
    Settings settings;
    settings.qwen_region = region == QwenRegion::Intl ? "intl" : "beijing";
    settings.qwen_clones = {SavedQwenVoice{"Mine", QwenClonedVoice{"myvoice1", kManagerModel, {region, ""}, std::nullopt}}};
    return settings;
}

TEST(VoiceManagerBinding, UsingASavedVoiceChoosesAndSavesIt) {
    VoiceHarness h(with_clone(QwenRegion::Intl));
    h.store_initial();
    h.invoke("toggle_voice_manager false");
    EXPECT_TRUE(h.window->get_voice_manager_open());
    EXPECT_TRUE(h.flag(ui::Prop::voice_manager_key_configured));
    h.invoke("query_voice_status myvoice1");
    EXPECT_EQ(h.number(ui::Prop::voice_query_state), 6);
    EXPECT_EQ(h.text(ui::Prop::voice_manager_status_text), "");
    const Settings stored = load_settings();
    EXPECT_EQ(stored.selected_qwen_clone, "myvoice1");
    // Choosing a saved clone also turns the realtime clone off, since just one of the two can be
    // in force.
    EXPECT_FALSE(stored.qwen_realtime_clone);
    EXPECT_EQ(h.text(ui::Prop::qwen_clone_name_text), "Mine");
}

TEST(VoiceManagerBinding, RefusalsSayWhyAndChangeNothing) {
    struct Case {
        std::string name;
        std::function<void(VoiceHarness&)> edit;
        std::string voice;
        std::string message;
    };
    // The edits run after the manager has opened, so the check has to happen at the pick and
    // cannot rely on what was true when the list was drawn.
    const std::vector<Case> cases = {
        {"region switched", [](VoiceHarness& h) { h.settings->lock().value()->qwen_region = "beijing"; }, "myvoice1",
         "音色的模型、地域或业务空间与当前配置不一致"},
        {"another workspace", [](VoiceHarness& h) { h.keys->lock().value()->qwen_workspace_id = "ws-02"; }, "myvoice1",
         "音色的模型、地域或业务空间与当前配置不一致"},
        {"unknown voice", [](VoiceHarness&) {}, "gone", "已保存的音色不可用，请重新选择"},
        {"Doubao list shown", [](VoiceHarness& h) { h.window->set_voice_provider_doubao(true); }, "myvoice1",
         "已保存的音色不可用，请重新选择"},
        {"translating", [](VoiceHarness& h) { h.window->set_translating(true); }, "myvoice1",
         "翻译中不能更改音色，请先停止翻译"},
        {"save fails", [](VoiceHarness& h) { h.fail_saves = true; }, "myvoice1", "音色设置保存失败，请重试"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A harness per case keeps an edit such as the translating flag from reaching the next
        // case.
        VoiceHarness h(with_clone(QwenRegion::Intl));
        h.store_initial();
        h.invoke("toggle_voice_manager false");
        // The edits touch memory, not the file, so the text taken here must still match after the
        // refusal.
        const std::string before = h.file_text();
        c.edit(h);
        h.invoke("query_voice_status " + c.voice);
        EXPECT_EQ(h.text(ui::Prop::voice_manager_status_text), c.message);
        EXPECT_EQ(h.number(ui::Prop::voice_query_state), 0);
        EXPECT_EQ(h.file_text(), before);
        EXPECT_EQ(h.shared().selected_qwen_clone, "");
    }
}

TEST(VoiceManagerBinding, OpensOnlyOutsideATranslationAndReRendersOnALanguageSwitch) {
    VoiceHarness h(with_clone(QwenRegion::Intl));
    h.window->set_translating(true);
    h.invoke("toggle_voice_manager false");
    EXPECT_FALSE(h.window->get_voice_manager_open());
    h.window->set_translating(false);
    // Opening the manager goes back to the Qwen list even if the Doubao list was shown last.
    h.window->set_voice_provider_doubao(true);
    h.invoke("toggle_voice_manager false");
    EXPECT_TRUE(h.window->get_voice_manager_open());
    EXPECT_FALSE(h.window->get_voice_provider_doubao());

    h.invoke("query_voice_status gone");
    EXPECT_EQ(h.text(ui::Prop::voice_manager_status_text), "已保存的音色不可用，请重新选择");
    h.invoke("toggle_voice_manager true");
    EXPECT_FALSE(h.window->get_voice_manager_open());
    h.window->set_english_ui(true);
    // The status is translated again once the loop has moved on, even though the manager is closed
    // by now.
    h.loop->advance(std::chrono::milliseconds(100));
    EXPECT_EQ(h.text(ui::Prop::voice_manager_status_text), "The saved voice is unavailable; choose another voice");
}

TEST(VoiceChoiceLists, OfferTheFixedRowsAndFlagAMissingClone) {
    const VoiceChoices none = build_voice_choices(Settings{}, false);
    EXPECT_EQ(none.qwen_labels.size(), 7u);
    EXPECT_EQ(none.doubao_labels.size(), 3u);

    Settings gone;
    gone.selected_qwen_clone = "deleted";
    gone.qwen_realtime_clone = true;
    // The index -1 marks no row, so a missing clone is not passed off as the realtime clone,
    // although that flag is set as well.
    EXPECT_EQ(build_voice_choices(gone, false).qwen_index, -1);
    VoiceHarness h(gone);
    EXPECT_EQ(h.text(ui::Prop::qwen_clone_name_text), "已保存的音色不可用，请重新选择");
    EXPECT_EQ(h.number(ui::Prop::qwen_voice_index), -1);
}

}  // namespace
}  // namespace orvane::test
