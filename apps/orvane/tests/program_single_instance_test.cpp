// The real program started again by the same user while it runs: the later start hands over to
// the running instance and ends, the running window comes to the front (and opens the Hi-Fi
// Cable guide for --hifi-setup), no key or setting is lost; a start after a killed instance runs;
// listing the devices runs beside a running instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_meeting_support.hpp"
#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;
namespace fs = std::filesystem;

using ProgramSingleInstance = ProgramFixture;
using ProgramSingleInstanceSignedIn = MeetingProgramFixture;

constexpr const char* kRunning = "ORVANE_ENGINE loop=running\n";

// The start of a program that hands over: it ends at once with status 0, writes nothing to
// standard output and exactly `line` to standard error.
void expect_handed_over(ProgramRun& later, const std::string& line) {
    ASSERT_TRUE(later.started());
    ASSERT_TRUE(later.expect_end(60s)) << later.out();
    EXPECT_EQ(later.err(), line);
    EXPECT_EQ(later.out(), "") << "no window, no start-up";
}

std::string file_bytes_or_none(const fs::path& file) { return fs::exists(file) ? read_file(file) : "<none>"; }

// Both instances ran: a key saved in one was lost when the other saved, settings followed the
// last writer, and a rotated sign-in signed the other out.
TEST_F(ProgramSingleInstanceSignedIn, ALaterStartHandsOverTheRunningWindowComesToTheFrontAndNothingIsLost) {
    ProgramRun running({});
    ASSERT_TRUE(running.started());
    ASSERT_TRUE(running.wait_out(kRunning, 2)) << running.out() << running.err();
    const std::string pid = std::to_string(running.pid());
    // A key saved through the key dialog (the environment's key replaced by a stored one), then
    // the window minimised from the desktop.
    control("wait signed_in true 30000\n" + save_key_in_dialog("doubao-key-saved-first") +
            "print api_key_save_state\nwindow minimize\n");
    ASSERT_TRUE(running.wait_out("ORVANE_TEST window visible=")) << running.out() << running.err();
    EXPECT_EQ(running.out().find("ORVANE_TEST error"), std::string::npos) << running.out();
    EXPECT_EQ(printed(running.out(), "api_key_save_state"), "1");
    EXPECT_NE(running.out().find("ORVANE_TEST window visible=true minimized=true"), std::string::npos) << running.out();
    const fs::path folder = config / "Orvane";
    const std::vector<fs::path> files = {folder / "credentials.dpapi", folder / "settings.toml"};
    std::vector<std::string> before;
    for (const fs::path& file : files) before.push_back(file_bytes_or_none(file));

    {
        ProgramRun later({});
        expect_handed_over(later, "ORVANE_INSTANCE already running pid=" + pid + ": brought its window to the front\n");
    }
    ASSERT_TRUE(running.wait_out("ORVANE_INSTANCE request=show\n")) << running.out();
    control("window\n");
    ASSERT_TRUE(running.wait_out("ORVANE_TEST window visible=", 2)) << running.out();
    EXPECT_EQ(printed(running.out(), "window visible"), "true minimized=false active=true") << running.out();
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(file_bytes_or_none(files[i]), before[i]) << files[i] << ": the later start wrote nothing";
    }

    // With --hifi-setup the running window opens the guide at its first step.
    control("print hifi_cable_guide_open\n");
    ASSERT_TRUE(running.wait_out("ORVANE_TEST hifi_cable_guide_open=")) << running.out();
    EXPECT_EQ(printed(running.out(), "hifi_cable_guide_open"), "false");
    {
        ProgramRun later({"--hifi-setup"});
        expect_handed_over(later,
                           "ORVANE_INSTANCE already running pid=" + pid + ": opened the Hi-Fi Cable guide in its window\n");
    }
    ASSERT_TRUE(running.wait_out("ORVANE_INSTANCE request=hifi-setup\n")) << running.out();
    control("wait hifi_cable_guide_open true 30000\nprint hifi_cable_guide_open\nprint hifi_guide_step\n");
    ASSERT_TRUE(running.wait_out("ORVANE_TEST hifi_guide_step=")) << running.out();
    EXPECT_EQ(printed(running.out(), "hifi_cable_guide_open"), "true");
    EXPECT_EQ(printed(running.out(), "hifi_guide_step"), "0");

    // A setting changed after the hand-overs joins the key saved before them.
    control(press_keys("Escape") + "wait hifi_cable_guide_open false 10000\n" + switch_language_to(false) +
            "print signed_in\nquit\n");
    ASSERT_TRUE(running.expect_end(30s));
    EXPECT_EQ(running.out().find("ORVANE_TEST timeout"), std::string::npos) << running.out();
    EXPECT_EQ(running.out().find("ORVANE_TEST error"), std::string::npos) << running.out();
    EXPECT_EQ(printed(running.out(), "signed_in"), "true") << "still signed in";
    EXPECT_EQ(running.err().find("ORVANE_INSTANCE"), std::string::npos) << running.err();

    // The next start runs on its own (the lock went with the instance) and finds everything: the
    // key it reports is the saved one, with no key in its environment.
    ::unsetenv("ORVANE_DOUBAO_API_KEY");
    ProgramRun next({});
    ASSERT_TRUE(next.wait_out(kRunning, 2)) << next.out() << next.err();
    control("wait signed_in true 30000\nprint signed_in\nquit\n");
    ASSERT_TRUE(next.expect_end(30s));
    EXPECT_NE(next.out().find("ORVANE_CREDENTIALS doubao=true qwen=false qwen_workspace=false gemini=false\n"),
              std::string::npos)
        << next.out();
    EXPECT_EQ(printed(next.out(), "signed_in"), "true");
    const std::string settings = read_file(folder / "settings.toml");
    EXPECT_NE(settings.find("ui_language = \"zh\""), std::string::npos) << settings;
}

