// Starting other programs: web pages in the desktop's browser, helper programs such as the
// sound control panel, and child processes with their streams. Never through a shell.
//
// open_url and start never block: the started program's exit is awaited by a background
// waiter thread, at most `opened_after` (10 s): exit code 0 is success; a non-zero exit, a
// signal or a start that failed is an error; a program still running after the limit counts
// as started and is reaped in the background when it ends.
//
// The outcome arrives either through the returned LaunchWait (a coroutine can co_await it and
// cancel that wait; a plain thread can wait with a limit) or through a callback. The callback
// runs once, on the waiter thread, or at once on the calling thread when nothing was started
// (a refused address, a failed start). UI callers post the outcome to the UI thread from it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "orvane/core/once_cell.hpp"
#include "orvane/core/result.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane::platform {

// The one text every failure to open a web page shows.
inline constexpr std::string_view kBrowserOpenFailedText = "无法打开系统浏览器";

struct LaunchError {
    enum class Kind : std::uint8_t {
        refused,            // the address may not be opened; nothing was started
        spawn_failed,       // the program could not be started
        unsuccessful_exit,  // it ended with a non-zero code or by a signal
        wait_failed,        // its end could not be awaited
    };
    Kind kind = Kind::spawn_failed;
    // For open_url always kBrowserOpenFailedText. For start: the system's text of a failed
    // start ("No such file or directory"), the exit status ("exit status: 1", "signal: 9"), or
    // the wait's failure.
    std::string text;

    std::string display() const { return text; }
    friend bool operator==(const LaunchError&, const LaunchError&) = default;
};

using LaunchOutcome = Status<LaunchError>;
using LaunchCallback = std::function<void(const LaunchOutcome&)>;

// The outcome of one launch. Copyable; copies observe the same launch. Any thread.
class LaunchWait {
public:
    // A launch whose outcome is already known.
    static LaunchWait ready(LaunchOutcome outcome);
    // A launch whose outcome comes later, through `cell`.
    explicit LaunchWait(OnceCell<LaunchOutcome> cell) : cell_(std::move(cell)) {}

    bool is_finished() const { return cell_.is_set(); }
    std::optional<LaunchOutcome> get() const { return cell_.get(); }
    // The outcome; std::nullopt only when this wait was cancelled (Asio cancellation slot).
    boost::asio::awaitable<std::optional<LaunchOutcome>> wait() const { return cell_.wait(); }
    // Blocking wait for plain threads; std::nullopt when the limit passed first.
    std::optional<LaunchOutcome> wait_for(std::chrono::steady_clock::duration limit) const {
        return cell_.wait_for(limit);
    }

    // Select source (see orvane/core/select.hpp), so a flow can wait for the launch or its
    // cancel signal, whichever comes first.
    using select_item = LaunchOutcome;
    bool select_ready() const { return cell_.select_ready(); }
    std::optional<select_item> select_take() const { return cell_.select_take(); }
    bool select_arm(const detail::WaiterPtr& waiter) const { return cell_.select_arm(waiter); }
    void select_disarm(const detail::WaiterPtr& waiter) const { cell_.select_disarm(waiter); }
    void select_pass_on() const {}

private:
    OnceCell<LaunchOutcome> cell_;
};

// Whether `url` may be handed to the browser: an absolute https URL with a host and without
// user information; with `loopback_http`, also http to localhost, 127.0.0.0/8 or [::1].
bool url_allowed_for_browser(std::string_view url, bool loopback_http);
// The rule of this build: loopback http only in the development build.
bool url_allowed_for_browser(std::string_view url);

class Launcher {
public:
    virtual ~Launcher() = default;

    // Opens the page in the desktop's browser: "xdg-open" with the address as its one argument.
    // An address that may not be opened starts nothing. Every failure reads
    // kBrowserOpenFailedText.
    LaunchWait open_url(std::string_view url);
    LaunchWait open_url(std::string_view url, LaunchCallback done);

    // Starts `program` (looked up on PATH) with `arguments`; standard input and output are
    // /dev/null, standard error is inherited.
    LaunchWait start(std::string program, std::vector<std::string> arguments);
    LaunchWait start(std::string program, std::vector<std::string> arguments, LaunchCallback done);

