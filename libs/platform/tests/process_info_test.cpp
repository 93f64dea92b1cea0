#include "orvane/platform/process_info.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "process_test_support.hpp"

namespace orvane::platform {
namespace {

using namespace std::chrono_literals;

MemoryProcessInfo::Entry process(Pid parent, std::string exe, std::uint64_t start_time, bool audio_owner = false) {
    MemoryProcessInfo::Entry entry;
    entry.parent = parent;
    entry.exe = std::move(exe);
    entry.start_time = start_time;
    entry.audio_owner = audio_owner;
    return entry;
}

TEST(AncestryContains, WalksParentsUntilFoundRootOrMissingEntry) {
    // 10 -> 5 -> 1 -> 0; 20 -> 99 (99 has no entry); 30 <-> 31 loop.
    const ProcessParentMap parents{{10, 5}, {5, 1}, {1, 0}, {20, 99}, {30, 31}, {31, 30}, {40, 40}};
    struct Case {
        const char* name;
        Pid start;
        Pid sought;
        std::optional<bool> found;  // none: cyclic
    };
    const Case cases[] = {
        {"the start itself", 10, 10, true},
        {"a grandparent", 10, 1, true},
        {"not an ancestor", 5, 10, false},
        {"stops at PID 0", 10, 77, false},
        {"stops at a PID without an entry", 20, 77, false},
        {"a missing start", 55, 77, false},
        {"seeking PID 0 is never found", 10, 0, false},
        {"a loop of two", 30, 77, std::nullopt},
        {"a process that is its own parent", 40, 77, std::nullopt},
        {"found before the loop closes", 30, 31, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = ancestry_contains(parents, c.start, c.sought);
        if (c.found) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(*result, *c.found);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().display(), "cyclic process ancestry");
        }
    }
}

TEST(FiletimeFromBootTicks, CountsHundredNanosecondsSince1601) {
    // The Unix epoch itself is 116444736000000000 in FILETIME units.
    EXPECT_EQ(filetime_from_boot_ticks(0, 0, 100), 116444736000000000ull);
    // Boot at 2024-01-01T00:00:00Z (1704067200), started 12.34 s later at 100 ticks/s.
    EXPECT_EQ(filetime_from_boot_ticks(1704067200, 1234, 100),
              (1704067200ull + 11644473600ull) * 10'000'000ull + 123'400'000ull);
    // A tick rate that does not divide 10^7 keeps sub-second precision without overflow.
    EXPECT_EQ(filetime_from_boot_ticks(0, 4, 3), 116444736000000000ull + 13'333'333ull);
    EXPECT_EQ(filetime_from_boot_ticks(0, 40'000'000'000ull, 1000),
              116444736000000000ull + 40'000'000ull * 10'000'000ull);
}

TEST(MemoryProcessInfo, HandlesFollowTheTableAsProcessesEndAndPidsAreReused) {
    MemoryProcessInfo processes(100);
    processes.add(7, process(1, "/usr/bin/a", 11, true));
    processes.add(8, process(7, "/usr/bin/b", 12));
    auto first = processes.open_identity(7);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->exe, "/usr/bin/a");
    EXPECT_EQ(first->start_time, 11u);
    EXPECT_FALSE(first->handle->has_exited());
    EXPECT_EQ(*processes.audio_owner_pids(), (std::set<Pid>{7}));

    // The PID is reused: the old handle sees its process end.
    processes.add(7, process(1, "/usr/bin/c", 13));
    EXPECT_TRUE(first->handle->has_exited());
    auto second = processes.open_identity(7);
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(second->handle->has_exited());

    processes.exit(7);
    EXPECT_TRUE(second->handle->has_exited());
    EXPECT_EQ(processes.open_identity(7).error().display(), "open process: No such process (ESRCH)");
    EXPECT_EQ(*processes.parent_map(), (ProcessParentMap{{8, 7}}));
}

TEST(SystemProcessInfo, ReadsTheOwnProcess) {
    SystemProcessInfo processes;
    EXPECT_EQ(processes.current_pid(), static_cast<Pid>(::getpid()));

    auto parents = processes.parent_map();
    ASSERT_TRUE(parents.has_value()) << parents.error().display();
    ASSERT_TRUE(parents->contains(processes.current_pid()));
    EXPECT_EQ(parents->at(processes.current_pid()), static_cast<Pid>(::getppid()));

    auto identity = processes.open_identity(processes.current_pid());
    ASSERT_TRUE(identity.has_value()) << identity.error().display();
    EXPECT_EQ(identity->exe, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_FALSE(identity->handle->has_exited());

    // The creation time lies between boot and now, and is the same at every reading.
    const auto now_filetime = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                             std::chrono::system_clock::now().time_since_epoch())
                                                             .count() /
                                                         100) +
                              116444736000000000ull;
    EXPECT_LE(identity->start_time, now_filetime + 10'000'000ull);
    EXPECT_GT(identity->start_time + 24ull * 3600 * 10'000'000ull, now_filetime)
        << "a test process that started more than a day ago";
    auto again = processes.open_identity(processes.current_pid());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->start_time, identity->start_time);
}

