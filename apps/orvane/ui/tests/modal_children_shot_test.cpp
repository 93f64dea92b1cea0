// Modal children of the main window are modal for assistive technology, the pointer and the
// keyboard: while one is open, the accessibility tree holds only its nodes, hover behind its
// backdrop changes nothing, and Tab and Shift+Tab keep the focus among its own controls. The
// installing notice, dimmed like them, is none: the page beneath it keeps all three.
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QImage>
#include <QRectF>

#include "orvane/test/build_paths.hpp"
#include "orvane/test/picture_changes.hpp"
#include "shot_test_support.hpp"

namespace {

using namespace shot_test;

class ModalChildren : public ShotTool {};

// Each modal child of the window, opened by a scenario file of the shots folder (most of them the
// walk's) or, where no file opens it, by the scenario's own text.
struct ModalCase {
    const char* child;
    const char* scenario;

    friend void PrintTo(const ModalCase& c, std::ostream* out) { *out << c.child; }
};
const std::vector<ModalCase> kModalCases = {
    {"SettingsDialog", "walk/settings-general.json"},
    {"AudioDeviceDialog", "walk/device-dialog-listen.json"},
    {"PostpaidVoiceConfirmDialog",
     R"({"main": {"signed_in": true, "postpaid_voice_confirm_visible": true, "doubao_voice_reset_flag": true}})"},
    {"VoiceManagerDialog", "walk/voice-manager.json"},
    {"ReferenceAudioPage", "walk/reference-audio-empty.json"},
    {"VoiceCreationWizard", "walk/voice-creation-qwen.json"},
    {"ApiKeyDialog", "walk/api-key-dialog-empty.json"},
    {"MeetingAppSetupExample", "walk/setup-example.json"},
    {"VirtualDeviceInstallPrompt", "walk/install-prompt.json"},
    {"DeleteRecordDialog", "walk/history-delete-confirmation.json"},
    // The compact sign-in panel, opened over the signed-in window.
    {"SignInPage", "sign_in_panel_step0.json"},
    {"HifiCableSetupGuide", "walk/hifi-guide-step-0.json"},
};

// A scenario file of the shots folder, or the scenario's own text.
Json scenario_of(const std::string& text) {
    if (text.starts_with('{')) return Json::parse(text);
    std::ifstream in(std::string(orvane::build_paths::ui_shots_dir) + "/" + text);
    return Json::parse(in);
}

// The scenario with `moves` after its own actions.
std::string with_actions(const std::string& text, const Json& moves) {
    Json scenario = scenario_of(text);
    Json& actions = scenario["actions"];
    if (actions.is_null()) actions = Json::array();
    for (const auto& move : moves) actions.push_back(move);
    return scenario.dump();
}

// One case per modal child, each its own test with its own time limit: a child's shots take a
// few seconds, all of them together too long for a busy machine.
class EachModalChild : public ShotTool, public testing::WithParamInterface<ModalCase> {};

bool child_active(const Json& loaders, const std::string& name) {
    for (const auto& loader : loaders) {
        if (loader["name"] == name) return loader["active"].get<bool>();
    }
    return false;
}

// Pressing "Venue interpretation" or "Copy" through accessibility acted behind the settings
// dialog: the page's nodes were still offered.
TEST_P(EachModalChild, LeavesOnlyItsNodesInTheAccessibilityTree) {
    const ModalCase& c = GetParam();
    const auto shot = run_text(with_actions(c.scenario, Json::array()), {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    const Json loaders = shot.json("loaders.json");
    // The page is there behind the child (the Hi-Fi Cable guide's scenario opens it alone).
    ASSERT_TRUE(child_active(loaders, "AppShell") || std::string(c.child) == "HifiCableSetupGuide");
    ASSERT_TRUE(child_active(loaders, c.child));
    const Json tree = shot.json("a11y.json");
    ASSERT_FALSE(tree.empty());
    for (const auto& node : tree) {
        EXPECT_EQ(node.value("child", std::string("(none)")), c.child) << node.dump();
    }
}

TEST_F(ModalChildren, TheWholeWindowIsOfferedAgainOnceTheDialogCloses) {
    const auto shot = run_text(R"({"main": {"signed_in": true, "settings_open": true},
                                   "actions": [{"set": {"settings_open": false}}]})",
                               {QStringLiteral("--lang"), QStringLiteral("en")});
    ASSERT_TRUE(shot.ended_as_expected);
    std::vector<std::string> names;
    for (const auto& node : shot.json("a11y.json")) {
        EXPECT_EQ(node.value("child", std::string()), "AppShell") << node.dump();
        names.push_back(node["name"]);
    }
    EXPECT_TRUE(contains(names, "Venue interpretation"));
}

// Rows behind the dimmed backdrop lit up under the pointer. The points are the navigation
// rail's rows (two pages and Settings) and the session page's header.
const Json kHoverMoves = Json::parse(R"([{"hover": [40, 120]}, {"hover": [120, 170]}, {"hover": [130, 850]},
                                         {"hover": [600, 30]}])");

