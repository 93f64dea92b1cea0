// The speak monitor card on the headless window with a real SpeakMonitor.
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "binding_test_support.hpp"
#include "bindings/meeting/speak_monitor.hpp"
#include "orvane/ui/runtime_text.hpp"
#include "orvane/test/bounded_wait.hpp"

namespace orvane {
namespace {

using ::testing::HasSubstr;

// Runs the binding against a headless window, a settings file and a real monitor. The tests
// compare four places that can differ after a failed save: the window's properties, the settings
// in memory, the file and the monitor.
class SpeakMonitorBindingTest : public ::testing::Test {
protected:
    // Brings settings, file, window and monitor to the same starting values. The order matters:
    // the settings are filled first, then written as the initial file, and only then does the
    // binding apply them.
    void install(bool enabled = true, std::uint8_t volume = 15) {
        {
            // The lock is held only inside this inner block, so it is free again when the binding,
            // which is given the same settings, starts to use them.
            auto settings = harness.settings->lock().value();
            settings->speak_monitor_enabled = enabled;
            settings->speak_monitor_volume = volume;
        }
        harness.store_initial();
        binding = apply_speak_monitor_settings(harness.window, harness.settings, harness.save, monitor);
    }

    // The user's switch as the monitor holds it (bit 0 of its word).
    bool monitor_on() const { return (monitor->word() & 1u) != 0; }

