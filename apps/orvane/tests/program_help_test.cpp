// Every program answers --help with its usage on standard output and exit status 0, and does
// nothing else: no configuration, data or runtime folder is written and no cable appears on the
// sound server (orvane-driver-setup used to install the cables whatever its arguments).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/fakes/pulse_daemon.hpp"
#include "orvane/platform/child_process.hpp"
#include "orvane/test/build_paths.hpp"
#include "settings_test_support.hpp"
#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/program_ending.hpp"

namespace orvane {
namespace {

using namespace std::chrono_literals;

struct HelpRun {
    int code = -1;
    std::string out;
    std::string err;
};

HelpRun run_for_help(const std::string& program, const std::string& option, const std::vector<std::string>& env) {
    platform::ChildSpec spec;
    spec.program = program;
    spec.arguments = {option};
    spec.stdin_stream = platform::ChildStdio::null();
    spec.stdout_stream = platform::ChildStdio::pipe();
    spec.stderr_stream = platform::ChildStdio::pipe();
    spec.environment = env;
    auto child = platform::spawn_child(spec);
    HelpRun run;
    if (!child) {
        ADD_FAILURE() << program << ": " << child.error().display();
        return run;
    }
    platform::UniqueFd out = (*child)->take_stdout();
    platform::UniqueFd err = (*child)->take_stderr();
    // Usage ends with exit status 0 within half a minute; any other end (a status, a signal, a
    // program that hangs, killed then) fails in words, well before the suite's time limit.
    auto finished = test::finish_run(**child, program + " " + option, out.get(), err.get(), 30s,
                                     platform::ExitStatus::exited(0));
    run.out = std::move(finished.out);
    run.err = std::move(finished.err);
    if (finished.failure.empty()) {
        run.code = 0;
    } else {
        ADD_FAILURE() << finished.failure;
    }
    return run;
}

std::vector<std::string> entries_below(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        found.push_back(std::filesystem::relative(entry.path(), folder).string());
    }
    return found;
}

TEST(ProgramHelp, EveryProgramPrintsItsUsageAndChangesNothing) {
    auto daemon = fakes::PulseDaemon::start();  // a sound server of its own, without devices
    ASSERT_TRUE(daemon) << daemon.error();
    const std::size_t modules_before = (*daemon)->module_count();

    // Every folder a program could write to is an empty one of this test's.
    test::TempDir home;
    const std::filesystem::path root = home.path();
    const std::vector<std::string> folders = {"home", "config", "data", "cache", "runtime", "appdata", "fakes"};
    for (const std::string& name : folders) std::filesystem::create_directory(root / name);
    const std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",
        "HOME=" + (root / "home").string(),
        "XDG_CONFIG_HOME=" + (root / "config").string(),
        "XDG_DATA_HOME=" + (root / "data").string(),
        "XDG_CACHE_HOME=" + (root / "cache").string(),
        "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
        "APPDATA=" + (root / "appdata").string(),
        "PULSE_SERVER=" + (*daemon)->server(),
        "QT_QPA_PLATFORM=offscreen",
    };

    struct Case {
        const char* program;
        const char* usage;  // how its usage begins
    };
    const Case cases[] = {
        {build_paths::orvane_program, "usage: orvane "},
        {build_paths::audio_host_program, "usage: orvane-audio-host "},
        {build_paths::driver_setup_program, "usage: orvane-driver-setup"},
        {build_paths::fake_services_program, "usage: orvane-fake-services "},
        {build_paths::dev_program, "usage: orvane-dev "},
    };
    for (const Case& c : cases) {
        for (const std::string option : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(c.program) + " " + option);
            const HelpRun run = run_for_help(c.program, option, env);
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_TRUE(run.out.starts_with(c.usage)) << run.out;
            EXPECT_TRUE(run.out.ends_with("\n")) << run.out;
            EXPECT_EQ(run.err, "");
        }
    }

    for (const std::string& name : folders) {
        EXPECT_EQ(entries_below(root / name), std::vector<std::string>{}) << name << " was written";
    }
    EXPECT_EQ((*daemon)->module_count(), modules_before) << "no module loaded";
    EXPECT_FALSE((*daemon)->end("OrvaneVirtualMic")) << "no cable";
    EXPECT_FALSE((*daemon)->end("OrvaneMeetingBus")) << "no cable";
}

}  // namespace
}  // namespace orvane
