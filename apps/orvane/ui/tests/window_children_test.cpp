// The main window's 24 conditional children on the real window: their order, their conditions,
// their creation hooks and focus, the sign-in frame, and the names file.
#include <algorithm>
#include <fstream>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <gtest/gtest.h>

#include "orvane/test/build_paths.hpp"
#include "ui_test_support.hpp"
#ifndef ORVANE_RELEASE
#include "orvane/ui/user_input.hpp"
#endif

namespace orvane::ui {
namespace {

using test::Write;

// The position of a name matters as much as its presence: the stacking-order test compares this
// list with the window's loaders element by element. A loader added, removed or moved in the
// window needs the same change here. The strings are the loaders' object names, which loader(),
// item() and the expected sets below use too.
const std::vector<std::string> kChildren = {
    "AppShell", "TranslationNodeMenu", "ConfigurationCoach", "ServiceMenu", "LanguageMenu", "SpeakMonitorCard",
    "SettingsDialog", "OnboardingWizard", "AudioDevicePicker", "AudioDeviceDialog", "MainOverlayScrollList",
    "PostpaidVoiceConfirmDialog", "VoiceManagerDialog", "ReferenceAudioPage", "VoiceCreationWizard", "ApiKeyDialog",
    "MeetingAppSetupExample", "VirtualDeviceInstallPrompt", "InstallingVirtualDevicesOverlay", "DeleteRecordDialog",
    "ToastOverlay", "SignInPage", "HifiCableSetupGuide", "UnsavedCloseDialog"};

// Builds a new window for each test, since GoogleTest makes a new fixture object per test, so no
// state carries over between cases. The helpers look children up by name at every call and keep
// nothing, because closing and reopening a child replaces its instance.
class WindowChildren : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use `quick` and
    // `content` without checking them again.
    void SetUp() override {
        window = test::make_window(test::Backend::qml);
        ASSERT_NE(window, nullptr);
        // The cast gives null when the root object is not a window, which the next assertion
        // reports.
        quick = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(*window));
        ASSERT_NE(quick, nullptr);
        content = quick->findChild<QQuickItem*>(QStringLiteral("window_content"));
        ASSERT_NE(content, nullptr);
    }
    // Comparing with an empty list, instead of asking whether the list is empty, prints the
    // unexpected messages when it fails. The check runs while the window still exists, because
    // members are destroyed after TearDown.
    void TearDown() override { EXPECT_EQ(test::QtWarnings::messages(), std::vector<std::string>{}); }

    // For tests that need real focus: an item has active focus only while its window has the focus
    // too. Tests that just read properties or loader states leave the window hidden. The assertion
    // inside returns from show() alone and does not stop the calling test.
    void show() {
        quick->show();
        quick->requestActivate();
        // Exposure and activation come from the windowing system as events, so neither is certain
        // when the two calls above return.
        ASSERT_TRUE(test::process_events_until(
            [&] { return quick->isExposed() && QGuiApplication::focusWindow() == quick; }));
    }

    // The window's loaders, in stacking order.
    std::vector<QQuickItem*> loaders() const {
        std::vector<QQuickItem*> out;
        // Direct children that are not loaders are skipped. The test goes by class name because
        // QQuickLoader has no public header.
        for (QQuickItem* child : content->childItems()) {
            if (child->inherits("QQuickLoader")) out.push_back(child);
        }
        return out;
    }
    // The search stops at direct children on purpose. A loaded child carries the same object name
    // as its loader, so a recursive search could not tell the two apart. An unknown name gives
    // null, and item() and use_stub() use the result unchecked, so pass a name from kChildren.
    QQuickItem* loader(const std::string& name) const {
        return content->findChild<QQuickItem*>(QString::fromStdString(name), Qt::FindDirectChildrenOnly);
    }
    // Collects the names of the loaders whose `active` is true. This says what the conditions
    // decided, not that a child was really created: a loader can be active and still have no item,
    // which is why the condition test looks at item() as well.
    std::set<std::string> shown() const {
        std::set<std::string> out;
        for (QQuickItem* l : loaders()) {
            if (l->property("active").toBool()) out.insert(l->objectName().toStdString());
        }
        return out;
    }
    // Null while the loader is inactive. After a child closes and reopens this is another object,
    // so a pointer kept from before must be fetched again.
    QQuickItem* item(const std::string& name) const { return loader(name)->property("item").value<QQuickItem*>(); }
    // Call it before the child opens: an inactive loader just stores the new source and creates
    // the stub on activation. The focus tests read `focus_requests` and `holds_focus` from the
    // stub.
    void use_stub(const std::string& name) {
        loader(name)->setProperty("source", QUrl::fromLocalFile(QString::fromUtf8(orvane::build_paths::ui_source_dir) + QStringLiteral("/tests/stubs/StubChild.qml")));
    }

    // Declared before `window`, so it is constructed first and destroyed last, and is there for
    // the window's whole life.
    test::QtWarnings warnings;
    std::shared_ptr<MainWindow> window;
    // `quick` and `content` are borrowed from `window`. Whoever replaces `window` must fetch them
    // again before using them.
    QQuickWindow* quick = nullptr;
    QQuickItem* content = nullptr;
};

// Compares the complete list, so a missing, extra, renamed or misplaced loader fails here,
// whatever its condition is.
TEST_F(WindowChildren, TwentyThreeLoadersInStackingOrder) {
    std::vector<std::string> names;
    for (QQuickItem* l : loaders()) names.push_back(l->objectName().toStdString());
    EXPECT_EQ(names, kChildren);
    // A later child is drawn above an earlier one.
    const auto all = loaders();
    // Qt paints siblings by z first and by their order second. List order is therefore drawing
    // order as long as z does not fall from one loader to the next; equal values are fine.
    for (size_t i = 1; i < all.size(); ++i) EXPECT_GE(all[i]->z(), all[i - 1]->z());
}

// Which children a set of writes shows, and each child's placeholder: one case per condition, each
// its own test, so that the windows they build never add up to one test's time on a busy machine.
struct ChildCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    // Applied from first to last. The order counts where one property is written twice:
    // FlippingTheModeSwapsPickerForDialog sets device_picker_mode to true, opens the picker, then
    // sets the mode to false, and expects the dialog.
    std::vector<Write> writes;
    // The complete set of active children, not just the ones the writes add: AppShell has to be
    // listed wherever it stays. The order of the names is free, since this is a set.
    std::set<std::string> shown;

    // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const ChildCase& c, std::ostream* out) { *out << c.name; }
};

// This and kInitialised stand above kChildCases because objects of one source file are initialised
// in the order of their definitions, and the table copies both.
const Write kSignedIn{Prop::signed_in, true};
// The write that lets the start-up conditions pass. TheHifiGuideWaitsForStartUp and TheHifiGuide
// differ in nothing but this entry: without it AppShell is alone, with it HifiCableSetupGuide
// joins.
const Write kInitialised{Prop::windows_platform, true};

