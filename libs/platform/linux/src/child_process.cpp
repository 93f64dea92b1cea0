/*
 * Starts child processes with posix_spawnp and then signals, awaits and reaps them. spawn_child
 * turns each standard stream's setting into file actions, keeps the parent's pipe ends and opens a
 * pidfd, which all pass to a PosixChild. Its waits and signals first go through poll_locked, which
 * reaps the child once and keeps the status for later calls. One mutex guards that state; a wait
 * lets go of it while it sleeps, so other threads can still poll or signal the child.
 */
#include "orvane/platform/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "orvane/core/thread.hpp"
#include "orvane/platform/os_error.hpp"

extern char** environ;

namespace orvane::platform {

std::string ExitStatus::display() const {
    return kind == Kind::exited ? fmt::format("exit status: {}", value) : fmt::format("signal: {}", value);
}

// The shell's convention for a child ended by a signal: signal 9 gives 137.
int ExitStatus::exit_code() const { return kind == Kind::exited ? value : 128 + value; }

int kill_reason() noexcept { return SIGKILL; }

// strerrordesc_np returns null for a number it does not know, hence the fallback text.
std::string SpawnError::display() const {
    const char* text = strerrordesc_np(code);
    return text != nullptr ? std::string(text) : fmt::format("Unknown error {}", code);
}

namespace {

using Clock = std::chrono::steady_clock;

// Only an exit or a fatal signal can arrive here, since the waitpid call does not ask for stopped
// children. An exit status keeps its low 8 bits: exit(256) reads as 0.
ExitStatus decode(int raw) {
    if (WIFSIGNALED(raw)) return ExitStatus::killed(WTERMSIG(raw));
    return ExitStatus::exited(WEXITSTATUS(raw));
}

ProcessError os_failure(std::string_view context, int code) { return ProcessError{with_context(context, errno_text(code))}; }

// Reaps `pid` when it has ended, never blocking; none while it runs.
Result<std::optional<ExitStatus>, ProcessError> reap_if_ended(pid_t pid) {
    for (;;) {
        int raw = 0;
        const pid_t got = ::waitpid(pid, &raw, WNOHANG);
        if (got == pid) return decode(raw);
        if (got == 0) return std::optional<ExitStatus>();
        if (errno == EINTR) continue;
        return fail(os_failure("wait for child", errno));
    }
}

class PosixChild final : public ChildProcess {
public:
    PosixChild(pid_t pid, UniqueFd pidfd, UniqueFd in, UniqueFd out, UniqueFd err)
        : pid_(pid), pidfd_(std::move(pidfd)), stdin_(std::move(in)), stdout_(std::move(out)), stderr_(std::move(err)) {}

