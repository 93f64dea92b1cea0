// What the host writes: raw PCM or the process list on standard output, the format and
// error lines on standard error.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "host_command.hpp"
#include "orvane/platform/files.hpp"

namespace orvane::audio_host {

// The two output streams, each behind its own lock so that writes from the main thread and
// the capture thread never interleave. Thread-safe.
class HostStreams {
public:
    HostStreams(platform::FileRef out, platform::FileRef err) : out_(out), err_(err) {}

    // Writes all of `bytes` to standard output under its lock. Fails with the system's text
    // for the write error ("Broken pipe (EPIPE)"). With `keep_going`, a write that cannot
    // proceed is abandoned (failing with "Operation canceled (ECANCELED)") once the flag is
    // cleared, so a reader that stopped reading cannot hold the capture's shutdown; and
    // `while_waiting`, when given, is called after each such wait (the capture's statistics are
    // due while its writer is held).
    Status<HostFailure> write_out(std::span<const std::uint8_t> bytes, const std::atomic<bool>* keep_going = nullptr,
                                  void (*while_waiting)() = nullptr);

    // Writes `line` and one line feed to standard error under its lock. A line that cannot be
    // written is dropped: there is nowhere left to report it.
    void write_err_line(std::string_view line);

private:
    platform::FileRef out_;
    platform::FileRef err_;
    std::mutex out_mutex_;
    std::mutex err_mutex_;
};

// One selectable process, as the process list carries it.
struct ProcessRow {
    std::string id;     // "pid:" and the decimal PID
    std::string label;  // the image path after its last slash or backslash
    std::string exe;
    std::uint64_t start_time = 0;  // FILETIME units
    bool active = false;
    friend bool operator==(const ProcessRow&, const ProcessRow&) = default;
};

// {"backend":"wasapi-process-loopback","channels":1,"event":"format","sampleFormat":"s16le","sampleRate":48000}
// The backend value is what the application matches on, whatever delivers the audio.
std::string format_event_line();

// {"code":"capture_failed","event":"error","message":MESSAGE}
std::string error_event_line(std::string_view message);

// The rows as one compact JSON array, members in field order, no line break.
std::string render_process_rows(std::span<const ProcessRow> rows);

}  // namespace orvane::audio_host
