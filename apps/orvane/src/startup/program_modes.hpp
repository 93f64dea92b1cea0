// The command-line modes of the windowed program and its exit signals.
#pragma once

#include <memory>
#include <string_view>

#include "orvane/ui/ui_loop.hpp"

namespace orvane::startup {

// True when any argument, the program's path included, equals `option` exactly.
bool has_option(int argc, char** argv, std::string_view option);

// The help mode: the program's usage on standard output. Returns the exit status, 0. Runs
// before anything else, so it reads and writes no file and reaches no sound server.
int print_usage();

// The listing mode: one "ORVANE_DEVICE direction=D id=\"..\" label=\"..\" rate=N channels=N" line
// per capture endpoint, then per playback endpoint, on standard output (monitors of playback
// endpoints are not listed). Returns the exit status: 0, or 1 after "ORVANE_DEVICES <error>" on
// standard error when the endpoints cannot be listed: a script that asked for the list must be
// able to tell an empty machine from a listing that failed, so a failure never ends with 0.
int list_audio_devices();

// SIGINT, SIGTERM and SIGHUP close the window (so the normal shutdown follows); a second signal
// ends the process at once with status 128 + the signal's number. Installed once per process.
void close_window_on_exit_signals(std::shared_ptr<ui::UiLoop> loop, ui::WeakWindow window);

}  // namespace orvane::startup
