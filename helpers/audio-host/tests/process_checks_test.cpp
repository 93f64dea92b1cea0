/*
 * Checks the rules that decide which processes may be captured and how candidates are listed. The
 * tree checks work on a plain map from process to parent, while the listing and the opening of
 * processes use an in-memory process table. Listing skips a process it cannot open but passes on a
 * failure to find the audio owners. The capture check at the end returns open handles, through
 * which a later exit can be noticed.
 */
#include "process_checks.hpp"

#include <gtest/gtest.h>

#include "capture_rig.hpp"

namespace orvane::audio_host {
namespace {

using namespace test;
using platform::ProcessParentMap;

// Both kinds of slash count in any path, and whichever comes last decides: in C:\mixed/dir\app
// that is the backslash before app. A path that ends in a separator gives an empty label, not the
// name of the directory.
TEST(ExeLabel, TakesTheTextAfterTheLastSeparator) {
    EXPECT_EQ(exe_label("/usr/bin/pacat"), "pacat");
    EXPECT_EQ(exe_label("C:\\Program Files\\Zoom\\bin\\Zoom.exe"), "Zoom.exe");
    EXPECT_EQ(exe_label("C:\\mixed/dir\\app"), "app");
    EXPECT_EQ(exe_label("meeting"), "meeting");
    EXPECT_EQ(exe_label("/opt/app/"), "");
    EXPECT_EQ(exe_label("C:\\dir\\"), "");
}

TEST(ValidateCaptureProcessTree, AppliesTheChecksInOrder) {
    // 1 init; 50 application (parent 40, a shell); 100 host; 200 meeting app; 210 its helper;
    // 60 a child of the application; 300 <-> 301 a loop.
    const ProcessParentMap parents{{1, 0},     {40, 1},  {50, 40},   {100, 50}, {200, 1},
                                   {210, 200}, {60, 50}, {300, 301}, {301, 300}};
    // The path and start time are mere fillers here: the check receives only the command, the
    // host's id and the parent map, so it has no running process to compare them with.
    const auto process = [](Pid pid, Pid excluded = 50) {
        return CaptureCommand{ProcessTarget{pid, "/x", 1}, excluded};
    };
    const auto system = [](Pid excluded) { return CaptureCommand{SystemTarget{}, excluded}; };
    const std::string conflict = "selected process tree includes the translator or belongs to it";
    struct Case {
        const char* name;
        CaptureCommand command;
        Pid host;
        ProcessParentMap parents;
        std::optional<std::string> failure;
    };
    // The host's entry still names 50 as its parent, so the first check passes and the missing
    // application is what gets reported.
    ProcessParentMap without_application = parents;
    without_application.erase(50);
    // The tree rule works in both directions: 60 is refused because its parent is the application,
    // 40 and 1 because the application descends from them. A shared ancestor alone is no conflict,
    // since 210 leads through 200 to 1, just as the application does through 40, and is accepted.
    // The row with 999 and 40 breaks two rules and must report the first.
    const Case cases[] = {
        {"a system capture", system(50), 100, parents, std::nullopt},
        {"a foreign process tree", process(200), 100, parents, std::nullopt},
        {"a helper of the meeting app", process(210), 100, parents, std::nullopt},
        {"the host's parent is another process", system(40), 100, parents,
         "excluded PID must be the helper's parent application"},
        {"the host is missing from the map", system(50), 101, parents,
         "excluded PID must be the helper's parent application"},
        {"the parent check comes before the target's", process(999, 40), 100, parents,
         "excluded PID must be the helper's parent application"},
        {"the application left the map", system(50), 100, without_application, "parent process is no longer present"},
        {"the target left the map", process(999), 100, parents, "selected process is no longer present"},
        {"the application itself", process(50), 100, parents, conflict},
        {"a child of the application", process(60), 100, parents, conflict},
        {"the host itself", process(100), 100, parents, conflict},
        {"the shell that started the application", process(40), 100, parents, conflict},
        {"init, an ancestor of everything", process(1), 100, parents, conflict},
        {"a target in a parent loop", process(300), 100, parents, "cyclic process ancestry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = validate_capture_process_tree(c.command, c.host, c.parents);
        if (c.failure) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().message, *c.failure);
        } else {
            EXPECT_TRUE(result.has_value()) << result.error().message;
        }
    }
}

TEST(ValidateCaptureProcessTree, AnApplicationInALoopIsReportedAsSuch) {
    // The target is outside the loop; the walk up from the application never ends.
    const ProcessParentMap parents{{50, 51}, {51, 50}, {100, 50}, {200, 1}};
    // The host's parent matches and both processes are in the map, so the earlier checks pass and
    // the loop between 50 and 51 is reached. Without loop detection this call would not return.
    const auto result = validate_capture_process_tree(CaptureCommand{ProcessTarget{200, "/x", 1}, 50}, 100, parents);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "cyclic process ancestry");
}

