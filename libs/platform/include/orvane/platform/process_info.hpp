// What the audio host needs to know about other processes: who started whom, which image a
// process runs and since when, whether it still runs, and which processes play audio.
//
// The Linux layer reads /proc and holds pidfds. A process "that can be chosen as a listening
// source" is one that owns a sound-server playback stream (a PulseAudio sink input that names
// it in application.process.id), where Windows would look for a visible window.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "orvane/core/result.hpp"

namespace orvane::platform {

using Pid = std::uint32_t;

// A failure text, already in its final form ("open process: No such process (ESRCH)").
struct ProcessError {
    std::string text;
    std::string display() const { return text; }
    friend bool operator==(const ProcessError&, const ProcessError&) = default;
};

// Process ID to parent process ID, from one pass over the process table.
using ProcessParentMap = std::map<Pid, Pid>;

// An open reference to one process that outlives the reuse of its PID.
class ProcessHandle {
public:
    virtual ~ProcessHandle() = default;
    // True once the process has ended (a zombie counts as ended). Never blocks, never
    // allocates. Any thread.
    virtual bool has_exited() const noexcept = 0;
};

struct ProcessIdentity {
    // The full image path, as valid UTF-8 (ill-formed sequences become U+FFFD).
    std::string exe;
    // Creation time in 100-nanosecond intervals since 1601-01-01 UTC (a Windows FILETIME),
    // which is what the process list carries; equal for every reading of one process.
    std::uint64_t start_time = 0;
    std::unique_ptr<ProcessHandle> handle;
};

// Thread-safe: every operation may be called from any thread. Not real-time safe.
class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;

    // The calling process's own ID.
    virtual Pid current_pid() const = 0;

    // Every visible process with its parent. Fails with "process snapshot: ..." when the
    // process table cannot be read.
    virtual Result<ProcessParentMap, ProcessError> parent_map() const = 0;

    // Opens `pid` and reads its identity. Fails with "open process: ...", "process
    // executable: ..." or "process identity: ...", in the order of the reads. An ended but not
    // yet reaped process may still open; its handle then reports it as exited.
    virtual Result<ProcessIdentity, ProcessError> open_identity(Pid pid) const = 0;

    // Processes that own at least one playback stream of the sound server, in ascending order.
    // Fails with "enumerate audio streams: ..." when the server cannot be asked.
    virtual Result<std::set<Pid>, ProcessError> audio_owner_pids() const = 0;
};

// Whether walking up the parents from `start` meets `sought` (`start` itself included).
// Stops, not found, at PID 0 or at a PID without an entry; fails with "cyclic process
// ancestry" when the walk comes back to a PID it has seen.
Result<bool, ProcessError> ancestry_contains(const ProcessParentMap& parents, Pid start, Pid sought);

// Whether two program image paths (a ProcessIdentity's exe and one a caller kept) name the same
// program as this system compares file names: byte for byte here, where names differ by case
// (a Windows build compares without case, as its file system does).
bool same_program_path(std::string_view a, std::string_view b) noexcept;

// The Linux layer: /proc for the table, the image and the times, pidfds for handles, and
// the PulseAudio server named by the environment (PULSE_SERVER, else the session's) for
// the stream owners.
class SystemProcessInfo final : public ProcessInfo {
public:
    Pid current_pid() const override;
    Result<ProcessParentMap, ProcessError> parent_map() const override;
    Result<ProcessIdentity, ProcessError> open_identity(Pid pid) const override;
    Result<std::set<Pid>, ProcessError> audio_owner_pids() const override;
};

// Converts a start time read from /proc/PID/stat (clock ticks after boot) to FILETIME units,
// given the boot time in seconds since the Unix epoch and the tick rate. Exposed for tests.
std::uint64_t filetime_from_boot_ticks(std::uint64_t boot_time_s, std::uint64_t start_ticks,
                                       std::uint64_t ticks_per_second);

// The in-memory double: a table of processes that tests fill and change.
class MemoryProcessInfo final : public ProcessInfo {
public:
    struct Entry {
        Pid parent = 0;
        std::string exe;
        std::uint64_t start_time = 0;
        bool audio_owner = false;
        // When set, open_identity fails with exactly this text.
        std::optional<std::string> open_error;
    };

    explicit MemoryProcessInfo(Pid current_pid) : current_pid_(current_pid) {}

    // Adds or replaces a running process (a replaced one counts as a new process: handles
    // opened before see the old one end).
    void add(Pid pid, Entry entry);
    // The process ends: its handles report it, and it leaves the table.
    void exit(Pid pid);
    // The process ends but stays in the table (a zombie): handles report it as exited.
    void mark_exited(Pid pid);
    // Failures of whole operations; none by default.
    void fail_parent_map(std::optional<std::string> text);
    void fail_audio_owners(std::optional<std::string> text);
    // An extra parent link that has no process of its own (for cycles and dangling parents).
    void set_parent_only(Pid pid, Pid parent);

    Pid current_pid() const override { return current_pid_; }
    Result<ProcessParentMap, ProcessError> parent_map() const override;
    Result<ProcessIdentity, ProcessError> open_identity(Pid pid) const override;
    Result<std::set<Pid>, ProcessError> audio_owner_pids() const override;

private:
    struct Process {
        Entry entry;
        std::shared_ptr<std::atomic<bool>> exited;
    };

    Pid current_pid_;
    mutable std::mutex mutex_;
    std::map<Pid, Process> processes_;
    std::map<Pid, Pid> parent_only_;
    std::optional<std::string> parent_map_error_;
    std::optional<std::string> audio_owner_error_;
};

}  // namespace orvane::platform
