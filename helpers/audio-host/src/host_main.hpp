// The host's entry: parse the command line, run the command, and turn a failure into the
// error line and exit code 1.
#pragma once

#include <span>
#include <string>

#include "loopback_capture.hpp"

namespace orvane::audio_host {

using HostServices = CaptureServices;

// `args` are the arguments after the program name. Returns the exit code: 0 for success,
// 1 after writing one error line to standard error.
int host_main(std::span<const std::string> args, HostServices& services);

}  // namespace orvane::audio_host
