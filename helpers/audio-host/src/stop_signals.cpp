#include "stop_signals.hpp"

#include <cerrno>
#include <csignal>

#include "orvane/platform/os_error.hpp"

namespace orvane::audio_host {

namespace {

std::atomic<bool> g_stop_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

void on_stop_signal(int) { g_stop_requested.store(true); }

}  // namespace

std::atomic<bool>& console_stop_requested() { return g_stop_requested; }

Status<HostFailure> install_console_stop_handler() {
    struct sigaction action {};
    action.sa_handler = &on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Blocking calls see EINTR and the pump looks at the flag at once.
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            return fail(HostFailure{platform::with_context("console stop handler", platform::errno_text(errno))});
        }
    }
    return {};
}

void ignore_broken_pipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace orvane::audio_host
