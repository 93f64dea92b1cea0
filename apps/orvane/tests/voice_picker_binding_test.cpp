// The voice pickers on the headless window: what they show, and the picks of a fixed Doubao
// voice and of a saved clone.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "binding_test_support.hpp"
#include "bindings/voices/voice_pickers.hpp"
#include "voices/voice_selection_labels.hpp"

namespace orvane {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The workspace is part of the clone's scope, and a pick is refused unless region and workspace
// both match the configuration.
QwenClonedVoice picker_clone(std::string id, QwenRegion region, std::string workspace) {
    return QwenClonedVoice{.voice_id = std::move(id),
                           .target_model = "qwen3.8-livetranslate-flash-realtime",
                           .scope = {region, std::move(workspace)},
                           .created_at = std::nullopt};
}

// A ready clone on a postpaid slot. Picking it leads to the confirmation instead of a save, and
// its row in the voice manager reports needs_postpaid_confirmation.
SavedDoubaoVoice doubao_clone(std::string name, std::string speaker) {
    return SavedDoubaoVoice{std::move(name),
                            DoubaoClonedVoice{.slot = DoubaoVoiceSlot::postpaid("myvoice01"),
                                              .speaker_id = std::move(speaker),
                                              .state = DoubaoVoiceState::Ready,
                                              .model_type = 5,
                                              .created_at_ms = std::nullopt},
                            false};
}

class VoicePickerBindingTest : public ::testing::Test {
protected:
    // Fills the shared settings before writing the file, so both agree when a test starts. The
    // keys hold no workspace, which means vc-bj fits the configuration and vc-ws does not.
    void SetUp() override {
        Settings settings;
        settings.qwen_clones = {{"Beijing voice", picker_clone("vc-bj", QwenRegion::Beijing, "")},
                                {"Workspace voice", picker_clone("vc-ws", QwenRegion::Beijing, "ws-1")}};
        settings.doubao_clones = {doubao_clone("My Doubao", "S_doubao1")};
        *harness.settings->lock().value() = settings;
        harness.store_initial();
        binding = install_voice_pickers(harness.window, harness.settings, keys, harness.save);
    }

    // For tests that change the settings directly; a pick made through the binding refreshes the
    // pickers by itself.
    void publish() { publish_voice_options(*harness.window, *harness.settings->lock().value()); }

    test::WindowHarness harness;
    SharedProviderKeys keys = std::make_shared<Guarded<ProviderKeys>>();
    // Declared last and so destroyed first, while the window and the keys it was installed with
    // still exist.
    std::shared_ptr<VoicePickerBinding> binding;
};

TEST_F(VoicePickerBindingTest, DefaultSettingsPublishSevenQwenRowsWithTheRealtimeClone) {
    *harness.settings->lock().value() = Settings{};
    publish();
    EXPECT_EQ(nlohmann::json::parse(harness.print("qwen_voice_options")).size(), 7u);
    // Six fixed voices take rows 0 to 5 and the realtime clone is row 6, which is also the row in
    // force under default settings.
    EXPECT_EQ(harness.print("qwen_voice_rows"), R"(["Tina","Serena","Cindy","Ethan","Raymond","Harvey","@realtime"])");
    EXPECT_EQ(harness.print("qwen_voice_index"), "6");
    EXPECT_EQ(harness.print("qwen_voice_choice_flag"), "true");
    EXPECT_EQ(harness.print("doubao_voice_index"), "0");
    EXPECT_EQ(harness.print("doubao_voice_choice_flag"), "true");
    EXPECT_EQ(harness.print("doubao_voice_reset_flag"), "false");

    harness.set("english_ui", "true");
    // The option labels are built in the UI language of the moment, so they have to be published
    // again after the switch.
    publish();
    EXPECT_EQ(nlohmann::json::parse(harness.print("doubao_voice_options"))[1], "System · VV · Female");
}

TEST_F(VoicePickerBindingTest, UnknownClonedValueIsRefusedWithTheUnavailableText) {
    const std::string before = harness.file_text();
    harness.invoke("select_cloned_voice false nope");
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "已保存的音色不可用，请重新选择");
    // An id that matches no saved clone is refused before a write, and it does not open the
    // postpaid confirmation either.
    EXPECT_EQ(harness.file_text(), before);
    EXPECT_EQ(harness.print("postpaid_voice_confirm_visible"), "false");
}

