// The program's device start-up steps on a private PulseAudio daemon with both cables and the
// routes stored in settings.toml.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "orvane/test/build_paths.hpp"
#include "audio_test_support.hpp"
#include "orvane/fakes/pulse_daemon.hpp"
#include "private_runtime_folder.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using fakes::CableSpec;

// A file that is missing or can't be opened yields an empty string, not an error, so a caller can
// poll a path before anything has been written there.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ProgramDevices, NamesTheAudioHostAndOpensTheVirtualMicrophone) {
    auto started = fakes::PulseDaemon::start();
    ASSERT_TRUE(started) << started.error();
    auto& daemon = **started;
    ASSERT_TRUE(daemon.add_cable(CableSpec::speak()));
    ASSERT_TRUE(daemon.add_cable(CableSpec::listen()));

    const auto config = daemon.folder() / "config";
    std::filesystem::create_directories(config / "Orvane");
    // The stream is a temporary, so it is closed and its text flushed at the end of this
    // statement, well before the program is spawned.
    std::ofstream(config / "Orvane" / "settings.toml")
        << "[windows_audio]\n"
           "speak_render_id = \"OrvaneVirtualMic\"\n"
           "speak_capture_id = \"OrvaneVirtualMic.capture\"\n"
           "listen_render_id = \"OrvaneMeetingBus\"\n"
           "listen_capture_id = \"OrvaneMeetingBus.capture\"\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("ORVANE_AUDIO_HOST");
    ::unsetenv("APPDATA");
    ::unsetenv("USERPROFILE");

    const auto out = daemon.folder() / "stdout.txt";
    program_test::use_private_runtime_folder();
    auto program = fakes::ChildProcess::spawn({orvane::build_paths::orvane_program}, out);
    ASSERT_TRUE(program) << program.error();
    const std::string opened = "ORVANE_OUTPUT opened=OrvaneVirtualMic rate=48000\n";
    // The wait also ends when the program exits, so an early crash does not use up the 60 s; the
    // check for the opened line below then fails and shows the output.
    ASSERT_TRUE(test::wait_until([&] { return read_text(out).find(opened) != std::string::npos || !program->running(); },
                                 60s))
        << read_text(out);
    // One snapshot serves both searches, which makes their offsets comparable.
    const std::string text = read_text(out);
    const auto host = std::filesystem::path(orvane::build_paths::orvane_program).parent_path() / "orvane-audio-host";
    // The closing newline makes the whole path match, so a longer file name that merely starts
    // with this one is not accepted.
    const auto helper = text.find("ORVANE_HELPER " + host.string() + "\n");
    ASSERT_NE(helper, std::string::npos) << text;
    ASSERT_NE(text.find(opened), std::string::npos) << text;
    EXPECT_LT(helper, text.find(opened));
    EXPECT_TRUE(std::filesystem::exists(host));
    // The whole list is compared: a second stream of this process, or one on another sink, fails
    // as well.
    EXPECT_EQ(daemon.sink_inputs_of(program->pid()), std::vector<std::string>{"OrvaneVirtualMic"});
}

}  // namespace
}  // namespace orvane
