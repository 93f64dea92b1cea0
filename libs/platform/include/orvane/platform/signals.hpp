// The console's stop requests (Ctrl+C, a terminal closing, a polite kill) and broken pipes, as
// the operating system delivers them: SIGINT, SIGTERM and SIGHUP; SIGPIPE.
#pragma once

#include <atomic>
#include <functional>

#include "orvane/platform/os_result.hpp"

namespace orvane::platform {

// From now on the first stop request runs `on_first` once, on a thread of its own; a second
// one ends the process at once with exit status 128 + the signal's number. Errors: the system's
// code when the waking pipe cannot be made (nothing is installed then). Call once.
OsResult<void> call_on_exit_signals(std::function<void()> on_first);

// From now on every stop request sets `flag` and nothing else; a blocking call under way fails
// with EINTR, so a loop sees the flag at once. Stays installed until the process exits.
OsResult<void> set_flag_on_stop_signals(std::atomic<bool>& flag);

// A write to a closed pipe fails with EPIPE instead of ending the process.
void ignore_broken_pipe() noexcept;

}  // namespace orvane::platform