// Without a modal child the same moves light the rows up: the points do meet hover targets.
TEST_F(ModalChildren, TheHoverPointsLightRowsOfThePageUp) {
    const std::string page = R"({"main": {"signed_in": true}})";
    const auto page_still = run_text(page);
    ASSERT_TRUE(page_still.ended_as_expected);
    const auto page_hovered = run_text(R"({"main": {"signed_in": true}, "actions": )" + kHoverMoves.dump() + "}");
    ASSERT_TRUE(page_hovered.ended_as_expected);
    EXPECT_FALSE(QImage(QString::fromStdString((page_still.out / "shot.png").string())) ==
                 QImage(QString::fromStdString((page_hovered.out / "shot.png").string())));
}

TEST_P(EachModalChild, HoverBehindItsBackdropChangesNothing) {
    const ModalCase& c = GetParam();
    const auto still = run_text(with_actions(c.scenario, Json::array()));
    ASSERT_TRUE(still.ended_as_expected);
    const auto hovered = run_text(with_actions(c.scenario, kHoverMoves));
    ASSERT_TRUE(hovered.ended_as_expected);
    const QImage before(QString::fromStdString((still.out / "shot.png").string()));
    const QImage after(QString::fromStdString((hovered.out / "shot.png").string()));
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(before == after);
}

INSTANTIATE_TEST_SUITE_P(Children, EachModalChild, testing::ValuesIn(kModalCases),
                         [](const testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.child); });

// The keyboard cycle of each modal child in the assembled window, the shell and the page behind
// it: Tab or Shift+Tab pressed one to twelve times, then Space. Every press leaves the focus with
// the child (or with the window's key scope that serves it), the keys raise only callbacks of the
// child's own controls, and after Space the focus is still the child's or is with what its
// control opened over it. The set-up example's close button handed Tab to the page behind its
// card (Tab, Tab, Space switched to venue interpretation), the device dialog's list keys did the
// same, and Shift+Tab as keyboards send it (Backtab) left the postpaid voice confirmation for the
// page. One case per state whose stops differ: each settings page, the Qwen key dialog with its
// workspace field, the voice manager with its postpaid panel, the sign-in panel's code step. The
// language menu is no dialog but its Tab moves the highlight and keeps the keys; the installing
// notice takes no keys at all (the window beneath keeps them, InstallingNotice below), and the
// other menus and the tour let Tab go on to the page, which stays usable beside them.
struct KeyCycleCase {
    const char* name;
    const char* child;
    const char* scenario;
    // The callbacks the child's own controls raise.
    std::set<std::string> own_calls;
    // The window's key scope that serves the child, where the child has one.
    const char* window_keys = "";

