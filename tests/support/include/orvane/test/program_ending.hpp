// How a program a test started ended, in the words of a failure: "exit status 23", "signal 6
// (SIGABRT)", "did not end within 60 s"; and the failure that names it with the program's
// command line and the tail of its standard error. Every way the tests run a program of ours
// (ProgramRun, the shot tool, the audio host, orvane-dev) says it in these words.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

#include "orvane/test/bounded_wait.hpp"

namespace orvane::test {

inline std::string exit_status_words(int code) { return "exit status " + std::to_string(code); }

// "signal 6 (SIGABRT)"; a number the system has no name for stays a number.
inline std::string signal_words(int signal) {
    const char* name = ::sigabbrev_np(signal);
    return "signal " + std::to_string(signal) + (name != nullptr ? " (SIG" + std::string(name) + ")" : std::string());
}

// A wait status as waitpid() gives it.
inline std::string wait_status_words(int status) {
    return WIFSIGNALED(status) ? signal_words(WTERMSIG(status)) : exit_status_words(WEXITSTATUS(status));
}

// A platform::ExitStatus (its kind and value): exited with a code, or ended by a signal.
template <class Status>
std::string ending_words(const Status& status) {
    return status.kind == Status::Kind::killed ? signal_words(status.value) : exit_status_words(status.value);
}

// A program still running when the test's bound for its end ran out.
inline std::string not_ended_words(std::chrono::milliseconds waited) { return "did not end within " + seconds_text(waited); }

// Waits at most `limit` (stretched in an instrumented build) for the end of `child` (a
// platform::ChildProcess) and compares it with `expected` (a platform::ExitStatus). Nothing
// when it ended so; else how it ended against that, for program_end_failure: "ended with
// signal 6 (SIGABRT) where exit status 0 was expected", or for a child still running, which is
// killed then, "did not end within 60 s (killed then: signal 9 (SIGKILL))".
template <class Child, class Status>
std::string unexpected_end(Child& child, std::chrono::milliseconds limit, const Status& expected) {
    auto status = child.wait_for(scaled(limit));
    if (!status || !*status) {
        auto killed = child.kill();
        return not_ended_words(scaled(limit)) + " (" +
               (killed ? "killed then: " + ending_words(*killed) : std::string("it could not be killed")) + ")";
    }
    if (**status == expected) return {};
    return "ended with " + ending_words(**status) + " where " + ending_words(expected) + " was expected";
}

// "the program COMMAND HOW; its standard error ends:\nTAIL": `how` says how it ended against
// what the test expected ("ended with signal 6 (SIGABRT) where exit status 0 was expected").
inline std::string program_end_failure(std::string_view command_line, std::string_view how,
                                       const std::string& standard_error) {
    return "the program " + std::string(command_line) + " " + std::string(how) + "; its standard error ends:\n" +
           error_tail(standard_error);
}

}  // namespace orvane::test