TEST_F(VoicePickerBindingTest, ADoubaoCloneKeyIsHandedToThePostpaidConfirmation) {
    // A marker text: the pick is handed on, neither done nor refused, so it must leave an earlier
    // notice alone.
    harness.window->set_voice_selection_notice_text("earlier message");
    harness.invoke("select_cloned_voice false S_doubao1");
    EXPECT_EQ(harness.print("postpaid_voice_confirm_visible"), "true");
    EXPECT_EQ(harness.print("postpaid_voice_id"), "S_doubao1");
    EXPECT_EQ(harness.print("postpaid_voice_name"), "My Doubao");
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "earlier message");
    // Nothing is saved by the pick itself; the choice waits for the user's answer to the
    // confirmation.
    EXPECT_EQ(harness.save_attempts, 0);
}

TEST_F(VoicePickerBindingTest, TheDoubaoPickerFlagIsIgnored) {
    harness.window->set_voice_selection_notice_text("unchanged");
    // The clone vc-bj would fit the region and the workspace, so the leading true is the one
    // reason why nothing happens.
    harness.invoke("select_cloned_voice true vc-bj");
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "unchanged");
    EXPECT_EQ(harness.save_attempts, 0);
}

TEST_F(VoicePickerBindingTest, PicksWhileTranslatingLeaveTheFileByteIdentical) {
    const std::string before = harness.file_text();
    harness.set("translating", "true");
    // One pick for each way in: a fixed Doubao voice, a Qwen clone and a Doubao clone. The last
    // must be stopped before the confirmation opens.
    for (const std::string pick : {"select_doubao_voice 1", "select_cloned_voice false vc-bj",
                                   "select_cloned_voice false S_doubao1"}) {
        SCOPED_TRACE(pick);
        // Cleared each time, so the message must come from this pick and not from the one before.
        harness.window->set_voice_selection_notice_text("");
        harness.invoke(pick);
        EXPECT_EQ(harness.print("voice_selection_notice_text"), "翻译中不能更改音色，请先停止翻译");
    }
    EXPECT_EQ(harness.save_attempts, 0);
    EXPECT_EQ(harness.file_text(), before);
    EXPECT_EQ(harness.print("postpaid_voice_confirm_visible"), "false");
    EXPECT_EQ(harness.print("qwen_voice_index"), "6");
}

TEST_F(VoicePickerBindingTest, DoubaoPickSavesClearsTheSavedCloneAndSkipsAPickInForce) {
    // Starts with a saved clone in force, because a fixed voice has to clear it; otherwise the
    // settings would name two Doubao voices at once.
    harness.settings->lock().value()->selected_doubao_clone = "S_doubao1";
    harness.invoke("select_doubao_voice 1");
    EXPECT_THAT(harness.file_text(), HasSubstr("doubao_voice = \"zh_female_vv_uranus_bigtts\""));
    EXPECT_THAT(harness.file_text(), HasSubstr("selected_doubao_clone = \"\""));
    EXPECT_EQ(harness.print("doubao_voice_index"), "1");
    EXPECT_EQ(harness.print("doubao_voice_choice_flag"), "false");
    EXPECT_EQ(harness.print("doubao_clone_name_text"), "");

    harness.window->set_voice_selection_notice_text("stale");
    // Row 1 is already in force, so the pick skips the save and the count stays at 1, but it still
    // clears the old notice.
    harness.invoke("select_doubao_voice 1");
    EXPECT_EQ(harness.save_attempts, 1);
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "");

    // Valid rows are 0 to 2 here. The values try one below, one above and the largest 32-bit
    // integer, and none of them may reach a save.
    for (const std::string row : {"-1", "3", "2147483647"}) harness.invoke("select_doubao_voice " + row);
    EXPECT_EQ(harness.save_attempts, 1);
}

TEST_F(VoicePickerBindingTest, AFailedSaveKeepsThePickerAtTheRowInForce) {
    harness.fail_saves = true;
    const std::string before = harness.file_text();
    harness.invoke("select_doubao_voice 2");
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "音色设置保存失败，请重试");
    // The picker shows the row in force, not the row that was clicked, so after a failed save it
    // is back at 0.
    EXPECT_EQ(harness.print("doubao_voice_index"), "0");
    harness.invoke("select_cloned_voice false vc-bj");
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "音色设置保存失败，请重试");
    EXPECT_EQ(harness.print("qwen_voice_index"), "6");
    EXPECT_EQ(harness.file_text(), before);
    // The shared settings must not keep the choice either, or memory and file would disagree until
    // the next start.
    EXPECT_EQ(harness.shared().selected_qwen_clone, "");
}

