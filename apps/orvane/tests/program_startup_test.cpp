// The real program on a private PulseAudio daemon: its start-up lines in order, the engine loop
// running, a quit or SIGTERM that ends it with status 0, the device listing mode, and an
// unreadable credentials file that is reported and left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "program_run_support.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace program_test;

using ProgramStartup = ProgramFixture;

TEST_F(ProgramStartup, NormalStartWritesItsLinesInOrderAndQuitEndsWithStatusZero) {
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "quit\n";
    }
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status) << "the program did not end within 9 s\n" << run.err();
    EXPECT_TRUE(status->success()) << status->display();

    expect_start_up_lines(run.out());
    EXPECT_EQ(run.err().find("shutdown usage confirmation timed out"), std::string::npos) << run.err();
}

TEST_F(ProgramStartup, SigtermClosesTheWindowAndEndsWithStatusZero) {
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    run.terminate();
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status) << "the program did not end within 9 s\n" << run.err();
    EXPECT_TRUE(status->success()) << status->display() << "\n" << run.err();
}

TEST_F(ProgramStartup, UnreadableCredentialsAreReportedNoticedAndLeftAlone) {
    const auto file = config / "Orvane" / "credentials.dpapi";
    const std::string sealed = "sealed under another key: not ours to read \x01\x02\x03";
    std::ofstream(file, std::ios::binary) << sealed;
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        // The key handler refuses to write over the file it could not read.
        control << "print notice_text\ninvoke save_api_key 0 typed-key\nprint api_key_save_state\nprint notice_text\n"
                   "quit\n";
    }
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status && status->success()) << run.err();
    EXPECT_NE(run.out().find("ORVANE_TEST api_key_save_state=3\nORVANE_TEST notice_text=凭据文件读取失败，未写入新密钥\n"),
              std::string::npos)
        << run.out();
    EXPECT_NE(run.err().find("ORVANE_CREDENTIALS file unreadable: "), std::string::npos) << run.err();
    EXPECT_EQ(run.err().find("not ours"), std::string::npos) << "no file content in the log";
    EXPECT_NE(run.out().find("ORVANE_TEST notice_text=本机凭据文件无法读取；请先备份或修复，避免覆盖原有密钥。文件：" +
                             file.string() + "；如需重新开始，请移走该文件后重启 Orvane，再重新保存 API 密钥\n"),
              std::string::npos)
        << run.out();
    EXPECT_NE(run.out().find("ORVANE_CREDENTIALS doubao=true "), std::string::npos) << "the environment's key";
    EXPECT_EQ(read_file(file), sealed) << "the file is unchanged";
}

TEST_F(ProgramStartup, AnOutputFollowerThatCannotStartNamesTheOutputNotFound) {
    // A stored output that is neither "default" nor a "uid:" choice: the follower refuses it.
    write_settings("listen_source = \"off\"\nlisten_output = \"speakers\"\n");
    const std::string fifo = control_fifo();
    ProgramRun run({});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "print translation_output_name\nprint translation_output_ready\nquit\n";
    }
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status && status->success()) << run.err();
    EXPECT_NE(run.err().find("ORVANE_HEADPHONES "), std::string::npos) << run.err();
    EXPECT_NE(run.out().find("ORVANE_TEST translation_output_name=译语输出 未找到\n"
                             "ORVANE_TEST translation_output_ready=false\n"),
              std::string::npos)
        << run.out();
}

TEST_F(ProgramStartup, HifiSetupOpensTheCableGuide) {
    const std::string fifo = control_fifo();
    ProgramRun run({"--hifi-setup"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.wait_out("ORVANE_ENGINE loop=running\n", 2)) << run.out() << run.err();
    {
        std::ofstream control(fifo);
        control << "print hifi_cable_guide_open\nprint hifi_guide_step\nquit\n";
    }
    const auto status = run.wait_exit(9s);
    ASSERT_TRUE(status && status->success()) << run.err();
    EXPECT_NE(run.out().find("ORVANE_TEST hifi_cable_guide_open=true\nORVANE_TEST hifi_guide_step=0\n"),
              std::string::npos)
        << run.out();
}

using ProgramListing = ProgramFixture;

TEST_F(ProgramListing, ListsCaptureEndpointsFirstWithoutMonitorsAndOpensNoWindow) {
    ProgramRun run({"--hifi-setup", "--list-audio-devices"});
    ASSERT_TRUE(run.started());
    const auto status = run.wait_exit(60s);
    ASSERT_TRUE(status) << run.err();
    EXPECT_TRUE(status->success()) << status->display() << "\n" << run.err();
    const std::string out = run.out();
    EXPECT_NE(out.find("ORVANE_DEVICE direction=Input id=\"OrvaneVirtualMic.capture\" label=\"OrvaneVirtualMic\" "
                       "rate=48000 channels=2\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ORVANE_DEVICE direction=Output id=\"OrvaneMeetingBus\" "), std::string::npos) << out;
    EXPECT_EQ(out.find(".monitor\""), std::string::npos) << out;
    EXPECT_EQ(out.find("ORVANE_WINDOW"), std::string::npos) << out;
    std::istringstream lines(out);
    bool output_seen = false;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(line.starts_with("ORVANE_DEVICE direction=")) << line;
        const bool output = line.starts_with("ORVANE_DEVICE direction=Output");
        EXPECT_FALSE(output_seen && !output) << "capture endpoints come first: " << line;
        output_seen = output_seen || output;
    }
}

TEST_F(ProgramListing, WithoutASoundServerTheListingFailsWithStatusOne) {
    ::setenv("PULSE_SERVER", (daemon->folder() / "no-such-socket").c_str(), 1);
    ProgramRun run({"--list-audio-devices"});
    ASSERT_TRUE(run.started());
    const auto status = run.wait_exit(60s);
    ::setenv("PULSE_SERVER", daemon->server().c_str(), 1);
    ASSERT_TRUE(status) << run.err();
    EXPECT_EQ(status->kind, platform::ExitStatus::Kind::exited);
    EXPECT_EQ(status->value, 1) << run.out() << run.err();
    EXPECT_NE(run.err().find("ORVANE_DEVICES "), std::string::npos) << run.err();
    EXPECT_EQ(run.out().find("ORVANE_DEVICE "), std::string::npos) << run.out();
}

}  // namespace
}  // namespace orvane
