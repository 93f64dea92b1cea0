// How the host learns that it should stop: SIGINT, SIGTERM and SIGHUP set one process-wide
// flag that the capture looks at between packets.
#pragma once

#include <atomic>

#include "host_command.hpp"

namespace orvane::audio_host {

// The process-wide stop flag, false at start.
std::atomic<bool>& console_stop_requested();

// Installs the handler of SIGINT, SIGTERM and SIGHUP, which only sets the flag, then lets
// through the stop requests a starter held back (one that came meanwhile sets the flag now).
// Fails with "console stop handler: ...". Stays installed until the process exits. Called first
// in main, so that no stop request in the host's first instants ends it by the signal.
Status<HostFailure> install_console_stop_handler();

// A closed standard output must surface as a failed write (EPIPE), which ends a capture
// quietly, instead of killing the host. Call before anything is written.
void ignore_broken_pipe();

}  // namespace orvane::audio_host