// Many cases come in groups that differ by one write, so a failure points at one term of a
// condition. The tour is an example: kSignedIn with configuration_guide_visible shows
// ConfigurationCoach, and adding translating, voice_list_open or active_mode 2 takes it away
// again. AppShell is missing from three expected sets: the two with sign_in_required and
// OnboardingReplacesTheShell. When a condition changes, adjust the case that shows the child and
// the one that withholds it.
const std::vector<ChildCase> kChildCases = {
    {"SignedOutWithoutSignInRequired", {}, {"AppShell"}},
    {"SignInRequired", {{Prop::sign_in_required, true}}, {"SignInPage"}},
    {"SignInRequiredHidesTheWizardToo", {{Prop::sign_in_required, true}, {Prop::onboarding_visible, true}},
     {"SignInPage"}},
    {"LinkingAnAccountKeepsTheShell", {kSignedIn, {Prop::sign_in_open, true}}, {"AppShell", "SignInPage"}},
    {"OnboardingReplacesTheShell", {kSignedIn, {Prop::onboarding_visible, true}}, {"OnboardingWizard"}},
    {"TheNodeMenu", {{Prop::start_overlay_open, true}}, {"AppShell", "TranslationNodeMenu"}},
    {"TheServiceMenu", {{Prop::service_menu_open, true}}, {"AppShell", "ServiceMenu"}},
    {"TheLanguageMenu", {{Prop::language_menu_open, true}}, {"AppShell", "LanguageMenu"}},
    {"TheMonitorCard", {kInitialised, {Prop::anchored_popup_open, true}}, {"AppShell", "SpeakMonitorCard"}},
    {"NoMonitorCardInVenueMode", {kInitialised, {Prop::anchored_popup_open, true}, {Prop::active_mode, 2}},
     {"AppShell"}},
    {"TheSettings", {{Prop::settings_open, true}}, {"AppShell", "SettingsDialog"}},
    {"TheOneRolePicker", {{Prop::device_picker_mode, true}, {Prop::device_picker_open, true}},
     {"AppShell", "AudioDevicePicker"}},
    {"TheFullDeviceDialog", {{Prop::device_picker_open, true}}, {"AppShell", "AudioDeviceDialog"}},
    {"FlippingTheModeSwapsPickerForDialog",
     {{Prop::device_picker_mode, true}, {Prop::device_picker_open, true}, {Prop::device_picker_mode, false}},
     {"AppShell", "AudioDeviceDialog"}},
    {"TheVoiceList", {{Prop::voice_list_open, true}}, {"AppShell", "MainOverlayScrollList"}},
    {"ThePostpaidConfirmationAloneShowsNothing", {{Prop::postpaid_voice_confirm_visible, true}}, {"AppShell"}},
    {"ThePostpaidConfirmationWithTheGate",
     {{Prop::postpaid_voice_confirm_visible, true}, {Prop::doubao_voice_reset_flag, true}},
     {"AppShell", "PostpaidVoiceConfirmDialog"}},
    {"VoiceDialogsOpen",
     {{Prop::voice_manager_open, true}, {Prop::reference_page_open, true}, {Prop::voice_creation_open, true}},
     {"AppShell", "VoiceManagerDialog", "ReferenceAudioPage", "VoiceCreationWizard"}},
    {"VoiceDialogsFromTheSettingsWaitForTheGate",
     {{Prop::voice_provider_doubao, true}, {Prop::voice_manager_open, true}, {Prop::reference_page_open, true},
      {Prop::voice_creation_open, true}},
     {"AppShell"}},
    {"VoiceDialogsFromTheSettingsWithTheGate",
     {{Prop::voice_provider_doubao, true}, {Prop::voice_manager_open, true}, {Prop::reference_page_open, true},
      {Prop::voice_creation_open, true}, {Prop::doubao_voice_reset_flag, true}},
     {"AppShell", "VoiceManagerDialog", "ReferenceAudioPage", "VoiceCreationWizard"}},
    {"VoiceDialogsAppearWhenTheSettingsFlagClears",
     {{Prop::voice_provider_doubao, true}, {Prop::voice_manager_open, true}, {Prop::reference_page_open, true},
      {Prop::voice_creation_open, true}, {Prop::voice_provider_doubao, false}},
     {"AppShell", "VoiceManagerDialog", "ReferenceAudioPage", "VoiceCreationWizard"}},
    {"TheKeyDialogNeedsASignedInUser", {{Prop::api_key_dialog_open, true}}, {"AppShell"}},
    {"TheKeyDialog", {kSignedIn, {Prop::api_key_dialog_open, true}}, {"AppShell", "ApiKeyDialog"}},
    {"TheSetupExampleWaitsForStartUp", {{Prop::meeting_setup_example_open, true}}, {"AppShell"}},
    {"TheSetupExample", {kInitialised, {Prop::meeting_setup_example_open, true}},
     {"AppShell", "MeetingAppSetupExample"}},
    {"TheStartUpOverrideShowsTheExample", {{Prop::macos_platform, true}, {Prop::meeting_setup_example_open, true}},
     {"AppShell", "MeetingAppSetupExample"}},
    {"NoSetupExampleInVenueMode", {kInitialised, {Prop::meeting_setup_example_open, true}, {Prop::active_mode, 2}},
     {"AppShell"}},
    {"TheInstallPrompt", {{Prop::virtual_device_prompt_visible, true}}, {"AppShell", "VirtualDeviceInstallPrompt"}},
    {"TheInstallingOverlay", {{Prop::virtual_devices_installing, true}},
     {"AppShell", "InstallingVirtualDevicesOverlay"}},
    {"TheDeleteConfirmation", {{Prop::delete_record_dialog_open, true}}, {"AppShell", "DeleteRecordDialog"}},
    {"TheToast", {{Prop::toast_text, QStringLiteral("已复制")}}, {"AppShell", "ToastOverlay"}},
    {"TheUnsavedCloseQuestionAboveTheHifiGuide",
     {kInitialised, {Prop::hifi_cable_guide_open, true}, {Prop::unsaved_close_dialog_open, true}},
     {"AppShell", "HifiCableSetupGuide", "UnsavedCloseDialog"}},
    {"TheHistoryNoticeOnTheHistoryPage",
     {{Prop::history_notice_text, QStringLiteral("已导出")}, {Prop::active_mode, 1}}, {"AppShell", "ToastOverlay"}},
    {"NoHistoryNoticeElsewhere", {{Prop::history_notice_text, QStringLiteral("已导出")}}, {"AppShell"}},
    {"TheHifiGuideWaitsForStartUp", {{Prop::hifi_cable_guide_open, true}}, {"AppShell"}},
    {"TheHifiGuide", {kInitialised, {Prop::hifi_cable_guide_open, true}}, {"AppShell", "HifiCableSetupGuide"}},
    {"TheFeatureTour", {kSignedIn, {Prop::configuration_guide_visible, true}}, {"AppShell", "ConfigurationCoach"}},
    {"TheTourHidesWhileASessionRuns",
     {kSignedIn, {Prop::configuration_guide_visible, true}, {Prop::translating, true}}, {"AppShell"}},
    {"TheTourHidesBehindAnOverlay",
     {kSignedIn, {Prop::configuration_guide_visible, true}, {Prop::voice_list_open, true}},
     {"AppShell", "MainOverlayScrollList"}},
    {"TheTourOnlyInMeetingMode", {kSignedIn, {Prop::configuration_guide_visible, true}, {Prop::active_mode, 2}},
     {"AppShell"}},
};

