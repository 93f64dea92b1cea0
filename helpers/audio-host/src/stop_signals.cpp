#include "stop_signals.hpp"

#include "orvane/platform/os_error.hpp"
#include "orvane/platform/stop_request.hpp"

namespace orvane::audio_host {

namespace {

std::atomic<bool> g_stop_requested{false};

}  // namespace

std::atomic<bool>& console_stop_requested() { return g_stop_requested; }

Status<HostFailure> install_console_stop_handler() {
    // Blocking calls see EINTR and the pump looks at the flag at once.
    if (const auto installed = platform::set_flag_on_stop_request(g_stop_requested); !installed) {
        return fail(HostFailure{platform::with_context("console stop handler", platform::errno_text(installed.error()))});
    }
    // A starter may have held the stop requests back until now.
    if (const auto released = platform::release_stop_signals(); !released) {
        return fail(HostFailure{platform::with_context("console stop handler", platform::errno_text(released.error()))});
    }
    return {};
}

void ignore_broken_pipe() { platform::ignore_broken_pipe(); }

}  // namespace orvane::audio_host
