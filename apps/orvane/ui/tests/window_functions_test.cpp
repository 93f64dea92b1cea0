// The window's functions behind its start controls, service menu, pick lists and key handlers,
// as tables of cases on the headless window and on the real QML window.
#include <functional>

#include <gtest/gtest.h>

#include "ui_test_support.hpp"
#include "window_backend.hpp"

namespace orvane::ui {
namespace {

using test::Backend;
using test::CallbackRecorder;
using test::Write;

// One row of a table. Only the properties named in expect are checked afterwards, so a case says
// nothing about others it leaves out; raised is compared whole, so an empty list means that no
// callback may be raised.
struct FunctionCase {
    // Kept as a pointer and not copied: the text must be null-terminated and outlive run(), as
    // string literals and the names in the property table do.
    const char* name;
    std::vector<Write> before;  // applied before recording
    // Acts on the window it is given. The actions below capture their arguments by value, because
    // they run after the lambda that made them has returned.
    std::function<void(MainWindow&)> act;
    std::vector<Write> expect;
    std::vector<std::string> raised;
};


// Each TEST_P here runs once per backend, so a table that passes shows the same behaviour on the
// headless window and on the QML one. Tests without a table mostly use the window they are given;
// run() replaces it for each case.
class WindowFunctions : public test::WindowTest {
protected:
    // Lists set from the test live as long as the window.
    void set_list(Prop prop, std::shared_ptr<ListModel> model) {
        // The copy must come before the move: after std::move the parameter may no longer hold the
        // model.
        lists.push_back(model);
        WindowAccess::set_model(*window, prop, std::move(model));
    }

    // The order is the point: a fresh window, then prepare, then the case's own writes, then the
    // recorder, then the action. Callbacks raised while setting up are therefore not in calls. A
    // failed EXPECT lets the remaining checks and cases go on, with the case name and the property
    // name in the message.
    void run(const std::vector<FunctionCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            window = test::make_window(GetParam());
            // Leaves run() at once, and with it the cases that follow; the calling test itself
            // goes on after run() returns.
            ASSERT_NE(window, nullptr);
            prepare(*window);
            test::apply(*window, c.before);
            CallbackRecorder calls(*window);
            c.act(*window);
            // Compared as one list, so order, arguments and count matter: stopping a meeting, for
            // example, must finalize the history before it stops the translation.
            EXPECT_EQ(calls.raised, c.raised);
            for (const auto& expected : c.expect) {
                SCOPED_TRACE(std::string(property_info(expected.prop).name));
                // The expected value is passed through comparable() with the type the property
                // table gives, so that a row can write plain numbers, texts and flags for
                // properties of different types.
                EXPECT_EQ(test::value_of(*window, expected.prop),
                          test::comparable(expected.value, property_info(expected.prop).type));
            }
        }
    }

    // Called for every case's fresh window before its own writes.
    std::function<void(MainWindow&)> prepare = [](MainWindow&) {};