// Joins the fixture with the parameter, so every row of kChildCases gets its own SetUp, window and
// warnings check.
class EachChildCondition : public WindowChildren, public testing::WithParamInterface<ChildCase> {};

// The writes are applied to a hidden window and the result is read at once, with no events
// processed in between. The loaders therefore have to follow their conditions synchronously; a
// child that loads later would fail here.
TEST_P(EachChildCondition, ShowsExactlyItsChildren) {
    const ChildCase& c = GetParam();
    test::apply(*window, c.writes);
    // Equality of the whole sets also catches a child that shows when it should not.
    EXPECT_EQ(shown(), c.shown);
    // A placeholder carries its child's name and draws, says and takes nothing.
    for (const auto& name : c.shown) {
        // An active loader whose source fails to load has no item, which shown() cannot see. The
        // null check has to be fatal because the next line dereferences the child.
        QQuickItem* child = item(name);
        ASSERT_NE(child, nullptr) << name;
        EXPECT_EQ(child->objectName().toStdString(), name);
    }
}

// Uses the case name in place of the default number, giving for example
// Conditions/EachChildCondition.ShowsExactlyItsChildren/TheToast, so a case can be filtered by
// name and keeps that name when rows are added.
INSTANTIATE_TEST_SUITE_P(Conditions, EachChildCondition, testing::ValuesIn(kChildCases),
                         [](const testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

TEST_F(WindowChildren, SigningOutDropsTheShellAndTheSettingsCloses) {
    // Set while signed out, which alone would show the sign-in page. Signing in on the next line
    // brings the shell back, so the later sign-out has something to take down.
    window->set_sign_in_required(true);
    window->set_signed_in(true);
    window->set_settings_open(true);
    EXPECT_EQ(shown(), (std::set<std::string>{"AppShell", "SettingsDialog"}));
    // Nothing here writes settings_open again: the settings must leave the set through the
    // sign-out alone.
    window->set_signed_in(false);
    EXPECT_EQ(shown(), std::set<std::string>{"SignInPage"});
}

// The stub's `focus_requests` counter tells the two ways of getting the focus apart. For the
// settings dialog it goes 1 on opening, 2 when the key dialog closes with no earlier holder to
// return to, still 2 when the focus goes straight back, and 3 after Tab leaves the voice list. The
// settings stay open throughout, so the count belongs to one instance.
TEST_F(WindowChildren, HooksRunOnEveryOpeningAndTheHighestChildKeepsTheFocus) {
    show();
    // Both stubs go in before anything opens, so the first instances already count their requests.
    use_stub("SettingsDialog");
    use_stub("ApiKeyDialog");
    // The key dialog opens only for a signed-in user, see TheKeyDialogNeedsASignedInUser.
    window->set_signed_in(true);
    // Both open in one update: the key dialog is higher, so its focus wins.
    window->set_settings_open(true);
    // No events may be processed between this write and the one before. Otherwise the settings
    // could take the focus first, and closing the key dialog would hand it straight back instead
    // of going through the hook, which is the other case, tested further down.
    window->set_api_key_dialog_open(true);
    // The item is tested before its property because the condition is polled and the loader may
    // have no item yet.
    ASSERT_TRUE(test::process_events_until(
        [&] { return item("ApiKeyDialog") && item("ApiKeyDialog")->property("holds_focus").toBool(); }));
    EXPECT_EQ(item("SettingsDialog")->property("focus_requests").toInt(), 1);
    EXPECT_EQ(item("ApiKeyDialog")->property("focus_requests").toInt(), 1);

    // Closing and reopening makes a new instance that runs its hook again. The key dialog
    // opened with the settings, before anything held the focus: as it closes, the focus goes to
    // the settings dialog still open, through its hook.
    window->set_api_key_dialog_open(false);
    // The child is gone as soon as the setter returns, and the focus has moved by then too: none
    // of these three checks waits for events.
    EXPECT_EQ(item("ApiKeyDialog"), nullptr);
    EXPECT_TRUE(item("SettingsDialog")->property("holds_focus").toBool());
    EXPECT_EQ(item("SettingsDialog")->property("focus_requests").toInt(), 2);
    // The new instance is asked by its hook (and by the modal's hold too: the settings that
    // hold the focus are covered the moment it opens).
    window->set_api_key_dialog_open(true);
    ASSERT_TRUE(test::process_events_until(
        [&] { return item("ApiKeyDialog") && item("ApiKeyDialog")->property("holds_focus").toBool(); }));
    EXPECT_GE(item("ApiKeyDialog")->property("focus_requests").toInt(), 1);

    // Opened from the settings this time: the focus goes straight back where it was.
    window->set_api_key_dialog_open(false);
    EXPECT_TRUE(item("SettingsDialog")->property("holds_focus").toBool());
    // The unchanged count is the point: the focus came back without another request to the dialog.
    EXPECT_EQ(item("SettingsDialog")->property("focus_requests").toInt(), 2);

    // Tab leaving the voice list hands the focus back to the settings dialog.
    WindowAccess::set_flag(*window, Prop::voice_list_open, true);
    // Hands the key to the voice list's scope directly, without a Qt key event. The result must be
    // true, meaning that the scope took the key.
    ASSERT_TRUE(WindowAccess::key(*window, KeyScope::voice_list, WindowKey::tab, false, false));
    // Unlike the closings above, this return of the focus is waited for, as it may need events to
    // be processed.
    ASSERT_TRUE(test::process_events_until([&] { return item("SettingsDialog")->property("holds_focus").toBool(); }));
    EXPECT_EQ(item("SettingsDialog")->property("focus_requests").toInt(), 3);
}

// A child that closes with the focus inside gives it back to the control that had it when the
// child opened; a closing child that does not hold the focus leaves it where it is.
TEST_F(WindowChildren, AClosingChildGivesTheFocusBackToItsOpener) {
    show();
    // With the stub the settings dialog counts its focus requests, which the check after the first
    // closing relies on.
    use_stub("SettingsDialog");
    use_stub("ApiKeyDialog");
    window->set_signed_in(true);
    window->set_settings_open(true);
    ASSERT_TRUE(test::process_events_until(
        [&] { return item("SettingsDialog") && item("SettingsDialog")->property("holds_focus").toBool(); }));
    // A control of the settings takes the focus, then opens the key dialog.
    auto* control = new QQuickItem(item("SettingsDialog"));
    // The item is a child of the settings dialog's item, which owns it, so it is not deleted here
    // and lives as long as that instance.
    control->setActiveFocusOnTab(true);
    control->forceActiveFocus();
    ASSERT_TRUE(control->hasActiveFocus());
    window->set_api_key_dialog_open(true);
    // Waiting until the key dialog really has the focus matters: if the control had not lost it
    // yet, the check after closing would pass without anything being given back.
    ASSERT_TRUE(test::process_events_until(
        [&] { return item("ApiKeyDialog") && item("ApiKeyDialog")->property("holds_focus").toBool(); }));
    window->set_api_key_dialog_open(false);
    EXPECT_TRUE(control->hasActiveFocus());
    // The settings dialog was never asked again: the focus went straight to the control.
    EXPECT_EQ(item("SettingsDialog")->property("focus_requests").toInt(), 1);

    // The focus moved out of the key dialog before it closed: it stays there.
    window->set_api_key_dialog_open(true);
    // The control holds the focus when the key dialog opens this second time, so it is again the
    // one to return to. That makes it the wrong answer for the checks below.
    ASSERT_TRUE(test::process_events_until(
        [&] { return item("ApiKeyDialog") && item("ApiKeyDialog")->property("holds_focus").toBool(); }));
    auto* other = new QQuickItem(item("SettingsDialog"));
    // Done while the key dialog is still open, so that dialog no longer holds the focus when it
    // closes.
    other->forceActiveFocus();
    ASSERT_TRUE(other->hasActiveFocus());
    window->set_api_key_dialog_open(false);
    EXPECT_TRUE(other->hasActiveFocus());
    // Fails if closing restored the opener without first looking at where the focus is.
    EXPECT_FALSE(control->hasActiveFocus());
}

TEST_F(WindowChildren, TheSignInPageLeavesTheFocusWithAnOpenGuide) {
    show();
    use_stub("HifiCableSetupGuide");
    // The guide does not show without this write, see TheHifiGuideWaitsForStartUp.
    window->set_windows_platform(true);
    WindowAccess::set_flag(*window, Prop::hifi_cable_guide_open, true);
    ASSERT_TRUE(test::process_events_until(
        [&] { return item("HifiCableSetupGuide") && item("HifiCableSetupGuide")->property("holds_focus").toBool(); }));
    // The user is signed out, so this write shows the sign-in page at once, while the guide stays
    // open and focused.
    window->set_sign_in_required(true);
    ASSERT_NE(item("SignInPage"), nullptr);
    // The test expects that nothing happens, so there is no condition to wait for. Two passes give
    // a focus request queued by the new page, and work queued by that request, the chance to run
    // before the check.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(item("HifiCableSetupGuide")->property("holds_focus").toBool());
}

// The install prompt took no focus when it opened: the first Tab went to the navigation rail
// behind it, and Return then pressed a control there while the prompt stayed open.
TEST_F(WindowChildren, TheInstallPromptTakesTheFocusAndKeepsTabInside) {
    show();
    window->set_signed_in(true);
    // The real shell has to be there, or there would be no controls behind the prompt for Tab or
    // Return to reach by mistake.
    ASSERT_NE(item("AppShell"), nullptr);
    window->set_virtual_device_prompt_visible(true);
    // Assigned inside the polled condition, since the loader may have no item at first; it is
    // valid once the wait succeeds.
    QQuickItem* prompt = nullptr;
    ASSERT_TRUE(test::process_events_until([&] {
        prompt = item("VirtualDeviceInstallPrompt");
        return prompt && prompt->hasActiveFocus();
    }));
    auto* later = prompt->findChild<QQuickItem*>(QStringLiteral("later_button"));
    auto* install = prompt->findChild<QQuickItem*>(QStringLiteral("install_button"));
    ASSERT_NE(later, nullptr);
    ASSERT_NE(install, nullptr);
    // Opening shows no focus on a button.
    EXPECT_FALSE(later->hasActiveFocus());
    EXPECT_FALSE(install->hasActiveFocus());
    // The events are sent, not posted, so the window has handled them when press() returns and the
    // next line can check the result. Press and release both go out, so a control that reacts to
    // either one is covered.
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(quick, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(quick, &up);
    };
    // Return before any Tab presses nothing, here or behind the prompt.
    press(Qt::Key_Return, Qt::NoModifier);
    EXPECT_TRUE(window->get_virtual_device_prompt_visible());
    EXPECT_TRUE(prompt->hasActiveFocus());
    // `focused` is the item expected to hold the focus after the key.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QQuickItem* focused;
    };
    // The steps go round in both directions: Tab to "Later", Tab to "Install", Tab past the last
    // button back to "Later", Backtab past the first to "Install", Backtab to "Later". A Tab that
    // escaped to the shell would show at the third step. The sequence must end on "Later", because
    // the Return below presses whichever button has the focus.
    for (const Step& step : {Step{Qt::Key_Tab, Qt::NoModifier, later}, Step{Qt::Key_Tab, Qt::NoModifier, install},
                             Step{Qt::Key_Tab, Qt::NoModifier, later}, Step{Qt::Key_Backtab, Qt::ShiftModifier, install},
                             Step{Qt::Key_Backtab, Qt::ShiftModifier, later}}) {
        press(step.key, step.modifiers);
        EXPECT_EQ(quick->activeFocusItem(), step.focused) << "after key " << step.key;
    }
    // Return presses the focused "Later", which closes the prompt.
    press(Qt::Key_Return, Qt::NoModifier);
    // Together with the earlier Return, which left the prompt open, this shows that the key acts
    // through the focused button and not through the prompt itself.
    EXPECT_FALSE(window->get_virtual_device_prompt_visible());
}

#ifndef ORVANE_RELEASE
// The test control channel's key step presses Shift+Tab as keyboards send it, as Backtab with
// Shift held: the install prompt's own keys take Backtab to "Install", its last button, where
// Tab with Shift held reached its Tab handler and "Later".
TEST_F(WindowChildren, TheKeyStepSendsShiftTabAsBacktab) {
    show();
    window->set_signed_in(true);
    window->set_virtual_device_prompt_visible(true);
    QQuickItem* prompt = nullptr;
    ASSERT_TRUE(test::process_events_until([&] {
        prompt = item("VirtualDeviceInstallPrompt");
        return prompt && prompt->hasActiveFocus();
    }));
    // One step is enough to tell the keys apart. From the freshly opened prompt Tab goes to
    // "Later" and Backtab to "Install", so the name checked below depends on which key arrived.
    ASSERT_TRUE(press_keys(*window, "Shift+Tab"));
    // Fatal because the next line dereferences the focused item.
    ASSERT_NE(quick->activeFocusItem(), nullptr);
    EXPECT_EQ(quick->activeFocusItem()->objectName().toStdString(), "install_button");
}
#endif

TEST_F(WindowChildren, TheSignInFrameKeepsTabInside) {
    show();
    window->set_sign_in_required(true);
    QQuickItem* page = nullptr;
    // Waits for the start anchor to have the focus, not just for the page to exist, so the presses
    // below begin from a known stop.
    ASSERT_TRUE(test::process_events_until([&] {
        page = item("SignInPage");
        return page && page->findChild<QQuickItem*>(QStringLiteral("first_focus"))->hasActiveFocus();
    }));
    QQuickItem* first = page->findChild<QQuickItem*>(QStringLiteral("first_focus"));
    QQuickItem* second = page->findChild<QQuickItem*>(QStringLiteral("second_focus"));
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(quick, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(quick, &up);
    };
    // The landing page's buttons and fields take part; the focus never leaves the frame. Going
    // forward the wrap lands on the start anchor (from the tail guard) and the end anchor is no
    // stop; going back the wrap lands on the end anchor and the start anchor is no stop. So one
    // round takes exactly one press more than the page has focusable elements.
    auto inside = [&] {
        // Climbs from the focused item through its visual parents until it meets the page. It also
        // answers false when nothing has the focus, so losing the focus counts as leaving the
        // frame.
        for (QQuickItem* at = quick->activeFocusItem(); at != nullptr; at = at->parentItem()) {
            if (at == page) return true;
        }
        return false;
    };
    // One direction of travel: the key to press, the anchor where a round starts again, and the
    // anchor that must not be a stop in that direction.
    struct Way {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QQuickItem* wrap_anchor;
        QQuickItem* never;
    };
    std::vector<int> round_lengths;
    for (const Way& way : {Way{Qt::Key_Tab, Qt::NoModifier, first, second}, Way{Qt::Key_Backtab, Qt::ShiftModifier, second, first}}) {
        std::vector<int> wraps;
        // Two wraps have to fit into the 60 presses, which is certain up to a round of 30. With a
        // round of 7 starting on the anchor, the wraps come at presses 6, 13, 20 and so on, and 13
        // - 6 gives the round length. A page with many more focusable elements needs a higher
        // limit.
        for (int i = 0; i < 60; ++i) {
            press(way.key, way.modifiers);
            EXPECT_TRUE(inside()) << "key " << way.key << ", press " << i;
            EXPECT_FALSE(way.never->hasActiveFocus()) << "key " << way.key << ", press " << i;
            if (way.wrap_anchor->hasActiveFocus()) wraps.push_back(i);
        }
        // Must be fatal: the next line indexes the first two wraps.
        ASSERT_GE(wraps.size(), 2u) << "key " << way.key;
        round_lengths.push_back(wraps[1] - wraps[0]);
    }
    // Both ways round pass the same stops.
    EXPECT_EQ(round_lengths[0], round_lengths[1]);
    // Signed out: opaque page background, landing page; linking while signed in: the backdrop.
    auto inner = [&](const char* name) {
        // Looks into the current value of `page`, which is captured by reference, so the same
        // helper serves the second page below. Null means either that there is no such loader or
        // that it is empty; both count as not shown.
        auto* loader = page->findChild<QQuickItem*>(QString::fromLatin1(name));
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    };
    EXPECT_NE(inner("SignInLanding"), nullptr);
    EXPECT_EQ(inner("SignInVerificationPanel"), nullptr);
    auto* background = page->findChild<QQuickItem*>(QStringLiteral("sign_in_background"));
    EXPECT_EQ(background->property("color").value<QColor>(), QColor(QStringLiteral("#FAFAFA")));
    window->set_signed_in(true);
    window->set_sign_in_open(true);
    // Signing in alone closes the page and sign_in_open then opens a new one, so the pointers into
    // the first page, `background` among them, are out of date and have to be fetched again.
    page = item("SignInPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(inner("SignInLanding"), nullptr);
    EXPECT_NE(inner("SignInVerificationPanel"), nullptr);
    background = page->findChild<QQuickItem*>(QStringLiteral("sign_in_background"));
    // Qt reads eight digits as alpha first: 0x61 is 97 of 255, a backdrop about 38 percent opaque,
    // unlike the solid colour checked above.
    EXPECT_EQ(background->property("color").value<QColor>(), QColor(QStringLiteral("#61111111")));
}

TEST_F(WindowChildren, ListKeyScopesTakeKeysOnlyWhileOpenAndFocused) {
    show();
    // A value other than 0, so that the service menu's starting highlight and the final choice can
    // be told apart from defaults.
    window->set_provider_index(3);
    // Sends the press alone, without a release: the lists act when the key goes down.
    auto press = [&](Qt::Key key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(quick, &down);
    };
    // Every list closed: arrows change no highlight.
    press(Qt::Key_Down);
    EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_highlight), 0);
    EXPECT_EQ(WindowAccess::number(*window, Prop::service_menu_highlight), 0);
    // The open voice list has the focus and moves its highlight.
    WindowAccess::set_flag(*window, Prop::voice_list_open, true);
    // Sent right after the flag is set, so the list must already take keys when set_flag returns.
    press(Qt::Key_Up);
    // Up from highlight 0 wraps round to 6, the other end of the list.
    EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_highlight), 6);
    press(Qt::Key_Escape);
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::voice_list_open));
    press(Qt::Key_Up);
    // The closed list keeps its highlight: an Up still taken by it would have moved the value away
    // from 6.
    EXPECT_EQ(WindowAccess::number(*window, Prop::voice_list_highlight), 6);
    // The service menu.
    window->set_signed_in(true);
    WindowAccess::set_flag(*window, Prop::service_menu_open, true);
    // The menu opens on the current service, the provider index 3 set at the start of the test.
    EXPECT_EQ(WindowAccess::number(*window, Prop::service_menu_highlight), 3);
    press(Qt::Key_Down);
    // Down from 3 wraps to 0.
    EXPECT_EQ(WindowAccess::number(*window, Prop::service_menu_highlight), 0);
    press(Qt::Key_Return);
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::service_menu_open));
    // Return made the highlighted entry the current service: 3 became 0, and the menu closed.
    EXPECT_EQ(window->get_provider_index(), 0);
}

