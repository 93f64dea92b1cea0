// Running the built audio host as the application does: a child process with its standard
// output and standard error on pipes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "orvane/test/bounded_wait.hpp"
#include "orvane/test/build_paths.hpp"
#include "orvane/test/program_ending.hpp"
#include "process_test_support.hpp"

extern char** environ;

namespace orvane::audio_host::test {

using namespace std::chrono_literals;
using platform::test::pulse_available;
using platform::test::wait_for;

inline const std::string kHostPath = orvane::build_paths::audio_host_program;

// The environment of this process with some variables replaced.
inline std::vector<std::string> environment_with(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (!overrides.contains(name)) env.push_back(entry);
    }
    for (const auto& [name, value] : overrides) env.push_back(name + "=" + value);
    return env;
}

// A PULSE_SERVER that nothing listens on.
inline std::map<std::string, std::string> unreachable_sound_server() {
    return {{"PULSE_SERVER", "unix:/nonexistent/orvane-test/pulse/native"}};
}

inline int pidfd_of(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0u)); }

// Waits up to `limit` for the process behind `pidfd` to end.
inline bool wait_pidfd(int pidfd, std::chrono::milliseconds limit) {
    pollfd entry{pidfd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0;
}

// How a starter other than the application may hand the program its process.
struct HostStart {
    // Standard output closed, as a starter that closed its own before the start leaves it.
    bool stdout_closed = false;
    // SIGINT, SIGTERM and SIGHUP blocked across the start, so that one sent while the program
    // still loads waits for it.
    bool hold_stop_signals = false;
    // The capacity of standard output's pipe; 0 leaves the system's.
    int stdout_pipe_bytes = 0;
};

// One running program with both output streams read by threads of the test.
class HostProcess {
public:
    // `argv[0]` is the program. Standard input is /dev/null.
    explicit HostProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env = {},
                         HostStart start = {}) {
        for (const auto& a : argv) command_line_ += (command_line_.empty() ? "" : " ") + a;
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        if (start.stdout_pipe_bytes > 0) ::fcntl(out[0], F_SETPIPE_SZ, start.stdout_pipe_bytes);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (start.stdout_closed) {
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        }
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (start.hold_stop_signals) {
            sigset_t stops;
            sigemptyset(&stops);
            for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, sig);
            posix_spawnattr_setsigmask(&attributes, &stops);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        }
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<std::string> environment = environment_with(env);
        std::vector<char*> envp;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(out[1]);
        ::close(err[1]);
        if (spawned != 0) {
            ::close(out[0]);
            ::close(err[0]);
            return;
        }
        pid_ = pid;
        pidfd_ = pidfd_of(pid);
        out_fd_ = out[0];
        err_fd_ = err[0];
        out_thread_ = ::orvane::test::BoundedThread([this, fd = out[0]] { read_stdout(fd); }, "reading the host's standard output");
        err_thread_ = ::orvane::test::BoundedThread([this, fd = err[0]] { read_stderr(fd); }, "reading the host's standard error");
    }

    ~HostProcess() {
        // A program whose end the test never read still runs: it is killed, and a test that has
        // not failed already fails, since how the program would have ended went unseen.
        if (pid_ > 0 && !wait_status_) {
            ::kill(pid_, SIGKILL);
            wait_exit(20s);
            if (!::testing::Test::HasFailure()) {
                ADD_FAILURE() << ::orvane::test::program_end_failure(
                    command_line_, "still ran when the test let go of it (killed then)", stderr_text());
            }
        }
        stop_stdout_.store(true);
        // Standard error is read to its end, or a little longer when a child of the host
        // still holds it.
        {
            std::unique_lock lock(mutex_);
            (void)changed_.wait_for(lock, 10s, [this] { return err_closed_; });
        }
        stop_stderr_.store(true);
        if (out_thread_.joinable()) out_thread_.join();
        if (err_thread_.joinable()) err_thread_.join();
        if (pidfd_ >= 0) ::close(pidfd_);
    }

    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void signal(int sig) { ::kill(pid_, sig); }

    // Stops reading standard output, as an application whose reader falls behind. Returns once
    // the reader has really stopped (a read it had begun has ended and its bytes are in
    // stdout_bytes()) or its stream has ended; false when neither came within `limit`.
    bool pause_stdout(std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex_);
        stdout_paused_ = true;
        changed_.notify_all();
        return changed_.wait_for(lock, limit, [this] { return stdout_held_ || out_closed_; });
    }
    void resume_stdout() {
        std::lock_guard lock(mutex_);
        stdout_paused_ = false;
        stdout_held_ = false;
        changed_.notify_all();
    }
    // The bytes waiting in standard output's pipe. In a pipe of one page
    // (HostStart::stdout_pipe_bytes 4096) one block waiting leaves the writer no room.
    std::size_t stdout_pipe_held() const {
        int held = 0;
        return ::ioctl(out_fd_, FIONREAD, &held) == 0 && held > 0 ? static_cast<std::size_t>(held) : 0;
    }

    // Closes the test's end of standard output, as an application that stops reading does.
    void close_stdout() {
        stop_stdout_.store(true);
        if (out_thread_.joinable()) out_thread_.join();
    }

    // Waits at most `limit` for the program's end and checks its exit code (128 + a signal's
    // number for a run the test ends by that signal, as a shell reports it): a program that
    // does not end within the bound (it is killed then), ends by another signal or exits with
    // another code fails the test, naming its command line, how it ended and the tail of its
    // standard error.
    bool expect_exit(int expected, std::chrono::milliseconds limit = 30s) {
        if (pid_ <= 0) {
            ADD_FAILURE() << "the program " << command_line_ << " could not be started";
            return false;
        }
        const auto code = wait_exit(limit);
        if (code == expected) return true;
        std::string how;
        if (!code) {
            ::kill(pid_, SIGKILL);
            (void)wait_exit(20s);
            how = ::orvane::test::not_ended_words(::orvane::test::scaled(limit)) + " (killed then)";
        } else {
            how = "ended with " + ::orvane::test::wait_status_words(*wait_status_);
        }
        const std::string wanted = expected >= 128 ? ::orvane::test::signal_words(expected - 128)
                                                   : ::orvane::test::exit_status_words(expected);
        ADD_FAILURE() << ::orvane::test::program_end_failure(command_line_, how + " where " + wanted + " was expected",
                                                             stderr_text());
        return false;
    }

    // The exit code, once the program has ended within `limit` (stretched in an instrumented
    // build); for a signal death 128 + the
    // signal's number, as a shell reports it. Both streams are read to their end by then, or
    // for a little while when something the program started still holds them.
    std::optional<int> wait_exit(std::chrono::milliseconds limit = 30s) {
        if (wait_status_) return exit_code();
        if (pid_ <= 0 || !wait_pidfd(pidfd_, ::orvane::test::scaled(limit))) return std::nullopt;
        // A reader that was paused goes on to the end, or it would never end.
        resume_stdout();
        const auto status = ::orvane::test::reap_within(pid_, 10s);
        if (!status) return std::nullopt;
        wait_status_ = *status;
        // Everything the program wrote is in the pipes now; the readers reach its end, unless a
        // child of the program still holds a copy (the destructor stops them then).
        std::unique_lock lock(mutex_);
        (void)changed_.wait_for(lock, ::orvane::test::scaled(10s), [this] { return err_closed_ && out_closed_; });
        return exit_code();
    }

    const std::string& command_line() const { return command_line_; }

    // Waits until a standard error line satisfies `match`; returns it.
    std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& match,
                                             std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(mutex_);
        std::optional<std::string> found;
        changed_.wait_for(lock, limit, [&] {
            for (const auto& line : lines_) {
                if (match(line)) {
                    found = line;
                    return true;
                }
            }
            return err_closed_;
        });
        return found;
    }

    // Waits until standard output has at least `bytes` bytes.
    bool wait_for_stdout(std::size_t bytes, std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return out_.size() >= bytes || out_closed_; }) &&
               out_.size() >= bytes;
    }

    std::vector<std::string> stderr_lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    // Standard error without the capture statistics lines, which may come at any time.
    std::vector<std::string> protocol_lines() const {
        std::vector<std::string> lines;
        for (auto& line : stderr_lines()) {
            if (!line.starts_with("ORVANE_CAPTURE ")) lines.push_back(line);
        }
        return lines;
    }
    // How many standard error lines there are at an instant when none is unread or half read:
    // every line the program wrote before that instant is among them, none it wrote later.
    // nullopt when no such instant came within `limit`.
    std::optional<std::size_t> stderr_lines_settled(std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (err_closed_) return lines_.size();
            int held = 0;
            if (::ioctl(err_fd_, FIONREAD, &held) == 0 && held == 0 && consumed_ == err_.size()) return lines_.size();
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            (void)changed_.wait_for(lock, 10ms);
        }
    }
    std::string stderr_text() const {
        std::lock_guard lock(mutex_);
        return err_;
    }
    // The last 20 KB of standard error: where a crash or a sanitizer's report ends.
    std::string stderr_tail() const { return ::orvane::test::error_tail(stderr_text()); }
    std::string stdout_bytes() const {
        std::lock_guard lock(mutex_);
        return out_;
    }

