// The audio set-up shortcuts on the headless window: real child processes (fake pavucontrol and
// xdg-open scripts on a private PATH) through the launcher, and the Hi-Fi format task.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "binding_test_support.hpp"
#include "bindings/settings/settings_shortcuts.hpp"
#include "orvane/core/panic.hpp"
#include "orvane/platform/launcher.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An upper bound for the waits on real processes and threads. A wait ends as soon as its condition
// holds, so a generous limit costs time only when a test fails.
constexpr auto kOutcomeLimit = 20s;

// Appends each argument to $FAKE_LOG, its pid to $FAKE_PIDS, then sleeps $FAKE_SLEEP seconds
// or exits with $FAKE_EXIT.
constexpr char kFakeProgram[] = R"(#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument" >> "$FAKE_LOG"; done
echo $$ >> "$FAKE_PIDS"
if [ -n "$FAKE_SLEEP" ]; then exec /bin/sleep "$FAKE_SLEEP"; fi
exit "${FAKE_EXIT:-0}"
)";

class SettingsShortcutsTest : public ::testing::Test {
protected:
    // PATH holds the private folder alone, so a program that add_fake has not written cannot be
    // found; the tests for missing programs rely on this. It is also why the script calls
    // /bin/sleep by its full path. Clearing the last two variables makes a fake exit at once with
    // 0 unless a test says otherwise.
    void SetUp() override {
        fs::create_directories(bin_);
        env_.set("PATH", bin_.string())
            .set("FAKE_LOG", (folder_.path() / "log").string())
            .set("FAKE_PIDS", (folder_.path() / "pids").string())
            .set("FAKE_SLEEP", std::nullopt)
            .set("FAKE_EXIT", std::nullopt);
    }

    void TearDown() override {
        // Sleeping fakes are not left behind.
        std::ifstream pids(folder_.path() / "pids");
        // The script records its pid before it sleeps and then uses exec, so the sleep keeps that
        // pid and is what gets killed. If no fake ran, the file is missing and the loop does
        // nothing.
        for (int pid; pids >> pid;) ::kill(pid, SIGKILL);
    }

    void add_fake(const std::string& name) {
        test::write_file(bin_ / name, kFakeProgram);
        ::chmod((bin_ / name).c_str(), 0755);
    }

    // The format callback reads format_outcome when it is called, not when it is installed, so a
    // test may replace the outcome afterwards. Passing a spawner lets a test hold the work back or
    // make the start fail; the default runs it on a real thread.
    void install(SpawnWorker spawn = detached_thread_spawner()) {
        shortcuts = install_settings_shortcuts(
            harness.window, SettingsShortcutDeps{.loop = harness.loop,
                                                 .launcher = launcher,
                                                 .settings = harness.settings,
                                                 .apply_format = [this] { return format_outcome(); },
                                                 .spawn = std::move(spawn),
                                                 .save = harness.save});
    }

    // The script writes one line per argument, so the number of lines shows how the arguments were
    // split. A log that does not exist yet gives an empty list.
    std::vector<std::string> logged_arguments() {
        std::vector<std::string> lines;
        std::ifstream log(folder_.path() / "log");
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }
    // Checks the pid file and not the log, because a fake started without arguments writes nothing
    // to the log.
    bool fake_started() { return fs::exists(folder_.path() / "pids"); }

    bool wait_for_property(const std::string& name, const std::string& value) {
        return harness.loop->run_until([&] { return harness.print(name) == value; }, kOutcomeLimit);
    }

    test::TempDir folder_;
    // Must stay below folder_, since members are initialised in the order of declaration and this
    // path is built from that one.
    fs::path bin_ = folder_.path() / "bin";
    test::ScopedEnv env_;
    test::WindowHarness harness;
    // The names listed are the four variables kFakeProgram reads; keep the two in step.
    std::shared_ptr<platform::Launcher> launcher = platform::system_launcher(platform::kDefaultOpenedAfter, {"FAKE_LOG", "FAKE_PIDS", "FAKE_SLEEP", "FAKE_EXIT"});
    std::function<Result<AudioDriverDetection, std::string>()> format_outcome =
        []() -> Result<AudioDriverDetection, std::string> { return AudioDriverDetection{}; };
    // Held by the fixture so the installed handlers last for the whole test. Another install
    // replaces it.
    std::shared_ptr<SettingsShortcuts> shortcuts;
};