    // Must not block on a child that still runs, yet a child nobody waits for stays a zombie. A
    // stored status, a reap that succeeds now or a failed wait leaves nothing more to do.
    ~PosixChild() override {
        std::lock_guard lock(mutex_);
        if (status_) return;
        if (auto ended = reap_if_ended(pid_); !ended || *ended) return;
        // Still running: a detached waiter reaps it whenever it ends.
        try {
            // The pid is captured by value because the thread outlives this object. The shared_ptr
            // keeps the capture copyable and holds the pidfd open until the waiter is done.
            spawn_named_thread("orvane-child-reap", [pid = pid_, pidfd = std::make_shared<UniqueFd>(std::move(pidfd_))] {
                int raw = 0;
                while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
            // No thread: the child stays a zombie until this process ends.
        }
    }

    Pid pid() const override { return static_cast<Pid>(pid_); }

    Result<std::optional<ExitStatus>, ProcessError> try_wait() override {
        std::lock_guard lock(mutex_);
        return poll_locked();
    }

    // A limit of zero or less still checks the child once before it returns none.
    Result<std::optional<ExitStatus>, ProcessError> wait_for(std::chrono::milliseconds limit) override {
        return wait_until(Clock::now() + limit);
    }

    Result<ExitStatus, ProcessError> wait() override {
        auto ended = wait_until(std::nullopt);
        if (!ended) return fail(std::move(ended).error());
        // Without a deadline wait_until returns only an error or a status, so the inner optional
        // is always filled here.
        return **ended;
    }

    // A child that has already ended is not signalled and its own status is returned. It may also
    // end by itself just before the signal lands, so the status need not name SIGKILL.
    Result<ExitStatus, ProcessError> kill() override {
        {
            std::lock_guard lock(mutex_);
            auto ended = poll_locked();
            if (!ended) return fail(std::move(ended).error());
            if (*ended) return **ended;
            if (auto sent = signal_locked(SIGKILL); !sent) return fail(std::move(sent).error());
        }
        // Called after the block has released the mutex: wait_until locks it again, and std::mutex
        // is not recursive.
        return wait();
    }

    // Sends SIGTERM and returns without waiting; the child may handle or ignore it. A child that
    // has already ended counts as success.
    Status<ProcessError> terminate() override {
        std::lock_guard lock(mutex_);
        auto ended = poll_locked();
        if (!ended) return fail(std::move(ended).error());
        if (*ended) return {};
        return signal_locked(SIGTERM);
    }

    // The caller owns the end it takes. Closing the stdin end is what lets the child read end of
    // file.
    UniqueFd take_stdin() override { return take(stdin_); }
    UniqueFd take_stdout() override { return take(stdout_); }
    UniqueFd take_stderr() override { return take(stderr_); }

private:
    // The caller holds mutex_. The status is stored because a pid can be reaped only once: a
    // second waitpid would fail with ECHILD. An error is not stored, so the next call tries again.
    Result<std::optional<ExitStatus>, ProcessError> poll_locked() {
        if (status_) return status_;
        auto ended = reap_if_ended(pid_);
        if (ended && *ended) {
            status_ = *ended;
            pidfd_.reset();
        }
        return ended;
    }

    // Signals and reaping both happen under the lock, so a signal never reaches a reused pid.
    Status<ProcessError> signal_locked(int signal) {
        const int rc = pidfd_ ? static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd_.get(), signal, nullptr, 0))
                              : ::kill(pid_, signal);
        // ESRCH means there is no process left to signal, which is as good as a delivered signal
        // here.
        if (rc != 0 && errno != ESRCH) return fail(os_failure("signal child", errno));
        return {};
    }

    // Returns none only when the deadline passes; without a deadline it goes on until the child
    // ends or the wait fails. Each round reaps before it looks at the clock, so a child that ended
    // just in time is still reported.
    Result<std::optional<ExitStatus>, ProcessError> wait_until(std::optional<Clock::time_point> deadline) {
        for (;;) {
            int pidfd = -1;
            {
                std::lock_guard lock(mutex_);
                auto ended = poll_locked();
                if (!ended || *ended) return ended;
                pidfd = pidfd_.get();
            }
            int timeout_ms = -1;
            if (deadline) {
                // Rounded up: 0.4 ms left becomes 1 ms, where rounding down to 0 would report a
                // timeout before the deadline.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
                if (left.count() <= 0) return std::optional<ExitStatus>();
                // The cap keeps the count within an int. A longer wait takes several rounds: 150 s
                // left is polled as 60, 60 and 30 s.
                timeout_ms = static_cast<int>(std::min<std::int64_t>(left.count(), 60'000));
            }
            if (pidfd >= 0) {
                // Readable once the child has ended. A signal or a kill from another thread
                // wakes this the same way; the next round reaps.
                pollfd entry{pidfd, POLLIN, 0};
                (void)::poll(&entry, 1, timeout_ms);
            } else {
                // With no pidfd to wake on, the child is checked every 5 ms, or sooner when less
                // time is left.
                std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms < 0 ? 5 : std::min(timeout_ms, 5)));
            }
        }
    }

    UniqueFd take(UniqueFd& end) {
        std::lock_guard lock(mutex_);
        return std::move(end);
    }