    // Grows by one with each set_list() call and is not cleared between cases.
    std::vector<std::shared_ptr<ListModel>> lists;
};

// ---- toggle_session and request_missing_setup ----

TEST_P(WindowFunctions, ToggleSession) {
    const auto toggle = [](MainWindow& w) { w.toggle_session(); };
    // The order of writes counts. On the real window each menu opened here takes the place of the
    // one before, so a row starts there with fewer menus open than on the headless one; the
    // expected state, with all five closed, holds for both backends.
    const std::vector<Write> menus_open = {{Prop::service_menu_open, true}, {Prop::start_overlay_open, true},
                                           {Prop::language_menu_open, true}, {Prop::device_picker_open, true},
                                           {Prop::voice_list_open, true}};
    const std::vector<Write> menus_closed = {{Prop::service_menu_open, false}, {Prop::start_overlay_open, false},
                                             {Prop::language_menu_open, false}, {Prop::device_picker_open, false},
                                             {Prop::voice_list_open, false}};
    // The real window holds one popup at a time: of the menus, the voice list (opened last) stays.
    const std::vector<Write> one_menu_open = {{Prop::voice_list_open, true}};
    // Takes its first list by value and appends the second to that copy, so the shared lists stay
    // as they are and the second list is applied later.
    auto with = [](std::vector<Write> a, const std::vector<Write>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Read the rows as an order of checks. A pending preparation is cancelled first, even in venue
    // mode and during a setup step, and its generation moves on from 2 to 3. A setup step or the
    // open guide then holds everything else back. After that the mode decides. A running venue
    // session is aborted even when signed out. A start without a usable key opens the key dialog
    // instead, and a meeting started signed out and without access opens the sign-in at step 0,
    // although step 2 was left over.
    run({
        {"APendingPreparationIsCancelledEvenInVenueModeAndWhileBusy",
         {{Prop::active_mode, 2}, {Prop::audio_preparation_pending, true}, {Prop::audio_setup_busy, true},
          {Prop::audio_preparation_generation, 2}},
         toggle,
         {{Prop::audio_preparation_pending, false}, {Prop::audio_preparation_generation, 3}},
         {"stop_translation()"}},
        {"ASetupStepLeavesEverythingAlone",
         with({{Prop::audio_setup_busy, true}, {Prop::signed_in, true}}, one_menu_open), toggle, one_menu_open, {}},
        {"AnOpenHifiGuideLeavesEverythingAlone",
         with({{Prop::hifi_cable_guide_open, true}, {Prop::windows_platform, true}}, one_menu_open), toggle,
         one_menu_open, {}},
        {"VenueRunningIsAborted", with({{Prop::active_mode, 2}, {Prop::venue_running, true}}, menus_open), toggle,
         menus_closed, {"abort_venue_session()"}},
        {"VenueSignedOutOnlyClosesTheMenus", with({{Prop::active_mode, 2}}, menus_open), toggle, menus_closed, {}},
        {"VenueWithoutAKeyOpensTheKeyDialogForTheVenue",
         {{Prop::active_mode, 2}, {Prop::signed_in, true}, {Prop::managed_access, false},
          {Prop::qwen_workspace, QStringLiteral("llm-ws")}},
         toggle,
         {{Prop::api_key_dialog_open, true}, {Prop::api_key_dialog_for_venue, true},
          {Prop::api_key_dialog_workspace, QStringLiteral("llm-ws")}},
         {}},
        {"VenueStarts", {{Prop::active_mode, 2}, {Prop::signed_in, true}}, toggle, {{Prop::translating, false}},
         {"start_venue_session()"}},
        {"MeetingRunningStops",
         {{Prop::translating, true}, {Prop::notice_text, QStringLiteral("x")}, {Prop::signed_in, true}},
         toggle, {{Prop::translating, false}, {Prop::notice_text, QString()}},
         {"finalize_history_session()", "stop_translation()"}},
        {"MeetingSignedOutWithoutAccessOpensTheSignIn",
         {{Prop::sign_in_step, 2}, {Prop::managed_access, false}},
         toggle,
         {{Prop::sign_in_open, true}, {Prop::sign_in_step, 0}, {Prop::translating, false}},
         {"load_sign_in_methods()"}},
        {"MeetingWithoutAKeyOpensTheKeyDialog",
         {{Prop::signed_in, true}, {Prop::managed_access, false}, {Prop::personal_key_configured, false}},
         toggle,
         {{Prop::api_key_dialog_open, true}, {Prop::api_key_dialog_for_venue, false}},
         {}},
        {"MeetingStartsConnectingInChinese",
         with({{Prop::signed_in, true}, {Prop::english_ui, true}, {Prop::notice_text, QStringLiteral("old")}},
              menus_open),
         toggle,
         with({{Prop::translating, true}, {Prop::status_text, QStringLiteral("正在连接")},
               {Prop::notice_text, QString()}, {Prop::session_connecting, true}},
              menus_closed),
         {"start_with_audio_preparation()"}},
        {"AnOwnKeyIsEnough",
         {{Prop::signed_in, true}, {Prop::managed_access, false}, {Prop::personal_key_configured, true}},
         toggle, {{Prop::translating, true}}, {"start_with_audio_preparation()"}},
        {"AnUnavailableServiceNeedsAKey",
         {{Prop::signed_in, true}, {Prop::managed_service_unavailable, true}},
         toggle, {{Prop::translating, false}, {Prop::api_key_dialog_open, true}}, {}},
    });
}

// ---- The summary's billing choice and own-API notice ----

TEST_P(WindowFunctions, ChooseAccessMode) {
    // Makes the action for one row: the outer lambda takes the argument, the inner one carries it
    // to the window.
    auto choose = [](bool managed) { return [managed](MainWindow& w) { w.choose_access_mode(managed); }; };
    const std::vector<Write> menu_open = {{Prop::signed_in, true}, {Prop::service_menu_open, true}};
    // The first two rows check the request and not the mode: the menu closes and set_access_mode
    // is raised, and what follows is up to the handler. A fresh window has managed access in
    // force, which is why true is the repeated choice. The refused rows raise nothing, and where
    // the menu was open it stays open.
    run({
        {"OwnKeysAreAskedFor", menu_open, choose(false), {{Prop::service_menu_open, false}}, {"set_access_mode(false)"}},
        // The mode in force is asked for again: the application decides.
        {"TheModeInForceIsAskedForAgain", menu_open, choose(true), {{Prop::service_menu_open, false}},
         {"set_access_mode(true)"}},
        {"SignedOutNothing", {{Prop::service_menu_open, true}}, choose(false), {{Prop::service_menu_open, true}}, {}},
        {"NotWhileTranslating", {{Prop::signed_in, true}, {Prop::service_menu_open, true}, {Prop::translating, true}},
         choose(false), {{Prop::service_menu_open, true}}, {}},
        {"NotWhileAVenueSessionRuns", {{Prop::signed_in, true}, {Prop::venue_running, true}}, choose(true), {}, {}},
    });
}

TEST_P(WindowFunctions, OpenBillingAction) {
    const auto open = [](MainWindow& w) { w.open_billing_action(); };
    // The flags say which services have a key, by service number: here service 0 has one, while 1
    // and 2 lack it. The lambda captures this for set_list() and runs again for each fresh window,
    // since a new window does not have the list.
    prepare = [this](MainWindow&) { set_list(Prop::service_rows, ListModel::of_bools({true, false, false, false})); };
    // The settings must come up at tab 0 together with the dialog; which service the dialog is for
    // is checked row by row through api_key_dialog_for_venue.
    const std::vector<Write> opened = {{Prop::settings_open, true}, {Prop::settings_tab, 0},
                                       {Prop::api_key_dialog_open, true}};
    // Tab 2 comes from own_keys below. Starting from a tab other than 0 makes an unwanted jump to
    // tab 0 visible.
    const std::vector<Write> untouched = {{Prop::settings_open, false}, {Prop::settings_tab, 2},
                                          {Prop::api_key_dialog_open, false}};
    // Later writes win: own_keys sets managed_access to false, and a row that appends true runs
    // with true.
    auto with = [](std::vector<Write> a, const std::vector<Write>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Write> own_keys = {{Prop::signed_in, true}, {Prop::managed_access, false}, {Prop::settings_tab, 2},
                                         {Prop::provider_index, 1}};
    // Which service is looked up depends on the mode: with provider_index 1 and
    // venue_provider_index 0, mode 2 finds a key and does nothing, although the meeting service
    // has none. Managed access settles the matter whatever the key flags say, even while the
    // managed service is unavailable. The last rows are guards, and they must leave the settings
    // closed and the tab at 2.
    run({
        {"AMissingKeyOpensTheSettingsAndTheKeyDialog", own_keys, open,
         with(opened, {{Prop::api_key_dialog_for_venue, false}}), {}},
        {"TheVenueServiceDecidesInVenueMode", with(own_keys, {{Prop::active_mode, 2}, {Prop::venue_provider_index, 2}}),
         open, with(opened, {{Prop::api_key_dialog_for_venue, true}}), {}},
        {"AVenueServiceWithAKeyNeedsNothing",
         with(own_keys, {{Prop::active_mode, 2}, {Prop::venue_provider_index, 0}}), open, untouched, {}},
        {"AServiceWithAKeyNeedsNothing", with(own_keys, {{Prop::provider_index, 0}}), open, untouched, {}},
        {"ManagedAccessNeedsNoKey", with(own_keys, {{Prop::managed_access, true}}), open, untouched, {}},
        // The own-API row is not shown while the Orvane service is chosen, available or not.
        {"AnUnavailableServiceStillChosenNeedsNoKey", with(own_keys, {{Prop::managed_access, true},
                                                                      {Prop::managed_service_unavailable, true}}),
         open, untouched, {}},
        {"OwnKeysChosenWhileTheServiceIsUnavailable", with(own_keys, {{Prop::managed_service_unavailable, true}}),
         open, with(opened, {{Prop::api_key_dialog_for_venue, false}}), {}},
        {"SignedOutNothing", with(own_keys, {{Prop::signed_in, false}}), open,
         with(untouched, {{Prop::sign_in_open, false}}), {}},
        {"NotDuringAGoogleSignIn", with(own_keys, {{Prop::google_sign_in_busy, true}}), open, untouched, {}},
        {"NotWhileTranslating", with(own_keys, {{Prop::translating, true}}), open, untouched, {}},
        {"NotWhileAVenueSessionRuns", with(own_keys, {{Prop::venue_running, true}}), open, untouched, {}},
    });
}

// ---- Service menu ----

TEST_P(WindowFunctions, SelectService) {
    auto select = [](int index) { return [index](MainWindow& w) { w.select_service(index); }; };
    // Both writes are needed: without the sign-in a choice is refused, and an open menu is what
    // shows whether the choice was taken.
    const std::vector<Write> ready = {{Prop::signed_in, true}, {Prop::service_menu_open, true}};
    // A taken choice closes the menu and raises a callback; a refused one does neither. 4 and -1
    // are out of range, while 1 and 2 are in range but not selectable. From the venue menu
    // provider_index stays 0 and select_venue_provider(2, 3) is raised. Across this file the first
    // number of that callback tells what is chosen: 0 input, 1 output, 2 service, 3 source
    // language, 4 target language, 5 voice.
    run({
        {"QwenIsChosen", ready, select(3), {{Prop::provider_index, 3}, {Prop::service_menu_open, false}},
         {"select_provider(3)"}},
        {"DoubaoIsChosen", ready, select(0), {{Prop::provider_index, 0}, {Prop::service_menu_open, false}},
         {"select_provider(0)"}},
        {"FourIsNoService", ready, select(4), {{Prop::service_menu_open, true}}, {}},
        {"MinusOneIsNoService", ready, select(-1), {{Prop::service_menu_open, true}}, {}},
        {"GeminiCannotBeChosen", ready, select(1), {{Prop::provider_index, 0}, {Prop::service_menu_open, true}}, {}},
        {"OpenAiCannotBeChosen", ready, select(2), {{Prop::service_menu_open, true}}, {}},
        {"NotWhileTranslating", {{Prop::signed_in, true}, {Prop::service_menu_open, true}, {Prop::translating, true}},
         select(3), {{Prop::provider_index, 0}, {Prop::service_menu_open, true}}, {}},
        {"NotWhileAVenueSessionRuns",
         {{Prop::signed_in, true}, {Prop::service_menu_open, true}, {Prop::venue_running, true}}, select(3),
         {{Prop::service_menu_open, true}}, {}},
        {"NotSignedOut", {{Prop::service_menu_open, true}}, select(3), {{Prop::service_menu_open, true}}, {}},
        {"TheVenueMenuChoosesTheVenueService",
         {{Prop::signed_in, true}, {Prop::service_menu_open, true}, {Prop::service_menu_for_venue, true}}, select(3),
         {{Prop::provider_index, 0}, {Prop::service_menu_open, false}}, {"select_venue_provider(2, 3)"}},
    });
}

TEST_P(WindowFunctions, ChooseTranslationNode) {
    auto choose = [](int index) { return [index](MainWindow& w) { w.choose_translation_node(index); }; };
    const std::vector<Write> open = {{Prop::start_overlay_open, true}, {Prop::translation_node_index, 2}};
    // The guard first: starting a session closes the menu on its own.
    auto with = [&open](std::vector<Write> more) {
        // The menu writes go to the end: with translating given, the list becomes translating,
        // start_overlay_open, translation_node_index, so the menu is open when the choice is made.
        more.insert(more.end(), open.begin(), open.end());
        return more;
    };
    // The same values as open, used as an expectation: a refused choice changes neither the menu
    // nor the node.
    const std::vector<Write> still_open = {{Prop::start_overlay_open, true}, {Prop::translation_node_index, 2}};
    // Nodes 0 to 2 exist. Choosing node 2 while it is the current one still raises the callback,
    // unlike a meeting direction chosen again, which only closes its menu. With own keys the
    // choice is refused just as an index out of range is.
    run({
        {"ShanghaiIsChosen", open, choose(1), {{Prop::translation_node_index, 1}, {Prop::start_overlay_open, false}},
         {"select_translation_node(1)"}},
        {"AutomaticIsChosen", open, choose(0), {{Prop::translation_node_index, 0}, {Prop::start_overlay_open, false}},
         {"select_translation_node(0)"}},
        {"TheCurrentNodeIsChosenAgain", open, choose(2),
         {{Prop::translation_node_index, 2}, {Prop::start_overlay_open, false}}, {"select_translation_node(2)"}},
        {"ThreeIsNoNode", open, choose(3), still_open, {}},
        {"MinusOneIsNoNode", open, choose(-1), still_open, {}},
        {"NotWhileTranslating", with({{Prop::translating, true}}), choose(1), still_open, {}},
        {"NotWhileAVenueSessionRuns", with({{Prop::venue_running, true}}), choose(1), still_open, {}},
        {"NotWithOwnKeys", with({{Prop::managed_access, false}}), choose(1), still_open, {}},
    });
}

// Writes the opposite value first, so the last write is a real change in both rounds: for true the
// settings go from closed to open, for false from open to closed. The card is opened between the
// two, since a change of the settings closes it.
TEST_P(WindowFunctions, OpeningOrClosingTheSettingsClosesTheMonitorCard) {
    for (const bool settings_open : {true, false}) {
        SCOPED_TRACE(settings_open);
        window = test::make_window(GetParam());
        ASSERT_NE(window, nullptr);
        // Needed for the monitor card: without this flag the popup would not open and the ASSERT
        // below would fail.
        window->set_windows_platform(true);
        test::apply(*window, {{Prop::settings_open, !settings_open}});
        test::apply(*window, {{Prop::anchored_popup_open, true}});
        // Without this check a card that failed to open would pass the last comparison for
        // nothing.
        ASSERT_EQ(test::value_of(*window, Prop::anchored_popup_open), QVariant(true));
        test::apply(*window, {{Prop::settings_open, settings_open}});
        EXPECT_EQ(test::value_of(*window, Prop::anchored_popup_open), QVariant(false));
    }
}

TEST_P(WindowFunctions, IncomingAudioSelectable) {
    struct Case {
        const char* name;
        std::vector<Write> writes;
        bool selectable;
    };
    // The route blocks the choice when the cable is ready and listen_via_meeting_bus is set as
    // well; the last row has the cable alone and stays selectable. The second and third rows each
    // change one thing from the first, the platform or the mode, and that is enough to refuse.
    const std::vector<Case> cases = {
        {"WindowsMeeting", {{Prop::windows_platform, true}}, true},
        {"NotWindows", {{Prop::windows_platform, false}}, false},
        {"VenueMode", {{Prop::windows_platform, true}, {Prop::active_mode, 2}}, false},
        {"HifiCableRouteInUse",
         {{Prop::windows_platform, true}, {Prop::hifi_cable_ready, true}, {Prop::listen_via_meeting_bus, true}}, false},
        {"HifiCableReadyAlone", {{Prop::windows_platform, true}, {Prop::hifi_cable_ready, true}}, true},
    };
    // A new window for each row, so a flag from the row before cannot carry over. The property
    // under test is read and not written: it has to follow from the flags.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = test::make_window(GetParam());
        ASSERT_NE(window, nullptr);
        test::apply(*window, c.writes);
        EXPECT_EQ(test::value_of(*window, Prop::incoming_audio_selectable), QVariant(c.selectable));
    }
}

TEST_P(WindowFunctions, ServiceHighlightMovesInMenuOrder) {
    // One key step: the highlighted row before, the direction, which services can be chosen,
    // indexed by service number, and the row expected after.
    struct Move {
        int from;
        bool forward;
        std::vector<bool> enabled;
        int to;
    };
    // The menu order is 3, 0, 1, 2, 5, where 5 is the manage row; it is not the order of the
    // numbers. With services 0 and 3 enabled, down from 0 passes 1 and 2 and stops at 5, and down
    // from 5 wraps to 3.
    const std::vector<bool> shipped = {true, false, false, true};
    const std::vector<bool> all = {true, true, true, true};
    // A row outside the order, such as 4, behaves when moving down as if it stood before the first
    // row. Moving up it starts from the last service, 2, and not from the manage row.
    for (const auto& m : std::vector<Move>{
             {3, true, shipped, 0},            // Qwen, down: Doubao
             {3, false, shipped, 5},           // Qwen, up: the manage row
             {0, true, shipped, 5},            // Doubao, down: Gemini and OpenAI are skipped
             {5, true, shipped, 3},            // the manage row wraps to Qwen
             {5, false, shipped, 0},           // up from the manage row skips OpenAI and Gemini
             {0, true, all, 1},                // every service enabled: Gemini
             {2, true, all, 5},                // OpenAI, down: manage row
             {3, true, {false, false, true, true}, 2},  // Doubao and Gemini disabled: OpenAI
             {4, true, shipped, 3},            // a value outside the order: forward to Qwen
             {4, false, all, 2},               // backward to OpenAI
             {4, false, shipped, 0},           // OpenAI and Gemini disabled: on to Doubao
             {3, true, {false, false, false, false}, 5},
         }) {
        SCOPED_TRACE(std::to_string(m.from) + (m.forward ? " down" : " up"));
        window = test::make_window(GetParam());
        // The flags must be in place before the move, which reads them to skip rows. The manage
        // row is not covered by them: with all four false, down from 3 still lands on 5.
        WindowAccess::set_model(*window, Prop::provider_selectable, ListModel::of_bools(m.enabled));
        WindowAccess::set_number(*window, Prop::service_menu_highlight, m.from);
        window->move_service_highlight(m.forward);
        EXPECT_EQ(WindowAccess::number(*window, Prop::service_menu_highlight), m.to);
    }
}

TEST_P(WindowFunctions, ServiceMenuKeys) {
    // Expects the key to be taken. The two flags are modifiers: the first makes Tab go backward in
    // the menus that use it, the second is Control, as the start shortcut test shows.
    auto key = [](WindowKey k) {
        return [k](MainWindow& w) { EXPECT_TRUE(WindowAccess::key(w, KeyScope::service_menu, k, false, false)); };
    };
    const std::vector<Write> open = {{Prop::signed_in, true}, {Prop::service_menu_open, true}};
    // The highlight is written after the menu is opened, so opening cannot disturb the row the
    // case starts from.
    auto at = [&](int highlight) {
        auto writes = open;
        writes.push_back({Prop::service_menu_highlight, highlight});
        return writes;
    };
    // Enter on a highlighted service closes the menu even when the choice is refused: on row 1
    // provider_index stays 0, nothing is raised and the menu is closed, whereas select_service(1)
    // alone leaves it open. Row 4 belongs to no service and keeps the menu; row 5 opens the
    // settings at tab 0.
    run({
        {"EscapeCloses", open, key(WindowKey::escape), {{Prop::service_menu_open, false}}, {}},
        {"DownFromQwen", at(3), key(WindowKey::down), {{Prop::service_menu_highlight, 0}}, {}},
        {"UpFromQwen", at(3), key(WindowKey::up), {{Prop::service_menu_highlight, 5}}, {}},
        {"ReturnOnTheManageRowOpensSettings", at(5), key(WindowKey::enter),
         {{Prop::settings_open, true}, {Prop::settings_tab, 0}, {Prop::service_menu_open, false}}, {}},
        {"ReturnOnRowFourKeepsTheMenu", at(4), key(WindowKey::enter), {{Prop::service_menu_open, true}}, {}},
        {"SpaceChoosesTheService", at(3), key(WindowKey::space),
         {{Prop::provider_index, 3}, {Prop::service_menu_open, false}}, {"select_provider(3)"}},
        {"ARefusedChoiceStillCloses", at(1), key(WindowKey::enter),
         {{Prop::provider_index, 0}, {Prop::service_menu_open, false}}, {}},
    });
    // The window is still the one of the last case. Keys the menu does not use are reported as not
    // taken, so that they can go elsewhere; Tab is one of them here, unlike in the voice list and
    // the language menu.
    EXPECT_FALSE(WindowAccess::key(*window, KeyScope::service_menu, WindowKey::other, false, false));
    EXPECT_FALSE(WindowAccess::key(*window, KeyScope::service_menu, WindowKey::tab, false, false));
}

// ---- Start shortcut ----

TEST_P(WindowFunctions, StartShortcut) {
    // Checks the key result as well as the effect, since a press that does not count as the
    // shortcut must be left to others. The defaults give Control with Enter, so a row names the
    // key only where it differs.
    auto press = [](bool expected_taken, bool control = true, WindowKey key = WindowKey::enter) {
        return [=](MainWindow& w) {
            EXPECT_EQ(WindowAccess::key(w, KeyScope::start_shortcut, key, false, control), expected_taken);
        };
    };
    const std::vector<Write> ready = {{Prop::signed_in, true}, {Prop::any_direction_ready, true}};
    // Appended writes override those of ready, as the sign-in row further down does when it turns
    // signed_in off.
    auto with = [&](std::vector<Write> extra) {
        auto writes = ready;
        writes.insert(writes.end(), extra.begin(), extra.end());
        return writes;
    };
    // Taken does not mean started. With audio not ready or without service access the key is
    // taken, yet a notice or the key dialog answers instead of a session. Three rows run without
    // any_direction_ready: one gets the notice, the Hi-Fi route is let through by its own three
    // flags, and venue mode starts regardless. A running session stops during a setup step,
    // although ToggleSession shows that such a step blocks a start.
    std::vector<FunctionCase> cases = {
        {"CtrlEnterStarts", ready, press(true),
         {{Prop::translating, true}, {Prop::status_text, QStringLiteral("正在连接")}},
         {"start_with_audio_preparation()"}},
        {"EnterAloneIsLeft", ready, press(false, false), {{Prop::translating, false}}, {}},
        {"CtrlSpaceIsLeft", ready, press(false, true, WindowKey::space), {{Prop::translating, false}}, {}},
        {"HistoryPageHasNoShortcut", with({{Prop::active_mode, 1}}), press(false), {{Prop::translating, false}}, {}},
        {"StopsWithoutCheckingTheSetupStep", with({{Prop::translating, true}, {Prop::audio_setup_busy, true}}),
         press(true), {{Prop::translating, false}}, {"finalize_history_session()", "stop_translation()"}},
        {"AudioNotReadyAsksToCheck", {{Prop::signed_in, true}}, press(true),
         {{Prop::notice_text, QStringLiteral("请检查音频设备")}, {Prop::translating, false}}, {}},
        {"TheHifiRouteCountsAsReady",
         {{Prop::signed_in, true}, {Prop::windows_platform, true}, {Prop::listen_via_meeting_bus, true},
          {Prop::translation_output_ready, true}},
         press(true), {{Prop::translating, true}}, {"start_with_audio_preparation()"}},
        {"NoServiceAccessOpensTheKeyDialog", with({{Prop::managed_access, false}}), press(true),
         {{Prop::api_key_dialog_open, true}, {Prop::translating, false}}, {}},
        {"VenueModeToggles", {{Prop::active_mode, 2}, {Prop::signed_in, true}}, press(true), {},
         {"start_venue_session()"}},
        {"APendingPreparationIsCancelled", with({{Prop::audio_preparation_pending, true}}), press(true),
         {{Prop::audio_preparation_pending, false}}, {"stop_translation()"}},
    };
    // Every overlay that keeps the shortcut from acting, one at a time.
    for (Prop blocker : {Prop::settings_open, Prop::onboarding_visible, Prop::sign_in_open, Prop::hifi_cable_guide_open,
                         Prop::anchored_popup_open, Prop::api_key_dialog_open, Prop::virtual_device_prompt_visible,
                         Prop::meeting_setup_example_open, Prop::virtual_devices_installing, Prop::voice_manager_open,
                         Prop::postpaid_voice_confirm_visible}) {
        // The monitor card only opens on a window that allows it.
        cases.push_back({property_info(blocker).name.data(), with({{Prop::windows_platform, true}, {blocker, true}}),
                         press(false),
                         {{Prop::translating, false}}, {}});
    }
    // Overrides signed_in from ready: the window then stands at the sign-in page, and the shortcut
    // is left alone.
    cases.push_back({"TheSignInPage", with({{Prop::sign_in_required, true}, {Prop::signed_in, false}}),
                     press(false), {{Prop::translating, false}}, {}});
    // The three flags work together, and the menu is opened last: lists becoming ready can close a
    // Qwen menu that is already open.
    cases.push_back({"AQwenPickerInUse",
                     with({{Prop::qwen_meeting_languages_ready, true}, {Prop::qwen_route_menu, true},
                           {Prop::language_menu_open, true}}),
                     press(false), {{Prop::translating, false}}, {}});
    // Run once at the end, after the loop above has added a row per overlay. Those rows use the
    // property name as the case name, so a failure tells which overlay let the key through.
    run(cases);
}

TEST_P(WindowFunctions, CheckAudioFollowsTheInterfaceLanguage) {
    window->set_english_ui(true);
    // The English text depends on the translation being selected, so the test stops here if that
    // fails.
    ASSERT_TRUE(window->select_ui_translation(true));
    // Signed in but with no audio side ready, the state in which the shortcut answers with a
    // notice.
    window->set_signed_in(true);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::start_shortcut, WindowKey::enter, false, true));
    EXPECT_EQ(WindowAccess::text(*window, Prop::notice_text), "Check audio devices");
    // No second key press: the notice already on show has to change with the language, so its text
    // cannot be fixed at the moment it is raised.
    window->set_english_ui(false);
    EXPECT_EQ(WindowAccess::text(*window, Prop::notice_text), "请检查音频设备");
}