    friend void PrintTo(const KeyCycleCase& c, std::ostream* out) { *out << c.name; }
};
const std::vector<KeyCycleCase> kKeyCycleCases = {
    {"SettingsTranslation", "SettingsDialog", "walk/service-page.json",
     {"select_provider", "check_qwen_workspace", "sync_account"}},
    {"SettingsAudio", "SettingsDialog", "walk/audio-page.json",
     {"refresh_audio_devices", "toggle_voice_manager", "sync_account"}},
    // Its "Start" runs the first-start wizard again, in place of the shell.
    {"SettingsGeneral", "SettingsDialog", R"({"main": {"signed_in": true, "settings_open": true, "settings_tab": 2}})",
     {"set_dark_mode", "set_ui_language", "sync_account"}},
    // The Account page with the recharge link block.
    {"SettingsAccount", "SettingsDialog", "settings_account_insufficient.json",
     {"copy_text", "reopen_browser", "set_access_mode", "sign_out", "start_google_binding", "start_recharge",
      "sync_account"}},
    {"SettingsApiUsage", "SettingsDialog", "walk/api-usage-records.json", {"open_usage_page", "sync_account"}},
    {"AudioDeviceDialog", "AudioDeviceDialog", "walk/device-dialog-listen.json",
     {"refresh_audio_devices", "select_listen_source"}, "device_picker_keys"},
    {"PostpaidVoiceConfirm", "PostpaidVoiceConfirmDialog",
     R"({"main": {"signed_in": true, "postpaid_voice_confirm_visible": true, "doubao_voice_reset_flag": true}})",
     {"confirm_postpaid_voice"}},
    {"VoiceManager", "VoiceManagerDialog", "walk/voice-manager.json",
     {"prepare_reference_audio", "query_voice_status", "voice_manager_closed"}},
    {"VoiceManagerPostpaidPanel", "VoiceManagerDialog", "voice_manager_postpaid.json",
     {"query_voice_status", "confirm_postpaid_voice", "voice_manager_closed", "prepare_reference_audio"}},
    {"ReferenceAudio", "ReferenceAudioPage", "walk/reference-audio-loaded.json",
     {"copy_text", "import_reference_audio", "preview_reference_audio", "refresh_voice_creation_form",
      "start_reference_recording", "stop_reference_audio"}},
    {"VoiceCreationWizard", "VoiceCreationWizard", "walk/voice-creation-qwen.json",
     {"create_voice", "reset_voice_preview_text", "stop_reference_audio", "toggle_voice_manager"}},
    {"ApiKeyDialog", "ApiKeyDialog", "walk/api-key-dialog-empty.json", {"open_api_key_guide"}},
    {"ApiKeyDialogQwen", "ApiKeyDialog", "walk/api-key-dialog-workspace.json",
     {"open_api_key_guide", "check_qwen_workspace", "parse_qwen_workspace_input", "save_api_key"}},
    {"MeetingAppSetupExample", "MeetingAppSetupExample", "walk/setup-example.json", {}},
    {"InstallPrompt", "VirtualDeviceInstallPrompt", "walk/install-prompt.json", {"install_virtual_audio_devices"}},
    {"DeleteConfirmation", "DeleteRecordDialog", "walk/history-delete-confirmation.json", {"delete_history_session"}},
    {"SignInPanel", "SignInPage", "sign_in_panel_step0.json",
     {"cancel_sign_in", "send_sign_in_sms_code", "start_google_sign_in", "verify_sign_in_sms_code"}},
    {"SignInPanelCodeStep", "SignInPage", "sign_in_panel_step1.json",
     {"cancel_binding", "send_sign_in_sms_code", "start_google_binding", "verify_sign_in_sms_code"}},
    {"HifiCableGuide", "HifiCableSetupGuide",
     R"({"main": {"signed_in": true, "windows_platform": true, "hifi_cable_missing": true},
         "actions": [{"call": ["open_hifi_cable_guide", 0]}]})",
     {"open_cable_download_page", "set_windows_audio_auto"}},
    {"HifiCableGuideDetection", "HifiCableSetupGuide", "walk/hifi-guide-step-1.json",
     {"refresh_audio_devices", "set_windows_audio_auto", "test_hifi_cable"}},
    {"LanguageMenu", "LanguageMenu", "walk/language-menu-meeting-side-0.json",
     {"meeting_language_selected", "set_direction"}, "language_menu_keys"},
};