TEST_F(WindowChildren, EscapeShortcutFollowsTheWindowsRule) {
    show();
    auto* shortcut = content->findChild<QObject*>(QStringLiteral("escape_shortcut"));
    ASSERT_NE(shortcut, nullptr);
    // Each entry is a starting state for the shortcut, applied to a new window. No expected value
    // is listed, because the window itself supplies it in the loop.
    const std::vector<std::vector<Write>> states = {
        {},
        {{Prop::settings_open, true}},
        {{Prop::settings_open, true}, {Prop::windows_platform, true}, {Prop::hifi_cable_guide_open, true}},
        {{Prop::sign_in_required, true}},
        {{Prop::delete_record_dialog_open, true}},
        {{Prop::row_menu_index, 0}},
        {{Prop::qwen_meeting_languages_ready, true}, {Prop::qwen_route_menu, true}, {Prop::language_menu_open, true}},
        {{Prop::language_menu_open, true}},
    };
    for (size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        // A new window per state keeps writes from adding up. `quick` and `shortcut` are fetched
        // again because they belonged to the window just released. `content` is not, so loader(),
        // item() and shown() must not be used in the rest of this test.
        window = test::make_window(test::Backend::qml);
        quick = qobject_cast<QQuickWindow*>(WindowAccess::ui_root(*window));
        shortcut = quick->findChild<QObject*>(QStringLiteral("escape_shortcut"));
        test::apply(*window, states[i]);
        // Checks that the QML shortcut and the C++ rule agree; which states allow Escape is not
        // decided here. A change to one side alone fails for some state.
        EXPECT_EQ(shortcut->property("enabled").toBool(), window->escape_enabled());
    }
    // Escape from anywhere closes the topmost overlay, one per press.
    show();
    window->set_settings_open(true);
    // Opened on top of the settings, so the two presses must close two different things in this
    // order.
    WindowAccess::set_flag(*window, Prop::service_menu_open, true);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(quick, &escape);
    EXPECT_FALSE(WindowAccess::flag(*window, Prop::service_menu_open));
    EXPECT_TRUE(window->get_settings_open());
    // A second event object, because a sent event keeps the accepted state that its handling left
    // in it.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(quick, &again);
    EXPECT_FALSE(window->get_settings_open());
}

