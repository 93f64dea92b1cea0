// The window's own reactions to property changes and its public functions, on both the
// headless window and the real QML window.
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/core/panic.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

using test::Backend;
using test::CallbackRecorder;
using test::Write;

struct ReactionCase {
    const char* name;
    std::vector<Write> before;  // applied before recording
    std::vector<Write> action;
    std::vector<Write> expect;
    std::vector<std::string> raised;
    std::optional<FocusTarget> focus;

    friend void PrintTo(const ReactionCase& c, std::ostream* out) { *out << c.name; }
};

const std::vector<ReactionCase>& reaction_cases() {
    static const std::vector<ReactionCase> cases = {
        {"SigningOutCancelsAPendingPreparation",
         {{Prop::signed_in, true},
          {Prop::audio_preparation_pending, true},
          {Prop::audio_setup_busy, true},
          {Prop::audio_preparation_generation, 4},
          {Prop::access_mode_confirm_open, true},
          {Prop::start_overlay_open, true}},
         {{Prop::signed_in, false}},
         {{Prop::audio_preparation_pending, false},
          {Prop::audio_setup_busy, false},
          {Prop::audio_preparation_generation, 5},
          {Prop::access_mode_confirm_open, false},
          {Prop::start_overlay_open, false}},
         {},
         std::nullopt},
        {"SigningInChangesNothing",
         {{Prop::access_mode_confirm_open, true}, {Prop::audio_preparation_pending, true}},
         {{Prop::signed_in, true}},
         {{Prop::access_mode_confirm_open, true}, {Prop::audio_preparation_pending, true}},
         {},
         std::nullopt},
        {"TheSignInPageClosesEverythingAndAsksForMethods",
         {{Prop::sign_in_required, true},
          {Prop::signed_in, true},
          {Prop::settings_open, true},
          {Prop::sign_in_step, 2},
          {Prop::sign_in_open, true},
          {Prop::service_menu_open, true},
          {Prop::api_key_dialog_open, true},
          {Prop::api_key_input, QStringLiteral("sk-")}},
         {{Prop::signed_in, false}},
         {{Prop::sign_in_page_shown, true},
          {Prop::settings_open, false},
          {Prop::sign_in_step, 0},
          {Prop::sign_in_open, false},
          {Prop::service_menu_open, false},
          {Prop::api_key_dialog_open, false},
          {Prop::api_key_input, QString()},
          {Prop::settings_selection, -1}},
         {"load_sign_in_methods()"},
         std::nullopt},
        {"TheSignInPageBumpsTheOpenHifiGuide",
         {{Prop::hifi_cable_guide_open, true}, {Prop::signed_in, true}},
         {{Prop::sign_in_required, true}, {Prop::signed_in, true}, {Prop::signed_in, false}, {Prop::signed_in, true}},
         {{Prop::hifi_guide_refresh_count, 2}},
         {"load_sign_in_methods()"},
         std::nullopt},
        {"OpeningTheDevicePickerHighlightsTheChoice",
         {{Prop::device_picker_selected, 3}, {Prop::device_picker_scroll, -80.0}},
         {{Prop::device_picker_open, true}},
         {{Prop::device_picker_highlight, 3}, {Prop::device_picker_scroll, 0.0}},
         {},
         FocusTarget::device_picker},
        {"ClosingTheDevicePickerReturnsTheFocus",
         {{Prop::device_picker_open, true}},
         {{Prop::device_picker_open, false}},
         {},
         {},
         FocusTarget::main},
        {"APickerWithAModeKeepsTheFocusWhenClosing",
         {{Prop::device_picker_open, true}, {Prop::device_picker_mode, true}},
         {{Prop::device_picker_open, false}},
         {},
         {},
         FocusTarget::device_picker},
        {"QwenListsCloseTheQwenLanguageMenu",
         {{Prop::qwen_route_menu, true}, {Prop::language_menu_open, true}},
         {{Prop::qwen_meeting_languages_ready, true}},
         {{Prop::language_menu_open, false}},
         {},
         FocusTarget::main},
        {"TheApiKeyDialogStartsEmptyWithTheWorkspace",
         {{Prop::qwen_workspace, QStringLiteral("llm-abc")},
          {Prop::api_key_input, QStringLiteral("typed")},
          {Prop::api_key_extra_input, QStringLiteral("extra")}},
         {{Prop::api_key_dialog_open, true}},
         {{Prop::api_key_input, QString()},
          {Prop::api_key_extra_input, QString()},
          {Prop::api_key_dialog_workspace, QStringLiteral("llm-abc")}},
         {},
         std::nullopt},
        {"ChangingTheAccessModeClosesItsConfirmation",
         {{Prop::access_mode_confirm_open, true}},
         {{Prop::managed_access, false}},
         {{Prop::access_mode_confirm_open, false}},
         {},
         std::nullopt},
        {"VenueModeForbidsTheAnchoredPopup",
         {{Prop::windows_platform, true},
          {Prop::anchored_popup_open, true},
          {Prop::anchor_x, 10.0},
          {Prop::anchor_y, 20.0},
          {Prop::anchor_width, 30.0},
          {Prop::anchor_height, 40.0}},
         {{Prop::active_mode, 2}},
         {{Prop::anchored_popup_allowed, false},
          {Prop::anchored_popup_open, false},
          {Prop::anchor_x, 0.0},
          {Prop::anchor_y, 0.0},
          {Prop::anchor_width, 0.0},
          {Prop::anchor_height, 0.0}},
         {"stop_venue_session(2)"},
         FocusTarget::main},
        {"TheAnchoredPopupStaysClosedWhileForbidden",
         {},
         {{Prop::anchored_popup_open, true}},
         {{Prop::anchored_popup_open, false}},
         {},
         FocusTarget::main},
        {"ChangingTheServiceResetsTheVoicePanel",
         {{Prop::voice_list_open, true},
          {Prop::voice_selection_notice_text, QStringLiteral("翻译中不能更改音色，请先停止翻译")},
          {Prop::service_panel_scroll, -30.0}},
         {{Prop::provider_index, 3}},
         {{Prop::voice_list_open, false}, {Prop::voice_selection_notice_text, QString()}, {Prop::service_panel_scroll, 0.0}},
         {},
         FocusTarget::main},
        {"TheVenueServiceMenuHighlightsTheVenueService",
         {{Prop::service_menu_for_venue, true}, {Prop::venue_provider_index, 2}, {Prop::provider_index, 3}},
         {{Prop::service_menu_open, true}},
         {{Prop::service_menu_highlight, 2}},
         {},
         FocusTarget::service_menu},
        {"TheMeetingServiceMenuHighlightsTheMeetingService",
         {{Prop::venue_provider_index, 2}, {Prop::provider_index, 3}},
         {{Prop::service_menu_open, true}},
         {{Prop::service_menu_highlight, 3}},
         {},
         FocusTarget::service_menu},
        {"StartingClosesTheStartOverlayAndTheQwenMenu",
         {{Prop::start_overlay_open, true}, {Prop::qwen_route_menu, true}, {Prop::language_menu_open, true}},
         {{Prop::translating, true}},
         {{Prop::start_overlay_open, false}, {Prop::language_menu_open, false}},
         {},
         std::nullopt},
        {"StoppingFinalizesTheHistoryRecord",
         {{Prop::translating, true}},
         {{Prop::translating, false}},
         {},
         {"finalize_history_session()"},
         std::nullopt},
        {"OpeningSettingsClosesMenusAndReleasesTheSlider",
         {{Prop::monitor_volume_dragging, true},
          {Prop::speak_monitor_volume, 40},
          {Prop::setup_prompt_open, true},
          {Prop::popup_open, true},
          {Prop::service_menu_for_venue, true},
          {Prop::language_menu_open, true}},
         {{Prop::settings_open, true}},
         {{Prop::monitor_volume_dragging, false},
          {Prop::setup_prompt_open, false},
          {Prop::popup_open, false},
          {Prop::service_menu_for_venue, false},
          {Prop::language_menu_open, false}},
         {"set_speak_monitor_volume(40)"},
         std::nullopt},
        {"OpeningSettingsOverTheKeyDialogKeepsTheSetupPrompt",
         {{Prop::api_key_dialog_open, true}, {Prop::setup_prompt_open, true}},
         {{Prop::settings_open, true}},
         {{Prop::setup_prompt_open, true}},
         {},
         std::nullopt},
        {"ClosingSettingsResetsItsState",
         {{Prop::settings_open, true},
          {Prop::settings_selection, 4},
          {Prop::voice_list_open, true},
          {Prop::voice_list_in_settings, true},
          {Prop::settings_scroll_position, 120},
          {Prop::voice_manager_open, true}},
         {{Prop::settings_open, false}},
         {{Prop::settings_selection, -1},
          {Prop::voice_list_open, false},
          {Prop::voice_list_in_settings, false},
          {Prop::settings_scroll_position, 0},
          {Prop::voice_manager_open, false}},
         {"voice_manager_closed()"},
         std::nullopt},
        {"ChangingTheSettingsTabResetsItsSelection",
         {{Prop::settings_selection, 2}, {Prop::voice_list_origin, 5}, {Prop::voice_list_open, true}},
         {{Prop::settings_tab, 3}},
         {{Prop::settings_selection, -1}, {Prop::voice_list_open, false}, {Prop::voice_list_origin, 0}},
         {},
         std::nullopt},
        {"ReleasingTheMonitorSliderSavesOnce",
         {{Prop::monitor_volume_dragging, true}, {Prop::speak_monitor_volume, 33}},
         {{Prop::monitor_volume_dragging, false}},
         {},
         {"set_speak_monitor_volume(33)"},
         std::nullopt},
        {"OtherVolumeChangesDoNotSave",
         {},
         {{Prop::speak_monitor_volume, 50}, {Prop::monitor_volume_dragging, true}},
         {},
         {},
         std::nullopt},
        {"HistoryModeClosesOverlaysOnly",
         {{Prop::signed_in, true},
          {Prop::service_menu_open, true},
          {Prop::device_picker_open, true},
          {Prop::access_mode_confirm_open, true},
          {Prop::setup_prompt_open, true}},
         {{Prop::active_mode, 1}},
         {{Prop::service_menu_open, false},
          {Prop::device_picker_open, false},
          {Prop::access_mode_confirm_open, false},
          {Prop::setup_prompt_open, false}},
         {},
         FocusTarget::main},
        {"VenueModeStopsMeetingWorkAndRefreshesTheAccount",
         {{Prop::signed_in, true}},
         {{Prop::active_mode, 2}},
         {},
         {"stop_venue_session(2)", "refresh_account()"},
         FocusTarget::main},
        {"VenueModeWhileSignedOutDoesNotRefresh", {}, {{Prop::active_mode, 2}}, {}, {"stop_venue_session(2)"}, std::nullopt},
        {"MeetingModeStopsTheVenueSession",
         {{Prop::active_mode, 1}},
         {{Prop::active_mode, 0}},
         {},
         {"stop_venue_session(0)"},
         std::nullopt},
        {"OpeningTheCreationWizardRefreshesItsForm",
         {},
         {{Prop::voice_creation_open, true}, {Prop::voice_creation_open, false}},
         {},
         {"refresh_voice_creation_form()"},
         std::nullopt},
        {"OpeningTheVoiceManagerAsksForTheFocusBackWhenItCloses",
         {},
         {{Prop::voice_manager_open, true}},
         {{Prop::voice_manager_seen, true}, {Prop::voice_manager_return_focus, true}},
         {},
         std::nullopt},
        {"ClosingTheVoiceManagerClosesTheReferencePage",
         {{Prop::voice_manager_open, true}, {Prop::reference_page_open, true}, {Prop::voice_creation_open, true}},
         {{Prop::voice_manager_open, false}},
         {{Prop::reference_page_open, false}, {Prop::voice_creation_open, false}, {Prop::voice_manager_seen, true}},
         {"stop_reference_audio()", "voice_manager_closed()"},
         std::nullopt},
        {"OpeningTheReferencePagePreparesIt",
         {},
         {{Prop::reference_page_open, true}},
         {},
         {"prepare_reference_audio()"},
         std::nullopt},
        {"TheVoiceListClampsItsAnchorToTheLastRow",
         {{Prop::provider_index, 3}, {Prop::voice_list_anchor, 12.0}, {Prop::settings_open, true}, {Prop::settings_tab, 0}},
         {{Prop::voice_list_open, true}},
         {{Prop::voice_list_highlight, 6}, {Prop::voice_list_scroll, 0.0}, {Prop::voice_list_in_settings, true}},
         {},
         FocusTarget::voice_list},
        {"TheVoiceListScrollsItsHighlightIntoView",
         {{Prop::provider_index, 3}, {Prop::voice_list_anchor, 6.0}, {Prop::window_height, 300.0}},
         {{Prop::voice_list_open, true}},
         // visible height min(300 - 40, 420) - 14 = 246; row 6 ends at 280
         {{Prop::voice_list_highlight, 6}, {Prop::voice_list_scroll, -34.0}, {Prop::voice_list_in_settings, false}},
         {},
         FocusTarget::voice_list},
        {"TheVoiceListOutsideTheServiceTabIsNotInSettings",
         {{Prop::provider_index, 2}, {Prop::settings_open, true}, {Prop::settings_tab, 2}},
         {{Prop::voice_list_open, true}},
         {{Prop::voice_list_in_settings, false}},
         {},
         FocusTarget::voice_list},
        {"ClosingTheVoiceListFromAFarOriginKeepsTheFocus",
         {{Prop::voice_list_open, true}, {Prop::voice_list_origin, 3}},
         {{Prop::voice_list_open, false}},
         {},
         {},
         FocusTarget::voice_list},
        {"ClosingTheVoiceListFromTheMainViewReturnsTheFocus",
         {{Prop::voice_list_open, true}, {Prop::voice_list_origin, 2}},
         {{Prop::voice_list_open, false}},
         {},
         {},
         FocusTarget::main},
    };
    return cases;
}

