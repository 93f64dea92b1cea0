// The cable test and the automatic set-up flag on the headless window, with the settings in a
// temporary configuration folder and the detection and line test standing in.
#include <gtest/gtest.h>

#include <thread>

#include "binding_test_support.hpp"
#include "bindings/settings/cable_setup.hpp"
#include "settings/settings_store.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

using test::ready_detection;

class CableSetupTest : public ::testing::Test {
public:
    void install() {
        kept = install_cable_setup(harness.window,
                                   CableSetupDeps{.loop = harness.loop,
                                                  .settings = harness.settings,
                                                  .save = harness.save,
                                                  .detect = [this] { return detected(); },
                                                  .line_test = [this](const WindowsAudioRoutes&) {
                                                      ++line_tests;
                                                      return line_result;
                                                  }});
    }

    test::WindowHarness harness;
    std::function<Result<AudioDriverDetection, std::string>()> detected = [] {
        return Result<AudioDriverDetection, std::string>(ready_detection());
    };
    Status<std::string> line_result;
    int line_tests = 0;
    std::shared_ptr<CableSetupBindings> kept;
};

TEST_F(CableSetupTest, APassingTestStoresTheFingerprintAndShowsTheDetail) {
    harness.store_initial();
    install();
    harness.set("english_ui", "true");
    harness.invoke("detect_virtual_cables");
    EXPECT_EQ(harness.print("audio_setup_busy"), "true");
    ASSERT_TRUE(harness.loop->run_until([&] { return harness.print("audio_setup_busy") == "false"; }, 20s));
    EXPECT_EQ(harness.print("hifi_cable_check_passed"), "true");
    EXPECT_EQ(harness.print("hifi_cable_status_detail"), kCableCheckPassedTextEnglish);
    const Settings saved = load_settings();
    EXPECT_EQ(saved.windows_cables_verified,
              "OrvaneMeetingBus.capture:48000:2|OrvaneMeetingBus:48000:2|OrvaneVirtualMic.capture:48000:2|"
              "OrvaneVirtualMic:48000:2");
    EXPECT_TRUE(saved.windows_audio_auto);
    EXPECT_EQ(saved.windows_audio, ready_detection().routes);
}

TEST_F(CableSetupTest, FailuresShowTheirTextAndKeepNoFingerprint) {
    struct Case {
        const char* name;
        std::function<void(CableSetupTest&)> arrange;
        std::string notice;
        int line_tests;
    };
    const Case cases[] = {
        {"a cable not ready",
         [](CableSetupTest& t) {
             t.detected = [] {
                 auto d = ready_detection();
                 d.hifi_cable = CableDriverStatus::needs_attention("rates differ");
                 return Result<AudioDriverDetection, std::string>(d);
             };
         },
         kBothCablesMustBeReadyText, 0},
        {"the line test fails", [](CableSetupTest& t) { t.line_result = fail(std::string("leak")); }, "leak", 1},
        {"the endpoints change during the test",
         [](CableSetupTest& t) {
             t.detected = [calls = 0]() mutable {
                 auto d = ready_detection();
                 if (++calls > 1) d.endpoints[0].rate = 44100;
                 return Result<AudioDriverDetection, std::string>(d);
             };
         },
         kDevicesChangedDuringTestText, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line_tests = 0;
        line_result = {};
        detected = [] { return Result<AudioDriverDetection, std::string>(ready_detection()); };
        c.arrange(*this);
        install();
        harness.invoke("detect_virtual_cables");
        ASSERT_TRUE(harness.loop->run_until([&] { return harness.print("audio_setup_busy") == "false"; }, 20s));
        EXPECT_EQ(harness.print("notice_text"), c.notice);
        EXPECT_EQ(harness.print("hifi_cable_check_passed"), "false");
        EXPECT_EQ(line_tests, c.line_tests);
        EXPECT_EQ(harness.shared().windows_cables_verified, "");
    }
}

TEST_F(CableSetupTest, RefusedWhileBusyAndAFailedStartSaveStopsIt) {
    install();
    harness.set("translating", "true");
    harness.invoke("detect_virtual_cables");
    EXPECT_EQ(harness.print("audio_setup_busy"), "false");
    harness.set("translating", "false");

    harness.fail_saves = true;
    harness.invoke("detect_virtual_cables");
    EXPECT_EQ(harness.print("audio_setup_busy"), "false");
    EXPECT_EQ(harness.print("notice_text"), "保存设置失败：没有写入权限");
    EXPECT_EQ(line_tests, 0);
}

TEST_F(CableSetupTest, TheAutomaticSetUpFlagIsSavedAndMirrored) {
    install();
    harness.fail_saves = true;
    harness.invoke("set_windows_audio_auto");
    EXPECT_EQ(harness.print("windows_audio_auto_setup"), "false");
    EXPECT_EQ(harness.print("notice_text"), "保存设置失败：没有写入权限");
    harness.fail_saves = false;
    harness.invoke("set_windows_audio_auto");
    EXPECT_EQ(harness.print("windows_audio_auto_setup"), "true");
    EXPECT_TRUE(load_settings().windows_audio_auto);
}

}  // namespace
}  // namespace orvane