private:
    void read_stdout(int fd) {
        char buffer[65536];
        for (;;) {
            if (stop_stdout_.load()) break;
            {
                // Nothing is read from here until the reader is resumed: pause_stdout() learns it.
                std::unique_lock lock(mutex_);
                if (stdout_paused_) {
                    if (!stdout_held_) {
                        stdout_held_ = true;
                        changed_.notify_all();
                    }
                    (void)changed_.wait_for(lock, 10ms, [this] { return !stdout_paused_; });
                    continue;
                }
            }
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 50) == 0) continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            std::lock_guard lock(mutex_);
            out_.append(buffer, static_cast<std::size_t>(n));
            changed_.notify_all();
        }
        ::close(fd);
        std::lock_guard lock(mutex_);
        out_closed_ = true;
        changed_.notify_all();
    }

    void read_stderr(int fd) {
        char buffer[4096];
        while (!stop_stderr_.load()) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 50) <= 0) continue;
            // Read under the lock, so that bytes out of the pipe are never yet missing from lines_
            // (stderr_lines_settled() relies on it); after poll() the read does not wait.
            std::lock_guard lock(mutex_);
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            err_.append(buffer, static_cast<std::size_t>(n));
            std::size_t end;
            while ((end = err_.find('\n', consumed_)) != std::string::npos) {
                lines_.push_back(err_.substr(consumed_, end - consumed_));
                consumed_ = end + 1;
            }
            changed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        ::close(fd);
        err_closed_ = true;
        changed_.notify_all();
    }

    std::string command_line_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    // The exit code as a shell reports it (128 + the signal's number for a signal death).
    std::optional<int> exit_code() const {
        if (!wait_status_) return std::nullopt;
        return WIFEXITED(*wait_status_) ? WEXITSTATUS(*wait_status_) : 128 + WTERMSIG(*wait_status_);
    }

    // The status waitpid() gave once the program was reaped.
    std::optional<int> wait_status_;
    std::atomic<bool> stop_stdout_{false};
    // Under mutex_: a pause asked for, and the reader's word that it has stopped reading.
    bool stdout_paused_ = false;
    bool stdout_held_ = false;
    std::atomic<bool> stop_stderr_{false};
    // The read end of standard output; closed by its reader thread once that ends.
    int out_fd_ = -1;
    // The read end of standard error; closed under mutex_ by its reader thread once that ends.
    int err_fd_ = -1;
    ::orvane::test::BoundedThread out_thread_;
    ::orvane::test::BoundedThread err_thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string out_;
    std::string err_;
    std::size_t consumed_ = 0;
    std::vector<std::string> lines_;
    bool out_closed_ = false;
    bool err_closed_ = false;
};