class WindowReactions : public test::WindowTest {};

// One row of the table on one window, each its own test: the whole table on the real window is
// too long for one test's time on a busy machine.
class WindowReaction : public testing::TestWithParam<std::tuple<Backend, ReactionCase>> {
protected:
    void TearDown() override { EXPECT_EQ(test::QtWarnings::messages(), std::vector<std::string>{}); }

    test::QtWarnings warnings;
};

TEST_P(WindowReaction, RunsAsTheTableSays) {
    const auto& [backend, c] = GetParam();
    const auto window = test::make_window(backend);
    ASSERT_NE(window, nullptr);
    test::apply(*window, c.before);
    CallbackRecorder recorder(*window);
    test::apply(*window, c.action);
    for (const auto& expected : c.expect) {
        SCOPED_TRACE(std::string(property_info(expected.prop).name));
        EXPECT_EQ(test::value_of(*window, expected.prop),
                  test::comparable(expected.value, property_info(expected.prop).type));
    }
    EXPECT_EQ(recorder.raised, c.raised);
    if (c.focus) {
        EXPECT_EQ(WindowAccess::last_focus(*window), *c.focus);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WindowReaction,
                         testing::Combine(testing::Values(Backend::headless, Backend::qml),
                                          testing::ValuesIn(reaction_cases())),
                         [](const testing::TestParamInfo<std::tuple<Backend, ReactionCase>>& info) {
                             return std::string(std::get<1>(info.param).name) +
                                    (std::get<0>(info.param) == Backend::headless ? "_Headless" : "_Qml");
                         });

TEST_P(WindowReactions, WatchersMirrorTheGlobals) {
    window->set_english_ui(true);
    EXPECT_TRUE(WindowAccess::global(*window, Global::runtime_text_english).toBool());
    window->set_windows_platform(true);
    EXPECT_TRUE(WindowAccess::global(*window, Global::platform_windows).toBool());
    window->set_english_ui(false);
    window->set_windows_platform(false);
    EXPECT_FALSE(WindowAccess::global(*window, Global::runtime_text_english).toBool());
    EXPECT_FALSE(WindowAccess::global(*window, Global::platform_windows).toBool());
}

// The Audio page's cable status once kept the language it was worded in until the devices were
// refreshed.
TEST_P(WindowReactions, TextsInTheInterfaceLanguageFollowALanguageSwitchUntilSomethingElseIsWritten) {
    window->set_text_in_language(Prop::hifi_cable_status_text, {"已就绪", "Ready"});
    window->set_text_in_language(Prop::toast_text, {"已复制", "Copied"});
    window->set_text_in_language(Prop::status_text, {"正在准备音频…", "Preparing audio…"});
    window->set_text_in_language(Prop::status_text, {"翻译服务暂无响应，正在等待",
                                                      "The translation service is not responding; waiting"});
    window->set_text_in_language(Prop::notice_text, BilingualText::one_form("音频列表工作线程不可用"));
    window->set_text_in_language(Prop::history_notice_text, {"已删除这条记录", "Record deleted"});
    EXPECT_EQ(WindowAccess::text(*window, Prop::hifi_cable_status_text), "已就绪");
    EXPECT_EQ(WindowAccess::text(*window, Prop::status_text), "翻译服务暂无响应，正在等待");

    window->set_toast_text("");                                            // the application's own write
    WindowAccess::set_text(*window, Prop::history_notice_text, "已导出");  // as a page writes it
    window->set_english_ui(true);
    EXPECT_EQ(WindowAccess::text(*window, Prop::hifi_cable_status_text), "Ready");
    EXPECT_EQ(WindowAccess::text(*window, Prop::status_text), "The translation service is not responding; waiting");  // the later text
    EXPECT_EQ(WindowAccess::text(*window, Prop::notice_text), "音频列表工作线程不可用");
    EXPECT_EQ(WindowAccess::text(*window, Prop::toast_text), "");
    EXPECT_EQ(WindowAccess::text(*window, Prop::history_notice_text), "已导出");

    window->set_english_ui(false);
    EXPECT_EQ(WindowAccess::text(*window, Prop::hifi_cable_status_text), "已就绪");
    // Written in English, the English form; a switch while it shows brings the Chinese one.
    window->set_english_ui(true);
    window->set_text_in_language(Prop::toast_text, {"复制失败", "Copy failed"});
    EXPECT_EQ(WindowAccess::text(*window, Prop::toast_text), "Copy failed");
    window->set_english_ui(false);
    EXPECT_EQ(WindowAccess::text(*window, Prop::toast_text), "复制失败");
    EXPECT_EQ(WindowAccess::text(*window, Prop::hifi_cable_status_text), "已就绪");

    EXPECT_THROW(window->set_text_in_language(Prop::hifi_cable_ready, {"是", "yes"}), Panic);
}

// The notice line's writers share it: each takes down only its own notice, and the line then
// shows the latest one still standing; a text written any other way replaces them all.
TEST_P(WindowReactions, TheNoticeLineShowsTheLatestPostedNoticeThatStillStands) {
    const auto shown = [this] { return WindowAccess::text(*window, Prop::notice_text); };
    window->post_notice(NoticeOwner::session_record, "record");
    window->post_notice(NoticeOwner::microphone, "microphone");
    window->post_notice(NoticeOwner::service_stall, "stall");
    EXPECT_EQ(shown(), "stall");
    // Taken down from under the shown one: nothing changes on the line.
    window->withdraw_notice(NoticeOwner::microphone);
    EXPECT_EQ(shown(), "stall");
    EXPECT_FALSE(window->notice_stands(NoticeOwner::microphone));
    window->withdraw_notice(NoticeOwner::service_stall);
    EXPECT_EQ(shown(), "record");
    // An owner's new notice replaces its old one and is the newest.
    window->post_notice(NoticeOwner::microphone, "microphone");
    window->post_notice(NoticeOwner::session_record, "record again");
    window->withdraw_notice(NoticeOwner::session_record);
    EXPECT_EQ(shown(), "microphone");
    // An empty text withdraws; withdrawing what does not stand changes nothing.
    window->post_notice(NoticeOwner::microphone, "");
    EXPECT_EQ(shown(), "");
    window->withdraw_notice(NoticeOwner::device_lists);
    EXPECT_EQ(shown(), "");

    // Any other write replaces every posted notice: none comes back when its owner is done,
    // and the written text stands under a later post.
    window->post_notice(NoticeOwner::session_record, "record");
    window->post_notice(NoticeOwner::service_stall, "stall");
    window->set_notice_text("written");
    EXPECT_TRUE(!window->notice_stands(NoticeOwner::session_record) && !window->notice_stands(NoticeOwner::service_stall));
    window->withdraw_notice(NoticeOwner::service_stall);
    EXPECT_EQ(shown(), "written");
    window->post_notice(NoticeOwner::service_stall, "stall");
    window->withdraw_notice(NoticeOwner::service_stall);
    EXPECT_EQ(shown(), "written");
    window->post_notice(NoticeOwner::service_stall, "stall");
    window->set_text_in_language(Prop::notice_text, {"请检查音频设备", "Check audio devices"});
    window->withdraw_notice(NoticeOwner::service_stall);
    EXPECT_EQ(shown(), "请检查音频设备");
    window->set_english_ui(true);
    window->post_notice(NoticeOwner::service_stall, "stall");
    window->withdraw_notice(NoticeOwner::service_stall);
    EXPECT_EQ(shown(), "Check audio devices");
    window->set_english_ui(false);
    // The window's own stop clears the line, and with it what stood.
    window->post_notice(NoticeOwner::session_record, "record");
    window->post_notice(NoticeOwner::service_stall, "stall");
    window->set_translating(true);
    window->toggle_session();
    EXPECT_EQ(shown(), "");
    window->withdraw_notice(NoticeOwner::service_stall);
    EXPECT_EQ(shown(), "");
}

TEST_P(WindowReactions, TheMirrorsTakeTheValuesTheWindowStartsWith) {
    EXPECT_FALSE(WindowAccess::global(*window, Global::runtime_text_english).toBool());
    EXPECT_FALSE(WindowAccess::global(*window, Global::platform_windows).toBool());
    EXPECT_EQ(WindowAccess::last_focus(*window), FocusTarget::main);
}

TEST_P(WindowReactions, SettingsChangesGiveANewTransientList) {
    const auto before = WindowAccess::model(*window, Prop::transient_rows);
    window->set_settings_open(true);
    const auto opened = WindowAccess::model(*window, Prop::transient_rows);
    EXPECT_NE(opened, before);
    EXPECT_EQ(opened->count(), 0);
    window->set_settings_open(false);
    EXPECT_NE(WindowAccess::model(*window, Prop::transient_rows), opened);
}

TEST_P(WindowReactions, AnEmptyVoiceListHighlightsRowZero) {
    window->set_doubao_voice_options(ListModel::make());
    WindowAccess::set_real(*window, Prop::voice_list_anchor, 4);
    WindowAccess::set_flag(*window, Prop::voice_list_open, true);
    EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_highlight), 0);
}