// Display bindings the children read, on their edge cases: one case per binding and state, each
// its own test on its own window.
struct BindingCase {
    // Read by name from the window's root object, so it must be spelled exactly as the property is
    // there. It is also the first part of the test's name.
    const char* property;
    std::vector<Write> writes;
    // Chooses the translation before the writes are applied. It is separate from Prop::english_ui,
    // which some cases write themselves.
    bool english;
    // Its type also chooses how the values are compared: text, bool, or otherwise int.
    QVariant expected;

    friend void PrintTo(const BindingCase& c, std::ostream* out) { *out << c.property; }
};

// Neighbouring rows of one binding usually differ by one input. "12.5" minutes reads "Select
// audio" until microphone_ready is set and "12.5 min" after it; sms_resend_seconds 30 gives
// "Resend (30s)" while -2 gives "Send code". The configuration_guide_title row has `english` false
// and english_ui true yet expects English, so that text follows the property and not the chosen
// translation. A new row is best added at the end, since the tests are numbered by position.
const std::vector<BindingCase> kBindingCases = {
    {"minutes_left_display_text", {{Prop::meeting_minutes_left_text, QStringLiteral("12.5")}}, true,
     QStringLiteral("Select audio")},
    {"minutes_left_display_text",
     {{Prop::meeting_minutes_left_text, QStringLiteral("12.5")}, {Prop::microphone_ready, true}}, true,
     QStringLiteral("12.5 min")},
    {"minutes_left_display_text", {{Prop::active_mode, 2}}, false, QStringLiteral("待定")},
    {"active_service_name", {{Prop::provider_index, 3}}, true, QStringLiteral("Qwen Live")},
    {"active_service_name", {{Prop::provider_index, 1}}, false, QStringLiteral("Gemini Live")},
    {"active_service_name", {{Prop::provider_index, 4}}, false, QString()},
    {"active_service_name", {{Prop::active_mode, 2}, {Prop::venue_provider_index, 0}}, false,
     QStringLiteral("豆包同声传译")},
    {"selected_voice_text", {{Prop::provider_index, 1}}, true, QStringLiteral("Service default voice")},
    {"selected_voice_text", {{Prop::doubao_voice_index, -1}}, true,
     QStringLiteral("The saved voice is unavailable; choose another voice")},
    {"selected_voice_text", {}, true, QStringLiteral("Clone input voice in real time")},
    {"selected_voice_text", {{Prop::doubao_voice_index, -1}, {Prop::provider_index, 3}}, false,
     QStringLiteral("女声 · Tina · 甜美温暖")},
    {"source_language_text", {{Prop::direction_index, 1}}, false, QStringLiteral("English")},
    {"target_language_text", {{Prop::direction_index, 1}}, true, QStringLiteral("中文")},
    {"target_language_text", {{Prop::active_mode, 2}, {Prop::venue_target_language_index, -1}}, true,
     QStringLiteral("Choose a target language")},
    {"target_language_text", {{Prop::active_mode, 2}}, true, QString()},
    {"active_input_title", {{Prop::active_mode, 2}, {Prop::translating, true}}, true, QStringLiteral("Input")},
    {"active_output_role_text", {{Prop::active_mode, 2}, {Prop::venue_multi_output, true}}, true,
     QStringLiteral("Output 1 speaker")},
    {"active_output_role_text", {{Prop::venue_multi_output, true}}, true, QStringLiteral("My speakers")},
    {"default_input_selected", {{Prop::active_mode, 2}}, false, false},
    {"default_input_selected", {}, false, true},
    {"session_live", {{Prop::active_mode, 2}, {Prop::venue_running, true}, {Prop::venue_state, 5}}, false, true},
    {"own_key_missing", {{Prop::signed_in, true}}, false, false},
    {"own_key_missing", {{Prop::signed_in, true}, {Prop::managed_access, false}, {Prop::provider_index, 3}}, false,
     true},
    // The Orvane service chosen but unavailable: the price row shows, the own-API row not.
    {"own_key_missing", {{Prop::signed_in, true}, {Prop::managed_service_unavailable, true}}, false, false},
    {"price_estimate_visible", {{Prop::signed_in, true}, {Prop::managed_service_unavailable, true}}, false, true},
    {"own_key_missing",
     {{Prop::signed_in, true}, {Prop::managed_access, false}, {Prop::managed_service_unavailable, true}}, false,
     true},
    {"price_estimate_visible",
     {{Prop::signed_in, true}, {Prop::managed_access, false}, {Prop::managed_service_unavailable, true}}, false,
     false},
    {"managed_service_ready", {{Prop::managed_access, true}}, false, false},
    {"hifi_cable_setup_suggested", {{Prop::windows_platform, true}, {Prop::hifi_cable_missing, true}}, false, true},
    {"hifi_cable_setup_suggested",
     {{Prop::windows_platform, true}, {Prop::hifi_cable_missing, true}, {Prop::active_mode, 2}}, false, false},
    {"api_key_dialog_provider_index",
     {{Prop::api_key_dialog_for_venue, true}, {Prop::provider_index, 3}, {Prop::venue_provider_index, 0}}, false, 0},
    {"configuration_guide_title", {{Prop::configuration_guide_step, -1}, {Prop::english_ui, true}}, false,
     QStringLiteral("Preview your translated voice")},
    {"configuration_guide_body",
     {{Prop::configuration_guide_step, 1}, {Prop::windows_platform, true}, {Prop::listen_via_meeting_bus, true}},
     false,
     QStringLiteral("会议软件的麦克风选择 OrvaneVirtualMic，把你的译声发送给对方；扬声器选择 OrvaneMeetingBus，把会议原声送进 "
                    "Orvane，再由你选择的耳机播放译声。")},
    {"chinese_language_option_label", {{Prop::english_ui, true}}, true, QStringLiteral("中文 · Chinese")},
    {"chinese_language_option_label", {}, false, QStringLiteral("中文")},
    {"english_language_option_label", {}, false, QStringLiteral("English · 英语")},
    {"auto_node_label", {{Prop::english_ui, true}}, false, QStringLiteral("Auto · sign in to check")},
    {"auto_node_label", {{Prop::english_ui, true}, {Prop::signed_in, true}, {Prop::node_check_running, true}}, false,
     QStringLiteral("Auto · checking…")},
    {"auto_node_label", {{Prop::active_node_index, 2}, {Prop::signed_in, true}, {Prop::node_check_failed, true}},
     false, QStringLiteral("自动-新加坡")},
    {"translation_node_label", {{Prop::translation_node_index, 5}}, false, QStringLiteral("新加坡")},
    {"sms_send_button_text", {{Prop::sms_resend_seconds, 30}}, true, QStringLiteral("Resend (30s)")},
    {"sms_send_button_text", {{Prop::sms_resend_seconds, -2}}, true, QStringLiteral("Send code")},
    {"qwen_workspace_message", {{Prop::qwen_workspace_state, 3}}, true, QString()},
    {"qwen_workspace_message", {{Prop::qwen_workspace_state, 1}}, true,
     QStringLiteral("Invalid workspace ID or Beijing API URL")},
    {"voice_list_centered", {{Prop::voice_list_kind, 3}}, false, true},
    {"voice_list_centered", {{Prop::voice_list_kind, 2}}, false, false},
    {"notice_display_text", {{Prop::notice_text, QStringLiteral("请检查音频设备")}}, false,
     QStringLiteral("请检查音频设备")},
};