// The lock of an instance that was killed (nothing of its own ran after the signal) is free:
// the next start runs, and is itself the instance a later start hands over to.
TEST_F(ProgramSingleInstance, AStartAfterAKilledInstanceRuns) {
    {
        ProgramRun killed({});
        ASSERT_TRUE(killed.wait_out(kRunning, 2)) << killed.out() << killed.err();
        killed.kill();
    }
    const fs::path runtime = use_private_runtime_folder();
    EXPECT_TRUE(fs::exists(runtime / "orvane" / "instance.socket")) << "the killed instance left its socket";

    control_fifo();
    ProgramRun next({});
    ASSERT_TRUE(next.wait_out(kRunning, 2)) << next.how_it_ended() << "\n" << next.out() << next.err();
    expect_start_up_lines(next.out());
    {
        ProgramRun later({});
        expect_handed_over(later, "ORVANE_INSTANCE already running pid=" + std::to_string(next.pid()) +
                                      ": brought its window to the front\n");
    }
    ASSERT_TRUE(next.wait_out("ORVANE_INSTANCE request=show\n")) << next.out();
    control->send("quit\n");
    ASSERT_TRUE(next.expect_end(30s));
    EXPECT_EQ(next.err().find("ORVANE_INSTANCE"), std::string::npos) << next.err();
}

TEST_F(ProgramSingleInstance, ListingTheDevicesRunsBesideARunningInstance) {
    control_fifo();
    ProgramRun running({});
    ASSERT_TRUE(running.wait_out(kRunning, 2)) << running.out() << running.err();
    {
        ProgramRun listing({"--list-audio-devices"});
        ASSERT_TRUE(listing.started());
        ASSERT_TRUE(listing.expect_end(60s));
        EXPECT_NE(listing.out().find("ORVANE_DEVICE direction="), std::string::npos) << listing.out();
        EXPECT_EQ(listing.err().find("ORVANE_INSTANCE"), std::string::npos) << listing.err();
    }
    EXPECT_EQ(running.out().find("ORVANE_INSTANCE"), std::string::npos) << "nothing was handed over";
    control->send("quit\n");
    ASSERT_TRUE(running.expect_end(30s));
}

}  // namespace
}  // namespace orvane
