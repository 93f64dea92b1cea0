// The onboarding wizard's window function on both kinds of window, and the wizard in the
// real window through orvane-ui-shot: its steps, texts, buttons and what they raise.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shot_test_support.hpp"
#include "ui_test_support.hpp"

namespace orvane::ui {
namespace {

using test::Backend;
using test::CallbackRecorder;

// Adds nothing to the fixture; its own name lets the TEST_P cases below be instantiated as a
// separate suite. The window under test comes from the base class.
class OnboardingFinish : public test::WindowTest {};

TEST_P(OnboardingFinish, HidesTheWizardBeforeRaisingFinish) {
    window->set_onboarding_visible(true);
    CallbackRecorder calls(*window);
    // The handler sees the wizard already hidden.
    bool visible_in_handler = true;
    // The flag starts as true, so the first expectation fails in two cases: when the handler never
    // runs, and when it runs while the wizard is still visible.
    window->on_finish_onboarding([&] { visible_in_handler = window->get_onboarding_visible(); });
    window->finish_onboarding_wizard();
    EXPECT_FALSE(visible_in_handler);
    EXPECT_FALSE(window->get_onboarding_visible());
}

TEST_P(OnboardingFinish, RaisesFinishOnceEachTime) {
    CallbackRecorder calls(*window);
    window->set_onboarding_visible(true);
    window->finish_onboarding_wizard();
    // Comparing the whole list checks more than the finish call: any other recorded callback, or a
    // second finish, would make the vectors differ.
    EXPECT_EQ(calls.raised, std::vector<std::string>{"finish_onboarding()"});
    // Run again (the settings page shows the wizard again): raised again.
    window->set_onboarding_visible(true);
    window->finish_onboarding_wizard();
    // The recorder is not cleared between the two runs, so the list now holds both calls. A window
    // that raised finish only the first time would still show one entry.
    EXPECT_EQ(calls.raised, (std::vector<std::string>{"finish_onboarding()", "finish_onboarding()"}));
}

// Runs each TEST_P above once per backend, so two cases give four tests, with the backend in the
// test name.
INSTANTIATE_TEST_SUITE_P(Backends, OnboardingFinish, testing::Values(Backend::headless, Backend::qml),
                         test::backend_name);

}  // namespace
}  // namespace orvane::ui

namespace {

using namespace shot_test;

// The accessible buttons of a shot as name -> enabled.
std::vector<std::pair<std::string, std::string>> button_pairs(const ShotRun& shot) {
    // A list of pairs rather than a map, so that two buttons with the same name are both kept, in
    // the order of the accessibility dump. The enabled state is text, "true" or "false"; a node
    // without the field yields an empty string, which matches neither.
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& node : nodes_with_role(shot.json("a11y.json"), "button")) {
        found.emplace_back(node["name"].get<std::string>(), node.value("enabled", std::string()));
    }
    return found;
}

// Name and state must match on the same button. With duplicate names, one match is enough.
bool has_button(const ShotRun& shot, const std::string& name, const std::string& enabled) {
    for (const auto& [n, e] : button_pairs(shot)) {
        if (n == name && e == enabled) return true;
    }
    return false;
}

// Ignores the enabled state, which makes it the right check for absence: a disabled button still
// counts as present.
bool has_button_named(const ShotRun& shot, const std::string& name) {
    for (const auto& button : button_pairs(shot)) {
        if (button.first == name) return true;
    }
    return false;
}

