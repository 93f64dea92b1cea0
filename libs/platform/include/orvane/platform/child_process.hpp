// Child processes: a program with an argument list, started without a shell, with each standard
// stream inherited, a pipe, a file or /dev/null, and every other descriptor closed in the child.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvane/core/result.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/process_info.hpp"

namespace orvane::platform {

// How a child ended: it exited with a code of its own, or it was ended from outside (a kill, or
// on Linux any signal that ends a process).
struct ExitStatus {
    enum class Kind : std::uint8_t { exited, killed };
    Kind kind = Kind::exited;
    int value = 0;  // the exit code, or the system's number for what ended it (a signal's on Linux)

    static ExitStatus exited(int code) { return {Kind::exited, code}; }
    static ExitStatus killed(int reason) { return {Kind::killed, reason}; }

    bool success() const { return kind == Kind::exited && value == 0; }
    // The code the system reports to a parent: the exit code, or for a child ended from outside
    // the one its system gives it (on Linux 128 + the signal's number, as a shell reports it).
    int exit_code() const;
    // "exit status: N", or for a child ended from outside the system's words ("signal: N").
    std::string display() const;
    friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// The reason ChildProcess::kill() leaves in the status of the child it ended (SIGKILL on Linux).
int kill_reason() noexcept;

// What a parent asked of a child: to end (ChildProcess::terminate) or to be ended at once
// (ChildProcess::kill).
enum class StopRequest : std::uint8_t { terminate, kill };

// A child that could not be started: the system's error, e.g. ENOENT for a missing program.
struct SpawnError {
    int code = 0;
    // The system's text for the code, e.g. "No such file or directory".
    std::string display() const;
    friend bool operator==(const SpawnError&, const SpawnError&) = default;
};

// How one standard stream of a child is set up.
struct ChildStdio {
    enum class Kind : std::uint8_t { inherit, pipe, null, file };
    Kind kind = Kind::inherit;
    int fd = -1;  // for `file`: the caller's descriptor, duplicated into the child

    static ChildStdio inherit() { return {Kind::inherit, -1}; }
    // A new pipe; the parent's end is taken from the ChildProcess.
    static ChildStdio pipe() { return {Kind::pipe, -1}; }
    static ChildStdio null() { return {Kind::null, -1}; }
    // The child gets a duplicate of `fd`; the caller keeps (and closes) its own.
    static ChildStdio file(int fd) { return {Kind::file, fd}; }
};

struct ChildSpec {
    // Looked up on PATH when it holds no '/', as execvp does.
    std::string program;
    // The arguments after the program name (argv[0] is `program`).
    std::vector<std::string> arguments;
    ChildStdio stdin_stream = ChildStdio::inherit();
    ChildStdio stdout_stream = ChildStdio::inherit();
    ChildStdio stderr_stream = ChildStdio::inherit();
    // Variables of this process the child gets on purpose through the launcher, besides those
    // every child gets.
    std::vector<std::string> passed_variables;
    // "NAME=value" entries replacing the whole environment; none: this process's environment,
    // as spawn_child passes it whole. The launcher (launcher.hpp) passes only the variables
    // every child gets and those named in `passed_variables` (child_environment.hpp).
    std::optional<std::vector<std::string>> environment;
};

// A started child. Every member may be called from any thread; blocking waits may run on one
// thread while another kills. A child that was never reaped when its owner lets it go is
// reaped in the background (it is not killed), so it never stays a zombie.
class ChildProcess {
public:
    virtual ~ChildProcess() = default;

    virtual Pid pid() const = 0;
    // The status once the child has ended (it is then reaped), none while it runs. Never blocks.
    virtual Result<std::optional<ExitStatus>, ProcessError> try_wait() = 0;
    // Waits at most `limit`; none when the child still runs.
    virtual Result<std::optional<ExitStatus>, ProcessError> wait_for(std::chrono::milliseconds limit) = 0;
    // Waits without a limit.
    virtual Result<ExitStatus, ProcessError> wait() = 0;
    // Ends the child at once (SIGKILL on Linux), then reaps. A child that has already ended is only reaped; its own status is
    // returned.
    virtual Result<ExitStatus, ProcessError> kill() = 0;
    // Asks the child to end (SIGTERM on Linux); does not wait. Nothing happens to a child already ended.
    virtual Status<ProcessError> terminate() = 0;

    // The parent's ends of the pipes asked for in the spec; each can be taken once. An invalid
    // descriptor when the stream is not a pipe or was taken already.
    virtual UniqueFd take_stdin() = 0;
    virtual UniqueFd take_stdout() = 0;
    virtual UniqueFd take_stderr() = 0;
};

// Starts the child with posix_spawnp: no shell, signal dispositions and mask reset to the
// defaults, every descriptor above 2 closed in the child. The bare mechanism, for tests that
// start their own peers: the program's own children start through the launcher, which keeps
// this process's environment to itself.
Result<std::unique_ptr<ChildProcess>, SpawnError> spawn_child(const ChildSpec& spec);

}  // namespace orvane::platform