// The window's key scopes of the pick lists, each with the child whose keys it takes.
const std::vector<std::pair<std::string, std::string>> kListKeys = {
    {"service_menu_keys", "ServiceMenu"},           {"language_menu_keys", "LanguageMenu"},
    {"device_picker_keys", "AudioDeviceDialog"},    {"device_picker_keys", "AudioDevicePicker"},
    {"voice_list_keys", "MainOverlayScrollList"},
};

class ModalKeyCycle : public ShotTool, public testing::WithParamInterface<std::tuple<KeyCycleCase, const char*>> {
protected:
    // Where a key left the focus: with the child, or with the window's key scope that serves it.
    static bool with_child(const KeyCycleCase& c, const Json& pressed) {
        if (pressed["child"] == c.child) return true;
        return pressed["child"].is_null() && pressed["item"] == c.window_keys;
    }
    // With the child, or with a child stacked above it (one its control opened), or with the key
    // scope of a list stacked above it.
    static bool with_child_or_above(const KeyCycleCase& c, const Json& pressed, const Json& loaders) {
        if (with_child(c, pressed)) return true;
        const auto index_of = [&](const std::string& name) {
            for (size_t i = 0; i < loaders.size(); ++i) {
                if (loaders[i]["name"] == name) return static_cast<std::ptrdiff_t>(i);
            }
            return std::ptrdiff_t{-1};
        };
        const std::ptrdiff_t own = index_of(c.child);
        if (pressed["child"].is_string()) return index_of(pressed["child"]) > own;
        for (const auto& [keys, list] : kListKeys) {
            if (pressed["item"] == keys && child_active(loaders, list) && index_of(list) > own) return true;
        }
        return false;
    }
    static std::string callback_name(const std::string& raised) { return raised.substr(0, raised.find('(')); }
};