// The whole run of a short command.
struct HostRun {
    std::optional<int> exit_code;
    // Whether it ended as the test expected (a test that expected otherwise has failed, naming
    // how it ended).
    bool ended_as_expected = false;
    std::string out;
    std::string err;
};

// Runs the host with `args` to its end, which must be `expected_exit` within a minute: another
// status, a signal or no end fails the test, naming it.
inline HostRun run_host(std::vector<std::string> args, const std::map<std::string, std::string>& env = {},
                        int expected_exit = 0) {
    args.insert(args.begin(), kHostPath);
    HostProcess host(std::move(args), env);
    HostRun run;
    run.ended_as_expected = host.expect_exit(expected_exit, 60s);
    run.exit_code = host.wait_exit(0s);
    run.out = host.stdout_bytes();
    run.err = host.stderr_text();
    return run;
}

// A process that is not a descendant of the test (its starter exits at once), as the
// meeting application is not a descendant of the translator. Killed when the object goes.
class Orphan {
public:
    explicit Orphan(const std::string& command) {
        HostProcess starter({"/bin/sh", "-c", command + " </dev/null >/dev/null 2>&1 & echo $!"});
        starter.expect_exit(0, 20s);
        const std::string out = starter.stdout_bytes();
        if (out.empty()) return;
        pid_ = static_cast<pid_t>(std::stol(out));
        pidfd_ = pidfd_of(pid_);
    }
    ~Orphan() { kill(); }
    Orphan(const Orphan&) = delete;
    Orphan& operator=(const Orphan&) = delete;

    pid_t pid() const { return pid_; }
    bool running() const { return pidfd_ >= 0 && !wait_pidfd(pidfd_, 0ms); }

    // Ends the process and waits until it is gone.
    void kill() {
        if (pidfd_ < 0) return;
        ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0u);
        wait_pidfd(pidfd_, 20s);
        ::close(pidfd_);
        pidfd_ = -1;
    }

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
};

// The error line the host writes for `message`.
inline std::string error_line(const std::string& message) {
    return R"({"code":"capture_failed","event":"error","message":")" + message + "\"}";
}

inline const std::string kFormatLine =
    R"({"backend":"wasapi-process-loopback","channels":1,"event":"format","sampleFormat":"s16le","sampleRate":48000})";

// The process's creation time in FILETIME units, read straight from /proc.
inline std::uint64_t proc_start_filetime(pid_t pid) {
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    std::uint64_t ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 22) {
            ticks = std::stoull(field);
            break;
        }
    }
    std::ifstream proc_stat("/proc/stat");
    std::string key;
    std::uint64_t boot = 0;
    while (proc_stat >> key) {
        if (key == "btime") {
            proc_stat >> boot;
            break;
        }
    }
    const auto hz = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    // 100 ns units since 1601: seconds since 1970 plus 11644473600 s, times 10^7.
    return (boot + 11644473600ull) * 10'000'000ull + ticks * 10'000'000ull / hz;
}

}  // namespace orvane::audio_host::test