TEST_F(ShotTool, OnboardingRunsThroughItsFourStepsAndFinishes) {
    const auto shot = run_shot("onboarding/finish.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    // The log is compared whole, so exactly one callback with its line end is accepted and nothing
    // before or after it.
    EXPECT_EQ(shot.file("calls.log"), "finish_onboarding()\n");
    // Both sides are parsed, so key order and spacing do not matter, but an additional reported
    // key would fail. Steps count from 0: the fourth step is 3, and finishing hides the wizard
    // without resetting it.
    EXPECT_EQ(nlohmann::json::parse(shot.file("state.json")),
              nlohmann::json::parse(R"({"onboarding_step":3,"onboarding_visible":false})"));
}

TEST_F(ShotTool, OnboardingWelcomeStep) {
    for (const auto& [lang, texts] :
         std::vector<std::pair<QString, std::vector<std::string>>>{
             {QStringLiteral("en"), {"Welcome to Orvane", "Get started", "Welcome", "Permissions", "Virtual cables",
                                     "Meeting app setup", "Orvane"}},
             {QStringLiteral("zh"), {"欢迎使用 Orvane", "开始设置", "欢迎", "系统权限", "虚拟线缆", "会议软件设置"}}}) {
        SCOPED_TRACE(lang.toStdString());
        const auto shot = run_shot("onboarding/step0.json", {QStringLiteral("--lang"), lang});
        ASSERT_TRUE(shot.ended_as_expected);
        const auto shown = visible_texts(shot);
        for (const auto& text : texts) EXPECT_TRUE(contains(shown, text)) << text;
        // The first step has nothing to go back to. The button's name depends on the language, so
        // the name looked for has to follow the shot's language.
        EXPECT_FALSE(has_button_named(shot, lang == QStringLiteral("en") ? "Back" : "上一步"));
        EXPECT_EQ(shot.file("calls.log"), "");
    }
}

TEST_F(ShotTool, OnboardingDeviceStepWithDevicesMissing) {
    const auto shot = run_shot("onboarding/step2_missing.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_TRUE(has_button(shot, "Install (requires admin)", "true"));
    EXPECT_TRUE(has_button(shot, "Configure later", "true"));
    // With the devices missing, Continue is shown but disabled; the two buttons above are the
    // enabled ways on from here.
    EXPECT_TRUE(has_button(shot, "Continue", "false"));

    // The expected value is Json because the two cases report different types: a bool for the
    // prompt and a number for the step.
    struct Case {
        const char* press;
        const char* report;
        Json expected;
    };
    for (const Case& c : {Case{"Install (requires admin)", "virtual_device_prompt_visible", true},
                          Case{"Configure later", "onboarding_step", 3}}) {
        SCOPED_TRACE(c.press);
        // For "Configure later" the pieces join to a scenario that starts at step 2, presses that
        // button and reports onboarding_step, which must then be 3. The name is pasted into the
        // JSON unescaped, so a quote or backslash in a new case would break the parse.
        const auto pressed = run_text(std::string(R"({"main":{"onboarding_visible":true,"onboarding_step":2,)") +
                                          R"("virtual_devices_missing":true},"actions":[{"press_action":")" + c.press +
                                          R"("}],"report":[")" + c.report + R"("]})",
                                      shot_test::kEnglish);
        ASSERT_TRUE(pressed.ended_as_expected);
        // Both buttons act inside the window alone: one shows the prompt, the other moves to the
        // next step, and neither raises a callback.
        EXPECT_EQ(pressed.file("calls.log"), "");
        EXPECT_EQ(pressed.json("state.json")[c.report], c.expected);
    }
}