// ---- public functions ----

TEST_P(WindowReactions, TheHifiGuideOpensOnlyOnWindows) {
    WindowAccess::set_flag(*window, Prop::device_picker_open, true);
    window->open_hifi_cable_guide(2);
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::hifi_cable_guide_open));
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::device_picker_open));

    window->set_windows_platform(true);
    WindowAccess::set_flag(*window, Prop::voice_list_open, true);
    window->open_hifi_cable_guide(2);
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::hifi_cable_guide_open));
    EXPECT_EQ(WindowAccess::number(*window, Prop::hifi_guide_step), 2);
    EXPECT_EQ(WindowAccess::number(*window, Prop::hifi_guide_variant), 1);
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::device_picker_open));
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::voice_list_open));

    window->set_hifi_cable_missing(true);
    window->open_hifi_cable_guide(0);
    EXPECT_EQ(WindowAccess::number(*window, Prop::hifi_guide_step), 0);
    EXPECT_EQ(WindowAccess::number(*window, Prop::hifi_guide_variant), 0);
}

TEST_P(WindowReactions, RedetectingDevicesUnlessARefreshOrASetupStepRuns) {
    struct Case {
        const char* name;
        bool refreshing;
        bool setup_busy;
        bool starts;
    };
    for (const auto& c : std::vector<Case>{{"idle", false, false, true},
                                           {"refresh under way", true, false, false},
                                           {"set-up step running", false, true, false},
                                           {"both", true, true, false}}) {
        SCOPED_TRACE(c.name);
        window = test::make_window(GetParam());
        ASSERT_NE(window, nullptr);
        window->set_windows_platform(true);
        window->set_audio_devices_refreshing(c.refreshing);
        window->set_audio_setup_busy(c.setup_busy);
        window->set_audio_devices_status_text("Found 3 devices");
        window->set_translating(true);
        int refreshes = 0;
        window->on_refresh_audio_devices([&] { ++refreshes; });
        window->redetect_audio_devices();
        EXPECT_EQ(refreshes, c.starts ? 1 : 0);
        EXPECT_EQ(window->get_device_detection_requested(), c.starts);
        EXPECT_EQ(WindowAccess::text(*window, Prop::audio_devices_status_text), c.starts ? "" : "Found 3 devices");
    }
}

