// The console's stop requests (Ctrl+C, a terminal closing, a polite kill; on Linux SIGINT,
// SIGHUP and SIGTERM) and writes to a reader that went away (SIGPIPE on Linux).
#pragma once

#include <atomic>
#include <functional>

#include "orvane/platform/os_result.hpp"

namespace orvane::platform {

// From now on the first stop request runs `on_first` once, on a thread of its own; a second
// one ends the process at once (on Linux with exit status 128 + the signal's number). Errors:
// the system's code when the request cannot be watched (nothing is installed then). Call once.
OsResult<void> call_on_stop_request(std::function<void()> on_first);

// From now on every stop request sets `flag` and nothing else; a blocking wait under way is cut
// short (on Linux a call fails with EINTR), so a loop sees the flag at once. Stays installed
// until the process exits.
OsResult<void> set_flag_on_stop_request(std::atomic<bool>& flag);

// A write to a reader that went away fails (EPIPE) instead of ending the process.
void ignore_broken_pipe() noexcept;

// Lets through the stop requests that a starter held back (blocked across the start, so that none
// ends a program that is still loading): one that came meanwhile is delivered now, to the
// handling installed before this call. Errors: the system's code.
OsResult<void> release_stop_signals() noexcept;

}  // namespace orvane::platform
