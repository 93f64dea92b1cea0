// orvane-audio-host: lists the processes that play audio, or captures what one process tree
// plays and writes it to standard output as mono 16-bit PCM at 48 kHz.
#include <memory>
#include <string>
#include <vector>

#include "host_main.hpp"
#include "orvane/core/thread.hpp"
#include "orvane/platform/files.hpp"
#include "orvane/platform/this_process.hpp"
#include "stop_signals.hpp"

int main(int argc, char** argv) {
    using namespace orvane;
    // First of all, before anything opens a file: a standard stream the starter left closed
    // gets a stand-in, so the PCM never goes to a file or socket that took the stream's number;
    // and from now on a stop request only sets the flag, which the capture obeys once it runs,
    // instead of ending the host by the signal without a word. (A starter that blocks the stop
    // requests while the host loads has them delivered here, so none is lost before either.)
    platform::keep_standard_streams_reserved();
    const Status<audio_host::HostFailure> stop_handler = audio_host::install_console_stop_handler();
    audio_host::ignore_broken_pipe();
    const std::vector<std::string> args(argv + 1, argv + argc);

    platform::SystemProcessInfo processes;
    const std::unique_ptr<platform::ProcessLoopback> loopback = platform::system_process_loopback(processes);
    audio_host::HostStreams streams(platform::standard_output(), platform::standard_error());
    audio_host::HostServices services{processes, *loopback, streams, audio_host::console_stop_requested(),
                                      [&stop_handler] { return stop_handler; }};
    int code = 0;
    // An internal fault is logged by run_catching_panic; its exit code is not part of the
    // protocol, only distinct from both of the protocol's.
    if (!run_catching_panic([&] { code = audio_host::host_main(args, services); })) return 101;
    return code;
}