// ---- Device picker ----

TEST_P(WindowFunctions, OpenDevicePicker) {
    auto open = [](bool input, int role) { return [=](MainWindow& w) { w.open_device_picker(input, role); }; };
    // Opening sets the flags that choose the list: input true gives for_input, input false with
    // role 4 gives for_output, and role 5 gives neither, which leaves the listen sources. The
    // highlight starts at the device in use, index 2 in the first row, and the scroll at the top.
    // The same role again closes without a refresh; another role keeps the picker open and asks
    // for the devices again. A running translation refuses role 6 but not role 1, and a setup step
    // refuses role 5.
    run({
        {"OpensOneRoleForTheMicrophone", {{Prop::microphone_index, 2}}, open(true, 1),
         {{Prop::device_picker_open, true}, {Prop::device_picker_mode, true}, {Prop::device_picker_role, 1},
          {Prop::device_picker_for_input, true}, {Prop::device_picker_for_output, false},
          {Prop::device_picker_for_venue, false}, {Prop::device_picker_highlight, 2}, {Prop::device_picker_scroll, 0.0}},
         {"refresh_audio_devices()"}},
        {"TheSameRoleAgainCloses",
         {{Prop::device_picker_open, true}, {Prop::device_picker_mode, true}, {Prop::device_picker_role, 2}},
         open(false, 2), {{Prop::device_picker_open, false}}, {}},
        {"AnotherRoleSwitches",
         {{Prop::device_picker_open, true}, {Prop::device_picker_mode, true}, {Prop::device_picker_role, 2},
          {Prop::translation_output_index, 0}, {Prop::listen_source_index, 1}},
         open(false, 4),
         {{Prop::device_picker_open, true}, {Prop::device_picker_role, 4}, {Prop::device_picker_for_output, true}},
         {"refresh_audio_devices()"}},
        {"RolesFiveAndSixListTheOtherSide", {}, open(false, 5),
         {{Prop::device_picker_for_input, false}, {Prop::device_picker_for_output, false}},
         {"refresh_audio_devices()"}},
        {"VenueModeAsksForVenueDevices", {{Prop::active_mode, 2}}, open(true, 3),
         {{Prop::device_picker_for_venue, true}, {Prop::device_picker_open, true}}, {"refresh_venue_devices()"}},
        {"NotWhileAVenueSessionRuns", {{Prop::active_mode, 2}, {Prop::venue_running, true}}, open(true, 3),
         {{Prop::device_picker_open, false}, {Prop::device_picker_for_venue, false}}, {}},
        {"RoleSixNotWhileTranslating", {{Prop::translating, true}}, open(false, 6),
         {{Prop::device_picker_open, false}}, {}},
        {"RoleOneWhileTranslating", {{Prop::translating, true}}, open(true, 1), {{Prop::device_picker_open, true}},
         {"refresh_audio_devices()"}},
        {"RoleFiveNotDuringASetupStep", {{Prop::audio_setup_busy, true}}, open(false, 5),
         {{Prop::device_picker_open, false}}, {}},
    });
}