TEST_P(ModalKeyCycle, TabsThenSpaceStayWithTheChild) {
    const auto& [c, key] = GetParam();
    {
        // The child is open over the shell and its page.
        const auto shot = run_text(with_actions(c.scenario, Json::array()), kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        const Json loaders = shot.json("loaders.json");
        ASSERT_TRUE(child_active(loaders, "AppShell"));
        ASSERT_TRUE(child_active(loaders, c.child));
    }
    for (int presses = 1; presses <= 12; ++presses) {
        SCOPED_TRACE(testing::Message() << presses << " x " << key << ", Space");
        Json moves = Json::array();
        for (int i = 0; i < presses; ++i) moves.push_back(Json{{"key", key}});
        moves.push_back(Json{{"key", "Space"}});
        const auto shot = run_text(with_actions(c.scenario, moves), kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        const Json loaders = shot.json("loaders.json");
        const Json keys = shot.json("keys.json");
        ASSERT_EQ(keys.size(), static_cast<size_t>(presses) + 1);
        for (int i = 0; i < presses; ++i) EXPECT_TRUE(with_child(c, keys[i])) << keys[i].dump();
        for (const auto& pressed : keys) {
            for (const auto& raised : pressed["raised"]) {
                EXPECT_TRUE(c.own_calls.contains(callback_name(raised))) << pressed.dump();
            }
        }
        if (child_active(loaders, c.child)) {
            EXPECT_TRUE(with_child_or_above(c, keys.back(), loaders)) << keys.back().dump();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Children, ModalKeyCycle,
                         testing::Combine(testing::ValuesIn(kKeyCycleCases), testing::Values("Tab", "Shift+Tab")),
                         [](const testing::TestParamInfo<ModalKeyCycle::ParamType>& info) {
                             const bool tab = std::string(std::get<1>(info.param)) == "Tab";
                             return std::string(std::get<0>(info.param).name) + (tab ? "_Tab" : "_ShiftTab");
                         });

// A handler that takes Backtab alone sees Shift+Tab: the delete confirmation's own keys send
// Shift+Tab to "Delete", the last button, where Tab with Shift held reached its Tab handler.
TEST_F(ModalChildren, ShiftTabArrivesAsAKeyboardSendsIt) {
    const auto shot = run_text(with_actions("walk/history-delete-confirmation.json", Json::parse(R"([{"key": "Shift+Tab"}])")));
    ASSERT_TRUE(shot.ended_as_expected);
    const Json keys = shot.json("keys.json");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]["item"], "delete_button") << keys.dump();
}

// Tab onto the ready card's four fields (microphone, speaker, route, voice): each stop reports
// the name a screen reader reads there, that of the field's node, which names the field's
// zero-width key point as its focus item. The report gave the four a null name.
TEST_F(ModalChildren, TabOntoTheReadyCardsFieldsReportsTheirNames) {
    Json tabs = Json::array();
    for (int i = 0; i < 16; ++i) tabs.push_back(Json{{"key", "Tab"}});
    const auto shot = run_text(with_actions("walk/meeting-idle-ready.json", tabs), kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const Json keys = shot.json("keys.json");
    ASSERT_EQ(keys.size(), tabs.size());
    std::vector<std::string> fields;
    for (const auto& pressed : keys) {
        ASSERT_TRUE(pressed["name"].is_string()) << keys.dump();
        const std::string name = pressed["name"];
        for (const char* field : {"USB Microphone", "System default · Speakers (Realtek Audio)", "Route: Auto · checking…",
                                  "Voice · Clone input voice in real time"}) {
            if (name == field) fields.push_back(name);
        }
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"USB Microphone", "System default · Speakers (Realtek Audio)",
                                                "Route: Auto · checking…", "Voice · Clone input voice in real time"}))
        << keys.dump();
    // Each is the name of a button the accessibility tree shows.
    std::set<std::string> buttons;
    for (const auto& node : shot.json("a11y.json")) {
        if (node["role"] == "button") buttons.insert(node["name"].get<std::string>());
    }
    for (const std::string& field : fields) EXPECT_TRUE(buttons.contains(field)) << field;
}

// The installing notice over the meeting page takes neither keys nor the pointer's hover, and
// leaves the page in the accessibility tree: it was a modal child, so each Tab left the focus on
// the notice itself (no name, nothing Space could press), the hover shield under it kept the rows
// from lighting up, and the tree held the notice's two texts alone.
class InstallingNotice : public ShotTool {
protected:
    static std::string page(bool notice, const Json& actions) {
        Json scenario = Json::parse(R"({"main": {"signed_in": true}, "report": ["active_mode"]})");
        scenario["main"]["virtual_devices_installing"] = notice;
        scenario["actions"] = actions;
        return scenario.dump();
    }
    static Json keys_of(const std::string& key, int presses) {
        Json actions = Json::array();
        for (int i = 0; i < presses; ++i) actions.push_back(Json{{"key", key}});
        return actions;
    }
    static QImage picture(const ShotRun& shot) { return QImage(QString::fromStdString((shot.out / "shot.png").string())); }
};

// Tab and Shift+Tab walk the page's own controls as they do without the notice, and Space presses
// the one reached: Tab, Tab, Space switches to venue interpretation.
TEST_F(InstallingNotice, KeysWalkThePageBehindIt) {
    Json walk = keys_of("Tab", 6);
    for (const auto& back : keys_of("Shift+Tab", 3)) walk.push_back(back);
    const auto without = run_text(page(false, walk), kEnglish);
    const auto with = run_text(page(true, walk), kEnglish);
    ASSERT_TRUE(without.ended_as_expected);
    ASSERT_TRUE(with.ended_as_expected);
    // Without the notice each key reaches a named control of the page.
    const Json page_walk = without.json("keys.json");
    ASSERT_EQ(page_walk.size(), walk.size());
    for (const auto& pressed : page_walk) {
        ASSERT_EQ(pressed["child"], "AppShell") << page_walk.dump();
        ASSERT_TRUE(pressed["name"].is_string()) << page_walk.dump();
    }
    EXPECT_EQ(with.json("keys.json"), page_walk);
    Json tabs_then_space = keys_of("Tab", 2);
    tabs_then_space.push_back(Json{{"key", "Space"}});
    const auto pressed = run_text(page(true, tabs_then_space), kEnglish);
    ASSERT_TRUE(pressed.ended_as_expected);
    const Json keys = pressed.json("keys.json");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1]["name"], "Venue interpretation") << keys.dump();
    EXPECT_EQ(pressed.json("state.json")["active_mode"], 2) << keys.dump();
}

