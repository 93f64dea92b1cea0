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

// What std::system() or pclose() answered for a command: -1 when it could not be run or
// waited for, else the command's wait status. The shell that ran it ends with 128 + N where
// the command it ran was ended by signal N: that is named too.
inline std::string system_status_words(int status) {
    if (status == -1) return "could not be run or waited for";
    std::string words = wait_status_words(status);
    if (WIFEXITED(status) && WEXITSTATUS(status) > 128 && WEXITSTATUS(status) < 128 + 65) {
        words += " (the shell's status for " + signal_words(WEXITSTATUS(status) - 128) + ")";
    }
    return words;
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

// What a program wrote on its standard output and error, and whether it ended as the test
// expected: `failure` is empty then, else the words of program_end_failure.
struct FinishedRun {
    std::string out;
    std::string err;
    std::string failure;
};

// How long a program has to end once it has closed both its output streams.
inline constexpr std::chrono::milliseconds kEndAfterStreams{30'000};

// Reads the standard output and error of `child` (a platform::ChildProcess; `out_fd` and
// `err_fd` the parent's ends of its pipes) side by side until both close, at most `limit` in
// all, then checks its end against `expected` (a platform::ExitStatus) as unexpected_end does.
// A program whose streams are still open when the bound runs out hangs: it is killed then and
// named as not ended within the bound, well before the suite's time limit would end the test
// with nothing said. Any unexpected end gives the failure's words: `command_line`, how it
// ended and the tail of its standard error.
template <class Child, class Status>
FinishedRun finish_run(Child& child, std::string_view command_line, int out_fd, int err_fd,
                       std::chrono::milliseconds limit, const Status& expected) {
    StreamsText streams = read_both_to_end(out_fd, err_fd, limit);
    FinishedRun run{std::move(streams.out.text), std::move(streams.err.text), {}};
    std::string how;
    if (streams.out.ended && streams.err.ended) {
        how = unexpected_end(child, kEndAfterStreams, expected);
    } else if (auto status = child.wait_for(std::chrono::milliseconds(0)); status && *status) {
        // Ended, while something it started holds its streams open.
        how = "ended with " + ending_words(**status) +
              (**status == expected ? std::string() : " where " + ending_words(expected) + " was expected") +
              ", but its output was still open " + seconds_text(scaled(limit)) + " after its start";
    } else {
        auto killed = child.kill();
        how = not_ended_words(scaled(limit)) + " (killed then: " +
              (killed ? ending_words(*killed) : std::string("it could not be killed")) + ")";
    }
    if (!how.empty()) run.failure = program_end_failure(command_line, how, run.err);
    return run;
}

}  // namespace orvane::test