// Gives every row of kBindingCases its own window through the fixture's SetUp.
class DisplayBinding : public WindowChildren, public testing::WithParamInterface<BindingCase> {};

TEST_P(DisplayBinding, FollowsItsState) {
    const BindingCase& c = GetParam();
    // Comes before the writes, so a case that writes english_ui itself has the last word on that
    // property.
    ASSERT_TRUE(window->select_ui_translation(c.english));
    test::apply(*window, c.writes);
    const QVariant value = QQmlProperty::read(WindowAccess::ui_root(*window), QString::fromLatin1(c.property));
    // An expected QString() still has the text type and lands here. Converted to std::string, null
    // and empty text are equal, so either one satisfies such a row.
    if (c.expected.typeId() == QMetaType::QString) {
        EXPECT_EQ(value.toString().toStdString(), c.expected.toString().toStdString());
    } else if (c.expected.typeId() == QMetaType::Bool) {
        EXPECT_EQ(value.toBool(), c.expected.toBool());
    } else {
        // Reached by the one row with a number, api_key_dialog_provider_index.
        EXPECT_EQ(value.toInt(), c.expected.toInt());
    }
}

// Named by the binding and the case's place in the table (a binding has several cases).
INSTANTIATE_TEST_SUITE_P(Bindings, DisplayBinding, testing::ValuesIn(kBindingCases),
                         [](const testing::TestParamInfo<BindingCase>& info) {
                             // The index keeps the names unique where a property has several rows;
                             // the first row becomes minutes_left_display_text_0. Inserting a row
                             // renumbers those after it, which matters to anyone who filters tests
                             // by name.
                             return std::string(info.param.property) + "_" + std::to_string(info.index);
                         });