TEST_F(ShotTool, OnboardingPermissionsStepOpensTheMicrophoneSettings) {
    const auto shot = run_shot("onboarding/step1_open_settings.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.file("calls.log"), "open_microphone_privacy_settings()\n");
    const auto shown = visible_texts(shot);
    for (const char* text : {"Let Orvane hear audio", "Microphone", "Required", "System audio recording",
                             "No permission needed"}) {
        EXPECT_TRUE(contains(shown, text)) << text;
    }
    // Only the microphone row has a button.
    EXPECT_TRUE(has_button_named(shot, "Open microphone settings"));
    // Any button outside these three names fails the test, which is how a button on another
    // permission row would be caught. Back and Continue are allowed here, not required.
    for (const auto& [name, enabled] : button_pairs(shot)) {
        EXPECT_TRUE(name == "Open microphone settings" || name == "Back" || name == "Continue") << name;
    }
}

TEST_F(ShotTool, OnboardingMeetingStepNamesTheDevices) {
    const auto shot = run_shot("onboarding/step3.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    const auto shown = visible_texts(shot);
    for (const char* text : {"What you say", "Your voice", "Meeting microphone", "OrvaneVirtualMic", "What they say",
                             "OrvaneMeetingBus", "You hear the translation", "Orvane", "Translate", "Meeting speaker",
                             "Start using Orvane"}) {
        EXPECT_TRUE(contains(shown, text)) << text;
    }
    EXPECT_FALSE(has_button_named(shot, "Copy"));
}

// Without the cables the meeting speaker is the user's headphones, named by a phrase that one
// line of the device row cut to "…in Or…": it is read whole, in both languages and at both sizes.
TEST_F(ShotTool, OnboardingMeetingStepShowsTheHeadphoneRouteWhole) {
    // An empty size means that no --size argument is passed and the tool keeps its default. Two
    // sizes and two languages give four shots.
    for (const char* size : {"", "980x760"}) {
        for (const bool english : {true, false}) {
            // The same string is fed to the window and searched for in the shot, so the test
            // checks the layout of the phrase and not where the window gets it from.
            const std::string label =
                english ? "Your headphones · capture meeting app in Orvane" : "你的耳机 · 在 Orvane 中采集会议应用";
            SCOPED_TRACE(label + (size[0] != '\0' ? std::string(" at ") + size : std::string(" at the default size")));
            // A copy of the shared argument list, so adding the size below does not leak into
            // other tests.
            QStringList arguments = english ? shot_test::kEnglish : QStringList{QStringLiteral("--lang"), QStringLiteral("zh")};
            if (size[0] != '\0') arguments += {QStringLiteral("--size"), QString::fromLatin1(size)};
            const Json main = {{"onboarding_visible", true},       {"onboarding_step", 3},
                               {"virtual_devices_missing", true},  {"english_ui", english},
                               {"meeting_speaker_label", label},   {"meeting_microphone_label", "OrvaneVirtualMic"}};
            const auto shot = run_text(Json{{"main", main}}.dump(), arguments);
            ASSERT_TRUE(shot.ended_as_expected);
            // The diagram's box and the device row both name it.
            int shown = 0;
            // Only entries whose text equals the label are judged, and an entry without a
            // truncated field counts as whole. If none matched, the loop would pass silently, so
            // the count after it is needed.
            for (const auto& text : shot.json("texts.json")) {
                if (text["text"] != label) continue;
                ++shown;
                EXPECT_FALSE(text.value("truncated", false)) << text.dump();
            }
            EXPECT_EQ(shown, 2) << shot.file("texts.json");
        }
    }
}

// The device step names how the meeting's audio reaches the program: the virtual meeting
// speaker until start-up has filled the window, then the built-in capture, never both.
TEST_F(ShotTool, OnboardingDeviceStepSwapsTheSpeakerRowForBuiltInCaptureOnceStartedUp) {
    // These lists are named locals because the cases below hold them by reference; they must
    // outlive the loop.
    const std::vector<std::string> speaker_row{"OrvaneMeetingBus", "Speaker in meeting apps"};
    const std::vector<std::string> capture_row{"Built-in meeting audio capture", "Included",
                                               "Choose the meeting app or system audio; no virtual speaker needed"};
    struct Case {
        const char* scenario;
        const std::vector<std::string>& shown;
        const std::vector<std::string>& absent;
    };
    // The two cases swap the same lists. Before start-up the two speaker texts must show and the
    // three capture texts must not; once start-up finishes it is the reverse. Checking absence as
    // well catches a row that is added without the other being removed.
    for (const Case& c : {Case{"onboarding/step2_before_start_up.json", speaker_row, capture_row},
                          Case{"onboarding/step2_start_up_finishes.json", capture_row, speaker_row}}) {
        SCOPED_TRACE(c.scenario);
        const auto shot = run_shot(c.scenario, shot_test::kEnglish);
        ASSERT_TRUE(shot.ended_as_expected);
        const auto shown = visible_texts(shot);
        for (const auto& text : c.shown) EXPECT_TRUE(contains(shown, text)) << text;
        for (const auto& text : c.absent) EXPECT_FALSE(contains(shown, text)) << text;
        // The swap is a matter of display only: no callback is raised in either case.
        EXPECT_EQ(shot.file("calls.log"), "");
    }
}

TEST_F(ShotTool, OnboardingHifiCardOpensTheGuide) {
    const auto shot = run_shot("onboarding/step2_hifi_guide.json", shot_test::kEnglish);
    ASSERT_TRUE(shot.ended_as_expected);
    EXPECT_EQ(shot.json("state.json")["hifi_cable_guide_open"], true);
    // The open flag alone would not show where the guide begins, so its step is checked too.
    EXPECT_EQ(shot.json("state.json")["hifi_guide_step"], 1);
}

}  // namespace