TEST_F(SettingsShortcutsTest, SoundPanelHandlerDoesNotWaitForTheProgram) {
    add_fake("pavucontrol");
    env_.set("FAKE_SLEEP", "30");
    install();
    // The quickest of three presses, so one slow process start on a busy machine cannot fail
    // the test; a handler that waited for the 30 s program would fail all three.
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int press = 0; press < 3; ++press) {
        const auto started = std::chrono::steady_clock::now();
        harness.invoke("open_sound_control_panel");
        quickest = std::min(quickest, std::chrono::steady_clock::now() - started);
    }
    EXPECT_LT(quickest, 50ms);
    // Waits for a real start first, so that the empty result text below is checked after a launch
    // and not before one.
    ASSERT_TRUE(harness.loop->run_until([&] { return fake_started(); }, kOutcomeLimit));
    EXPECT_EQ(harness.print("hifi_cable_test_result_text"), "");
}

TEST_F(SettingsShortcutsTest, MissingSoundPanelShowsTheSystemsReason) {
    install();
    harness.invoke("open_sound_control_panel");
    EXPECT_TRUE(wait_for_property("hifi_cable_test_result_text", "No such file or directory"));
}

TEST_F(SettingsShortcutsTest, PermissionPageFailureShowsTheToastInTheInterfaceLanguage) {
    add_fake("pavucontrol");
    env_.set("FAKE_EXIT", "1");
    install();
    // Set after the install, so the handler has to look up the interface language when the failure
    // is shown.
    harness.set("english_ui", "true");
    harness.invoke("open_microphone_privacy_settings");
    EXPECT_TRUE(wait_for_property("toast_text", "Allow desktop apps to access the microphone in Windows Settings"));
    EXPECT_THAT(logged_arguments(), ElementsAre("--tab=4"));
}

TEST_F(SettingsShortcutsTest, MissingPermissionPageShowsTheChineseToast) {
    install();
    // No fake exists here, so the launch itself fails, whereas the test above has a program that
    // starts and exits with 1. Both must end in the toast.
    harness.invoke("open_microphone_privacy_settings");
    EXPECT_TRUE(wait_for_property("toast_text", "请在 Windows 设置中允许桌面应用访问麦克风"));
}

TEST_F(SettingsShortcutsTest, PermissionToastGoesAwayAfterTwoSeconds) {
    install();
    harness.invoke("open_microphone_privacy_settings");
    ASSERT_TRUE(wait_for_property("toast_text", "请在 Windows 设置中允许桌面应用访问麦克风"));
    // Moves the loop's clock instead of sleeping: one millisecond short of the duration the toast
    // is still there, and the last millisecond removes it.
    harness.loop->advance(kToastDuration - 1ms);
    EXPECT_EQ(harness.print("toast_text"), "请在 Windows 设置中允许桌面应用访问麦克风");
    harness.loop->advance(1ms);
    EXPECT_EQ(harness.print("toast_text"), "");
}

TEST_F(SettingsShortcutsTest, DownloadPageGoesToTheBrowserAsOneArgument) {
    add_fake("xdg-open");
    install();
    harness.invoke("open_cable_download_page");
    ASSERT_TRUE(harness.loop->run_until([&] { return !logged_arguments().empty(); }, kOutcomeLimit));
    // An address split by a shell or by the launcher would appear as several lines, or as
    // different text.
    EXPECT_THAT(logged_arguments(), ElementsAre(kCableDownloadPage));
    EXPECT_EQ(harness.print("hifi_cable_test_result_text"), "");
}

TEST_F(SettingsShortcutsTest, BrowserFailureShowsTheBrowserText) {
    add_fake("xdg-open");
    env_.set("FAKE_EXIT", "3");
    install();
    harness.invoke("open_cable_download_page");
    EXPECT_TRUE(wait_for_property("hifi_cable_test_result_text", "无法打开系统浏览器"));
}

// Records the work instead of running it, so a test decides when the task runs.
struct HeldSpawner {
    // Shared, because the spawner is moved into the installed shortcuts; its copy of the pointer
    // lets the test still see the work that arrives there.
    std::shared_ptr<std::vector<std::function<void()>>> held = std::make_shared<std::vector<std::function<void()>>>();
    SpawnWorker spawner() {
        return [held = held](std::function<void()> work) -> Status<std::string> {
            held->push_back(std::move(work));
            // Reports success although nothing has run, so the caller goes on as if the task were
            // under way.
            return {};
        };
    }
};

