// The audio host's list of audio-producing processes: one "--list" run of orvane-audio-host,
// bounded in time and size.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "orvane/core/result.hpp"

namespace orvane::workers {

inline constexpr std::size_t kAudioProcessListMaxBytes = 1'048'576;
inline constexpr std::chrono::seconds kAudioProcessListTimeLimit{5};

// One row of the host's list, as it writes it.
struct HostProcessRow {
    std::string id;  // "pid:" and the decimal process id
    std::string label;
    std::string exe;
    std::uint64_t start_time = 0;
    bool active = false;

    friend bool operator==(const HostProcessRow&, const HostProcessRow&) = default;
};

// Parses the host's answer: one JSON array of rows with only white space after it. The error
// is the JSON reader's message.
Result<std::vector<HostProcessRow>, std::string> parse_host_process_rows(std::string_view bytes);

// Runs "<host> --list" with its output in an anonymous temporary file and standard error on
// /dev/null, polling every 10 ms, and returns the rows without the row of `own_pid`. Errors:
// the system's text when the host cannot start, "audio process list exceeds size limit" (more
// than 1 MiB, while running or after), "audio process list timed out" (still running after
// 5 s), "audio process list exited exit status: N", "audio process list wait: ...", or the
// parse error. A host still running on an error is killed and reaped. Blocks; any thread but
// the UI thread.
Result<std::vector<HostProcessRow>, std::string> list_host_processes(const std::filesystem::path& host,
                                                                     std::uint32_t own_pid);

}  // namespace orvane::workers