TEST_P(WindowReactions, TheGuideClosesBeforeTheAutomaticSetUpIsAskedFor) {
    struct Case {
        const char* name;
        bool apply;
        int raised;
    };
    for (const auto& c : std::vector<Case>{{"skip, close button, Escape", true, 1}, {"done", false, 0}}) {
        SCOPED_TRACE(c.name);
        window = test::make_window(GetParam());
        ASSERT_NE(window, nullptr);
        window->set_windows_platform(true);
        window->set_hifi_cable_missing(true);
        window->open_hifi_cable_guide(0);
        ASSERT_TRUE(window->get_hifi_cable_guide_open());
        int raised = 0;
        bool open_when_raised = true;
        window->on_set_windows_audio_auto([&] {
            ++raised;
            open_when_raised = window->get_hifi_cable_guide_open();
        });
        // By name, as the guide calls it.
        WindowAccess::call_window(*window, QStringLiteral("close_hifi_cable_guide"), {c.apply});
        EXPECT_FALSE(window->get_hifi_cable_guide_open());
        EXPECT_EQ(raised, c.raised);
        if (c.apply) {
            EXPECT_FALSE(open_when_raised);
        }
        EXPECT_EQ(WindowAccess::last_focus(*window), FocusTarget::main);
        EXPECT_EQ(WindowAccess::number(*window, Prop::hifi_guide_variant), 0);
    }
}