    // A child process with its streams, for callers that manage it themselves.
    virtual Result<std::unique_ptr<ChildProcess>, SpawnError> spawn(const ChildSpec& spec) = 0;

protected:
    // Starts argv[0] with argv[1...] and reports the outcome through the cell and then `done`
    // (which may be empty). `failure_text`, when given, replaces the text of every failure.
    virtual void launch(std::vector<std::string> argv, std::optional<std::string> failure_text,
                        OnceCell<LaunchOutcome> cell, LaunchCallback done) = 0;

    // Sets the cell, then runs `done`.
    static void deliver(const OnceCell<LaunchOutcome>& cell, const LaunchCallback& done, LaunchOutcome outcome);
    // The failure with `failure_text` in place of its own text, when given.
    static LaunchOutcome failure(LaunchError::Kind kind, std::string text, const std::optional<std::string>& failure_text);

private:
    LaunchWait begin(std::vector<std::string> argv, std::optional<std::string> failure_text, LaunchCallback done);
};

// How long a program the system launcher started may run before it counts as started.
inline constexpr std::chrono::milliseconds kDefaultOpenedAfter{10'000};

// The system's launcher: programs start with an argument list (never through a shell), each
// launch watched by a waiter thread for `opened_after`; web pages open in the desktop's
// browser. Any thread.
//
// No program it starts gets this process's whole environment (child_environment.hpp): each gets
// the variables every child gets, the ones its ChildSpec names (spawn), the desktop's (open_url
// and start, whose programs are the browser and the sound control panel; in the development
// build also the settings of the stand-in browser the tests put in its place), and
// `passed_variables`, which the launcher's owner names on purpose (a test's stand-in programs'
// settings). A spec that sets its own environment gets that one.
std::shared_ptr<Launcher> system_launcher(std::chrono::milliseconds opened_after = kDefaultOpenedAfter,
                                          std::vector<std::string> passed_variables = {});

// The in-memory double: records every argument list and starts nothing. By default every
// launch finishes at once with success; tests can choose another outcome or hold launches
// until they finish them. Any thread.
class MemoryLauncher final : public Launcher {
public:
    // The argument lists of open_url and start, argv[0] first, in order.
    std::vector<std::vector<std::string>> launched() const;
    // The specs given to spawn, in order.
    std::vector<ChildSpec> spawned() const;

    // The outcome of later launches: none holds them until finish() is called.
    void set_outcome(std::optional<LaunchOutcome> outcome);
    // Finishes the held launch number `index` (counting every launch). False when there is
    // no such launch or it has finished.
    bool finish(std::size_t index, LaunchOutcome outcome);
    // The error of later spawns; none: they succeed with an in-memory child.
    void set_spawn_error(std::optional<SpawnError> error);

    // The in-memory children handed out by spawn, in order. A test ends one with
    // MemoryChild::exit; kill() ends it as killed with kill_reason().
    class MemoryChild;
    std::shared_ptr<MemoryChild> child(std::size_t index) const;

    Result<std::unique_ptr<ChildProcess>, SpawnError> spawn(const ChildSpec& spec) override;

protected:
    void launch(std::vector<std::string> argv, std::optional<std::string> failure_text, OnceCell<LaunchOutcome> cell,
                LaunchCallback done) override;

private:
    struct Held {
        std::optional<std::string> failure_text;
        OnceCell<LaunchOutcome> cell;
        LaunchCallback done;
    };

    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> launched_;
    std::vector<std::optional<Held>> held_;
    std::optional<LaunchOutcome> outcome_ = LaunchOutcome{};
    std::vector<ChildSpec> spawned_;
    std::vector<std::shared_ptr<MemoryChild>> children_;
    std::optional<SpawnError> spawn_error_;
};

// A child of the in-memory launcher, as the test sees it.
class MemoryLauncher::MemoryChild {
public:
    explicit MemoryChild(Pid pid) : pid_(pid) {}
    Pid pid() const { return pid_; }
    // Ends the child with `status` (no effect once ended).
    void exit(ExitStatus status);
    std::optional<ExitStatus> status() const;
    // What it was asked, in order (terminate, kill).
    std::vector<StopRequest> stop_requests() const;

private:
    friend class MemoryLauncher;
    class Handle;
    void record_request(StopRequest request);
    std::optional<ExitStatus> wait_until(std::chrono::steady_clock::time_point deadline) const;

    const Pid pid_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<ExitStatus> status_;
    std::vector<StopRequest> requests_;
};

}  // namespace orvane::platform