TEST_F(SettingsShortcutsTest, FormatButtonStartsOneTaskAndTheResultClearsTheBusyFlags) {
    HeldSpawner spawner;
    install(spawner.spawner());
    harness.window->set_hifi_cable_test_result_text("old result");
    harness.invoke("set_hifi_cable_format");
    // The second press comes while the first task is still held, so the busy flag has to turn it
    // away.
    harness.invoke("set_hifi_cable_format");
    ASSERT_EQ(spawner.held->size(), 1u);
    EXPECT_EQ(harness.print("audio_setup_busy"), "true");
    EXPECT_EQ(harness.print("hifi_cable_test_running"), "true");
    EXPECT_EQ(harness.print("hifi_cable_test_result_text"), "");

    // Runs the held work on a second thread, as a real spawner would. The flags are then awaited
    // through the loop, since the result is applied there.
    orvane::test::BoundedThread worker(spawner.held->front());
    worker.join();
    EXPECT_TRUE(wait_for_property("audio_setup_busy", "false"));
    EXPECT_EQ(harness.print("hifi_cable_test_running"), "false");
    EXPECT_EQ(harness.print("hifi_cable_test_passed"), "true");
}

TEST_F(SettingsShortcutsTest, FormatButtonIsRefusedWhileAnythingElseRuns) {
    for (const std::string busy : {"translating", "venue_running", "audio_setup_busy", "audio_devices_refreshing"}) {
        SCOPED_TRACE(busy);
        HeldSpawner spawner;
        install(spawner.spawner());
        harness.set(busy, "true");
        // A marker text: a refused press must not clear the previous result, which an accepted
        // press does.
        harness.window->set_hifi_cable_test_result_text("unchanged");
        harness.invoke("set_hifi_cable_format");
        EXPECT_TRUE(spawner.held->empty());
        EXPECT_EQ(harness.print("hifi_cable_test_running"), "false");
        EXPECT_EQ(harness.print("hifi_cable_test_result_text"), "unchanged");
        // Leaves the window idle again, so that in each round just one flag can be the cause of
        // the refusal.
        harness.set(busy, "false");
    }
}

TEST_F(SettingsShortcutsTest, FormatTaskThatCannotStartStillClearsTheFlags) {
    // The start fails inside the press itself, so the flags and the message are checked straight
    // afterwards without running the loop. The system's reason goes to the log, and the user sees
    // the general text.
    install([](std::function<void()>) -> Status<std::string> { return fail(std::string("Resource temporarily unavailable")); });
    testing::internal::CaptureStderr();
    harness.invoke("set_hifi_cable_format");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(harness.print("audio_setup_busy"), "false");
    EXPECT_EQ(harness.print("hifi_cable_test_running"), "false");
    EXPECT_THAT(logged, HasSubstr("ORVANE_HIFI automatic_configuration_failed error="));
    EXPECT_THAT(logged, HasSubstr("Resource temporarily unavailable"));
    EXPECT_EQ(harness.print("hifi_cable_test_result_text"),
              "暂时未能完成配置。请关闭正在使用 Hi-Fi Cable 的应用后重试，也可以手动设置。");
}

TEST_F(SettingsShortcutsTest, FailedOrPanickingFormatWorkIsReported) {
    install();
    harness.set("english_ui", "true");
    format_outcome = []() -> Result<AudioDriverDetection, std::string> {
        return fail(std::string("endpoint 2 refused the format"));
    };
    testing::internal::CaptureStderr();
    harness.invoke("set_hifi_cable_format");
    // Kept in a variable so that the capture is ended before the ASSERT can leave the test; the
    // log line is written only once the work has failed, so the wait lies inside the capture.
    const bool cleared = wait_for_property("audio_setup_busy", "false");
    std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cleared);
    EXPECT_THAT(logged, HasSubstr("ORVANE_HIFI automatic_configuration_failed error=endpoint 2 refused the format\n"));
    EXPECT_EQ(harness.print("hifi_cable_test_result_text"),
              "Couldn't complete setup. Close any apps using Hi-Fi Cable and try again, or use manual settings.");
    EXPECT_EQ(harness.print("hifi_cable_test_passed"), "false");

    // The work never returns a result here. The panic has to be caught on the worker and turned
    // into a failure, or both busy flags would stay set and the button would remain blocked.
    format_outcome = []() -> Result<AudioDriverDetection, std::string> { panic("format driver gone"); };
    testing::internal::CaptureStderr();
    harness.invoke("set_hifi_cable_format");
    const bool cleared_again = wait_for_property("audio_setup_busy", "false");
    logged = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(cleared_again);
    EXPECT_EQ(harness.print("hifi_cable_test_running"), "false");
}

}  // namespace
}  // namespace orvane