    test::WindowHarness harness;
    // Created with true and 50, which no test installs as its volume. A volume a test finds after
    // install() must therefore have come through the binding.
    std::shared_ptr<SpeakMonitor> monitor =
        SpeakMonitor::create(std::make_shared<std::atomic<std::uint64_t>>(0), true, 50);
    std::shared_ptr<SpeakMonitorBinding> binding;
};

TEST_F(SpeakMonitorBindingTest, StartUpAppliesTheStoredSwitchAndVolume) {
    // Both values differ from those the monitor was created with, so the checks fail if either one
    // is not applied.
    install(false, 100);
    EXPECT_EQ(harness.print("speak_monitor_volume"), "100");
    EXPECT_EQ(harness.print("speak_monitor_enabled"), "false");
    EXPECT_FALSE(monitor_on());
    EXPECT_EQ(monitor->volume(), 100u);
}

// Switching off must work even if it can't be stored: the monitor, the window and the settings in
// memory all go off while the file keeps its old text.
TEST_F(SpeakMonitorBindingTest, SwitchingOffWithAFailingSaveSilencesAtOnceAndSaysItIsUnsaved) {
    install();
    ASSERT_TRUE(monitor_on());
    const std::string before = harness.file_text();
    harness.fail_saves = true;
    harness.invoke("set_speak_monitor_enabled false");
    EXPECT_FALSE(monitor_on());
    EXPECT_EQ(harness.print("speak_monitor_enabled"), "false");
    EXPECT_EQ(harness.file_text(), before);
    // The file still says true, so the next start would switch the monitor on again. That is why
    // the status text asks the user to check the setting then.
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_enabled = true"));
    EXPECT_FALSE(harness.shared().speak_monitor_enabled);
    EXPECT_EQ(harness.print("speak_monitor_status_text"), "耳返已静音，但设置未能保存。下次启动请检查耳返设置。");
}

// The opposite choice to switching off: when switching on can't be saved, everything returns to
// the stored state, so no sound starts that the settings don't know about.
TEST_F(SpeakMonitorBindingTest, SwitchingOnWithAFailingSaveKeepsItOffAndRestoresTheVolume) {
    install(false, 30);
    // Moves the slider without committing it. After the failed save both the slider and the
    // monitor must be back at the stored 30, not at 80.
    harness.set("speak_monitor_volume", "80");
    harness.set("english_ui", "true");
    harness.fail_saves = true;
    harness.invoke("set_speak_monitor_enabled true");
    EXPECT_FALSE(monitor_on());
    EXPECT_EQ(monitor->volume(), 30u);
    EXPECT_EQ(harness.print("speak_monitor_volume"), "30");
    // The English form is the runtime-text catalogue's.
    const std::string english = ui::localize_runtime_text_default("无法保存耳返设置，已恢复原设置。", true);
    // Guards the next check: if the catalogue had no English entry and gave the Chinese text back,
    // comparing against it would pass without any translation.
    EXPECT_NE(english, "无法保存耳返设置，已恢复原设置。");
    EXPECT_EQ(harness.print("speak_monitor_status_text"), english);
}

// Switching on also commits the slider: the stored volume is 30, the window shows 64, and 64 is
// what ends up in the monitor and in the file.
TEST_F(SpeakMonitorBindingTest, SwitchingOnSavesTheVolumeTheSliderShows) {
    install(false, 30);
    // Leaves an older message in place to show that a successful save clears it.
    harness.window->set_speak_monitor_status_text("old status");
    harness.set("speak_monitor_volume", "64");
    harness.invoke("set_speak_monitor_enabled true");
    EXPECT_TRUE(monitor_on());
    EXPECT_EQ(monitor->volume(), 64u);
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_enabled = true"));
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_volume = 64"));
    EXPECT_EQ(harness.print("speak_monitor_status_text"), "");
}

// Values are limited before they are stored: 150 becomes 100 and -5 becomes 0. These two changes
// make two save attempts.
TEST_F(SpeakMonitorBindingTest, VolumeIsLimitedAndTheStoredValueSavesNothing) {
    install();
    harness.invoke("set_speak_monitor_volume 150");
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_volume = 100"));
    EXPECT_EQ(harness.print("speak_monitor_volume"), "100");
    EXPECT_EQ(monitor->volume(), 100u);
    harness.invoke("set_speak_monitor_volume -5");
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_volume = 0"));
    EXPECT_EQ(harness.save_attempts, 2);

    harness.window->set_speak_monitor_status_text("kept");
    // Zero is already stored, so this call neither saves nor touches the status text; the count
    // stays at 2.
    harness.invoke("set_speak_monitor_volume 0");
    EXPECT_EQ(harness.save_attempts, 2);
    EXPECT_EQ(harness.print("speak_monitor_status_text"), "kept");
}

// A failed volume save has two outcomes. A volume above zero goes back to the stored one, but zero
// is treated like switching off and stays in force.
TEST_F(SpeakMonitorBindingTest, FailedVolumeSavesMuteOrRestore) {
    install(true, 25);
    harness.fail_saves = true;
    harness.invoke("set_speak_monitor_volume 40");
    EXPECT_EQ(monitor->volume(), 25u);
    EXPECT_EQ(harness.print("speak_monitor_volume"), "25");
    EXPECT_EQ(harness.print("speak_monitor_status_text"), "无法保存耳返设置，已恢复原设置。");

    harness.invoke("set_speak_monitor_volume 0");
    EXPECT_EQ(monitor->volume(), 0u);
    EXPECT_EQ(harness.print("speak_monitor_volume"), "0");
    // Memory now holds 0 while the file still holds 25, the same split as after a failed
    // switch-off, and so the same warning is shown.
    EXPECT_EQ(harness.shared().speak_monitor_volume, 0);
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_volume = 25"));
    EXPECT_EQ(harness.print("speak_monitor_status_text"), "耳返已静音，但设置未能保存。下次启动请检查耳返设置。");
}

TEST_F(SpeakMonitorBindingTest, PreviewAppliesOnlyWhileTheMonitorIsOnAndNeverSaves) {
    install(false, 20);
    harness.invoke("preview_speak_monitor_volume 70");
    EXPECT_EQ(monitor->volume(), 20u);
    EXPECT_EQ(harness.print("speak_monitor_volume"), "20");

    // Sets only the window's property, without the callback that would switch the monitor on. The
    // preview goes by this property, so it now takes effect.
    harness.set("speak_monitor_enabled", "true");
    // Previews are limited like committed volumes: 170 plays as 100 and -3 as 0.
    harness.invoke("preview_speak_monitor_volume 170");
    EXPECT_EQ(monitor->volume(), 100u);
    EXPECT_EQ(harness.print("speak_monitor_volume"), "100");
    harness.invoke("preview_speak_monitor_volume -3");
    EXPECT_EQ(monitor->volume(), 0u);
    // Previews move the monitor and the slider but not the settings, so the file still holds the
    // 20 from install().
    EXPECT_EQ(harness.save_attempts, 0);
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_volume = 20"));
}

// A value an assistive tool types while the monitor is off: the card passes it on as given;
// nothing plays it, but the committed value is kept (within 0-100) for when the monitor is on.
TEST_F(SpeakMonitorBindingTest, AVolumeCommittedWhileTheMonitorIsOffIsKeptForWhenItIsOn) {
    install(false, 20);
    // The preview is ignored while the monitor is off; the commit after it is what brings 55 into
    // the window and the file.
    harness.invoke("preview_speak_monitor_volume 55");
    harness.invoke("set_speak_monitor_volume 55");
    EXPECT_FALSE(monitor_on());
    EXPECT_EQ(harness.print("speak_monitor_volume"), "55");
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_volume = 55"));
    harness.invoke("set_speak_monitor_volume 250");
    EXPECT_THAT(harness.file_text(), HasSubstr("speak_monitor_volume = 100"));
    // Switching on takes the volume from the window, which holds 100 after 250 was limited, so the
    // monitor starts with the last committed value.
    harness.invoke("set_speak_monitor_enabled true");
    EXPECT_TRUE(monitor_on());
    EXPECT_EQ(monitor->volume(), 100u);
}

TEST_F(SpeakMonitorBindingTest, CallsOffTheUiThreadOrWithoutTheWindowDoNothing) {
    install(true, 20);
    // Joining before the checks makes sure all three calls have returned, so unchanged values mean
    // the calls were ignored and not merely late.
    orvane::test::BoundedThread([&] {
        binding->set_volume(90);
        binding->set_enabled(false);
        binding->preview_volume(90);
    }).join();
    EXPECT_EQ(harness.save_attempts, 0);
    EXPECT_TRUE(monitor_on());
    EXPECT_EQ(monitor->volume(), 20u);

    auto closed = ui::MainWindow::create_headless();
    // Shares the real settings, save function and monitor, so the closed window is the only thing
    // that can make its calls do nothing.
    SpeakMonitorBinding orphan(ui::WeakWindow(closed), harness.settings, harness.save, monitor);
    closed.reset();
    orphan.set_enabled(false);
    orphan.set_volume(90);
    EXPECT_EQ(harness.save_attempts, 0);
    EXPECT_TRUE(monitor_on());
}

}  // namespace
}  // namespace orvane