TEST_P(WindowReactions, CancellingWithoutAPreparationChangesNothing) {
    window->set_audio_preparation_generation(7);
    window->set_audio_setup_busy(true);
    window->cancel_audio_preparation();
    EXPECT_EQ(window->get_audio_preparation_generation(), 7);
    EXPECT_TRUE(window->get_audio_setup_busy());
}

TEST_P(WindowReactions, CancellingDuringALineTestKeepsTheSetupBusy) {
    window->set_audio_preparation_waiting(true);
    window->set_audio_setup_busy(true);
    window->set_hifi_cable_test_running(true);
    window->cancel_audio_preparation();
    EXPECT_EQ(window->get_audio_preparation_generation(), 1);
    EXPECT_FALSE(window->get_audio_preparation_waiting());
    EXPECT_TRUE(window->get_audio_setup_busy());
}

TEST_P(WindowReactions, TheConfigurationGuideNeedsAQuietSignedInWindow) {
    window->start_configuration_guide();
    EXPECT_FALSE(window->get_configuration_guide_visible());

    window->set_signed_in(true);
    // A failed session keeps its caption rows on screen.
    window->set_chat_rows(ListModel::of_texts({"hello"}));
    window->set_status_text("连接失败");
    window->start_configuration_guide();
    EXPECT_FALSE(window->get_configuration_guide_visible()) << "caption rows are still shown";

    window->set_status_text("已停止");
    window->set_chat_rows(ListModel::make());
    window->set_audio_preparation_pending(true);
    window->start_configuration_guide();
    EXPECT_FALSE(window->get_configuration_guide_visible()) << "a start is being prepared";

    window->set_audio_preparation_pending(false);
    WindowAccess::set_number(*window, Prop::configuration_guide_step, 3);
    window->start_configuration_guide();
    EXPECT_TRUE(window->get_configuration_guide_visible());
    EXPECT_EQ(WindowAccess::number(*window, Prop::configuration_guide_step), 0);
}

