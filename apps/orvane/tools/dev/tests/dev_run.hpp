// One run of orvane-dev as a shell runs it, read to its end, and its end checked against what the
// test expects of it.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "orvane/platform/child_process.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_ending.hpp"

namespace orvane::dev::test_run {

// How orvane-dev ends: 0 for a command that answers "ok ..." (and a scenario that ran to its
// end), 1 for one that answers "error ..." (and a scenario's wait that timed out), 2 for a wrong
// call (an unknown command, a bad scenario line).
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kWrongCall = 2;

struct DevRun {
    std::string out;
    std::string err;
    // Whether it ended with the status the test expected (when not, the test has failed,
    // naming how it ended).
    bool ended_as_expected = false;
};

// The command line as a failure names it.
inline std::string dev_command_line(const std::vector<std::string>& arguments) {
    std::string line = orvane::build_paths::dev_program;
    for (const auto& argument : arguments) line += " " + argument;
    return line;
}

// Runs orvane-dev with `arguments` and `environment` (its whole environment), its standard input
// empty, reads both output streams to their end and checks that it ended with exit status
// `expected_status`. Any other end (another status, a signal, no end within `limit`, when it is
// killed) fails the test, naming the command line, how it ended and the tail of its standard
// error.
inline DevRun run_dev(std::vector<std::string> arguments, std::vector<std::string> environment, int expected_status,
                      std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const std::string command_line = dev_command_line(arguments);
    auto child = platform::spawn_child(platform::ChildSpec{
        .program = orvane::build_paths::dev_program,
        .arguments = std::move(arguments),
        .stdin_stream = platform::ChildStdio::null(),
        .stdout_stream = platform::ChildStdio::pipe(),
        .stderr_stream = platform::ChildStdio::pipe(),
        .passed_variables = {},
        .environment = std::move(environment),
    });
    if (!child) {
        ADD_FAILURE() << command_line << ": " << child.error().display();
        return {};
    }
    const auto out = (*child)->take_stdout();
    const auto err = (*child)->take_stderr();
    auto finished = orvane::test::finish_run(**child, command_line, out.get(), err.get(), limit,
                                             platform::ExitStatus::exited(expected_status));
    if (!finished.failure.empty()) ADD_FAILURE() << finished.failure;
    return {std::move(finished.out), std::move(finished.err), finished.failure.empty()};
}

}  // namespace orvane::dev::test_run
