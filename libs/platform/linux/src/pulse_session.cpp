/*
 * Runs a PulseAudio context on a threaded mainloop and turns its asynchronous calls into waits
 * with a deadline. Callbacks on the loop's thread signal the mainloop, and wait_until, called with
 * the lock held, wakes and checks its condition again. connect uses it to wait for the ready
 * state, and wait_operation to wait for a single request.
 */
#include "pulse_session.hpp"

#include <fmt/format.h>
#include <pulse/rtclock.h>

namespace orvane::platform::pulse_detail {

std::string pulse_error_text(int code) {
    const char* text = pa_strerror(code);
    return fmt::format("{} (pulse error {})", text != nullptr ? text : "Unknown error", code);
}

namespace {

// Lives on the stack of wait_until, which frees the timer before returning, so on_deadline cannot
// reach it afterwards.
struct DeadlineWake {
    pa_threaded_mainloop* mainloop;
    bool expired = false;
};

void on_deadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
    auto* wake = static_cast<DeadlineWake*>(userdata);
    wake->expired = true;
    // The flag is set before the signal, so the woken waiter finds it.
    pa_threaded_mainloop_signal(wake->mainloop, 0);
}

}  // namespace

Result<std::unique_ptr<PulseSession>, PulseFailure> PulseSession::connect(const char* client_name,
                                                                          std::chrono::milliseconds timeout) {
    std::unique_ptr<PulseSession> session(new PulseSession());
    session->mainloop_ = pa_threaded_mainloop_new();
    if (session->mainloop_ == nullptr)
        return fail(PulseFailure{PulseFailure::Kind::Failed, pulse_error_text(PA_ERR_INTERNAL)});
    session->context_ = pa_context_new(session->api(), client_name);
    if (session->context_ == nullptr)
        return fail(PulseFailure{PulseFailure::Kind::Failed, pulse_error_text(PA_ERR_INTERNAL)});
    // The callback keeps a raw pointer to the session. Moving the unique_ptr out to the caller
    // leaves the object at the same address, so the pointer stays valid.
    pa_context_set_state_callback(session->context_, &PulseSession::on_state, session.get());
    // Spawning a server from a helper would leave a daemon behind that nobody asked for.
    if (pa_context_connect(session->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return fail(session->context_failure());
    }
    if (pa_threaded_mainloop_start(session->mainloop_) < 0) {
        return fail(PulseFailure{PulseFailure::Kind::Failed, pulse_error_text(PA_ERR_INTERNAL)});
    }
    {
        // The inner scope releases the lock before a failed wait destroys the session, whose
        // destructor takes the lock itself and joins the loop's thread.
        Lock lock(*session);
        pa_context* context = session->context_;
        auto ready =
            session->wait_until([context] { return pa_context_get_state(context) == PA_CONTEXT_READY; }, timeout);
        if (!ready) return fail(std::move(ready).error());
    }
    return session;
}

// Also cleans up after a connect that stopped halfway, when the mainloop or the context may still
// be null.
PulseSession::~PulseSession() {
    if (mainloop_ == nullptr) return;
    pa_threaded_mainloop_lock(mainloop_);
    if (context_ != nullptr) {
        // Disconnecting changes the context state, so the callback is removed first to keep
        // on_state off a session being destroyed.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    // Stopping joins the loop's thread, which needs this lock to finish; holding it here would
    // deadlock.
    pa_threaded_mainloop_unlock(mainloop_);
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

void PulseSession::on_state(pa_context* context, void* userdata) {
    auto* session = static_cast<PulseSession*>(userdata);
    pa_threaded_mainloop_signal(session->mainloop_, 0);
    // Once the loop runs, the listener is called on its thread, so it must not wait on the
    // mainloop there.
    if (session->listener_) session->listener_(pa_context_get_state(context));
}

PulseFailure PulseSession::context_failure() const {
    int code = pa_context_errno(context_);
    // A context can end without a recorded error; this avoids reporting a failure with the text
    // for success.
    if (code == PA_OK) code = PA_ERR_CONNECTIONTERMINATED;
    return PulseFailure{PulseFailure::Kind::Failed, pulse_error_text(code)};
}

// Needs the lock held. pa_threaded_mainloop_wait releases it while asleep and takes it back before
// returning, which lets callbacks run meanwhile.
Status<PulseFailure> PulseSession::wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    DeadlineWake wake{mainloop_};
    const auto usec = static_cast<pa_usec_t>(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    pa_time_event* deadline = pa_context_rttime_new(context_, pa_rtclock_now() + usec, &on_deadline, &wake);
    Status<PulseFailure> outcome;
    for (;;) {
        // A signal says only that something changed, so each wake checks again. The condition
        // comes first: a result that arrives together with the deadline counts as success.
        if (done()) break;
        if (context_is_dead(pa_context_get_state(context_))) {
            outcome = fail(context_failure());
            break;
        }
        if (wake.expired) {
            outcome = fail(PulseFailure{PulseFailure::Kind::TimedOut, pulse_error_text(PA_ERR_TIMEOUT)});
            break;
        }
        pa_threaded_mainloop_wait(mainloop_);
    }
    if (deadline != nullptr) api()->time_free(deadline);
    return outcome;
}

// Takes over the caller's reference to the operation and releases it. A null operation means the
// request could not be started, and the reason is in the context.
Status<PulseFailure> PulseSession::wait_operation(pa_operation* operation, std::chrono::milliseconds timeout) {
    if (operation == nullptr) return fail(context_failure());
    pa_operation_set_state_callback(
        operation,
        [](pa_operation*, void* mainloop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
        },
        mainloop_);
    auto outcome =
        wait_until([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, timeout);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    // Cancelling keeps a late reply from calling back into the caller's local variables after it
    // has returned.
    if (!outcome) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return outcome;
}

}  // namespace orvane::platform::pulse_detail