TEST_P(WindowFunctions, DevicePickerRowsAndSelection) {
    // Kept in a variable because the checks below compare pointers: the picker must hand out the
    // window's own model and not a copy of it.
    auto mics = ListModel::of_texts({"Mic A", "Mic B", "Mic C"});
    window->set_microphones(mics);
    window->set_microphone_index(2);
    EXPECT_EQ(WindowAccess::model(*window, Prop::device_picker_rows), mics);
    EXPECT_EQ(WindowAccess::number(*window, Prop::device_picker_selected), 2);

    // Role 6 of the one-role picker: the Hi-Fi rows, whatever the lists hold.
    WindowAccess::set_flag(*window, Prop::device_picker_mode, true);
    WindowAccess::set_number(*window, Prop::device_picker_role, 6);
    // Role 6 rows do not come from a list set by the test; they depend on the cable and the
    // language, so they are fetched again after each change.
    auto rows = WindowAccess::model(*window, Prop::device_picker_rows);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->values(), QVariantList{QStringLiteral("你的耳机 · 在 Orvane 中采集会议应用")});
    EXPECT_EQ(WindowAccess::number(*window, Prop::device_picker_selected), 0);
    // With the cable ready a row is added in front, so the headphones route moves from row 0 to
    // row 1. The selected row follows the route in use: 1 while the meeting bus is off, 0 once it
    // is on.
    window->set_hifi_cable_ready(true);
    window->set_english_ui(true);
    rows = WindowAccess::model(*window, Prop::device_picker_rows);
    EXPECT_EQ(rows->values(),
              (QVariantList{QStringLiteral("Hi-Fi Cable"), QStringLiteral("Your headphones · capture meeting app in Orvane")}));
    EXPECT_EQ(WindowAccess::number(*window, Prop::device_picker_selected), 1);
    window->set_listen_via_meeting_bus(true);
    EXPECT_EQ(WindowAccess::number(*window, Prop::device_picker_selected), 0);

    // The full dialog with role 6 left over shows the ordinary list.
    WindowAccess::set_flag(*window, Prop::device_picker_mode, false);
    EXPECT_EQ(WindowAccess::model(*window, Prop::device_picker_rows), mics);
    // Venue lists while the venue flag is set.
    auto venue_inputs = ListModel::of_texts({"Venue in"});
    window->set_venue_inputs(venue_inputs);
    // Only the venue flag changes; the input side is still chosen, so the venue inputs appear and
    // not its outputs.
    WindowAccess::set_flag(*window, Prop::device_picker_for_venue, true);
    EXPECT_EQ(WindowAccess::model(*window, Prop::device_picker_rows), venue_inputs);
}

