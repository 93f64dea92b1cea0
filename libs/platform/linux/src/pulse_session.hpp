// One connection to the PulseAudio server on a threaded main loop, with waits that end at a
// deadline: the server may hang, and nothing the audio host does may wait for ever.
#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "orvane/core/result.hpp"

namespace orvane::platform::pulse_detail {

struct PulseFailure {
    enum class Kind : std::uint8_t { Failed, TimedOut };
    Kind kind = Kind::Failed;
    std::string text;
};

// "Connection refused (pulse error 6)".
std::string pulse_error_text(int code);

class PulseSession {
public:
    // Starts a main loop thread and connects a context called `client_name` to the server the
    // environment names, without spawning one. Waits up to `timeout` for the context to be
    // ready. Not on the main loop thread.
    static Result<std::unique_ptr<PulseSession>, PulseFailure> connect(const char* client_name,
                                                                       std::chrono::milliseconds timeout);

    PulseSession(const PulseSession&) = delete;
    PulseSession& operator=(const PulseSession&) = delete;
    // Disconnects and stops the main loop thread. Not on the main loop thread, lock not held.
    ~PulseSession();

    pa_threaded_mainloop* mainloop() const noexcept { return mainloop_; }
    pa_context* context() const noexcept { return context_; }
    pa_mainloop_api* api() const noexcept { return pa_threaded_mainloop_get_api(mainloop_); }

    // Holds the main loop lock for a scope. Not on the main loop thread.
    class Lock {
    public:
        explicit Lock(const PulseSession& session) : mainloop_(session.mainloop_) {
            pa_threaded_mainloop_lock(mainloop_);
        }
        ~Lock() { pa_threaded_mainloop_unlock(mainloop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* mainloop_;
    };

    // With the lock held: waits until `done()` is true, the context has failed or `timeout`
    // passed. Callbacks that change what `done` reads must call
    // pa_threaded_mainloop_signal(mainloop, 0).
    Status<PulseFailure> wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    // With the lock held: waits for `operation` to finish (and unreferences it), as wait_until.
    // A null operation is the context's current error.
    Status<PulseFailure> wait_operation(pa_operation* operation, std::chrono::milliseconds timeout);

    // The context's current error as a failure.
    PulseFailure context_failure() const;

    // Called on the main loop thread after every context state change (the session has
    // already woken its waiters). Set with the lock held.
    void set_state_listener(std::function<void(pa_context_state_t)> listener) { listener_ = std::move(listener); }

private:
    PulseSession() = default;
    static void on_state(pa_context* context, void* userdata);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::function<void(pa_context_state_t)> listener_;
};

// True for the states in which a context will never become ready again.
inline bool context_is_dead(pa_context_state_t state) {
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

}  // namespace orvane::platform::pulse_detail
