// What every device follower shares: a thread that reports once at the end of its first pass,
// a park/wake token for its 750 ms cadence, the stop flag, and the status record with its
// update rule (version raised and one log line per visible change).
//
// A follower: spawn_follower_thread starts the named thread and waits for its start-up report;
// the thread loops over passes (stop flag, check the stream, reopen, report, park); the
// handle's stop sets the flag, wakes the thread and joins it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "orvane/core/result.hpp"

namespace orvane::devices {

inline constexpr std::chrono::milliseconds kFollowerPeriod{750};

// "None", or "Some(\"text\")" with the text quoted and escaped.
std::string debug_text(const std::optional<std::string>& text);

// A thread's park token: unpark ends the current wait, or the next one when the thread is busy.
class Parker {
public:
    // Waits until unparked or `limit` passed; consumes the token.
    void park_for(std::chrono::milliseconds limit);
    void unpark();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool token_ = false;
};

// Shared by a follower's handle and its thread.
struct FollowerControl {
    std::atomic<bool> stop{false};
    Parker parker;
};

// The thread's end of the start-up report: send() once at the end of the first pass.
class StartupReport {
public:
    explicit StartupReport(std::promise<void> promise) : promise_(std::move(promise)) {}
    void send() {
        if (!sent_) {
            sent_ = true;
            promise_.set_value();
        }
    }

private:
    std::promise<void> promise_;
    bool sent_ = false;
};

// A follower's thread as its handle owns it: stop() (also run on destruction) asks the thread
// to stop through `request_stop` (set the flag, wake it) and joins it. Move-only.
class FollowerThread {
public:
    FollowerThread(std::thread thread, std::function<void()> request_stop)
        : thread_(std::move(thread)), request_stop_(std::move(request_stop)) {}
    FollowerThread(FollowerThread&& other) noexcept
        : thread_(std::move(other.thread_)), request_stop_(std::exchange(other.request_stop_, nullptr)) {}
    FollowerThread& operator=(FollowerThread&&) = delete;
    ~FollowerThread() { stop(); }

    // Returns when the thread has ended. Idempotent.
    void stop();

private:
    std::thread thread_;
    std::function<void()> request_stop_;
};

// Starts `body` on the named thread and waits (without a limit of its own) for its start-up
// report. Errors: "<label>: <system error>" when the thread cannot start, "<label> exited
// during initialization" when it ended before reporting (it is then released, not joined).
Result<std::thread, std::string> spawn_follower_thread(std::string name, std::string_view label,
                                                       std::function<void(StartupReport&)> body);

// A status record under its mutex. Status provides `version`, `bool same_visible(const
// Status&) const` (the fields a reader sees, version and reconnects aside), `void log() const`,
// and `reconnects` when it counts reconnects.
template <class Status>
class StatusCell {
public:
    Status read() const {
        std::lock_guard lock(mutex_);
        return status_;
    }

    // The update rule: reconnects raised by a reconnecting update; an update that changes no
    // visible field is dropped; otherwise version + 1, the log line, and the record replaced.
    // Returns whether it was stored.
    bool store(Status next, bool reconnecting) {
        std::lock_guard lock(mutex_);
        return store_locked(std::move(next), reconnecting);
    }

    // As store, only while `current()` holds, tested under the same lock (the microphone's
    // generation test).
    template <class Current>
    bool store_if(Current&& current, Status next, bool reconnecting) {
        std::lock_guard lock(mutex_);
        if (!current()) return false;
        return store_locked(std::move(next), reconnecting);
    }

    // Runs `fn` with the record under the lock (a request rewriting the record).
    template <class Fn>
    auto with_lock(Fn&& fn) {
        std::lock_guard lock(mutex_);
        return fn(status_);
    }

private:
    bool store_locked(Status next, bool reconnecting) {
        if constexpr (requires { next.reconnects; }) {
            next.reconnects = status_.reconnects + (reconnecting ? 1 : 0);
        }
        next.version = status_.version;
        if (!reconnecting && next.same_visible(status_)) return false;
        next.version = status_.version + 1;
        next.log();
        status_ = std::move(next);
        return true;
    }

    mutable std::mutex mutex_;
    Status status_{};
};

}  // namespace orvane::devices