TEST_P(WindowFunctions, ChoosePickedDevice) {
    auto choose = [](int index) { return [index](MainWindow& w) { w.choose_picked_device(index); }; };
    // The meeting lists have three rows and the venue lists two. The picker is opened after they
    // are set, and it starts on the input side, which is why the microphone row needs no writes of
    // its own.
    prepare = [](MainWindow& w) {
        w.set_microphones(ListModel::of_texts({"a", "b", "c"}));
        w.set_translation_outputs(ListModel::of_texts({"a", "b", "c"}));
        w.set_listen_sources(ListModel::of_texts({"a", "b", "c"}));
        w.set_venue_inputs(ListModel::of_texts({"a", "b"}));
        w.set_venue_output_devices(ListModel::of_texts({"a", "b"}));
        WindowAccess::set_flag(w, Prop::device_picker_open, true);
    };
    // Role 6 counts only in the one-role mode, hence the mode flag beside it; the full dialog
    // ignores a role left over.
    const std::vector<Write> role6 = {{Prop::device_picker_mode, true}, {Prop::device_picker_role, 6},
                                      {Prop::device_picker_for_input, false}};
    auto with = [](std::vector<Write> a, std::vector<Write> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // For role 6 the row number depends on the cable: when it is ready, row 0 is the cable and row
    // 1 the headphones route; without it, row 0 is already the headphones route. A refused choice
    // leaves the picker open, which tells it from one that was taken. The guards match those of
    // open_device_picker: role 6 is refused while translating, role 5 during a setup step, and
    // role 1 goes through while translating.
    run({
        {"AMicrophone", {}, choose(1), {{Prop::microphone_index, 1}, {Prop::device_picker_open, false}},
         {"select_microphone(1)"}},
        {"ARowOutsideTheList", {}, choose(3), {{Prop::device_picker_open, true}}, {}},
        {"ANegativeRow", {}, choose(-1), {{Prop::device_picker_open, true}}, {}},
        {"AnOutput", {{Prop::device_picker_for_input, false}, {Prop::device_picker_for_output, true}}, choose(2),
         {{Prop::translation_output_index, 2}, {Prop::device_picker_open, false}}, {"select_translation_output(2)"}},
        {"AListenSource", {{Prop::device_picker_for_input, false}}, choose(0),
         {{Prop::listen_source_index, 0}, {Prop::device_picker_open, false}}, {"select_listen_source(0)"}},
        {"AVenueInput", {{Prop::device_picker_for_venue, true}}, choose(1), {{Prop::device_picker_open, false}},
         {"select_venue_provider(0, 1)"}},
        {"AVenueOutput", {{Prop::device_picker_for_venue, true}, {Prop::device_picker_for_input, false}}, choose(1),
         {{Prop::device_picker_open, false}}, {"select_venue_provider(1, 1)"}},
        {"NoVenueDeviceWhileItRuns", {{Prop::device_picker_for_venue, true}, {Prop::venue_running, true}}, choose(1),
         {{Prop::device_picker_open, true}}, {}},
        {"TheHifiCableWhenReady", with(role6, {{Prop::hifi_cable_ready, true}}), choose(0),
         {{Prop::device_picker_open, false}}, {"use_hifi_cable()"}},
        {"TheHeadphonesRoute", with(role6, {{Prop::hifi_cable_ready, true}}), choose(1),
         {{Prop::device_picker_open, false}}, {"select_recommended_source()"}},
        {"RowZeroWithoutTheCable", role6, choose(0), {{Prop::device_picker_open, false}},
         {"select_recommended_source()"}},
        {"RoleSixNotWhileTranslating", with(role6, {{Prop::translating, true}}), choose(0),
         {{Prop::device_picker_open, true}}, {}},
        {"RoleFiveNotDuringASetupStep",
         {{Prop::device_picker_mode, true}, {Prop::device_picker_role, 5}, {Prop::device_picker_for_input, false},
          {Prop::audio_setup_busy, true}},
         choose(0), {{Prop::device_picker_open, true}}, {}},
        {"RoleOneWhileTranslating", {{Prop::device_picker_mode, true}, {Prop::device_picker_role, 1},
                                     {Prop::translating, true}},
         choose(2), {{Prop::microphone_index, 2}, {Prop::device_picker_open, false}}, {"select_microphone(2)"}},
    });
}

TEST_P(WindowFunctions, DevicePickerKeysWrap) {
    window->set_microphones(ListModel::of_texts({"a", "b", "c"}));
    WindowAccess::set_flag(*window, Prop::device_picker_open, true);
    WindowAccess::set_number(*window, Prop::device_picker_highlight, 0);
    // The highlight wraps at both ends: up from row 0 of three goes to row 2, and down from there
    // goes back to 0.
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::device_picker, WindowKey::up, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::device_picker_highlight), 2);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::device_picker, WindowKey::down, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::device_picker_highlight), 0);
    EXPECT_FALSE(WindowAccess::key(*window, KeyScope::device_picker, WindowKey::tab, false, false));
    // Attached after the moves, so the single entry expected below comes from Enter, which chooses
    // the highlighted row 0 and closes the picker.
    CallbackRecorder calls(*window);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::device_picker, WindowKey::enter, false, false));
    EXPECT_EQ(calls.raised, std::vector<std::string>{"select_microphone(0)"});
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::device_picker_open));
}

// ---- Voice list ----

TEST_P(WindowFunctions, ChooseVoiceRow) {
    auto choose = [](int index) { return [index](MainWindow& w) { w.choose_voice_row(index); }; };
    // Options hold the names shown and rows hold the matching ids, position by position, so the
    // two lists of a service need the same length. The first three Doubao rows and the first seven
    // Qwen rows are presets, and clones follow them: clone-d1 at row 3, clone-q1 at row 7.
    prepare = [](MainWindow& w) {
        w.set_doubao_voice_options(ListModel::of_texts({"live", "VV", "Kanye", "My clone", "Second clone"}));
        w.set_doubao_voice_rows(ListModel::of_texts({"", "vv", "kanye", "clone-d1", "clone-d2"}));
        w.set_qwen_voice_options(ListModel::of_texts({"1", "2", "3", "4", "5", "6", "7", "Qwen clone"}));
        w.set_qwen_voice_rows(ListModel::of_texts({"Tina", "Serena", "Cindy", "Ethan", "Raymond", "Harvey",
                                                   "@realtime", "clone-q1"}));
        w.set_venue_voices(ListModel::of_texts({"v0", "v1"}));
        WindowAccess::set_flag(w, Prop::voice_list_open, true);
    };
    // A preset changes the index and is reported by number. A clone is reported by its id, with
    // true for the Doubao side and false for the Qwen side, and leaves doubao_voice_index at 0.
    // Kind 2 takes the Doubao lists even with provider_index 3. Kind 4 is the venue voice: a
    // translation does not hold it back, but a running venue session does. Row 5 lies just past
    // the five Doubao rows.
    run({
        {"APresetDoubaoVoice", {}, choose(2), {{Prop::doubao_voice_index, 2}, {Prop::voice_list_open, false}},
         {"select_doubao_voice(2)"}},
        {"RowThreeIsTheFirstDoubaoClone", {}, choose(3), {{Prop::doubao_voice_index, 0}, {Prop::voice_list_open, false}},
         {"select_cloned_voice(true, clone-d1)"}},
        {"APresetQwenVoice", {{Prop::provider_index, 3}}, choose(6),
         {{Prop::qwen_voice_index, 6}, {Prop::voice_list_open, false}}, {"select_saved_voice(6)"}},
        {"RowSevenIsTheFirstQwenClone", {{Prop::provider_index, 3}}, choose(7), {{Prop::voice_list_open, false}},
         {"select_cloned_voice(false, clone-q1)"}},
        {"KindTwoIsDoubaoWhateverTheService", {{Prop::provider_index, 3}, {Prop::voice_list_kind, 2}}, choose(4),
         {{Prop::voice_list_open, false}}, {"select_cloned_voice(true, clone-d2)"}},
        {"NotWhileTranslating", {{Prop::translating, true}}, choose(1), {{Prop::voice_list_open, true}}, {}},
        {"OutsideTheRows", {}, choose(5), {{Prop::voice_list_open, true}}, {}},
        {"TheVenueVoice", {{Prop::voice_list_kind, 4}, {Prop::translating, true}}, choose(1),
         {{Prop::voice_list_open, false}}, {"select_venue_provider(5, 1)"}},
        {"NoVenueVoiceWhileItRuns", {{Prop::voice_list_kind, 4}, {Prop::venue_running, true}}, choose(1),
         {{Prop::voice_list_open, true}}, {}},
    });
}

TEST_P(WindowFunctions, VoiceListKindDecidesRowsAndCurrentRow) {
    auto venue = ListModel::of_texts({"v0", "v1", "v2"});
    window->set_venue_voices(venue);
    // Index 2 for the venue and 5 for the Qwen voice differ, so the anchor shows which of the two
    // it was taken from.
    window->set_venue_voice_index(2);
    window->set_qwen_voice_index(5);
    window->set_provider_index(3);
    EXPECT_EQ(WindowAccess::model(*window, Prop::voice_list_rows), WindowAccess::model(*window, Prop::qwen_voice_options));
    EXPECT_EQ(WindowAccess::model(*window, Prop::voice_list_row_names), WindowAccess::model(*window, Prop::qwen_voice_rows));
    EXPECT_EQ(WindowAccess::real(*window, Prop::voice_list_anchor), 5.0);
    WindowAccess::set_number(*window, Prop::voice_list_kind, 4);
    EXPECT_EQ(WindowAccess::model(*window, Prop::voice_list_rows), venue);
    // Kind 4 swaps the shown rows and the anchor, but not the row names: with provider_index 3
    // they stay on the Qwen side, and so does the Doubao flag.
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::voice_list_doubao));
    EXPECT_EQ(WindowAccess::model(*window, Prop::voice_list_row_names), WindowAccess::model(*window, Prop::qwen_voice_rows));
    EXPECT_EQ(WindowAccess::real(*window, Prop::voice_list_anchor), 2.0);
    // Kind 2 overrides the service in use, so the Doubao rows appear although provider_index is
    // still 3.
    WindowAccess::set_number(*window, Prop::voice_list_kind, 2);
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::voice_list_doubao));
    EXPECT_EQ(WindowAccess::model(*window, Prop::voice_list_rows), WindowAccess::model(*window, Prop::doubao_voice_options));
}

TEST_P(WindowFunctions, VoiceListKeys) {
    // Service 3 gives the seven rows that the window starts with, so up from row 0 wraps to 6.
    window->set_provider_index(3);
    WindowAccess::set_flag(*window, Prop::voice_list_open, true);
    WindowAccess::set_number(*window, Prop::voice_list_highlight, 0);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::voice_list, WindowKey::up, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_highlight), 6);
    // Row 6 of 40 px ends at 280; the 880 px window shows 406 px of the list.
    EXPECT_EQ(WindowAccess::real(*window, Prop::voice_list_scroll), 0.0);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::voice_list, WindowKey::down, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_highlight), 0);

    // An empty list: the key is still taken and the highlight stays at 0, which a wrap by the
    // number of rows has to allow for.
    window->set_qwen_voice_options(ListModel::make());
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::voice_list, WindowKey::down, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_highlight), 0);

    // With the list in the settings, Tab closes it and passes the focus on: focus_move_request
    // rises to 1, and the backward flag comes from the modifier sent with the key. The in-settings
    // flag is cleared along with the list.
    WindowAccess::set_flag(*window, Prop::voice_list_in_settings, true);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::voice_list, WindowKey::tab, true, false));
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::voice_list_open));
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::voice_list_in_settings));
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::focus_move_backward));
    EXPECT_EQ(WindowAccess::number(*window, Prop::focus_move_request), 1);
    EXPECT_FALSE(WindowAccess::key(*window, KeyScope::voice_list, WindowKey::other, false, false));
}

