// Every wait of the tests and their peers has a bound: on a child process, a thread, a pipe or
// a state. A wait that runs out names what it waited for (the command line and state of a
// process, where a thread was started, the state looked for), well before the suite's time
// limit ends the test with nothing said. Waits that can give up and return (a state, a pipe)
// return false or what they have; waits that cannot return without leaving something running
// behind (a thread still inside its body, a child that even SIGKILL does not end) end the test
// program at once with the message instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace orvane::test {

// How many times longer every bound is in an instrumented build (the build's
// ORVANE_TEST_TIME_FACTOR, some 2 under AddressSanitizer and 5 under ThreadSanitizer): its
// programs run that much slower, most of all a whole desktop program with its children, and a
// bound written for a plain build would run out on a busy machine with nothing wrong. The waits
// here take the bounds as the tests write them and stretch them themselves.
#ifdef ORVANE_TEST_TIME_FACTOR
inline constexpr int kTimeFactor = ORVANE_TEST_TIME_FACTOR;
#else
inline constexpr int kTimeFactor = 1;
#endif
static_assert(kTimeFactor >= 1);

// `limit` as this build waits it.
constexpr std::chrono::milliseconds scaled(std::chrono::milliseconds limit) { return limit * kTimeFactor; }

// How long a child has to end after SIGTERM before it gets SIGKILL, and then how long the
// system has to end and reap it; a thread has the longer of them to leave its body.
inline constexpr std::chrono::milliseconds kTerminateGrace{5'000};
inline constexpr std::chrono::milliseconds kKillGrace{10'000};
inline constexpr std::chrono::milliseconds kJoinLimit{30'000};

inline std::string seconds_text(std::chrono::milliseconds waited) {
    std::ostringstream text;
    text << static_cast<double>(waited.count()) / 1000.0 << " s";
    return text.str();
}

// The last 20 KB of what a program wrote on standard error: where a crash or a sanitizer's
// report ends, short enough for a test's failure message.
inline std::string error_tail(const std::string& said) {
    return said.substr(said.size() > 20000 ? said.size() - 20000 : 0);
}

// Reports a wait that ran out and ends the test program: what it waited for goes to standard
// error, where the test's output keeps it, and abort() ends the run as a failure at once.
[[noreturn]] inline void give_up(std::string_view what, std::chrono::milliseconds waited) {
    std::fprintf(stderr, "\nORVANE_TEST_WAIT gave up after %s waiting for %.*s\n", seconds_text(waited).c_str(),
                 static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    std::abort();
}

// Where in the source a wait was set up: "file.cpp:42".
inline std::string place_of(const std::source_location& at) {
    std::string_view file = at.file_name();
    if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    return std::string(file) + ":" + std::to_string(at.line());
}

// A process as the system shows it: "pid 12 (parec -d X.monitor --raw), state R (running)".
// The command line and state come from /proc; a process already reaped shows as gone.
inline std::string describe_process(pid_t pid) {
    std::string command;
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        std::getline(in, command, '\0');
        for (std::string word; std::getline(in, word, '\0');) command += " " + word;
    }
    std::string state = "gone";
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (std::getline(in, line)) {
            // "pid (comm) S ...": the state follows the last ')'.
            const auto close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size()) state = line.substr(close + 2, 1);
        }
    }
    static const std::pair<char, const char*> kStates[] = {{'R', "running"}, {'S', "sleeping"},
                                                           {'D', "waiting on a device"}, {'Z', "exited, unreaped"},
                                                           {'T', "stopped"}, {'t', "stopped by a tracer"}};
    for (const auto& [letter, words] : kStates) {
        if (state.size() == 1 && state[0] == letter) state += std::string(" (") + words + ")";
    }
    return "pid " + std::to_string(pid) + " (" + (command.empty() ? std::string("?") : command) + "), state " + state;
}

// Reaps `pid` once it has ended, waiting at most `limit`; its wait status, none when it still runs.
inline std::optional<int> reap_within(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + scaled(limit);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int status = 0;
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        // Not our child (reaped elsewhere): nothing left to wait for.
        if (got < 0 && errno == ECHILD) return 0;
        if (got < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// Ends a child: SIGTERM, and when it has not ended within `grace`, SIGKILL; then reaps it. A
// child that even SIGKILL leaves running (stuck in the kernel) ends the test program, naming
// it. `what` says what the child is for, when its command line does not. Its wait status.
inline int end_child(pid_t pid, std::chrono::milliseconds grace = kTerminateGrace, std::string_view what = {}) {
    ::kill(pid, SIGTERM);
    if (const auto status = reap_within(pid, grace)) return *status;
    std::string seen = describe_process(pid);
    ::kill(pid, SIGKILL);
    if (const auto status = reap_within(pid, kKillGrace)) {
        // Worth a line in the output: a peer that ignores SIGTERM is odd, though not a failure.
        std::fprintf(stderr, "ORVANE_TEST_WAIT %s did not end within %s of SIGTERM; ended with SIGKILL\n",
                     seen.c_str(), seconds_text(scaled(grace)).c_str());
        return *status;
    }
    std::string named = what.empty() ? std::string() : std::string(what) + ": ";
    give_up(named + "the end of " + describe_process(pid) + " after SIGKILL (after SIGTERM it was " + seen + ")",
            scaled(grace + kKillGrace));
}

// Ends a child at once with SIGKILL and reaps it; one that does not end even then ends the
// test program, naming it. Its wait status.
inline int kill_child(pid_t pid, std::string_view what = {}) {
    const std::string seen = describe_process(pid);
    ::kill(pid, SIGKILL);
    if (const auto status = reap_within(pid, kKillGrace)) return *status;
    std::string named = what.empty() ? std::string() : std::string(what) + ": ";
    give_up(named + "the end of " + describe_process(pid) + " after SIGKILL (before it, " + seen + ")", scaled(kKillGrace));
}

// Waits until `done` holds, looking again every few milliseconds, at most `limit`. False when
// it never held; `what` then names the state waited for in a line of the test's output.
template <class Done>
bool wait_until(Done&& done, std::chrono::milliseconds limit, std::string_view what,
                const std::source_location& at = std::source_location::current()) {
    const auto deadline = std::chrono::steady_clock::now() + scaled(limit);
    auto pause = std::chrono::milliseconds(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            std::fprintf(stderr, "ORVANE_TEST_WAIT %s: gave up after %s waiting for %.*s\n", place_of(at).c_str(),
                         seconds_text(scaled(limit)).c_str(), static_cast<int>(what.size()), what.data());
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}

// The value of a future (of std::async, std::promise), once ready within `limit`; a future
// still not ready then ends the test program, naming `what` (a std::async future would block
// its own destruction on the task anyway).
template <class Future>
decltype(auto) get_within(Future& future, std::chrono::milliseconds limit, std::string_view what) {
    if (future.wait_for(scaled(limit)) != std::future_status::ready) give_up(what, scaled(limit));
    return future.get();
}

namespace detail {
// True once `fd` has something to read or its writer closed it, false at `deadline`.
inline bool readable_before(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry{fd, POLLIN, 0};
        const int polled = ::poll(&entry, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (polled > 0) return true;
        if (polled == 0 || errno != EINTR) return false;
    }
}
}  // namespace detail

// Waits at most `limit` until `fd` has something to read or its writer closed it.
inline bool wait_readable(int fd, std::chrono::milliseconds limit) {
    return detail::readable_before(fd, std::chrono::steady_clock::now() + scaled(limit));
}

// What a pipe held until its writer closed it, and whether it was closed within the bound.
struct PipeText {
    std::string text;
    bool ended = false;
};

// Reads `fd` to its end, at most `limit` in all: a writer that keeps it open and silent (a
// child that hangs, a grandchild holding a copy) leaves `ended` false instead of hanging.
inline PipeText read_to_end(int fd, std::chrono::milliseconds limit) {
    PipeText out;
    const auto deadline = std::chrono::steady_clock::now() + scaled(limit);
    char buffer[4096];
    for (;;) {
        if (!detail::readable_before(fd, deadline)) return out;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            out.ended = true;
            return out;
        }
        out.text.append(buffer, static_cast<std::size_t>(got));
    }
}

// What a child's standard output and error held until both writers closed them.
struct StreamsText {
    PipeText out;
    PipeText err;
};

// Reads both pipes side by side (so that neither can fill while the other is read) to their
// ends, at most `limit` in all: a writer that keeps one open and silent (a child that hangs)
// leaves its `ended` false instead of hanging. An invalid descriptor counts as ended and empty.
inline StreamsText read_both_to_end(int out_fd, int err_fd, std::chrono::milliseconds limit) {
    StreamsText got;
    PipeText* const texts[2] = {&got.out, &got.err};
    const int fds[2] = {out_fd, err_fd};
    for (int i = 0; i < 2; ++i) texts[i]->ended = fds[i] < 0;
    const auto deadline = std::chrono::steady_clock::now() + scaled(limit);
    char buffer[4096];
    while (!got.out.ended || !got.err.ended) {
        pollfd entries[2];
        int which[2];
        nfds_t count = 0;
        for (int i = 0; i < 2; ++i) {
            if (texts[i]->ended) continue;
            entries[count] = pollfd{fds[i], POLLIN, 0};
            which[count++] = i;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int polled = ::poll(entries, count, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return got;
        for (nfds_t at = 0; at < count; ++at) {
            if (entries[at].revents == 0) continue;
            const ssize_t n = ::read(entries[at].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                texts[which[at]]->ended = true;
            } else {
                texts[which[at]]->text.append(buffer, static_cast<std::size_t>(n));
            }
        }
        // A writer that never stops writing is held to the bound too.
        if (std::chrono::steady_clock::now() >= deadline) return got;
    }
    return got;
}

// Writes `text` into the FIFO at `path` as one writer, once something reads it: opening a FIFO
// for writing waits for its reader, so it is tried without blocking until one has it open, at
// most `limit`. A reader that closes it while the text is being written, and opens it again,
// gets the rest; SIGPIPE is ignored from the first call on, so such a close is told rather
// than ending the test program without a word. Empty when all was written, else what failed.
inline std::string send_to_fifo(const std::string& path, std::string_view text, std::chrono::milliseconds limit) {
    static const bool ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignored;
    for (std::size_t sent = 0; sent < text.size();) {
        int fd = -1;
        const bool opened = wait_until(
            [&] {
                fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0;
            },
            limit, "a reader of " + path);
        if (!opened) {
            return "nothing reads " + path + " (" + std::to_string(sent) + " of " + std::to_string(text.size()) +
                   " bytes sent)";
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        while (sent < text.size()) {
            const ssize_t wrote = ::write(fd, text.data() + sent, text.size() - sent);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                const int error = errno;
                ::close(fd);
                return "the reader of " + path + " closed it after " + std::to_string(sent) + " of " +
                       std::to_string(text.size()) + " bytes: " + std::strerror(error);
            }
            sent += static_cast<std::size_t>(wrote);
        }
        ::close(fd);
    }
    return {};
}

// A std::thread whose join has a bound. Its body marks its end, so that join() waits for that
// mark at most `limit` before it joins; a thread still inside its body then ends the test
// program, naming where it was started and what it was for, instead of hanging it. Joined on
// destruction when still joinable (std::thread would end the program then).
class BoundedThread {
public:
    BoundedThread() = default;
    template <class Body>
    explicit BoundedThread(Body&& body, std::string what = {},
                           const std::source_location& at = std::source_location::current())
        : BoundedThread(std::forward<Body>(body), std::move(what), place_of(at)) {}
    // For a thread started elsewhere (spawn_named_thread): `start` gets the body to run.
    template <class Start>
    static BoundedThread started_by(Start&& start, std::function<void()> body, std::string what,
                                    const std::source_location& at = std::source_location::current()) {
        BoundedThread thread;
        thread.what_ = describe(what, place_of(at));
        thread.state_ = std::make_shared<State>();
        thread.thread_ = start(wrap(thread.state_, std::move(body)));
        return thread;
    }
    BoundedThread(BoundedThread&&) noexcept = default;
    BoundedThread& operator=(BoundedThread&& other) noexcept {
        if (this != &other) {
            if (joinable()) join();
            thread_ = std::move(other.thread_);
            state_ = std::move(other.state_);
            what_ = std::move(other.what_);
        }
        return *this;
    }
    ~BoundedThread() {
        if (joinable()) join();
    }

    bool joinable() const { return thread_.joinable(); }
    // True once the body has returned (the thread may still be finishing).
    bool finished() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->ended;
    }
    void join(std::chrono::milliseconds limit = kJoinLimit) {
        if (!thread_.joinable()) return;
        {
            std::unique_lock lock(state_->mutex);
            if (!state_->changed.wait_for(lock, scaled(limit), [this] { return state_->ended; })) {
                lock.unlock();
                give_up("the end of " + what_, scaled(limit));
            }
        }
        thread_.join();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool ended = false;
    };

    template <class Body>
    BoundedThread(Body&& body, std::string what, std::string place)
        : state_(std::make_shared<State>()), what_(describe(what, place)) {
        // Held through a shared pointer, so a body that can only be moved (one owning a
        // descriptor) fits std::function as well.
        auto held = std::make_shared<std::decay_t<Body>>(std::forward<Body>(body));
        thread_ = std::thread(wrap(state_, [held] { (*held)(); }));
    }

    static std::string describe(const std::string& what, const std::string& place) {
        return "the thread started at " + place + (what.empty() ? std::string() : " (" + what + ")");
    }

    static std::function<void()> wrap(std::shared_ptr<State> state, std::function<void()> body) {
        return [state = std::move(state), body = std::move(body)] {
            struct Mark {
                State& state;
                ~Mark() {
                    std::lock_guard lock(state.mutex);
                    state.ended = true;
                    state.changed.notify_all();
                }
            } mark{*state};
            body();
        };
    }

    std::thread thread_;
    std::shared_ptr<State> state_;
    std::string what_;
};

// Reads a pipe (a child's output) on a thread of its own, handing each piece to `take` as it
// comes (and an empty piece once its writer has closed it), until that end or stop(). stop() first gives the writer `drain` to close
// it (a child just ended), then stops reading even when something still holds it open (a
// grandchild that kept a copy), so that the reader's end never hangs the test. Owns `fd`.
class PipeReader {
public:
    PipeReader(int fd, std::function<void(std::string_view)> take, std::string what = {},
               const std::source_location& at = std::source_location::current())
        : state_(std::make_shared<State>()) {
        thread_ = BoundedThread::started_by(
            [](std::function<void()> body) { return std::thread(std::move(body)); },
            [state = state_, fd, take = std::move(take)] { read_loop(*state, fd, take); },
            what.empty() ? "reading a pipe" : "reading " + what, at);
    }
    PipeReader(PipeReader&&) noexcept = default;
    PipeReader& operator=(PipeReader&&) noexcept = default;
    ~PipeReader() { stop(); }

    // True once the writer has closed the pipe and everything in it was taken.
    bool ended() const { return state_ && state_->ended.load(); }
    // Waits at most `limit` for the end of the pipe; false when it is still open.
    bool wait_end(std::chrono::milliseconds limit) const {
        return !state_ || wait_until_quiet([this] { return state_->ended.load(); }, scaled(limit));
    }
    void stop(std::chrono::milliseconds drain = std::chrono::seconds(10)) {
        if (!state_ || !thread_.joinable()) return;
        (void)wait_end(drain);
        state_->stopping.store(true);
        thread_.join();
    }

private:
    struct State {
        std::atomic<bool> stopping{false};
        std::atomic<bool> ended{false};
    };

    template <class Done>
    static bool wait_until_quiet(Done done, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    static void read_loop(State& state, int fd, const std::function<void(std::string_view)>& take) {
        char buffer[4096];
        bool closed = false;
        while (!closed && !state.stopping.load()) {
            pollfd entry{fd, POLLIN, 0};
            const int polled = ::poll(&entry, 1, 50);
            if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
            const ssize_t got = polled < 0 ? -1 : ::read(fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                closed = true;
                continue;
            }
            take(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
        ::close(fd);
        if (closed) {
            take({});
            state.ended.store(true);
        }
    }

    std::shared_ptr<State> state_;
    BoundedThread thread_;
};

}  // namespace orvane::test
