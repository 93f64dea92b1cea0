// The virtual cables in the real program, on a private PulseAudio daemon and driven through the
// test control channel: the onboarding wizard's install button runs the real orvane-driver-setup
// beside the program, and the Hi-Fi Cable format fix brings a 44.1 kHz capture end to stereo
// 48 kHz.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fake_services_program.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

struct ProgramCables : ::testing::Test {
    void SetUp() override {
        auto started = fakes::PulseDaemon::start();
        ASSERT_TRUE(started) << started.error();
        daemon = std::move(*started);
        config = daemon->folder() / "config";
        std::filesystem::create_directories(config / "Orvane");
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (const char* name : {"ORVANE_AUDIO_HOST", "APPDATA", "USERPROFILE", "ORVANE_DOUBAO_API_KEY"}) {
            ::unsetenv(name);
        }
        fifo.emplace(daemon->folder());
        // Signed in, so the first start's wizard is not under the sign-in page.
        ASSERT_NO_FATAL_FAILURE(start_fakes_signed_in(fake, daemon->folder(), "cables-refresh-token"));
    }
    void TearDown() override {
        fifo.reset();
        test::FakeServicesProgram::forget_for_programs();
    }

    // Starts the program, sends `commands` (ending with quit) once it runs, and waits for its end.
    ProgramRun& run_with(const std::string& commands) {
        return run_until_quit(run, {}, commands, [this](const std::string& text) { fifo->send(text); });
    }

    std::unique_ptr<fakes::PulseDaemon> daemon;
    std::filesystem::path config;
    std::optional<ControlFifo> fifo;
    std::optional<test::FakeServicesProgram> fake;
    std::optional<ProgramRun> run;
};

TEST_F(ProgramCables, TheInstallButtonRunsTheRealInstallerInAnEmptyDaemon) {
    ASSERT_FALSE(daemon->end("OrvaneVirtualMic"));
    // A first start: the wizard's device step, its install button and the prompt's Install.
    const ProgramRun& done = run_with(
        "wait signed_in true 30000\nprint virtual_devices_missing\n" +
        press("Get started") + "wait onboarding_step 1 10000\n" + press("Continue") + "wait onboarding_step 2 10000\n" +
        press("Install (requires admin)") + press("Install") +
        "wait virtual_devices_installing false 80000\nprint notice_text\nquit\n");
    EXPECT_EQ(done.out().find("ORVANE_TEST error"), std::string::npos) << done.out();
    EXPECT_EQ(done.out().find("ORVANE_TEST timeout"), std::string::npos) << done.out();
    EXPECT_NE(done.out().find("ORVANE_TEST virtual_devices_missing=true\n"), std::string::npos) << done.out();
    EXPECT_NE(done.out().find("ORVANE_DRIVERS installed_on_startup=true\n"), std::string::npos) << done.out()
                                                                                              << done.err();
    EXPECT_NE(done.out().find("ORVANE_TEST notice_text=\n"), std::string::npos) << done.out();
    for (const char* name : {"OrvaneVirtualMic", "OrvaneVirtualMic.capture", "OrvaneMeetingBus", "OrvaneMeetingBus.capture"}) {
        const auto end = daemon->end(name);
        ASSERT_TRUE(end) << name;
        EXPECT_EQ(end->rate, 48000u) << name;
        EXPECT_EQ(end->channels, 2u) << name;
    }
}

TEST_F(ProgramCables, TheFormatFixBringsA44KilohertzCaptureEndTo48Kilohertz) {
    ASSERT_TRUE(daemon->add_cable(CableSpec::speak()));
    CableSpec listen = CableSpec::listen();
    listen.capture_rate = 44100;
    ASSERT_TRUE(daemon->add_cable(listen));
    const auto before = daemon->end("OrvaneMeetingBus.capture");
    ASSERT_TRUE(before);
    ASSERT_EQ(before->rate, 44100u);
    std::ofstream(config / "Orvane" / "settings.toml") << "listen_source = \"off\"\n"
                                                          "windows_cables_verified = \"an older test\"\n"
                                                       << kStoredCableRoutes;

    // No control of the window raises the format fix yet: the test raises it.
    const ProgramRun& done = run_with(
        "invoke set_hifi_cable_format\nprint audio_setup_busy\nwait audio_setup_busy false 60000\n"
        "print hifi_cable_test_passed\nprint hifi_cable_test_result_text\nquit\n");
    EXPECT_NE(done.out().find("ORVANE_TEST audio_setup_busy=true\n"), std::string::npos) << done.out();
    EXPECT_NE(done.out().find("ORVANE_TEST hifi_cable_test_passed=true\n"), std::string::npos) << done.out()
                                                                                             << done.err();
    for (const char* name : {"OrvaneMeetingBus", "OrvaneMeetingBus.capture"}) {
        const auto end = daemon->end(name);
        ASSERT_TRUE(end) << name;
        EXPECT_EQ(end->rate, 48000u) << name;
        EXPECT_EQ(end->channels, 2u) << name;
    }
    const auto after = daemon->end("OrvaneMeetingBus.capture");
    EXPECT_EQ(after->description, before->description);
    EXPECT_EQ(after->property("orvane.hardware_id"), before->property("orvane.hardware_id"));
    EXPECT_EQ(after->property("orvane.driver_node"), before->property("orvane.driver_node"));
    const std::string saved = read_file(config / "Orvane" / "settings.toml");
    EXPECT_EQ(saved.find("an older test"), std::string::npos) << saved;
}

}  // namespace
}  // namespace orvane