TEST_P(WindowFunctions, VoiceListScrollsTheHighlightIntoView) {
    // The window height and the scroll before are the starting state. The scroll is zero or
    // negative: at -200 the view begins 200 px down the list.
    struct Scroll {
        int highlight;
        double window_height;
        double before;
        double after;
    };
    // Visible height min(h - 40, 420) - 14.
    for (const auto& s : std::vector<Scroll>{{12, 880, 0, -114},    // 480 + 40 > 406: 406 - 520
                                             {2, 880, -200, -80},   // above the view: its top
                                             {5, 880, -40, -40},    // in view: unchanged
                                             {6, 300, 0, -34},      // 246 visible: 246 - 280
                                             {0, 880, 0, 0}}) {
        SCOPED_TRACE(s.highlight);
        WindowAccess::set_real(*window, Prop::window_height, s.window_height);
        WindowAccess::set_number(*window, Prop::voice_list_highlight, s.highlight);
        WindowAccess::set_real(*window, Prop::voice_list_scroll, s.before);
        // Moves no further than needed to show the row. Row 2 covers 80 to 120 while a scroll of
        // -200 shows 200 to 606, so the scroll becomes -80, the row's top. Row 5 covers 200 to 240
        // and at -40 the view shows 40 to 446, so nothing changes. A low window shrinks the view:
        // min(300 - 40, 420) - 14 is 246, and row 6, which ends at 280, needs -34.
        window->scroll_voice_list_selection_into_view();
        EXPECT_EQ(WindowAccess::real(*window, Prop::voice_list_scroll), s.after);
    }
}

// ---- Language menu ----

std::shared_ptr<ListModel> language_options(std::vector<std::pair<int, int>> rows) {
    // The column names fix the order of the values in append() below: the four texts first, then
    // source_row and target_row.
    auto model = ListModel::make({QStringLiteral("chinese_name"), QStringLiteral("code"), QStringLiteral("english_name"),
                                  QStringLiteral("native_name"), QStringLiteral("source_row"),
                                  QStringLiteral("target_row")});
    for (const auto& [source, target] : rows) {
        // The texts are fillers; what the tests depend on are the two numbers, where -1 marks a
        // language that the side in question cannot take.
        model->append({QStringLiteral("中"), QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("x"), source, target});
    }
    return model;
}

TEST_P(WindowFunctions, SelectLanguageRow) {
    auto select = [](int index) { return [index](MainWindow& w) { w.select_language_row(index); }; };
    // Each pair holds the number for the first side and the number for the other: row 1 can be
    // taken by the first side only, row 2 by the other only. The Qwen lists differ in length,
    // three source names and two target names, so row 2 shows which list a picker uses. The menu
    // is opened after the lists are set.
    prepare = [](MainWindow& w) {
        WindowAccess::set_model(w, Prop::meeting_language_options, language_options({{0, 0}, {1, -1}, {-1, 2}}));
        WindowAccess::set_model(w, Prop::qwen_source_language_names, ListModel::of_texts({"a", "b", "c"}));
        WindowAccess::set_model(w, Prop::qwen_target_language_names, ListModel::of_texts({"a", "b"}));
        w.set_venue_source_languages(ListModel::of_texts({"a", "b"}));
        w.set_venue_target_languages(ListModel::of_texts({"a", "b", "c"}));
        WindowAccess::set_flag(w, Prop::language_menu_open, true);
    };
    // Fresh Qwen lists close a Qwen menu: it opens again after them.
    const std::vector<Write> qwen = {{Prop::qwen_route_menu, true}, {Prop::qwen_meeting_languages_ready, true},
                                     {Prop::language_menu_open, true}};
    auto with = [](std::vector<Write> a, std::vector<Write> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Side 0 reads the source number and side 1 the target number. Row 2 holds -1 and 2, so the
    // first side refuses it and keeps the menu open, while the other sets direction 2. Once the
    // catalogue is ready, meeting_language_selected is raised and direction_index stays as it was.
    // For the Qwen pickers slot 2 uses the source names and slot 3 the target names: row 2 is
    // taken for the one and out of range for the other.
    run({
        {"EnglishForMySideSetsTheDirection", {}, select(1),
         {{Prop::direction_index, 1}, {Prop::language_menu_open, false}}, {"set_direction(1)"}},
        {"TheCurrentDirectionOnlyCloses", {}, select(0), {{Prop::direction_index, 0}, {Prop::language_menu_open, false}},
         {}},
        {"ARowTheSideCannotTake", {}, select(2), {{Prop::language_menu_open, true}}, {}},
        {"TheOtherSideReadsItsOwnNumber", {{Prop::language_menu_picker, 1}}, select(2),
         {{Prop::direction_index, 2}, {Prop::language_menu_open, false}}, {"set_direction(2)"}},
        {"CatalogueRowsGoToTheMeetingLanguageCallback", {{Prop::meeting_language_options_ready, true}}, select(1),
         {{Prop::direction_index, 0}, {Prop::language_menu_open, false}}, {"meeting_language_selected(0, 1)"}},
        {"NotWhileTranslating", {{Prop::translating, true}}, select(1), {{Prop::language_menu_open, true}}, {}},
        {"OutsideTheRows", {}, select(3), {{Prop::language_menu_open, true}}, {}},
        {"AQwenPicker", with(qwen, {{Prop::qwen_route_slot, 2}}), select(2), {{Prop::language_menu_open, false}},
         {"select_qwen_meeting_language(2, 2)"}},
        {"AnOddQwenPickerHasTheTargetRows", with(qwen, {{Prop::qwen_route_slot, 3}}), select(2),
         {{Prop::language_menu_open, true}}, {}},
        {"QwenPickersNeedTheirLists", {{Prop::qwen_route_menu, true}}, select(0), {{Prop::language_menu_open, true}},
         {}},
        {"AVenueSourceLanguage", {{Prop::venue_language_menu, true}}, select(1), {{Prop::language_menu_open, false}},
         {"select_venue_provider(3, 1)"}},
        {"AVenueTargetLanguage", {{Prop::venue_language_menu, true}, {Prop::language_menu_picker, 1}}, select(2),
         {{Prop::language_menu_open, false}}, {"select_venue_provider(4, 2)"}},
        {"NoVenueLanguageWhileItRuns", {{Prop::venue_language_menu, true}, {Prop::venue_running, true}}, select(1),
         {{Prop::language_menu_open, true}}, {}},
    });
}

TEST_P(WindowFunctions, ToggleLanguageSideMenu) {
    auto toggle = [](int side) { return [side](MainWindow& w) { w.toggle_language_side_menu(side); }; };
    // Two calls in one action, for the rows about a second click, on the same side or on the other
    // one.
    auto twice = [](int first, int second) {
        return [first, second](MainWindow& w) {
            w.toggle_language_side_menu(first);
            w.toggle_language_side_menu(second);
        };
    };
    // Index 14 is the last of 15 target languages and lies outside a 460 px view of 40 px rows, so
    // opening that side must scroll. Direction 1 gives the two sides different rows to highlight.
    prepare = [](MainWindow& w) {
        w.set_venue_source_languages(ListModel::of_texts({"a", "b"}));
        w.set_venue_target_languages(ListModel::of_texts(std::vector<std::string>(15, "x")));
        w.set_venue_target_language_index(14);
        w.set_direction_index(1);
    };
    // Row 14 ends at 14 * 40 + 40 = 600, so the scroll is 460 - 600 = -140. The last case moves
    // from that side to the source side and expects 0 for both, so highlight and scroll must be
    // worked out again on a move. Ready Qwen lists block the chips in a meeting but not in venue
    // mode. While a session is busy a closed menu stays closed, and an open one stays open on its
    // side.
    run({
        // direction 1: the first side highlights row 1, the other side row 0
        {"OpensTheFirstSide", {}, toggle(0),
         {{Prop::language_menu_open, true}, {Prop::language_menu_picker, 0}, {Prop::qwen_route_menu, false},
          {Prop::venue_language_menu, false}, {Prop::language_menu_highlight, 1}},
         {}},
        {"TheSameSideTwiceCloses", {}, twice(0, 0), {{Prop::language_menu_open, false}}, {}},
        {"TheOtherSideMovesTheOpenMenu", {}, twice(0, 1),
         {{Prop::language_menu_open, true}, {Prop::language_menu_picker, 1}, {Prop::language_menu_highlight, 0}},
         {}},
        {"NotWhileASessionIsBusy", {{Prop::translating, true}}, toggle(0), {{Prop::language_menu_open, false}}, {}},
        {"AnOpenMenuStaysWhileBusy", {{Prop::language_menu_open, true}, {Prop::translating, true}}, toggle(1),
         {{Prop::language_menu_open, true}, {Prop::language_menu_picker, 0}}, {}},
        {"NotWhileTheQwenPickersChoose", {{Prop::qwen_meeting_languages_ready, true}}, toggle(0),
         {{Prop::language_menu_open, false}}, {}},
        // the venue target list: row 14 of a 460 px list
        {"VenueListsFollowTheMode", {{Prop::active_mode, 2}, {Prop::qwen_meeting_languages_ready, true}}, toggle(1),
         {{Prop::language_menu_open, true}, {Prop::venue_language_menu, true}, {Prop::language_menu_highlight, 14},
          {Prop::language_menu_scroll, 460.0 - 14 * 40 - 40}},
         {}},
        {"MovingToTheVenueSourceSideReplacesTheMenu", {{Prop::active_mode, 2}}, twice(1, 0),
         {{Prop::language_menu_open, true}, {Prop::language_menu_picker, 0}, {Prop::language_menu_highlight, 0},
          {Prop::language_menu_scroll, 0.0}},
         {}},
    });
    // One venue speech language: the first side has nothing to offer, the second still opens.
    prepare = [](MainWindow& w) { w.set_venue_source_languages(ListModel::of_texts({"a"})); };
    // run() calls prepare for each fresh window, so the function set just above replaces the
    // earlier set-up for these two rows. A list with a single source language leaves nothing to
    // choose, and the side stays closed.
    run({
        {"OneVenueSpeechLanguage", {{Prop::active_mode, 2}}, toggle(0), {{Prop::language_menu_open, false}}, {}},
        {"TheVenueTargetSideStillOpens", {{Prop::active_mode, 2}}, toggle(1), {{Prop::language_menu_open, true}}, {}},
    });
}

TEST_P(WindowFunctions, OpenLanguageMenu) {
    auto open = [](int slot) { return [slot](MainWindow& w) { w.open_language_menu(slot); }; };
    auto twice = [](int first, int second) {
        return [first, second](MainWindow& w) {
            w.open_language_menu(first);
            w.open_language_menu(second);
        };
    };
    // Entry n of qwen_route_indices is the row to highlight for slot n: 2 for slot 0 and 15 for
    // slot 1. The lists are set while no menu is open, so there is nothing they could close.
    prepare = [](MainWindow& w) {
        WindowAccess::set_flag(w, Prop::qwen_meeting_languages_ready, true);
        WindowAccess::set_model(w, Prop::qwen_source_language_names, ListModel::of_texts(std::vector<std::string>(60, "s")));
        WindowAccess::set_model(w, Prop::qwen_target_language_names, ListModel::of_texts(std::vector<std::string>(29, "t")));
        WindowAccess::set_model(w, Prop::qwen_route_indices, ListModel::of_ints({2, 15, 1, 0}));
    };
    // The real window keeps just the last of these open, while the headless one can hold several;
    // the picker has to close whatever is there.
    const std::vector<Write> others_open = {{Prop::service_menu_open, true}, {Prop::device_picker_open, true},
                                            {Prop::voice_list_open, true}};
    // The same slot twice closes the menu, another slot moves it, and a menu opened by a chip is
    // taken over by the picker. Row 15 ends at 640 and 406 px are visible, hence -234. Slots run
    // from 0 to 3, and the last two rows test just outside them. The other refusals are about
    // state: lists not ready, venue mode, open settings, or a busy session, for which a pending
    // preparation is enough.
    run({
        {"OpensUnderItsPicker", others_open, open(0),
         {{Prop::language_menu_open, true}, {Prop::qwen_route_menu, true}, {Prop::venue_language_menu, false},
          {Prop::qwen_route_slot, 0}, {Prop::language_menu_highlight, 2}, {Prop::service_menu_open, false},
          {Prop::device_picker_open, false}, {Prop::voice_list_open, false}},
         {}},
        {"TheSamePickerTwiceCloses", {}, twice(2, 2), {{Prop::language_menu_open, false}}, {}},
        // row 15 in a 420 px card: the last visible row (406 - 600 - 40)
        {"AnotherPickerMovesTheOpenMenu", {}, twice(0, 1),
         {{Prop::language_menu_open, true}, {Prop::qwen_route_slot, 1}, {Prop::language_menu_highlight, 15},
          {Prop::language_menu_scroll, -234.0}},
         {}},
        {"ChipMenusGiveWayToThePicker", {{Prop::language_menu_open, true}, {Prop::language_menu_picker, 1}}, open(3),
         {{Prop::language_menu_open, true}, {Prop::qwen_route_menu, true}, {Prop::qwen_route_slot, 3}}, {}},
        {"NotWithoutTheQwenLists", {{Prop::qwen_meeting_languages_ready, false}}, open(0),
         {{Prop::language_menu_open, false}}, {}},
        {"NotWhileASessionIsBusy", {{Prop::audio_preparation_pending, true}}, open(0),
         {{Prop::language_menu_open, false}}, {}},
        {"NotInVenueMode", {{Prop::active_mode, 2}}, open(0), {{Prop::language_menu_open, false}}, {}},
        {"NotOverTheSettings", {{Prop::settings_open, true}}, open(0), {{Prop::language_menu_open, false}}, {}},
        {"NoPickerBelowZero", {}, open(-1), {{Prop::language_menu_open, false}}, {}},
        {"NoPickerAboveThree", {}, open(4), {{Prop::language_menu_open, false}}, {}},
    });
}

// The backdrop of a chip's menu hands chip clicks to the window, which moves or closes the menu.
TEST(LanguageMenuChips, ABackdropClickOnTheOtherChipMovesTheMenu) {
    // Created before the window, so that warnings raised while the QML loads count too.
    test::QtWarnings warnings;
    // Fixed to the QML backend and not a parameter: the click is sent to an object found in the
    // QML tree.
    auto window = test::make_window(Backend::qml);
    ASSERT_NE(window, nullptr);
    window->toggle_language_side_menu(0);
    ASSERT_TRUE(WindowAccess::flag(*window, Prop::language_menu_open));
    QObject* root = WindowAccess::ui_root(*window);
    auto* menu = root->findChild<QObject*>(QStringLiteral("LanguageMenu"));
    ASSERT_NE(menu, nullptr);
    // The item property gives the frame that the click is sent to; a null one would mean that the
    // menu was opened without its content.
    auto* frame = menu->property("item").value<QObject*>();
    ASSERT_NE(frame, nullptr);
    // Read from the window rather than written here as a number, so the click follows the chip if
    // the layout moves.
    const double second = root->property("language_menu_x_second").toDouble();
    // invokeMethod returns false when the frame has nothing of this name that takes two QVariant
    // arguments, and the ASSERT turns that into a failure instead of a click that goes nowhere.
    ASSERT_TRUE(QMetaObject::invokeMethod(frame, "backdrop_clicked", Q_ARG(QVariant, second), Q_ARG(QVariant, 20.0)));
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::language_menu_open));
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_picker), 1);
    // Read again: moving the menu may have replaced the frame, and the old pointer would then
    // dangle.
    frame = menu->property("item").value<QObject*>();
    ASSERT_NE(frame, nullptr);
    // The same x again, now with the menu already at this chip, so the click closes it instead of
    // moving it.
    ASSERT_TRUE(QMetaObject::invokeMethod(frame, "backdrop_clicked", Q_ARG(QVariant, second), Q_ARG(QVariant, 44.0)));
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::language_menu_open));
    // Errors in QML bindings are reported as warnings and do not stop the window, so they would
    // otherwise pass unnoticed.
    EXPECT_EQ(warnings.messages(), std::vector<std::string>{});
}