TEST_F(WindowChildren, TheWindowKeepsTheTourHeightAfterItCloses) {
    // The stub coach has a `card_height` that the test can change. It is put in place before the
    // tour opens, so the loader creates it directly.
    loader("ConfigurationCoach")->setProperty(
        "source", QUrl::fromLocalFile(QString::fromUtf8(orvane::build_paths::ui_source_dir) + QStringLiteral("/tests/stubs/StubCoach.qml")));
    window->set_signed_in(true);
    WindowAccess::set_flag(*window, Prop::configuration_guide_visible, true);
    ASSERT_NE(item("ConfigurationCoach"), nullptr);
    EXPECT_EQ(QQmlProperty::read(quick, QStringLiteral("configuration_coach_height")).toDouble(), 180.0);
    // The window has to follow a change of height while the tour is open, not just read it once on
    // loading.
    item("ConfigurationCoach")->setProperty("card_height", 200.0);
    EXPECT_EQ(QQmlProperty::read(quick, QStringLiteral("configuration_coach_height")).toDouble(), 200.0);
    // A running session hides the tour, as in TheTourHidesWhileASessionRuns, and the loader drops
    // its item.
    window->set_translating(true);
    EXPECT_EQ(item("ConfigurationCoach"), nullptr);
    // The last height outlives the item it came from, so the window must hold a copy: a plain
    // binding to the coach would have nothing left to read here.
    EXPECT_EQ(QQmlProperty::read(quick, QStringLiteral("configuration_coach_height")).toDouble(), 200.0);
}

TEST_F(WindowChildren, TheLanguageMenuIsPlacedFromTheMeasuredLabels) {
    auto read = [&](const char* name) { return QQmlProperty::read(quick, QString::fromLatin1(name)).toDouble(); };
    // Measured from the labels, so it depends on the fonts of the machine. The test fixes the
    // distances around the measured widths and not the widths themselves. This local hides the
    // fixture's `content` for the rest of the test.
    const double content = read("content_preferred_width");
    EXPECT_GT(content, 0.0);
    EXPECT_EQ(read("session_content_x"), content + 42);
    const double leading = read("leading_column_width");
    EXPECT_GT(leading, 0.0);
    EXPECT_EQ(read("language_menu_x"), content + 42 + 293);
    WindowAccess::set_number(*window, Prop::language_menu_picker, 1);
    // The second picker starts one leading column and a gap of 40 further right. If the content
    // measured 600 and the column 200, the menu would be at 600 + 42 + 293 = 935 for the first
    // picker and at 1175 for this one.
    EXPECT_EQ(read("language_menu_x"), content + 42 + 293 + leading + 40);
    // Preparing the audio before a start is busy, but the service trigger keeps its chevron
    // (it stays enabled), so its name keeps the room beside it.
    WindowAccess::set_flag(*window, Prop::signed_in, true);
    WindowAccess::set_flag(*window, Prop::audio_preparation_pending, true);
    // Proves that the window really is busy, so the unchanged offset below is not just the idle
    // case again.
    EXPECT_TRUE(QQmlProperty::read(quick, QStringLiteral("session_busy")).toBool());
    EXPECT_EQ(read("session_content_x"), content + 42);
    window->set_translating(true);
    // A running session gives up the chevron's room: the offset drops from 42 to 20.
    EXPECT_EQ(read("session_content_x"), content + 20);
    // The English titles are wider than the Chinese ones: the menu moves with them.
    ASSERT_TRUE(window->select_ui_translation(true));
    EXPECT_NE(read("leading_column_width"), leading);
    // Both widths are read anew, because the values kept above were measured with the Chinese
    // labels. The session is still running, so session_content_x has the smaller offset in it.
    EXPECT_EQ(read("language_menu_x"), read("session_content_x") + 293 + read("leading_column_width") + 40);
}