TEST_F(VoicePickerBindingTest, SavedQwenCloneMustFitTheRegionAndWorkspace) {
    // The clone was made in workspace ws-1 while the keys name none, so the pick is refused
    // although the region matches.
    harness.invoke("select_cloned_voice false vc-ws");
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "音色的模型、地域或业务空间与当前配置不一致");
    EXPECT_EQ(harness.save_attempts, 0);

    keys->lock().value()->qwen_workspace_id = "ws-1";
    harness.invoke("select_cloned_voice false vc-ws");
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "");
    const Settings stored = harness.shared();
    EXPECT_EQ(stored.selected_qwen_clone, "vc-ws");
    EXPECT_FALSE(stored.qwen_realtime_clone);
    EXPECT_THAT(harness.file_text(), HasSubstr("selected_qwen_clone = \"vc-ws\""));
    EXPECT_THAT(harness.file_text(), HasSubstr("qwen_realtime_clone = false"));
    // The newest clone is row 7.
    EXPECT_EQ(harness.print("qwen_voice_index"), "7");
    EXPECT_EQ(harness.print("qwen_voice_choice_flag"), "false");
    EXPECT_EQ(harness.print("qwen_clone_name_text"), "Workspace voice");
    // The voice manager's list now marks it chosen and shows which clones fit.
    const auto rows = nlohmann::json::parse(harness.print("voice_manager_rows"));
    ASSERT_EQ(rows.size(), 2u);
    // The manager lists the clones in stored order, which puts vc-ws second. The picker puts the
    // newest first, so there the same clone comes right after the seven built-in rows 0 to 6.
    EXPECT_EQ(rows[1]["selected"], true);
    EXPECT_EQ(rows[1]["detail"], "vc-ws · ws-1");
    EXPECT_EQ(rows[0]["selected"], false);
    // A clone without a workspace does not fit every workspace: now that the keys name ws-1, vc-bj
    // is out.
    EXPECT_EQ(rows[0]["usable"], false);

    // The workspace still matches and the clone is already selected, yet the changed region alone
    // is enough for a refusal.
    harness.settings->lock().value()->qwen_region = "intl";
    harness.invoke("select_cloned_voice false vc-ws");
    EXPECT_EQ(harness.print("voice_selection_notice_text"), "音色的模型、地域或业务空间与当前配置不一致");
}

TEST_F(VoicePickerBindingTest, SelectionLabelsNameTheChosenClonesOrSayTheyAreGone) {
    {
        auto settings = harness.settings->lock().value();
        // No saved clone has this id, as after a deletion, while the Doubao id below is still in
        // the list. The two labels are worked out separately, so one can report a loss while the
        // other shows a name.
        settings->selected_qwen_clone = "vc-gone";
        settings->selected_doubao_clone = "S_doubao1";
    }
    show_voice_selection_error(*harness.window, harness.shared());
    EXPECT_EQ(harness.print("qwen_clone_name_text"), "已保存的音色不可用，请重新选择");
    EXPECT_EQ(harness.print("doubao_clone_name_text"), "My Doubao");
    EXPECT_EQ(harness.print("qwen_voice_index"), "-1");
    harness.set("english_ui", "true");
    // The label is plain text written at the time of the call, so the language switch shows after
    // a second call.
    show_voice_selection_error(*harness.window, harness.shared());
    EXPECT_EQ(harness.print("qwen_clone_name_text"), "The saved voice is unavailable; choose another voice");
}

TEST_F(VoicePickerBindingTest, VoiceManagerShowsTheDoubaoRowsWhenAskedFor) {
    harness.set("voice_provider_doubao", "true");
    // The list to show is read from the window's flag, not passed in. The keys are empty, and the
    // Doubao row is still marked usable.
    refresh_voice_manager(*harness.window, harness.shared(), ProviderKeys{});
    const auto rows = nlohmann::json::parse(harness.print("voice_manager_rows"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["voice_id"], "S_doubao1");
    EXPECT_EQ(rows[0]["name"], "My Doubao");
    EXPECT_EQ(rows[0]["needs_postpaid_confirmation"], true);
    EXPECT_EQ(rows[0]["usable"], true);
}

}  // namespace
}  // namespace orvane