TEST_P(WindowFunctions, LanguageMenuKeysWrap) {
    // The venue list: plain rows in a 460 px view.
    window->set_venue_source_languages(ListModel::of_texts(std::vector<std::string>(15, "x")));
    WindowAccess::set_flag(*window, Prop::venue_language_menu, true);
    WindowAccess::set_flag(*window, Prop::language_menu_open, true);
    WindowAccess::set_number(*window, Prop::language_menu_highlight, 0);
    // Up from the first of 15 rows wraps to the last, and the scroll has to follow the highlight
    // down.
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::language_menu, WindowKey::up, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_highlight), 14);
    EXPECT_EQ(WindowAccess::real(*window, Prop::language_menu_scroll), 460.0 - 14 * 40 - 40);
    // Tab moves like Down here and, with its modifier set two checks later, like Up.
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::language_menu, WindowKey::tab, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_highlight), 0);
    EXPECT_EQ(WindowAccess::real(*window, Prop::language_menu_scroll), 0.0);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::language_menu, WindowKey::tab, true, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_highlight), 14);

    // The Qwen list scrolls within its own height.
    WindowAccess::set_flag(*window, Prop::venue_language_menu, false);
    // The venue flag is taken away first, so that one flag at a time says which list the menu
    // shows.
    WindowAccess::set_flag(*window, Prop::qwen_route_menu, true);
    WindowAccess::set_model(*window, Prop::qwen_source_language_names, ListModel::of_texts(std::vector<std::string>(12, "q")));
    // Highlight and scroll are put back to 0, so what follows does not depend on where the venue
    // part ended.
    WindowAccess::set_number(*window, Prop::language_menu_highlight, 0);
    WindowAccess::set_real(*window, Prop::language_menu_scroll, 0);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::language_menu, WindowKey::up, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_highlight), 11);
    // Of the 420 px card 406 px are visible; row 11 ends at 480, so the scroll is -74.
    EXPECT_EQ(WindowAccess::real(*window, Prop::language_menu_scroll), 420.0 - 14 - 11 * 40 - 40);

    // The meeting list moves over its keyboard order; without catalogue rows it stays at the top.
    WindowAccess::set_flag(*window, Prop::qwen_route_menu, false);
    WindowAccess::set_model(*window, Prop::meeting_source_choices, ListModel::of_ints({0, 2, 5}));
    // The second highlight is a position in the choices, the first one is the row that the
    // position names. Position 2 stands for row 5; down wraps to position 0, which is row 0.
    WindowAccess::set_number(*window, Prop::language_menu_secondary_highlight, 2);
    // Starting away from 0 shows that the key resets the scroll and does not just leave it alone.
    WindowAccess::set_real(*window, Prop::language_menu_scroll, -30);
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::language_menu, WindowKey::down, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_secondary_highlight), 0);
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_highlight), 0);
    EXPECT_EQ(WindowAccess::real(*window, Prop::language_menu_scroll), 0.0);
    // With catalogue rows the grouped list scrolls to the row's offset (55 px rows, 520 px view).
    WindowAccess::set_flag(*window, Prop::meeting_language_options_ready, true);
    WindowAccess::set_model(*window, Prop::meeting_language_row_offsets,
                            ListModel::of_reals({34, 74, 150, 205, 260, 600}));
    // Up from position 0 wraps to position 2, which names row 5. Its offset is 600 and it ends at
    // 655, so the 520 px view scrolls to -135. The offsets are not multiples of the row height
    // (from 74 to 150 is 76, not 55), so they have to be looked up by row.
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::language_menu, WindowKey::up, false, false));
    EXPECT_EQ(WindowAccess::number(*window, Prop::language_menu_highlight), 5);
    EXPECT_EQ(WindowAccess::real(*window, Prop::language_menu_scroll), 520.0 - 600 - 55);

    CallbackRecorder calls(*window);
    // Six rows, so that highlight 5 is in range when Space chooses it.
    WindowAccess::set_model(*window, Prop::meeting_language_options, language_options({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    EXPECT_TRUE(WindowAccess::key(*window, KeyScope::language_menu, WindowKey::space, false, false));
    EXPECT_EQ(calls.raised, std::vector<std::string>{"meeting_language_selected(0, 5)"});
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::language_menu_open));
}

