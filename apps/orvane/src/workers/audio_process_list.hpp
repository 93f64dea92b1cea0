// The list run of the audio host: "orvane-audio-host --list" writes one JSON array of the
// processes that produce audio. The application gives it 5 s and 1 MiB of output, and leaves
// nothing running whatever happens.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::workers {

// One audio-producing process as the host lists it.
struct ProcessRow {
    std::string id;  // "pid:" followed by the decimal process id
    std::string label;
    std::string exe;
    std::optional<std::uint64_t> start_time;
    bool active = false;
    friend bool operator==(const ProcessRow&, const ProcessRow&) = default;
};

inline constexpr std::size_t kProcessListMaxBytes = 1'048'576;

struct ProcessListOptions {
    // The run is given up once this many whole seconds have passed (5 s: more than 4 elapsed).
    std::chrono::seconds limit{5};
    std::chrono::milliseconds poll{10};
};

// Whether a run that has lasted `elapsed` has run out of time: its whole seconds exceed
// limit - 1, so 4.9 s of 5 goes on and 5.0 s stops.
bool process_list_timed_out(std::chrono::steady_clock::duration elapsed, std::chrono::seconds limit);

// The bytes as one JSON array of rows; only space, tab, line feed and carriage return may
// follow. Error: the JSON reader's message.
Result<std::vector<ProcessRow>, std::string> parse_process_rows(std::string_view bytes);

// Runs "<host> --list" with its standard output in an anonymous temporary file and its
// standard error on /dev/null, and returns the rows. Errors: the system's text (temporary file,
// start), "audio process list wait: <error>", "audio process list output: <error>", "audio
// process list exceeds size limit", "audio process list timed out", "audio process list exited
// exit status: N" (or "signal: N"), or the JSON reader's message. A child still running when the
// run gives up is killed and reaped. Blocks the calling thread for up to the limit.
Result<std::vector<ProcessRow>, std::string> run_audio_process_list(const std::filesystem::path& host,
                                                                    const ProcessListOptions& options = {});

}  // namespace orvane::workers