// The service name's measuring text sits where the window's content would be centred; nothing
// read the place it was given.
TEST_F(WindowChildren, TheServiceNameProbeSitsAtTheCentredContentPlace) {
    auto read = [&](const char* name) { return QQmlProperty::read(quick, QString::fromLatin1(name)).toDouble(); };
    const QQuickItem* probe = quick->findChild<QQuickItem*>(QStringLiteral("service_name_probe"));
    ASSERT_NE(probe, nullptr);
    // Two sizes show that the place follows a resize; a position computed once would match at most
    // one of them.
    for (const auto& [width, height] : {std::pair{1280, 880}, std::pair{1000, 770}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        quick->resize(width, height);
        // The content takes its preferred height but no less than the minimum, and the centring
        // has to use the larger of the two.
        const double content_height = std::max(read("content_preferred_height"), read("content_min_height"));
        EXPECT_GT(content_height, 0.0);
        // A content height of 770 in a window of 880 gives 55. The division is done in double, so
        // half pixels stay, and nothing limits the result: content taller than the window gives a
        // negative y.
        EXPECT_EQ(read("content_y"), (quick->height() - content_height) / 2);
        EXPECT_EQ(read("content_x"),
                  (quick->width() - std::max(read("content_preferred_width"), read("content_min_width"))) * 0.5);
        // Exact comparison works because the probe should take over the window's value unchanged,
        // without computing its own.
        EXPECT_EQ(probe->x(), read("content_x"));
        EXPECT_EQ(probe->y(), read("content_y"));
    }
}

TEST_F(WindowChildren, TheDevicePickerOpensNextToItsRow) {
    auto read = [&](const char* name) { return QQmlProperty::read(quick, QString::fromLatin1(name)).toDouble(); };
    // One box for all anchors, at 300, 100 and 200 wide by 40 high, so the differences between the
    // cases below come from the role alone.
    const QVariantMap box{{QStringLiteral("height"), 40}, {QStringLiteral("width"), 200}, {QStringLiteral("x"), 300},
                          {QStringLiteral("y"), 100}};
    for (const char* name : {"device_anchor_rect_1", "device_anchor_rect_3", "device_anchor_rect_5"}) {
        QQmlProperty::write(quick, QString::fromLatin1(name), box);
    }
    struct Case {
        int role;
        double x;
        double y;
    };
    // Role 1 opens below its row: 100 + 40 + 6 = 146. Roles 3 and 5 start above the row's top, at
    // 100 - 10 = 90 and 100 - 6 = 94. These three keep the row's x of 300. Roles 0 and 7, whose
    // anchors are not written here, get the fixed place 520, 250.
    for (const auto& c : std::vector<Case>{{0, 520, 250}, {1, 300, 146}, {3, 300, 90}, {5, 300, 94}, {7, 520, 250}}) {
        SCOPED_TRACE(c.role);
        WindowAccess::set_number(*window, Prop::device_picker_role, c.role);
        EXPECT_EQ(read("device_picker_x"), c.x);
        EXPECT_EQ(read("device_picker_y"), c.y);
    }
    // The voice list opens at the anchor of its kind.
    QQmlProperty::write(quick, QStringLiteral("voice_anchor_rect_3"), box);
    // Kind 4 reads the anchor numbered 3, so the two numbers are not the same.
    WindowAccess::set_number(*window, Prop::voice_list_kind, 4);
    EXPECT_EQ(read("voice_list_anchor_x"), 300.0);
    EXPECT_EQ(read("voice_list_anchor_y"), 100.0);
    EXPECT_EQ(read("voice_list_anchor_width"), box.value("width").toDouble());
    EXPECT_EQ(read("voice_list_anchor_height"), box.value("height").toDouble());
    // A kind without an anchor gives zeros, even though the previous kind had a box: nothing of it
    // may linger.
    WindowAccess::set_number(*window, Prop::voice_list_kind, 0);
    EXPECT_EQ(read("voice_list_anchor_y"), 0.0);
    EXPECT_EQ(read("voice_list_anchor_width"), 0.0);
    EXPECT_EQ(read("voice_list_anchor_height"), 0.0);
    // The highlight is the service chip the service menu hangs under: its centre follows the
    // box the session header writes.
    QQmlProperty::write(quick, QStringLiteral("service_chip_rect"), box);
    // Half the size is added to the corner: 300 + 200 / 2 = 400 and, for y, 100 + 40 / 2 = 120.
    EXPECT_EQ(read("highlight_center_x"), 400.0);
    EXPECT_EQ(read("highlight_center_y"), 120.0);
}

// Keeps the names document in step with the code: a property, callback or QML name that is renamed
// or removed fails here until its row is changed too.
TEST(UiNames, EveryWindowNameOfTheNamesFileExists) {
    std::ifstream names_file(std::string(orvane::build_paths::docs_dir) + "/ui-names.md");
    ASSERT_TRUE(names_file.good());
    std::ifstream qml_file(std::string(orvane::build_paths::ui_source_dir) + "/Main.qml");
    std::stringstream qml;
    qml << qml_file.rdbuf();
    // Matches a table row whose second cell is a single name in backticks and captures that name:
    // "| Voice list | `voice_list_open` |" gives voice_list_open. Header, separator and prose
    // lines do not match and are passed over.
    const std::regex row(R"(^\| [^|]+ \| `([^`]+)` \|)");
    std::string line;
    int rows = 0;
    while (std::getline(names_file, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, row)) continue;
        // Counted for the check after the loop: if the table's layout changed so that no row
        // matched, the loop alone would pass without testing a single name.
        ++rows;
        const std::string name = match[1];
        SCOPED_TRACE(name);
        // A name may be a window property, a callback, or any text in Main.qml. The last is a
        // plain substring search, which covers object names and ids that neither lookup knows.
        const bool known = find_property(name).has_value() || find_callback(name).has_value() ||
                           qml.str().find(name) != std::string::npos;
        EXPECT_TRUE(known);
    }
    EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace orvane::ui
