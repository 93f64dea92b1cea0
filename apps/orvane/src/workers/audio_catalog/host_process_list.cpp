/*
 * Runs the audio host once and turns what it printed into rows, with every failure returned as
 * text. The output goes to a nameless temporary file, not a pipe, so the host cannot block on a
 * full pipe while list_host_processes merely polls. That function opens the file, starts the child
 * and loops until exit, excess size or timeout. Only after a successful exit does it read the file
 * back, parse it and drop the caller's own row.
 */
#include "workers/audio_catalog/host_process_list.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "orvane/core/json_reader.hpp"
#include "orvane/platform/child_process.hpp"

namespace orvane::workers {
namespace {

constexpr std::chrono::milliseconds kPollInterval{10};

std::string system_text(int code) { return std::system_category().message(code); }

// A file nobody else can open and that vanishes with its last descriptor.
Result<platform::UniqueFd, std::string> anonymous_temp_file() {
    // An unset TMPDIR and an empty one both lead to /tmp.
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string folder = tmpdir && *tmpdir ? tmpdir : "/tmp";
    // O_TMPFILE creates a file without a name, but not every file system supports it, so any
    // failure here falls through to the named variant below. O_CLOEXEC keeps the descriptor from
    // leaking into unrelated programs started meanwhile.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return platform::UniqueFd(fd);
    std::string pattern = folder + "/orvane-audio-list-XXXXXX";
    // mkostemp replaces the X's in place, so pattern must be a writable string and afterwards
    // holds the real name that unlink needs.
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return fail(system_text(errno));
    ::unlink(pattern.c_str());
    return platform::UniqueFd(fd);
}

// The result is dropped on purpose: callers already hold the error they will report.
void end_child(platform::ChildProcess& child) { (void)child.kill(); }

Result<std::string, std::string> read_capped(int fd) {
    // A descriptor passed to a child shares its file offset with this one, so the host's writes
    // leave the offset at the end. Without the rewind the first read would find nothing.
    if (::lseek(fd, 0, SEEK_SET) < 0) return fail(system_text(errno));
    std::string bytes;
    char buffer[65536];
    // Exactly 1,048,576 bytes still lets the loop run once more to see the end of the file and
    // passes; one byte more ends the loop and is refused below. The string overshoots the cap by
    // at most one buffer.
    while (bytes.size() <= kAudioProcessListMaxBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(system_text(errno));
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes.size() > kAudioProcessListMaxBytes) return fail(std::string("audio process list exceeds size limit"));
    return bytes;
}

// The first field that fails to read returns its error from here, so no half-filled row gets out.
Result<HostProcessRow, json::Error> read_row(const json::Node& node) {
    const json::Object object = ORVANE_TRY(node.object("struct ProcessRow"));
    HostProcessRow row;
    row.id = ORVANE_TRY(object.required("id", &json::Node::text));
    row.label = ORVANE_TRY(object.required("label", &json::Node::text));
    row.exe = ORVANE_TRY(object.required("exe", &json::Node::text));
    row.start_time = ORVANE_TRY(object.required("start_time", &json::Node::u64));
    row.active = ORVANE_TRY(object.required("active", &json::Node::boolean));
    return row;
}

}  // namespace

Result<std::vector<HostProcessRow>, std::string> parse_host_process_rows(std::string_view bytes) {
    auto document = json::parse(bytes, {.max_bytes = kAudioProcessListMaxBytes});
    if (!document) return fail(document.error().display());
    auto rows = document->root().list(read_row);
    if (!rows) return fail(rows.error().display());
    return std::move(*rows);
}

Result<std::vector<HostProcessRow>, std::string> list_host_processes(const std::filesystem::path& host,
                                                                     std::uint32_t own_pid) {
    auto output = anonymous_temp_file();
    if (!output) return fail(std::move(output.error()));
    platform::ChildSpec spec;
    spec.program = host.string();
    spec.arguments = {"--list"};
    spec.stdin_stream = platform::ChildStdio::inherit();
    spec.stdout_stream = platform::ChildStdio::file(output->get());
    spec.stderr_stream = platform::ChildStdio::null();
    auto child = platform::spawn_child(spec);
    if (!child) return fail(child.error().display());

    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        // Exit is asked before size and time, so a host that finished while this thread slept is
        // judged by its exit status and not reported as timed out.
        auto status = (*child)->try_wait();
        if (!status) {
            end_child(**child);
            return fail("audio process list wait: " + status.error().display());
        }
        if (*status) {
            if (!(*status)->success()) return fail("audio process list exited " + (*status)->display());
            break;
        }
        struct stat info {};
        if (::fstat(output->get(), &info) != 0) {
            // errno is saved first because the calls made while killing the child may overwrite
            // it.
            const int code = errno;
            end_child(**child);
            return fail("audio process list output: " + system_text(code));
        }
        // Checked at each poll while the host still writes, so a runaway output is stopped early
        // instead of filling the disk until the timeout.
        if (static_cast<std::size_t>(info.st_size) > kAudioProcessListMaxBytes) {
            end_child(**child);
            return fail(std::string("audio process list exceeds size limit"));
        }
        if (std::chrono::steady_clock::now() - started >= kAudioProcessListTimeLimit) {
            end_child(**child);
            return fail(std::string("audio process list timed out"));
        }
        std::this_thread::sleep_for(kPollInterval);
    }

    // The size is checked again in here, since the host can write past the cap between the last
    // poll and its exit.
    auto bytes = read_capped(output->get());
    if (!bytes) return fail(std::move(bytes.error()));
    auto rows = parse_host_process_rows(*bytes);
    if (!rows) return fail(std::move(rows.error()));
    // For own_pid 1234 this is "pid:1234". The whole id is compared, so "pid:12345" stays in the
    // list.
    const std::string own = "pid:" + std::to_string(own_pid);
    std::erase_if(*rows, [&](const HostProcessRow& row) { return row.id == own; });
    return std::move(*rows);
}

}  // namespace orvane::workers