    // Never changes, so pid() reads it without the lock.
    const pid_t pid_;
    std::mutex mutex_;
    UniqueFd pidfd_;
    std::optional<ExitStatus> status_;
    UniqueFd stdin_;
    UniqueFd stdout_;
    UniqueFd stderr_;
};

// Frees the actions on every return of spawn_child. Not copyable, since two copies would destroy
// the same storage.
struct FileActions {
    posix_spawn_file_actions_t value;
    FileActions() { posix_spawn_file_actions_init(&value); }
    ~FileActions() { posix_spawn_file_actions_destroy(&value); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

struct SpawnAttributes {
    posix_spawnattr_t value;
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// The pointers lead into the strings of `texts`, which must outlive the result and stay unchanged.
// The null at the end marks where the list stops for exec.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    out.reserve(texts.size() + 1);
    for (auto& text : texts) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

Result<std::unique_ptr<ChildProcess>, SpawnError> spawn_child(const ChildSpec& spec) {
    std::vector<std::string> argv_texts;
    argv_texts.reserve(spec.arguments.size() + 1);
    argv_texts.push_back(spec.program);
    argv_texts.insert(argv_texts.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<char*> argv = pointers(argv_texts);
    // An environment that is set but empty starts the child with no variables; one that is not set
    // passes on this process's own, chosen at the spawn call.
    std::vector<std::string> env_texts = spec.environment.value_or(std::vector<std::string>{});
    std::vector<char*> env = pointers(env_texts);

    FileActions actions;
    UniqueFd parent_ends[3];
    // Closed when this function returns. A write end left open in the parent would keep its reads
    // of the child's output from ever seeing end of file.
    UniqueFd child_ends[3];
    const ChildStdio* streams[3] = {&spec.stdin_stream, &spec.stdout_stream, &spec.stderr_stream};
    for (int target = 0; target < 3; ++target) {
        const ChildStdio& stream = *streams[target];
        int rc = 0;
        switch (stream.kind) {
            case ChildStdio::Kind::inherit:
                break;
            case ChildStdio::Kind::null:
                rc = posix_spawn_file_actions_addopen(&actions.value, target, "/dev/null",
                                                      target == 0 ? O_RDONLY : O_WRONLY, 0);
                break;
            case ChildStdio::Kind::file:
                if (stream.fd < 0) return fail(SpawnError{EBADF});
                rc = posix_spawn_file_actions_adddup2(&actions.value, stream.fd, target);
                break;
            case ChildStdio::Kind::pipe: {
                int ends[2];
                // O_CLOEXEC keeps both ends out of children that other threads start meanwhile;
                // the copy dup2 makes at the target number does not carry the flag.
                if (::pipe2(ends, O_CLOEXEC) != 0) return fail(SpawnError{errno});
                // The child reads its stdin from the read end and writes the others.
                const bool child_reads = target == 0;
                child_ends[target].reset(child_reads ? ends[0] : ends[1]);
                parent_ends[target].reset(child_reads ? ends[1] : ends[0]);
                rc = posix_spawn_file_actions_adddup2(&actions.value, child_ends[target].get(), target);
                break;
            }
        }
        if (rc != 0) return fail(SpawnError{rc});
    }
    // Actions run in the order they were added, so this must follow the loop: it closes everything
    // from 3 up, including the descriptors the dup2 actions copy from.
    if (const int rc = posix_spawn_file_actions_addclosefrom_np(&actions.value, 3); rc != 0) {
        return fail(SpawnError{rc});
    }

    SpawnAttributes attributes;
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // Blocked and ignored signals survive exec. Without this reset a child could inherit a blocked
    // SIGTERM, and terminate() would have no effect on it.
    posix_spawnattr_setsigmask(&attributes.value, &none);
    posix_spawnattr_setsigdefault(&attributes.value, &all);
    posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // A program name without a slash is looked up in PATH. The error is the return value, not
    // errno.
    const int rc = ::posix_spawnp(&pid, argv[0], &actions.value, &attributes.value, argv.data(),
                                  spec.environment ? env.data() : environ);
    if (rc != 0) return fail(SpawnError{rc});

    // Until it is reaped, the pid cannot be reused, so the pidfd names this child. Without
    // pidfds (old kernels) waits poll instead.
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    return std::make_unique<PosixChild>(pid, std::move(pidfd), std::move(parent_ends[0]), std::move(parent_ends[1]),
                                        std::move(parent_ends[2]));
}

}  // namespace orvane::platform
