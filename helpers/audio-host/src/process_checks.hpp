// The host's knowledge of processes: the list the user picks from, and the checks that a
// capture runs before touching any audio: the host's parent is the application named on the
// command line, the target is still the process the user picked, and capturing its tree
// would capture neither the application nor a tree that holds the application.
#pragma once

#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "host_command.hpp"
#include "host_output.hpp"
#include "orvane/platform/process_info.hpp"

namespace orvane::audio_host {

// The text after the last slash or backslash of `exe`; all of it when it has neither.
std::string_view exe_label(std::string_view exe);

// The row of `pid`, or none when it cannot be opened or has already ended.
std::optional<ProcessRow> process_row_for_pid(const platform::ProcessInfo& processes, Pid pid);

// The rows of every PID of `pids` that gives one, in ascending PID order.
std::vector<ProcessRow> collect_process_rows(const platform::ProcessInfo& processes, const std::set<Pid>& pids);

// List mode: writes the array of the processes that own playback streams to standard output.
// Fails with "enumerate audio streams: ..." or with the write error's text.
Status<HostFailure> list_process_rows(const platform::ProcessInfo& processes, HostStreams& streams);

// The host's parent must be the excluded application, both must be present, and a process
// target must neither descend from the application nor be one of its ancestors.
Status<HostFailure> validate_capture_process_tree(const CaptureCommand& command, Pid host_pid,
                                                  const platform::ProcessParentMap& parents);

// The processes a capture holds on to while it runs.
struct CaptureProcesses {
    platform::ProcessIdentity application;
    std::optional<platform::ProcessIdentity> target;  // for a process target
};

// The checks of a capture in their order: the parent map, the tree validation, the
// application's identity, and for a process target its identity compared with the expected
// one, the image path as the system compares file names (platform::same_program_path)
// ("selected process identity changed; refresh the process list").
Result<CaptureProcesses, HostFailure> check_capture_processes(const CaptureCommand& command,
                                                              const platform::ProcessInfo& processes);

}  // namespace orvane::audio_host
