#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvane/core/utf8.hpp"
#include "orvane/platform/os_error.hpp"
#include "orvane/platform/process_info.hpp"
#include "pulse_session.hpp"

namespace orvane::platform {

namespace {

using namespace std::chrono_literals;

// The client name the sound server shows for the host's own short connections.
constexpr const char* kProcessInfoClientName = "orvane-audio-host";
constexpr auto kServerTimeout = 5s;

// Unix epoch minus FILETIME epoch (1601-01-01), in seconds.
constexpr std::uint64_t kEpochDifferenceS = 11644473600ull;
constexpr std::uint64_t kFiletimeUnitsPerSecond = 10'000'000ull;

class PidfdHandle final : public ProcessHandle {
public:
    explicit PidfdHandle(int fd) : fd_(fd) {}
    ~PidfdHandle() override { ::close(fd_); }
    PidfdHandle(const PidfdHandle&) = delete;
    PidfdHandle& operator=(const PidfdHandle&) = delete;

    bool has_exited() const noexcept override {
        // A pidfd turns readable when its process ends, whether or not it was reaped.
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }

private:
    int fd_;
};

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Reads a whole small /proc file; returns the errno of the failure otherwise.
Result<std::string, int> read_proc_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// The fields of /proc/PID/stat after the command name, which is in parentheses and may itself
// hold spaces and parentheses; the first returned field is the state (field 3).
std::optional<std::vector<std::string_view>> stat_fields_after_comm(std::string_view stat) {
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::vector<std::string_view> fields;
    std::size_t at = close + 1;
    while (at < stat.size()) {
        while (at < stat.size() && (stat[at] == ' ' || stat[at] == '\n')) ++at;
        const std::size_t start = at;
        while (at < stat.size() && stat[at] != ' ' && stat[at] != '\n') ++at;
        if (at > start) fields.push_back(stat.substr(start, at - start));
    }
    return fields;
}

Result<std::uint64_t, int> boot_time_s() {
    auto stat = read_proc_file("/proc/stat");
    if (!stat) return fail(stat.error());
    std::istringstream lines(*stat);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("btime ", 0) == 0) {
            if (auto value = parse_u64(std::string_view(line).substr(6))) return *value;
        }
    }
    return fail(EINVAL);
}

Result<std::uint64_t, int> start_time_filetime(Pid pid) {
    auto stat = read_proc_file(fmt::format("/proc/{}/stat", pid));
    if (!stat) return fail(stat.error());
    const auto fields = stat_fields_after_comm(*stat);
    // starttime is field 22; the list starts at field 3.
    constexpr std::size_t kStartTimeIndex = 22 - 3;
    if (!fields || fields->size() <= kStartTimeIndex) return fail(EINVAL);
    const auto ticks = parse_u64((*fields)[kStartTimeIndex]);
    if (!ticks) return fail(EINVAL);
    const auto boot = boot_time_s();
    if (!boot) return fail(boot.error());
    const long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    if (ticks_per_second <= 0) return fail(EINVAL);
    return filetime_from_boot_ticks(*boot, *ticks, static_cast<std::uint64_t>(ticks_per_second));
}

Result<std::string, int> executable_path(Pid pid) {
    const std::string link = fmt::format("/proc/{}/exe", pid);
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return fail(errno);
        if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

// Linux file names are byte strings: "/opt/App" and "/opt/app" are two programs.
bool same_program_path(std::string_view a, std::string_view b) noexcept { return a == b; }

std::uint64_t filetime_from_boot_ticks(std::uint64_t boot_time_s, std::uint64_t start_ticks,
                                       std::uint64_t ticks_per_second) {
    const std::uint64_t whole_s = start_ticks / ticks_per_second;
    const std::uint64_t rest_ticks = start_ticks % ticks_per_second;
    return (boot_time_s + kEpochDifferenceS + whole_s) * kFiletimeUnitsPerSecond +
           rest_ticks * kFiletimeUnitsPerSecond / ticks_per_second;
}

Pid SystemProcessInfo::current_pid() const { return static_cast<Pid>(::getpid()); }

Result<ProcessParentMap, ProcessError> SystemProcessInfo::parent_map() const {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return fail(ProcessError{with_context("process snapshot", errno_text(errno))});
    ProcessParentMap parents;
    while (const dirent* entry = ::readdir(proc)) {
        const auto pid = parse_u64(entry->d_name);
        if (!pid || *pid == 0 || *pid > UINT32_MAX) continue;
        // A process that ends between the listing and the read is simply not in the map.
        auto stat = read_proc_file(fmt::format("/proc/{}/stat", *pid));
        if (!stat) continue;
        const auto fields = stat_fields_after_comm(*stat);
        if (!fields || fields->size() < 2) continue;
        const auto parent = parse_u64((*fields)[1]);
        if (!parent || *parent > UINT32_MAX) continue;
        parents[static_cast<Pid>(*pid)] = static_cast<Pid>(*parent);
    }
    ::closedir(proc);
    return parents;
}

Result<ProcessIdentity, ProcessError> SystemProcessInfo::open_identity(Pid pid) const {
    // The pidfd comes first: whatever is read afterwards either belongs to the process it
    // names, or that process has ended and the handle says so.
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0u);
    if (fd < 0) return fail(ProcessError{with_context("open process", errno_text(errno))});
    ProcessIdentity identity;
    identity.handle = std::make_unique<PidfdHandle>(static_cast<int>(fd));
    auto exe = executable_path(pid);
    if (!exe) return fail(ProcessError{with_context("process executable", errno_text(exe.error()))});
    identity.exe = utf8::to_lossy(*exe);
    auto start = start_time_filetime(pid);
    if (!start) return fail(ProcessError{with_context("process identity", errno_text(start.error()))});
    identity.start_time = *start;
    return identity;
}

Result<std::set<Pid>, ProcessError> SystemProcessInfo::audio_owner_pids() const {
    using pulse_detail::PulseSession;
    auto session = PulseSession::connect(kProcessInfoClientName, kServerTimeout);
    if (!session) return fail(ProcessError{with_context("enumerate audio streams", session.error().text)});

    struct Listing {
        pa_threaded_mainloop* mainloop;
        std::set<Pid> pids;
        bool failed = false;
    } listing{(*session)->mainloop(), {}, false};
    const auto on_info = [](pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
        auto* l = static_cast<Listing*>(userdata);
        if (eol < 0) l->failed = true;
        if (eol != 0 || info == nullptr) {
            pa_threaded_mainloop_signal(l->mainloop, 0);
            return;
        }
        const char* owner = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
        if (owner == nullptr) return;
        const auto pid = parse_u64(owner);
        if (pid && *pid != 0 && *pid <= UINT32_MAX) l->pids.insert(static_cast<Pid>(*pid));
    };
    PulseSession::Lock lock(**session);
    pa_operation* operation = pa_context_get_sink_input_info_list((*session)->context(), on_info, &listing);
    auto done = (*session)->wait_operation(operation, kServerTimeout);
    if (!done) return fail(ProcessError{with_context("enumerate audio streams", done.error().text)});
    if (listing.failed)
        return fail(ProcessError{with_context("enumerate audio streams", (*session)->context_failure().text)});
    return std::move(listing.pids);
}

}  // namespace orvane::platform