// The rail's row under the pointer lights up behind the notice, and nothing else changes.
TEST_F(InstallingNotice, TheRowUnderThePointerLightsUp) {
    // Where the row stands on the page.
    const auto bare = run_text(page(false, Json::array()), kEnglish);
    ASSERT_TRUE(bare.ended_as_expected);
    const Json row = tree_node_named(bare.json("a11y.json"), "button", "Venue interpretation");
    ASSERT_FALSE(row.is_null());
    const QRectF box_in_window(row["x"].get<double>(), row["y"].get<double>(), row["w"].get<double>(),
                               row["h"].get<double>());
    const QRect box = orvane::test::pixels_of(box_in_window);
    const auto still = run_text(page(true, Json::array()), kEnglish);
    const auto hovered =
        run_text(page(true, Json::array({Json{{"hover", {box_in_window.center().x(), box_in_window.center().y()}}}})),
                 kEnglish);
    ASSERT_TRUE(still.ended_as_expected);
    ASSERT_TRUE(hovered.ended_as_expected);
    const QImage before = picture(still);
    const QImage after = picture(hovered);
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(before.size(), after.size());
    EXPECT_GT(orvane::test::changes_outside(before, after, QRect()).count, 0) << "the row did not light up";
    const orvane::test::PictureChanges outside = orvane::test::changes_outside(before, after, box);
    EXPECT_EQ(outside.count, 0) << "changes around " << orvane::test::text_of(outside.around);
}

// The tree holds the page's nodes as it does without the notice, and the notice's two texts
// beside them, each named with its text.
TEST_F(InstallingNotice, ThePageStaysInTheAccessibilityTreeBesideIt) {
    const auto without = run_text(page(false, Json::array()), kEnglish);
    const auto with = run_text(page(true, Json::array()), kEnglish);
    ASSERT_TRUE(without.ended_as_expected);
    ASSERT_TRUE(with.ended_as_expected);
    Json page_nodes = Json::array();
    Json notice_nodes = Json::array();
    for (const auto& node : with.json("a11y.json")) {
        (node.value("child", std::string()) == "InstallingVirtualDevicesOverlay" ? notice_nodes : page_nodes).push_back(node);
    }
    EXPECT_EQ(page_nodes, without.json("a11y.json"));
    ASSERT_EQ(notice_nodes.size(), 2u) << notice_nodes.dump();
    const std::vector<std::string> texts = {
        "Installing virtual devices",
        "Confirm the Windows administrator prompt. Audio devices will connect automatically after installation."};
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(notice_nodes[i]["role"], "text");
        EXPECT_EQ(notice_nodes[i]["name"], texts[i]);
    }
}

}  // namespace