TEST_P(WindowReactions, TheGuideWaitsWhileAStoppedMeetingStillHoldsItsCaptions) {
    window->set_signed_in(true);
    // A normal stop takes the rows off the screen but the meeting's list keeps them.
    window->set_chat_rows(ListModel::of_texts({"hello"}));
    window->set_status_text("已停止");
    ASSERT_EQ(WindowAccess::model(*window, Prop::shown_caption_rows)->count(), 0);
    window->start_configuration_guide();
    EXPECT_FALSE(window->get_configuration_guide_visible());

    window->set_chat_rows(ListModel::make());
    window->start_configuration_guide();
    EXPECT_TRUE(window->get_configuration_guide_visible());
}

TEST_P(WindowReactions, TheGuideLooksAtVenueCaptionsInVenueMode) {
    window->set_signed_in(true);
    window->set_chat_rows(ListModel::of_texts({"meeting"}));
    window->set_active_mode(2);
    window->start_configuration_guide();
    EXPECT_TRUE(window->get_configuration_guide_visible());
}

TEST_P(WindowReactions, AccountSettingsSignInFirstThenSync) {
    CallbackRecorder recorder(*window);
    window->set_sign_in_step(2);
    window->open_account_settings();
    EXPECT_FALSE(window->get_settings_open());
    EXPECT_TRUE(window->get_sign_in_open());
    EXPECT_EQ(WindowAccess::number(*window, Prop::sign_in_step), 0);
    EXPECT_EQ(recorder.raised, std::vector<std::string>{"load_sign_in_methods()"});

    window->set_sign_in_open(false);
    window->set_signed_in(true);
    recorder.raised.clear();
    window->open_account_settings();
    EXPECT_TRUE(window->get_settings_open());
    EXPECT_FALSE(window->get_sign_in_open());
    EXPECT_EQ(WindowAccess::number(*window, Prop::settings_tab), 3);
    EXPECT_EQ(recorder.raised, std::vector<std::string>{"sync_account()"});
}

INSTANTIATE_TEST_SUITE_P(Backends, WindowReactions, testing::Values(Backend::headless, Backend::qml),
                         test::backend_name);

}  // namespace
}  // namespace orvane::ui