TEST(CollectProcessRows, ListsOpenableRunningProcessesInPidOrder) {
    platform::MemoryProcessInfo processes(1);
    processes.add(30, process_entry(1, "/usr/bin/zeta", 3));
    processes.add(4, process_entry(1, "/opt/Alpha Beta/alpha", 4));
    processes.add(12, process_entry(1, "/usr/lib/firefox/", 5));
    auto hidden = process_entry(1, "/root/secret", 6);
    hidden.open_error = "open process: Operation not permitted (EPERM)";
    processes.add(20, hidden);
    processes.add(25, process_entry(1, "/usr/bin/ended", 7));
    processes.mark_exited(25);

    // Three ids drop out without failing the list: 20 cannot be opened, 25 has ended and 99 was
    // never added. The order is numeric; sorting the id texts would put pid:12 before pid:4.
    const auto rows = collect_process_rows(processes, {30, 4, 12, 20, 25, 99});
    // An empty label does not remove a row: process 12 stays, with its full path to identify it.
    const std::vector<ProcessRow> expected{
        {"pid:4", "alpha", "/opt/Alpha Beta/alpha", 4, false},
        {"pid:12", "", "/usr/lib/firefox/", 5, false},
        {"pid:30", "zeta", "/usr/bin/zeta", 3, false},
    };
    EXPECT_EQ(rows, expected);
}

TEST(ListProcessRows, WritesTheArrayOfAudioOwnersWithoutALineBreak) {
    platform::MemoryProcessInfo processes(1);
    processes.add(900, process_entry(1, "/usr/bin/pacat", 134419725456000000ull, true));
    // The path covers the escaping rules: the UTF-8 bytes pass through unchanged, while the
    // quotes, the backslash and the control characters are escaped. The start time is the largest
    // 64-bit value, which a detour through double would turn into 18446744073709551616.
    processes.add(77, process_entry(1, "/opt/caf\xC3\xA9/\"quoted\"\\\x01\tapp", 18446744073709551615ull, true));
    // This process owns no audio stream, so it must be missing from the output.
    processes.add(80, process_entry(1, "/usr/bin/silent", 1, false));
    MemoryFile out;
    MemoryFile err;
    HostStreams streams(platform::FileRef(out.fd()), platform::FileRef(err.fd()));
    ASSERT_TRUE(list_process_rows(processes, streams).has_value());
    EXPECT_EQ(out.contents(),
              // The backslash in the path counts as a separator for the label.
              "[{\"id\":\"pid:77\",\"label\":\"\\u0001\\tapp\","
              "\"exe\":\"/opt/caf\xC3\xA9/\\\"quoted\\\"\\\\\\u0001\\tapp\",\"start_time\":18446744073709551615,"
              "\"active\":false},"
              "{\"id\":\"pid:900\",\"label\":\"pacat\",\"exe\":\"/usr/bin/pacat\",\"start_time\":134419725456000000,"
              "\"active\":false}]");
    EXPECT_EQ(err.size(), 0u);
}

// With no audio owners the output is still a complete JSON array, so a reader can parse it without
// a special case for empty input.
TEST(ListProcessRows, WritesAnEmptyListAsTwoCharacters) {
    platform::MemoryProcessInfo processes(1);
    MemoryFile out;
    MemoryFile err;
    HostStreams streams(platform::FileRef(out.fd()), platform::FileRef(err.fd()));
    ASSERT_TRUE(list_process_rows(processes, streams).has_value());
    EXPECT_EQ(out.contents(), "[]");
}

TEST(ListProcessRows, PassesOnTheFailureToFindAudioOwners) {
    platform::MemoryProcessInfo processes(1);
    processes.fail_audio_owners("enumerate audio streams: Timeout (pulse error 7)");
    MemoryFile out;
    MemoryFile err;
    HostStreams streams(platform::FileRef(out.fd()), platform::FileRef(err.fd()));
    const auto result = list_process_rows(processes, streams);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "enumerate audio streams: Timeout (pulse error 7)");
    // Not even the opening bracket may be written, or a reader would be left with broken JSON
    // beside the error.
    EXPECT_EQ(out.size(), 0u);
}

TEST(CheckCaptureProcesses, HoldsTheApplicationAndTheTargetOpen) {
    CaptureRig rig(platform::MemoryProcessLoopback::Script{});
    auto held = check_capture_processes(CaptureRig::process_command(), rig.processes);
    ASSERT_TRUE(held.has_value()) << held.error().message;
    ASSERT_TRUE(held->target.has_value());
    EXPECT_EQ(held->target->exe, kTargetExe);
    // The target ends after the check has returned. Its handle still reports this although the
    // process has left the table, and the application's handle is not affected.
    rig.processes.exit(kTargetPid);
    EXPECT_TRUE(held->target->handle->has_exited());
    EXPECT_FALSE(held->application.handle->has_exited());

    // The target is gone by now, yet the check succeeds: a system capture names no target, so only
    // the application is opened.
    auto system = check_capture_processes(CaptureRig::system_command(), rig.processes);
    ASSERT_TRUE(system.has_value());
    EXPECT_FALSE(system->target.has_value());
}

}  // namespace
}  // namespace orvane::audio_host