// ---- Escape ----

TEST_P(WindowFunctions, EscapeClosesOneOverlayPerPress) {
    // The monitor card opened further down needs this flag.
    window->set_windows_platform(true);
    window->set_signed_in(true);
    // Opening the settings closes the menus, so they open after it.
    window->set_settings_open(true);
    window->set_sign_in_open(true);
    // The step decides the callback: closing the sign-in at step 1 raises cancel_binding(),
    // whereas a required sign-in at step 0 raises cancel_sign_in().
    window->set_sign_in_step(1);
    window->set_postpaid_voice_confirm_visible(true);
    window->set_voice_manager_open(true);
    WindowAccess::set_flag(*window, Prop::reference_page_open, true);
    window->set_voice_creation_open(true);
    WindowAccess::set_flag(*window, Prop::anchored_popup_open, true);
    WindowAccess::set_number(*window, Prop::row_menu_index, 2);
    window->set_api_key_dialog_open(true);
    // The typed text has to go with the dialog; the step for it checks both.
    WindowAccess::set_text(*window, Prop::api_key_input, "sk-typed");
    window->set_virtual_device_prompt_visible(true);
    // The four menus are opened in the reverse of the order in which Escape closes them. On the
    // real window the voice list, opened last, is the one popup that remains.
    WindowAccess::set_flag(*window, Prop::service_menu_open, true);
    WindowAccess::set_flag(*window, Prop::language_menu_open, true);
    WindowAccess::set_flag(*window, Prop::device_picker_open, true);
    WindowAccess::set_flag(*window, Prop::voice_list_open, true);

    // Attached after the set-up, so the first step can require cancel_binding() to be the single
    // entry.
    CallbackRecorder calls(*window);
    struct Step {
        const char* closes;
        std::function<bool()> closed;
        // A popup of the real window: the window holds one popup at a time, so one that a later
        // popup closed as it opened has no Escape of its own there.
        bool popup = false;
    };
    // Copies the property into the check it returns, since the checks run after this call has
    // ended.
    auto flag = [&](Prop prop) { return [this, prop] { return !WindowAccess::flag(*window, prop); }; };
    // The order of the list is the rule under test: the sign-in goes first and the settings go
    // last. A change to the order in which Escape closes overlays must be made here too. The row
    // menu has no flag of its own and counts as closed at index -1.
    const std::vector<Step> steps = {
        {"sign-in", [&] { return !window->get_sign_in_open() && calls.raised == std::vector<std::string>{"cancel_binding()"}; }},
        {"postpaid confirmation", flag(Prop::postpaid_voice_confirm_visible)},
        {"voice creation", flag(Prop::voice_creation_open)},
        {"reference audio", flag(Prop::reference_page_open)},
        {"voice manager", flag(Prop::voice_manager_open)},
        {"monitor card", flag(Prop::anchored_popup_open), true},
        {"row menu", [&] { return WindowAccess::number(*window, Prop::row_menu_index) == -1; }},
        {"api key dialog",
         [&] { return !WindowAccess::flag(*window, Prop::api_key_dialog_open) && WindowAccess::text(*window, Prop::api_key_input).empty(); }},
        {"install prompt", flag(Prop::virtual_device_prompt_visible)},
        {"voice list", flag(Prop::voice_list_open), true},
        {"device picker", flag(Prop::device_picker_open), true},
        {"language menu", flag(Prop::language_menu_open), true},
        {"service menu", flag(Prop::service_menu_open), true},
        {"settings", flag(Prop::settings_open)},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].closes);
        // No press for a popup that is already closed: it would close the next overlay instead,
        // and the steps after it would be out by one.
        if (steps[i].popup && steps[i].closed()) continue;
        ASSERT_TRUE(window->escape_enabled());
        window->escape_pressed();
        EXPECT_TRUE(steps[i].closed());
        // Everything after this step is still open.
        if (i + 1 < steps.size() && !steps[i + 1].popup) {
            // One press must not close two overlays. The check is left out before a popup step,
            // since that popup may already be closed on the real window.
            EXPECT_FALSE(steps[i + 1].closed());
        }
    }
    // With nothing left to close, Escape is turned off again.
    EXPECT_FALSE(window->escape_enabled());
}

TEST_P(WindowFunctions, EscapeLeavesTheDeleteConfirmationOpen) {
    // Behind the question: a settings dialog and an API key dialog that Escape would otherwise close.
    window->set_signed_in(true);
    window->set_settings_open(true);
    window->set_api_key_dialog_open(true);
    WindowAccess::set_text(*window, Prop::api_key_input, "sk-typed");
    WindowAccess::set_flag(*window, Prop::delete_record_dialog_open, true);
    CallbackRecorder calls(*window);
    // Enabled although the press changes nothing: the question takes Escape and keeps it from the
    // dialogs behind it.
    ASSERT_TRUE(window->escape_enabled());
    window->escape_pressed();
    // A second press, because the question has to hold back each of them and not just the first.
    window->escape_pressed();
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::delete_record_dialog_open));
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::api_key_dialog_open));
    EXPECT_EQ(WindowAccess::text(*window, Prop::api_key_input), "sk-typed");
    EXPECT_TRUE(window->get_settings_open());
    EXPECT_TRUE(calls.raised.empty());
    // Cancel is the way out; Escape then closes the next overlay again.
    WindowAccess::set_flag(*window, Prop::delete_record_dialog_open, false);
    // Without the question the same press closes the key dialog, so it was the question that held
    // it back.
    window->escape_pressed();
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::api_key_dialog_open));
}

TEST_P(WindowFunctions, EscapeAnswersTheCloseQuestionFirstWithKeepOpen) {
    // Behind the question: the Hi-Fi guide (which turns Escape off) and a settings dialog.
    window->set_signed_in(true);
    window->set_settings_open(true);
    WindowAccess::set_flag(*window, Prop::hifi_cable_guide_open, true);
    ASSERT_FALSE(window->escape_enabled());
    // The guide alone turns Escape off, and the close question turns it on again, so the question
    // has to be looked at before the guide.
    window->set_unsaved_close_dialog_open(true);
    CallbackRecorder calls(*window);
    ASSERT_TRUE(window->escape_enabled());
    window->escape_pressed();
    // The press answers the question and ends there: the settings and the guide stay open, and no
    // callback is raised.
    EXPECT_FALSE(window->get_unsaved_close_dialog_open());
    EXPECT_TRUE(window->get_settings_open());
    EXPECT_TRUE(WindowAccess::flag(*window, Prop::hifi_cable_guide_open));
    EXPECT_TRUE(calls.raised.empty());
}

TEST_P(WindowFunctions, EscapeEnabledRule) {
    EXPECT_FALSE(window->escape_enabled());
    window->set_settings_open(true);
    EXPECT_TRUE(window->escape_enabled());
    window->set_windows_platform(true);
    WindowAccess::set_flag(*window, Prop::hifi_cable_guide_open, true);
    EXPECT_FALSE(window->escape_enabled()) << "the Hi-Fi Cable guide handles its own keys";
    // Taken away again, so the next false comes from the Qwen picker and not from the guide; the
    // settings are still open and would enable Escape on their own.
    WindowAccess::set_flag(*window, Prop::hifi_cable_guide_open, false);
    WindowAccess::set_flag(*window, Prop::qwen_meeting_languages_ready, true);
    // One of the four pickers in use is enough to turn Escape off, even over the open settings.
    WindowAccess::set_model(*window, Prop::qwen_picker_flags, ListModel::of_bools({false, false, false, true}));
    EXPECT_FALSE(window->escape_enabled()) << "a Qwen picker in use";

    // Signed out with sign-in required: Escape cancels the sign-in at step 0.
    auto fresh = test::make_window(GetParam());
    // No overlay is opened on this window: the required sign-in by itself enables Escape.
    fresh->set_sign_in_required(true);
    EXPECT_TRUE(fresh->escape_enabled());
    CallbackRecorder calls(*fresh);
    fresh->escape_pressed();
    EXPECT_EQ(calls.raised, std::vector<std::string>{"cancel_sign_in()"});
}

// Runs each TEST_P above on both backends, with backend_name giving the last part of the test
// name. The LanguageMenuChips test is a plain TEST and is not among them.
INSTANTIATE_TEST_SUITE_P(Backends, WindowFunctions, testing::Values(Backend::headless, Backend::qml),
                         test::backend_name);

}  // namespace
}  // namespace orvane::ui