TEST(SystemProcessInfo, TellsProcessesApartByCreationTime) {
    SystemProcessInfo processes;
    test::Child first({"sleep", "30"});
    ASSERT_TRUE(first.running());
    auto a = processes.open_identity(static_cast<Pid>(first.pid()));
    ASSERT_TRUE(a.has_value()) << a.error().display();
    auto self = processes.open_identity(processes.current_pid());
    ASSERT_TRUE(self.has_value());
    EXPECT_GE(a->start_time, self->start_time);
    // The child's image is the resolved sleep binary.
    EXPECT_EQ(std::filesystem::path(a->exe).filename(), "sleep");
}

TEST(SystemProcessInfo, HandleReportsAnEndedProcessBeforeAndAfterItIsReaped) {
    SystemProcessInfo processes;
    test::Child child({"sleep", "30"});
    ASSERT_TRUE(child.running());
    auto identity = processes.open_identity(static_cast<Pid>(child.pid()));
    ASSERT_TRUE(identity.has_value()) << identity.error().display();
    EXPECT_FALSE(identity->handle->has_exited());

    ::kill(child.pid(), SIGKILL);
    // Wait for the zombie without reaping it.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child.pid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(identity->handle->has_exited());
    child.stop();
    EXPECT_TRUE(identity->handle->has_exited());
}

TEST(SystemProcessInfo, ReportsAProcessThatDoesNotExist) {
    std::ifstream pid_max_file("/proc/sys/kernel/pid_max");
    Pid pid_max = 0;
    pid_max_file >> pid_max;
    ASSERT_GT(pid_max, 0u);
    SystemProcessInfo processes;
    // PIDs stay below pid_max, so this one never names a process.
    auto identity = processes.open_identity(pid_max);
    ASSERT_FALSE(identity.has_value());
    EXPECT_TRUE(identity.error().display().starts_with("open process: ")) << identity.error().display();
}

TEST(SystemProcessInfo, ReportsAnUnreachableSoundServer) {
    const std::string socket = (std::filesystem::temp_directory_path() / "orvane-no-such-pulse-socket").string();
    test::ScopedEnv server("PULSE_SERVER", ("unix:" + socket).c_str());
    SystemProcessInfo processes;
    auto owners = processes.audio_owner_pids();
    ASSERT_FALSE(owners.has_value());
    EXPECT_EQ(owners.error().display(), "enumerate audio streams: Connection refused (pulse error 6)");
}

TEST(SystemProcessInfo, FindsTheOwnerOfAPlaybackStream) {
    if (!test::pulse_available()) GTEST_SKIP() << "needs the test PulseAudio daemon (PULSE_SERVER unset)";
    const auto wav = std::filesystem::temp_directory_path() / fmt::format("orvane-owner-{}.wav", ::getpid());
    test::write_tone_wav(wav, 440.0, 0.1, 20.0);
    test::Child player({"paplay", wav.string()});
    ASSERT_TRUE(player.running());
    SystemProcessInfo processes;
    const bool listed = test::wait_for([&] {
        auto owners = processes.audio_owner_pids();
        return owners.has_value() && owners->contains(static_cast<Pid>(player.pid()));
    });
    EXPECT_TRUE(listed) << "paplay never showed up as a sink input owner";
    player.stop();
    EXPECT_TRUE(test::wait_for([&] {
        auto owners = processes.audio_owner_pids();
        return owners.has_value() && !owners->contains(static_cast<Pid>(player.pid()));
    }));
    std::filesystem::remove(wav);
}

// The host's identity check once ignored ASCII case, as Windows does; Linux file names differ
// by case, so "/opt/App" is another program than "/opt/app".
TEST(SameProgramPath, ComparesAsTheSystemComparesFileNames) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"/opt/app", "/opt/app", true},
        {"/opt/caf\xC3\xA9", "/opt/caf\xC3\xA9", true},
        {"/opt/Meeting/App", "/OPT/meeting/app", false},
        {"/opt/app", "/opt/App", false},
        {"/opt/caf\xC3\xA9", "/opt/caf\xC3\x89", false},
        {"/opt/app", "/opt/app2", false},
        {"/opt/app", "/opt/ap", false},
        {"", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(same_program_path(c.a, c.b), c.same);
        EXPECT_EQ(same_program_path(c.b, c.a), c.same);
    }
}

}  // namespace
}  // namespace orvane::platform
