/*
 * Decides which processes can be offered for capture and whether a given capture may begin.
 * Listing opens each owner of an audio stream and turns it into a row. Checking first tests
 * ancestry on one snapshot of the parent map, then opens the processes themselves and compares the
 * target with what the caller expected. The opened identities are returned, so the capture watches
 * the very processes that were checked.
 */
#include "process_checks.hpp"

#include <fmt/format.h>

namespace orvane::audio_host {

namespace {

HostFailure from(const platform::ProcessError& error) { return HostFailure{error.text}; }

constexpr std::string_view kTreeConflict = "selected process tree includes the translator or belongs to it";

}  // namespace

std::string_view exe_label(std::string_view exe) {
    const std::size_t separator = exe.find_last_of("\\/");
    if (separator == std::string_view::npos) return exe;
    // The result points into the caller's text and must not outlive it. A path that ends in a
    // separator gives an empty label.
    return exe.substr(separator + 1);
}

std::optional<ProcessRow> process_row_for_pid(const platform::ProcessInfo& processes, Pid pid) {
    auto identity = processes.open_identity(pid);
    if (!identity) return std::nullopt;
    // A successful open does not prove that the process still runs.
    if (identity->handle->has_exited()) return std::nullopt;
    // The id has the form that the command line takes as a target, such as "pid:4242".
    return ProcessRow{fmt::format("pid:{}", pid), std::string(exe_label(identity->exe)), identity->exe,
                      identity->start_time, false};
}

std::vector<ProcessRow> collect_process_rows(const platform::ProcessInfo& processes, const std::set<Pid>& pids) {
    std::vector<ProcessRow> rows;
    for (const Pid pid : pids) {
        // A process can end after its PID was collected; it is left out and does not fail the
        // list.
        if (auto row = process_row_for_pid(processes, pid)) rows.push_back(std::move(*row));
    }
    return rows;
}

Status<HostFailure> list_process_rows(const platform::ProcessInfo& processes, HostStreams& streams) {
    auto owners = processes.audio_owner_pids();
    if (!owners) return fail(from(owners.error()));
    const std::vector<ProcessRow> rows = collect_process_rows(processes, *owners);
    // With no rows the text is "[]", so the reader still gets a valid array.
    const std::string text = render_process_rows(rows);
    return streams.write_out(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Status<HostFailure> validate_capture_process_tree(const CaptureCommand& command, Pid host_pid,
                                                  const platform::ProcessParentMap& parents) {
    const auto host = parents.find(host_pid);
    // If the host is 300 and the excluded PID is 200, the map must hold 300 -> 200.
    if (host == parents.end() || host->second != command.excluded_pid) {
        return fail(HostFailure{"excluded PID must be the helper's parent application"});
    }
    // The host's entry can name a parent that has no entry of its own, hence the separate lookup.
    if (!parents.contains(command.excluded_pid)) return fail(HostFailure{"parent process is no longer present"});
    const auto* target = std::get_if<ProcessTarget>(&command.target);
    if (target == nullptr) return {};
    if (!parents.contains(target->pid)) return fail(HostFailure{"selected process is no longer present"});

    // Ancestry is tested in both directions. With the application at 200, a target 250 started by
    // it is refused here, and a target 100 that started the application is refused by the second
    // test, since its tree would include the application.
    auto below_application = platform::ancestry_contains(parents, target->pid, command.excluded_pid);
    if (!below_application) return fail(from(below_application.error()));
    if (*below_application) return fail(HostFailure{std::string(kTreeConflict)});
    auto above_application = platform::ancestry_contains(parents, command.excluded_pid, target->pid);
    if (!above_application) return fail(from(above_application.error()));
    if (*above_application) return fail(HostFailure{std::string(kTreeConflict)});
    return {};
}

Result<CaptureProcesses, HostFailure> check_capture_processes(const CaptureCommand& command,
                                                              const platform::ProcessInfo& processes) {
    auto parents = processes.parent_map();
    if (!parents) return fail(from(parents.error()));
    ORVANE_TRY(validate_capture_process_tree(command, processes.current_pid(), *parents));

    auto application = processes.open_identity(command.excluded_pid);
    if (!application) return fail(from(application.error()));
    CaptureProcesses held{std::move(*application), std::nullopt};

    if (const auto* target = std::get_if<ProcessTarget>(&command.target)) {
        auto identity = processes.open_identity(target->pid);
        if (!identity) return fail(from(identity.error()));
        // PIDs are reused, and a restarted program has the same path, so the start time must match
        // too. The identity compared is the one kept below, which leaves no gap between check and
        // use.
        if (!platform::same_program_path(identity->exe, target->expected_exe) || identity->start_time != target->expected_start) {
            return fail(HostFailure{"selected process identity changed; refresh the process list"});
        }
        held.target = std::move(*identity);
    }
    return held;
}

}  // namespace orvane::audio_host
